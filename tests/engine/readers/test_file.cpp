/*
 * Tests the engine's File reader and writer: resource paths with backslashes turned to slashes and
 * matched in any letter case, lookups beside the last opened model, little-endian values, lines
 * and length-prefixed strings, whole-file reads, and streams lent under a path. OpenFile records
 * File::resource_folder, and ResourceFilePath later searches that folder. Tests that look up
 * resources therefore call OpenFile on a model path first, even one that fails. Tests that pass
 * true to TempDir use relative paths, so what they write is looked up from the working folder.
 */
#include "engine/readers/File.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Adds nothing to EngineTest; it only names the group.
class FileTest : public EngineTest {};

/// Reads every line of a file written with bytes.
std::vector<std::string> LinesOf(const std::string& bytes, int* end_pos = nullptr) {
    // Each call gets a fresh folder, so one call's file never carries into the next.
    TempDir dir;
    File* f = File::ReadFile(dir.Write("t.txt", bytes));
    std::vector<std::string> lines;
    // Eof is tested before each read, so a last line without a line end is still read; a failed
    // open gives no lines.
    while (f && !f->Eof())
        lines.push_back(f->ReadLine());
    // The position is taken before CloseFile, while the handle is still open.
    if (f && end_pos) *end_pos = f->FilePos();
    if (f) f->CloseFile();
    return lines;
}

TEST_F(FileTest, OpenFileTurnsBackslashesAndMovesTheFolderEvenWhenTheOpenFails) {
    std::string path = "C:\\data\\maps\\level1.3ds";
    CaptureStdout();
    // OpenFile rewrites its argument in place, so a named string is passed, and the error shows
    // the rewritten path.
    EXPECT_EQ(File::OpenFile(path), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Error: Can't Find Resource File: C:/data/maps/level1.3ds\n");
    EXPECT_EQ(path, "C:/data/maps/level1.3ds");
    // The folder is everything before the last slash: C:/data/maps/level1.3ds gives C:/data/maps.
    EXPECT_EQ(File::resource_folder, "C:/data/maps");

    // A bare name leaves the folder where it was.
    std::string bare = "cube.b3d";
    CaptureStdout();
    EXPECT_EQ(File::OpenFile(bare), nullptr);
    GetCapturedStdout();
    EXPECT_EQ(File::resource_folder, "C:/data/maps");

    std::string empty;
    CaptureStdout();
    EXPECT_EQ(File::OpenFile(empty), nullptr);
    // An empty name prints two lines: one for the missing name and one for the failed lookup.
    EXPECT_EQ(GetCapturedStdout(), "Error: No Filename: \nError: Can't Find Resource File: \n");
}

TEST_F(FileTest, OpenFindsWindowsPathsInAnotherLetterCase) {
    TempDir dir(true);
    dir.Write("Data/Models/House.B3D", "xyz");
    // Backslashes, all capitals and a leading ./ all reach the one file, whose folders and name
    // differ only in case.
    for (std::string path : {"data\\models\\house.b3d", "DATA/MODELS/HOUSE.b3d", "./data/Models/house.B3D"}) {
        std::string copy = path;
        File* f = File::OpenFile(copy);
        ASSERT_NE(f, nullptr) << path;
        EXPECT_EQ(f->FileSize(), 3);
        f->CloseFile();
        // ReadFile gets the loop's own spelling, since only copy was rewritten, and finds the file
        // too.
        File* g = File::ReadFile(path);
        ASSERT_NE(g, nullptr) << path;
        g->CloseFile();
    }
    // A folder is not a file, whatever its name.
    CaptureStdout();
    std::string folder = "data/models";
    EXPECT_EQ(File::OpenFile(folder), nullptr);
    GetCapturedStdout();
    // ReadFile also refuses a folder.
    EXPECT_EQ(File::ReadFile("data"), nullptr);
}

TEST_F(FileTest, ResourceFilePathLooksNextToTheLastModel) {
    TempDir dir(true);
    dir.Write("maps/wall.png", "a");
    dir.Write("data/models/wall.png", "b");
    dir.Write("data/models/Stone.PNG", "c");
    std::string model = "data\\models\\house.b3d";
    CaptureStdout();
    EXPECT_EQ(File::OpenFile(model), nullptr); // only its folder matters here
    GetCapturedStdout();

    struct Case {
        std::string name, expect;
    } cases[] = {
        {"maps\\wall.png", "maps/wall.png"},            // exists below the working folder as written
        {"textures\\wall.png", "data/models/wall.png"}, // found next to the model
        {"other/stone.png", "data/models/Stone.PNG"},   // next to the model, in another case
        {"MAPS/WALL.PNG", "maps/wall.png"},             // as written, in another case
    };
    // The name as written is tried from the working folder first, then its last part inside
    // resource_folder, in any case. maps\wall.png wins over data/models/wall.png because it exists
    // as written.
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(File::ResourceFilePath(name), c.expect) << c.name;
        // The argument is left with slashes, as OpenFile leaves its own.
        EXPECT_EQ(name.find('\\'), std::string::npos);
    }

    std::string missing = "textures\\gone.png";
    CaptureStdout();
    EXPECT_EQ(File::ResourceFilePath(missing), "");
    // The error names the last path tried: textures\gone.png falls back to data/models/gone.png.
    EXPECT_EQ(GetCapturedStdout(), "Error: Can't Find Resource File Path 'data/models/gone.png'\n");

    // A name ending in a slash names the model's folder itself, which is no file.
    std::string folder_only = "x/";
    CaptureStdout();
    // x/ has an empty last part, so the fallback is data/models itself, which is not a file.
    EXPECT_EQ(File::ResourceFilePath(folder_only), "");
    GetCapturedStdout();
}

