/*
 * Shows the launcher window and, on a fatal error, the crash screen. Init must run before Run:
 * Init cues the looping music, loads the background and opens a 640 x 480 window, and Run redraws
 * the picture until a left click, then stops the music and closes the window. Game::Crash builds
 * its text from CrashScreenLines and writes it to the error stream and a dump. If a window is
 * open, it then draws the text over a picture and waits for a key. It ends the program with code 1
 * either way.
 */
#include "src/launcher.h"

#include "inc/TFlensk2D.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/sound.h"
#include "src/version.h"

#include <cstdio>

void Launcher::InitStatics() {
    Music.reset();
    BG.reset();
}

// The music is only cued here and resumed at the end of Init, after the window exists. A failed
// load leaves Music empty, and every later use checks for that.
void Launcher::Init() {
    if (platform::SoundPtr music = platform::LoadSound(DEFS::STR_MusicDir + "launcher.ogg", platform::SOUND_LOOP))
        Music = platform::CueSound(music);
    BG = platform::LoadAnimImage("Incbin::launcher.png", 640, 480, 0, 1, 0);
    platform::AppTitle("Launcher");
    // Without a window the launcher cannot run, so the program ends with code 1 after the notice.
    if (!platform::Graphics(640, 480, 0, 60, 0)) {
        platform::Notify("The launcher's window could not be opened.", true);
        platform::EndProgram(1);
    }
    SetIcon();
    if (Music) platform::ResumeChannel(Music);
}

void Launcher::Run() {
    // The picture is redrawn and flipped on each pass, and a close request ends the program at
    // once with code 0.
    do {
        platform::Cls();
        platform::SetColor(255, 255, 255);
        if (BG)
            platform::DrawImageRect(BG, 0, 0, static_cast<float>(platform::GraphicsWidth()),
                                    static_cast<float>(platform::GraphicsHeight()));
        platform::Flip(-1);
        if (platform::AppTerminate()) platform::EndProgram(0);
    } while (!platform::MouseHit(1));
    if (Music) platform::StopChannel(Music);
    Music.reset();
    platform::EndGraphics();
}

void SetIcon() {
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision carries a 32 x 32 icon of 16 colours: a moth's wings over a dark square.
    static const platform::PixmapPtr icon = [] {
        platform::PixmapPtr p = platform::CreatePixmap(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // dx mirrors x about the centre: columns 15 and 16 both get dx 0, and columns 0
                // and 31 both get 15, so the two halves of the icon match.
                const int dx = x < 16 ? 15 - x : x - 16, dy = y - 16;
                const bool wing = dx > 1 && dx * dx / 2 + dy * dy < 150 && dy < dx;
                const bool body = dx <= 1 && y > 8 && y < 26;
                const uint32_t argb = body ? 0xFFFFFF80u : wing ? (dy < 0 ? 0xFFC08040u : 0xFF804000u) : 0xFF202040u;
                p->WritePixel(x, y, argb);
            }
        return p;
    }();
    platform::SetWindowIcon(icon);
#endif
}

std::vector<std::string> CrashScreenLines(const std::string& TMP_CrashReason) {
    return {"Grelmoth Engine Crash!!!", "Build: " + AutoBuildNumber, "Crash Reason: " + TMP_CrashReason,
            "Press any key to terminate engine."};
}

void Game::Crash(const std::string& TMP_CrashReason) {
    const std::vector<std::string> lines = CrashScreenLines(TMP_CrashReason);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // Also on the error stream and in the dump: a run without a display still tells why it ended.
    std::fprintf(stderr, "%s", text.c_str());
    // The lambda holds its own copy of the text, so the dump does not depend on this function's
    // locals.
    platform::RegisterDump("crash", [text] { return text; });
    if (!platform::GraphicsOpen()) platform::EndProgram(1);
    // Anything in the screen code that throws is reported on the error stream, and the program
    // still ends with code 1 below.
    try {
        platform::SoundPtr CrashMus = platform::LoadSound("incbin::src\\aladdin.ogg", platform::SOUND_LOOP);
        platform::ChannelPtr CrashCha = CrashMus ? platform::PlaySound(CrashMus) : nullptr;
        platform::ImagePtr CrashIMG = platform::LoadImage("incbin::src\\crash2.png", 0);
        if (CrashCha) platform::SetChannelRate(CrashCha, 1.5f);
        platform::SetBlend(platform::ALPHABLEND);
        platform::SetAlpha(1);
        platform::SetColor(255, 255, 255);
        SND::UnloadMusic();
        Begin2D(1);
        platform::SetVirtualResolution(static_cast<float>(VirtualWidth), static_cast<float>(VirtualHeight));
        Fix2D();
        if (CrashIMG)
            platform::DrawImageRect(CrashIMG, 0, 0, static_cast<float>(VirtualWidth),
                                    static_cast<float>(VirtualHeight));
        const int ys[4] = {0, 12, 24, 48};
        // lines holds exactly the four entries CrashScreenLines returns, one for each offset in
        // ys.
        for (int i = 0; i < 4; ++i)
            DrawImpactText(lines[i], 0, static_cast<float>(ys[i]), i == 3 ? 0 : 255, 255, i == 3 ? 0 : 0);
        End2D(1);
        platform::Flip(-1);
        platform::Delay(2000);
        platform::WaitKey();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The crash screen failed too: %s\n", e.what());
    }
    platform::EndProgram(1);
}
