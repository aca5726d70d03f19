/*
 * Plays a movie file in a few steps. Play opens the file, and ReadTable checks the header and
 * every entry against the file's size before anything is drawn. Play then loads and starts the
 * sound from the entry at offset 16. On each pass, DueFrame turns the time since the sound started
 * into a frame index, and when that index changes, LoadTable reads the frame's block into a bank
 * that becomes the image on show. VekMovie, Sound and Channel are statics shared by these methods,
 * so LoadTable needs VekMovie open.
 */
#include "src/FMV.h"

#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "src/game.h"
#include "src/report.h"

#include <cmath>
#include <cstring>

// Clears the shared statics, so the next Play starts with no stream, sound, channel or pass hook.
void VekhollowMovie::InitStatics() {
    VekMovie.reset();
    Sound.reset();
    Channel.reset();
    OnPass = nullptr;
}

std::string VekhollowMovie::ReadTable(platform::TStream& stream, VekTable& table) {
    table = {};
    const int64_t size = stream.Size();
    // The header takes 16 bytes: an 8-byte magic, a 4-byte count and a 4-byte rate.
    if (size < 16) return STR_NotVek;
    char magic[8];
    stream.Seek(0);
    stream.ReadBytes(magic, 8);
    if (std::memcmp(magic, "VEKMOVIE", 8) != 0) return STR_NotVek;
    table.FrameCount = stream.ReadInt();
    table.FrameRate = stream.ReadFloat();
    // The sound's entry is always read, so a movie needs at least one; the whole table must lie in the file.
    if (table.FrameCount < 1 || 16 + 8 * int64_t(table.FrameCount) > size) return STR_NotVek;
    // A rate of zero or less (or not a number) would never reach its last picture.
    if (!(table.FrameRate > 0) || !std::isfinite(table.FrameRate)) return STR_NotVek;
    table.Entries.resize(static_cast<size_t>(table.FrameCount));
    for (VekEntry& e : table.Entries) {
        e.Size = stream.ReadInt();
        e.FileOffset = stream.ReadInt();
        // The sum is taken in 64 bits so that two large entries cannot overflow. An entry at
        // offset 100 with size 50 in a 140-byte file is refused.
        if (e.Size < 0 || e.FileOffset < 0 || int64_t(e.FileOffset) + e.Size > size) return STR_NotVek;
    }
    return "";
}

int VekhollowMovie::DueFrame(int64_t ms, const VekTable& table) {
    // At 25 frames a second, 1000 ms gives 25; with 10 frames that is clamped to 9. A negative
    // time gives 0.
    const double due = std::floor(double(ms) * 0.001 * table.FrameRate);
    if (due < 0) return 0;
    return due >= table.FrameCount - 1 ? table.FrameCount - 1 : static_cast<int>(due);
}

// Reads the entry's size and offset, then seeks to the block and reads it. This leaves the
// stream's position after the block.
platform::BankPtr VekhollowMovie::LoadTable(int64_t TMP_Offset) {
    platform::SeekStream(VekMovie, TMP_Offset);
    const int TMP_Size = platform::ReadInt(VekMovie);
    const int TMP_FileOffset = platform::ReadInt(VekMovie);
    platform::SeekStream(VekMovie, TMP_FileOffset);
    platform::BankPtr bank = platform::CreateBank(TMP_Size);
    platform::ReadBank(bank, *VekMovie, 0, TMP_Size);
    return bank;
}

int VekhollowMovie::Play(const std::string& FileName, uint8_t AspectRatio, int ImageFlags) {
    VekMovie = platform::ReadFile(FileName);
    if (!VekMovie) {
        ReportToConsole(STR_Missing);
        return 0;
    }
    VekTable table;
    std::string problem;
    try {
        problem = ReadTable(*VekMovie, table);
    } catch (const platform::TStreamReadException&) {
        problem = STR_NotVek;
    }
    if (!problem.empty()) {
        platform::CloseFile(VekMovie);
        VekMovie.reset();
        ReportToConsole(problem);
        return 0;
    }

    // The file is checked before the screen is touched, so a bad movie leaves the 2D state as it was.
    const int width = platform::GraphicsWidth(), height = platform::GraphicsHeight();
    platform::SetVirtualResolution(float(width), float(height));
    platform::SetBlend(platform::ALPHABLEND);
    platform::ImagePtr Framebuffer;
    float Frame = 0;

    // Every block was checked against the file above, so the reads below cannot run past its end.
    Sound = platform::LoadSound(LoadTable(16), 0);
    // The clock starts just before the sound, so the pictures keep pace with it.
    const int FrameTimer = platform::MilliSecs();
    Channel = platform::PlaySound(Sound);

    // The pass that reaches the last frame loads and shows it once, then the loop ends.
    while (int(Frame) < table.FrameCount - 1 && !platform::KeyHit(platform::KEY_SPACE)) {
        platform::Cls();
        platform::SetColor(255, 255, 255);
        // Only a change of due frame loads a picture. Slow passes skip frames, for example jumping
        // from 3 to 5.
        if (DueFrame(platform::MilliSecs() - FrameTimer, table) != int(Frame)) {
            Frame = static_cast<float>(DueFrame(platform::MilliSecs() - FrameTimer, table));
            Framebuffer = platform::LoadImage(LoadTable(16 + 8 * int64_t(int(Frame))), ImageFlags);
            platform::GCCollect();
        }
        if (Framebuffer) {
            float x = 0, y = 0, w = float(width), h = float(height);
            if (AspectRatio) {
                const int iw = platform::ImageWidth(Framebuffer), ih = platform::ImageHeight(Framebuffer);
                // Each side is scaled to the screen's size, truncated to whole pixels, and centred
                // on the difference. An image with no width or height uses the screen's size.
                const int dw = iw > 0 ? int(iw * (double(width) / iw)) : width;
                const int dh = ih > 0 ? int(ih * (double(height) / ih)) : height;
                x = float(width / 2 - dw / 2);
                y = float(height / 2 - dh / 2);
                w = float(dw);
                h = float(dh);
            }
            platform::DrawImageRect(Framebuffer, x, y, w, h);
        }
        Game::RenderScanlines();
        // Before the first picture has loaded, the hook gets 0.
        if (OnPass) OnPass(Framebuffer ? int(Frame) : 0);
        platform::Flip(-1);
        // A request to close the window ends the program from inside the loop.
        if (platform::AppTerminate()) platform::EndProgram(0);
    }

    // The channel is stopped before its sound is dropped, and everything is collected once at the
    // end.
    platform::CloseFile(VekMovie);
    VekMovie.reset();
    Framebuffer.reset();
    platform::StopChannel(Channel);
    Channel.reset();
    Sound.reset();
    platform::GCCollect();
    return 1;
}