TEST_F(FileTest, ResourceFilePathWithoutAFolderTriesTheBareName) {
    TempDir dir(true);
    std::string name = "textures/stone.png";
    CaptureStdout();
    // With no folder recorded, the fallback is the bare last part, stone.png, read from the
    // working folder.
    EXPECT_EQ(File::ResourceFilePath(name), "");
    EXPECT_EQ(GetCapturedStdout(), "Error: Can't Find Resource File Path 'stone.png'\n");
    dir.Write("stone.png", "s");
    // The same lookup succeeds once the file exists, so a failure is not remembered.
    EXPECT_EQ(File::ResourceFilePath(name), "stone.png");
}

TEST_F(FileTest, ValuesRoundTripLittleEndian) {
    TempDir dir;
    File* w = File::WriteFile(dir / "v.bin");
    ASSERT_NE(w, nullptr);
    // Only the low 8 bits are kept: 0x1ff is stored as 0xff.
    w->WriteByte(0x1ff);
    w->WriteShort(-1);
    w->WriteInt(-123456789);
    w->WriteLong(-5);
    w->WriteFloat(1.5f);
    w->WriteString("ab");
    w->WriteLine("x");
    w->CloseFile();

    File* r = File::ReadFile(dir / "v.bin");
    ASSERT_NE(r, nullptr);
    // The numbers take 1+2+4+8+4 = 19 bytes. WriteString writes just the 2 characters, with no
    // length, and WriteLine writes x plus CR LF, for 24 in all.
    EXPECT_EQ(r->FileSize(), 1 + 2 + 4 + 8 + 4 + 2 + 3);
    EXPECT_EQ(r->ReadByte(), 0xff);
    // ReadShort gives the bits unsigned: -1 comes back as 65535.
    EXPECT_EQ(r->ReadShort(), 65535);
    EXPECT_EQ(r->ReadInt(), -123456789);
    EXPECT_EQ(r->ReadLong(), -5);
    EXPECT_EQ(r->ReadFloat(), 1.5f);
    EXPECT_EQ(r->ReadByte(), 'a');
    // Offset 7 (1+2+4) is where the 8-byte long starts.
    r->SeekFile(7);
    unsigned char raw[8];
    // Two 4-byte items fill raw with all 8 bytes of -5, little-endian: fb, then seven ff.
    EXPECT_EQ(r->ReadBytes(raw, 4, 2), 2);
    EXPECT_EQ(std::memcmp(raw, "\xfb\xff\xff\xff\xff\xff\xff\xff", 8), 0);
    r->SeekFile(21);
    EXPECT_EQ(r->ReadByte(), 'x');
    EXPECT_EQ(r->ReadByte(), 13);
    EXPECT_EQ(r->FilePos(), 23);
    // One byte, the LF, is left, so this is not the end, and asking does not move the position.
    EXPECT_FALSE(r->Eof());
    EXPECT_EQ(r->FilePos(), 23);
    EXPECT_EQ(r->ReadByte(), 10);
    EXPECT_TRUE(r->Eof());
    // Only whole items count.
    r->SeekFile(20);
    // From offset 20 only b, x, CR and LF remain, which is exactly one whole 4-byte item.
    EXPECT_EQ(r->ReadBytes(raw, 4, 2), 1);
    r->CloseFile();
}

TEST_F(FileTest, ReadLineTakesEveryKindOfLineEnd) {
    int end = 0;
    // CR LF is one line end, and the position after the last line is the file's size, 7.
    EXPECT_EQ(LinesOf("ab\r\ncd\n", &end), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(end, 7);
    // A run of CR and LF bytes ends a line without making empty lines.
    EXPECT_EQ(LinesOf("a\n\rb\r\rc\n\nd\re"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // A zero byte inside a line is dropped and does not end the line.
    EXPECT_EQ(LinesOf(std::string("a\0b\r\n", 5)), (std::vector<std::string>{"ab"}));
    // The last line keeps its last byte when no line end follows it.
    EXPECT_EQ(LinesOf("first\nlast"), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(LinesOf("z"), (std::vector<std::string>{"z"}));
}

TEST_F(FileTest, ReadStringStopsAtLineFeedZeroOrEnd) {
    TempDir dir;
    auto str = [&](const std::string& bytes) {
        File* f = File::ReadFile(dir.Write("s.bin", bytes));
        std::string s = f->ReadString();
        int pos = f->FilePos();
        f->CloseFile();
        return std::make_pair(s, pos);
    };
    // The 4-byte length 3 reads abc and leaves d unread, at position 4+3 = 7.
    EXPECT_EQ(str(std::string("\3\0\0\0abcd", 8)), std::make_pair(std::string("abc"), 7));
    // The read stops just after the LF and keeps it: a followed by LF, at position 6.
    EXPECT_EQ(str(std::string("\5\0\0\0a\nbcd", 9)), std::make_pair(std::string("a\n"), 6));
    // The zero ends the text, but all 4 counted bytes are consumed: position 8.
    EXPECT_EQ(str(std::string("\4\0\0\0a\0bc", 8)), std::make_pair(std::string("a"), 8));
    // A length far past the end reads what is there.
    EXPECT_EQ(str(std::string("\xff\xff\xff\x7fxy", 6)), std::make_pair(std::string("xy"), 6));
    // A length with its top bit set gives an empty string and stops right after the length field,
    // unlike 0x7fffffff above.
    EXPECT_EQ(str(std::string("\xff\xff\xff\xffxy", 6)), std::make_pair(std::string(""), 4));
}

TEST_F(FileTest, WriteFileUsesTheFolderAsSpeltOnDisk) {
    TempDir dir(true);
    std::filesystem::create_directories("Data/Screenshots");
    // Only Data/Screenshots exists on disk. The folders are matched in any case, and the file name
    // is used as written.
    File* f = File::WriteFile("data\\screenshots\\shot.png");
    ASSERT_NE(f, nullptr);
    f->WriteLine("ok");
    f->CloseFile();
    EXPECT_TRUE(std::filesystem::exists("Data/Screenshots/shot.png"));

    CaptureStdout();
    // A folder missing in every case prints an error and gives null.
    EXPECT_EQ(File::WriteFile("no/such/folder/x.txt"), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Error: Can't Write File 'no/such/folder/x.txt'\n");
}

TEST_F(FileTest, ResourceFilePathSeesFilesAddedAndRemovedAfterAnEarlierLookup) {
    TempDir dir(true);
    dir.Write("models/keep.png", "k");
    std::string model = "models/m.3ds";
    CaptureStdout();
    // The open fails because m.3ds was never written; it only sets resource_folder to models.
    File::OpenFile(model);
    GetCapturedStdout();
    // Folders last changed long ago are indexed once; a change moves their time stamp and the index is read again.
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Both times are set to one fixed second long past, so the folder looks unchanged since then.
    auto age = [&](const std::string& folder) { utimensat(AT_FDCWD, folder.c_str(), old_times, 0); };
    struct Step {
        const char* action; // "add", "remove" or nothing
        const char* file;
        const char* expect;
    } steps[] = {
        {"", "Late.png", ""},       {"add", "late.png", "models/late.png"}, {"", "LATE.PNG", "models/late.png"},
        {"remove", "late.png", ""}, {"", "keep.png", "models/keep.png"},
    };
    // A step with no action ages both folders before its lookup. Adding or removing a file changes
    // the folder and so its stamp. The expected results are: Late.png missing, then found after
    // the add, found again as LATE.PNG, gone after the remove, while keep.png stays.
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + step.file);
        if (std::string(step.action) == "add") dir.Write(std::string("models/") + step.file, "l");
        if (std::string(step.action) == "remove") std::filesystem::remove(dir / (std::string("models/") + step.file));
        if (std::string(step.action).empty()) {
            age(".");
            age("models");
        }
        // No textures folder exists, so every hit must come from models.
        std::string name = std::string("textures/") + step.file;
        CaptureStdout();
        EXPECT_EQ(File::ResourceFilePath(name), step.expect);
        GetCapturedStdout();
    }
}

TEST_F(FileTest, SizesAndPositionsPast4GBAreKept) {
    TempDir dir;
    const std::string path = dir.Write("sparse.bin", "");
    // 4 GiB plus 816 bytes, beyond both the signed and the unsigned 32-bit ranges.
    const int64_t size = (int64_t{4} << 30) + 816;
    // Extends the empty file to that size without writing any bytes.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    File* f = File::ReadFile(path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileSize(), size);
    f->SeekFile(size - 1);
    EXPECT_EQ(f->FilePos(), size - 1);
    // One byte is left, and the check leaves the position where it was.
    EXPECT_FALSE(f->Eof());
    EXPECT_EQ(f->FilePos(), size - 1);
    f->SeekFile(size);
    EXPECT_TRUE(f->Eof());
    f->CloseFile();
}

TEST_F(FileTest, ReadAllTakesTheFileAsItIsWhenRead) {
    TempDir dir;
    const std::string path = dir.Write("grows.bin", "abc");
    File* f = File::ReadFile(path);
    ASSERT_NE(f, nullptr);
    // Grown after the open, then shrunk: each read takes the file as it is by then.
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(10000, 'x');
    std::string bytes;
    EXPECT_TRUE(f->ReadAll(bytes));
    EXPECT_EQ(bytes, "abc" + std::string(10000, 'x'));
    // The position ends after everything read: 3 + 10000.
    EXPECT_EQ(f->FilePos(), 10003);
    // Reading and seeking go on from where the whole read ended.
    EXPECT_TRUE(f->Eof());
    // A byte read at the end gives 0.
    EXPECT_EQ(f->ReadByte(), 0);
    f->SeekFile(1);
    EXPECT_EQ(f->ReadByte(), 'b');
    ASSERT_EQ(truncate(path.c_str(), 2), 0);
    EXPECT_TRUE(f->ReadAll(bytes));
    // After truncation to 2 bytes, the next ReadAll returns only those 2.
    EXPECT_EQ(bytes, "ab");
    f->CloseFile();

    // A file the system sizes as 0 that holds bytes is read to its end.
    File* status = File::ReadFile("/proc/self/status");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->ReadAll(bytes));
    EXPECT_EQ(bytes.rfind("Name:", 0), 0u);
    status->CloseFile();

    // A device has no end to read to: refused at once.
    File* zero = File::ReadFile("/dev/zero");
    ASSERT_NE(zero, nullptr);
    EXPECT_FALSE(zero->ReadAll(bytes));
    EXPECT_TRUE(bytes.empty());
    zero->CloseFile();

    // Past the limit nothing is read.
    const std::string big = dir.Write("big.bin", "");
    // 3 << 20 is 3 MiB.
    ASSERT_EQ(truncate(big.c_str(), 3 << 20), 0);
    File* b = File::ReadFile(big);
    ASSERT_NE(b, nullptr);
    FileBuffer buffer;
    // A 1 MiB limit refuses the file and leaves the buffer untouched. Without a limit, the same
    // file is read whole.
    EXPECT_EQ(b->ReadWhole(buffer, size_t(1) << 20), File::WholeRead::too_large);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(b->ReadWhole(buffer), File::WholeRead::read);
    EXPECT_EQ(buffer.size(), size_t(3) << 20);
    b->CloseFile();
}

TEST_F(FileTest, FileSizeCountsBytesStillBuffered) {
    TempDir dir;
    File* w = File::WriteFile(dir / "w.bin");
    ASSERT_NE(w, nullptr);
    w->WriteString("12345");
    // The 5 bytes count before CloseFile, while they may still be unwritten to disk.
    EXPECT_EQ(w->FileSize(), 5);
    w->CloseFile();
}

TEST_F(FileTest, ALentStreamStandsForItsPathWithoutAnOpen) {
    TempDir dir;
    std::FILE* stream = std::fopen(dir.Write("real.bin", "lent bytes").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // The folder nowhere does not exist, so only the lent stream can answer for this path.
    const std::string path = dir / "nowhere/model.b3d";
    {
        // While lent lives, lookups and opens of path are served from stream.
        LentFile lent(path, stream);
        std::string name = path;
        EXPECT_EQ(File::ResourceFilePath(name), path);
        std::string opened = path;
        File* f = File::OpenFile(opened);
        ASSERT_NE(f, nullptr);
        std::string bytes;
        EXPECT_TRUE(f->ReadAll(bytes));
        EXPECT_EQ(bytes, "lent bytes");
        f->CloseFile();
        // The size the lender gives serves the first hand-out; later ones ask the file.
        {
            // The lender's size of 4 is below the 10 bytes the stream holds, yet ReadAll returns
            // all 10.
            LentFile sized(path, stream, 4);
            File* first = File::ReadFile(path);
            ASSERT_NE(first, nullptr);
            EXPECT_TRUE(first->ReadAll(bytes));
            EXPECT_EQ(bytes, "lent bytes") << "a file grown since the lender's open is read as it is";
            first->CloseFile();
        }
        // Handed out again from its start: closing the handle left the stream open.
        File* again = File::ReadFile(path);
        ASSERT_NE(again, nullptr);
        // The first byte comes back, so each hand-out starts from the stream's beginning.
        EXPECT_EQ(again->ReadByte(), 'l');
        again->CloseFile();
    }
    // With lent gone, the path means nothing again.
    EXPECT_EQ(File::ReadFile(path), nullptr);
    std::fclose(stream);
}

} // namespace
