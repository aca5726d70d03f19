/*
 * Exercises the stream, path, bank, text and pixmap helpers against real files in a per-test
 * temporary folder, in-memory streams and files embedded in the test program. The tests pin
 * byte-level contracts: CRLF endings on written lines, little-endian values, clamped seeks, short
 * reads that throw, and closes that report whether buffered bytes reached the device. Path tests
 * use folders whose letter case differs from the asked path, and symbolic links, to check that
 * backslashed, differently-cased paths still reach files as spelt on disk.
 */
#include "platform/Incbin.h"
#include "platform/Paths.h"
#include "platform/Pixmap.h"
#include "platform/Stream.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {
/// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // The process id and test name keep concurrent runs and tests from sharing a folder;
        // anything left by an earlier run is removed first.
        path = fs::temp_directory_path() / ("grelmoth_platform_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    // Joins a name onto the folder and gives a string, the form the stream functions are called
    // with.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(Streams, WrittenLinesEndInCrLfAndReadLinesDropCr) {
    TempFolder dir;
    StreamPtr out = WriteFile(dir / "lines.txt");
    ASSERT_TRUE(out);
    WriteLine(out, "one");
    WriteLine(out, "");
    // The explicit length keeps the zero byte, at which a plain literal would end the string.
    out->WriteString(std::string("three\nfour\r\r\nfi\0ve\nlast", 23));
    CloseFile(out);
    // 5 bytes for "one\r\n", 2 for the empty line and 23 written raw make 30; WriteString adds no
    // line ending and leaves the raw "\n" as it is.
    EXPECT_EQ(FileBytes(dir / "lines.txt"), std::string("one\r\n\r\nthree\nfour\r\r\nfi\0ve\nlast", 30));

    // A zero byte ends a line as a line feed does.
    StreamPtr in = ReadFile(dir / "lines.txt");
    ASSERT_TRUE(in);
    for (const char* expected : {"one", "", "three", "four", "fi", "ve", "last"}) {
        EXPECT_FALSE(Eof(in));
        // "four\r\r" comes back as "four", so every trailing carriage return is dropped, not just
        // one.
        EXPECT_EQ(ReadLine(in), expected);
    }
    EXPECT_TRUE(Eof(in));
}

TEST(Streams, ValuesAreLittleEndianAndShortReadsThrow) {
    std::vector<uint8_t> bytes(32);
    StreamPtr s = CreateRamStream(bytes.data(), int64_t(bytes.size()), true, true);
    s->WriteInt(0x01020304);
    s->WriteShort(0xBEEF);
    s->WriteFloat(1.5f);
    s->WriteLong(-2);
    // Only the low byte of 0x1ff, 0xff, is written.
    s->WriteByte(0x1ff);
    // Four, two, four, eight and one bytes make 19.
    EXPECT_EQ(StreamPos(s), 19);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10)),
              (std::vector<uint8_t>{4, 3, 2, 1, 0xEF, 0xBE, 0, 0, 0xC0, 0x3F}));
    SeekStream(s, 0);
    EXPECT_EQ(ReadInt(s), 0x01020304);
    // The short comes back unsigned, as 0xBEEF rather than a negative value.
    EXPECT_EQ(s->ReadShort(), 0xBEEF);
    EXPECT_EQ(ReadFloat(s), 1.5f);
    EXPECT_EQ(s->ReadLong(), -2);
    EXPECT_EQ(s->ReadByte(), 0xff);
    SeekStream(s, 30);
    // From 30 only 2 of the 32 bytes remain, fewer than an int needs.
    EXPECT_THROW(s->ReadInt(), TStreamReadException);
    EXPECT_EQ(SeekStream(s, 1000), 32) << "seeks stop at the end";
    // At the end no byte is left, so even a one-byte string throws.
    EXPECT_THROW(s->ReadString(1), TStreamReadException);
}

TEST(Streams, EmbeddedFilesAnswerToAnyCaseAndSlashes) {
    // The test program embeds tests/platform/fixtures/embedded.txt as "fixtures\Embedded.txt".
    for (const char* url :
         {"incbin::fixtures\\Embedded.txt", "INCBIN::FIXTURES/embedded.TXT", "Incbin::fixtures/embedded.txt"}) {
        SCOPED_TRACE(url);
        StreamPtr s = ReadStream(url);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->ReadLine(), "first line");
        EXPECT_EQ(s->ReadLine(), "second");
        EXPECT_EQ(s->Write("x", 1), 0) << "embedded bytes are read-only";
        // 1 means a file here and in the folder tests, 2 a folder and 0 nothing.
        EXPECT_EQ(FileType(url), 1);
    }
    EXPECT_FALSE(ReadStream("incbin::fixtures/missing.txt"));
    EXPECT_FALSE(WriteStream("incbin::fixtures/embedded.txt"));
    EXPECT_FALSE(ReadStream("incbin:fixtures/embedded.txt")) << "one colon is a path, not the protocol";
    BankPtr bank = LoadBank("incbin::fixtures/embedded.txt");
    ASSERT_TRUE(bank);
    EXPECT_EQ(BankSize(bank), 19);
}

TEST(Streams, WindowsPathsFindFilesThatDifferInLetterCase) {
    TempFolder dir;
    fs::create_directories(dir.path / "Data" / "Bat");
    std::ofstream(dir / "Data/Bat/AutoExec.TXT") << "rem hello\r\n";
    const std::string windows = dir.path.string() + "\\data\\bat\\autoexec.txt";
    EXPECT_EQ(FileType(windows), 1);
    EXPECT_EQ(FileType(dir.path.string() + "\\DATA\\BAT"), 2);
    EXPECT_EQ(FileType(dir.path.string() + "\\data\\nothing.txt"), 0);
    EXPECT_EQ(FileSize(windows), 11);
    EXPECT_EQ(FileSize(dir.path.string() + "\\data"), -1) << "a folder has no file size";
    StreamPtr in = ReadFile(windows);
    ASSERT_TRUE(in);
    EXPECT_EQ(ReadLine(in), "rem hello");

    // Writing through a differently-cased path reaches the folder as spelt on disk, and so does CreateDir.
    StreamPtr out = WriteFile(dir.path.string() + "\\DATA\\bat\\new.txt");
    ASSERT_TRUE(out);
    CloseFile(out);
    EXPECT_TRUE(fs::exists(dir.path / "Data" / "Bat" / "new.txt"));
    EXPECT_TRUE(CreateDir(dir.path.string() + "\\data\\Screenshots\\"));
    EXPECT_TRUE(fs::is_directory(dir.path / "Data" / "Screenshots"));
    EXPECT_TRUE(CreateDir(dir.path.string() + "\\data\\screenshots")) << "an existing folder is fine";
    EXPECT_FALSE(CreateDir(dir.path.string() + "/a/b/c")) << "not recursive unless asked";
    EXPECT_TRUE(CreateDir(dir.path.string() + "/a/b/c", true));
}

TEST(Paths, LookupsTellWhatWasSpeltAsOnDisk) {
    TempFolder dir;
    fs::create_directories(dir.path / "Data");
    std::ofstream(dir / "Data/Skin.png") << "s";
    struct Case {
        const char* name;
        const char* found;
        bool as_written;
    } cases[] = {
        {"Data/Skin.png", "Data/Skin.png", true},
        {"Data//Skin.png", "Data/Skin.png", true}, // found as written, though not the same string
        {"data\\Skin.png", "Data/Skin.png", false},
        {"Data/SKIN.PNG", "Data/Skin.png", false},
        {"Data/", "Data/", true},
        {"Data/none.png", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected flag so the test shows the call sets it in
        // every case; an empty expected string means nothing is found.
        bool as_written = !c.as_written;
        const std::string found = FindPathIgnoringCase(dir.path.string() + "/" + c.name, as_written);
        EXPECT_EQ(found, *c.found ? dir / c.found : std::string());
        EXPECT_EQ(as_written, c.as_written);
    }
}

TEST(Paths, LinksAreFollowedAsTheyStandAtEachLookup) {
    TempFolder dir;
    fs::create_directories(dir.path / "Data");
    fs::create_directories(dir.path / "elsewhere");
    // A link to nothing spelt as asked does not hide a file spelt otherwise.
    fs::create_symlink(dir / "elsewhere/gone.png", dir.path / "Data" / "skin.png");
    std::ofstream(dir / "Data/Skin.PNG") << "s";
    // The lookup passes over the link, whose target is missing, and returns the real file.
    EXPECT_EQ(FindPathIgnoringCase(dir.path.string() + "/data/skin.png"), dir / "Data/Skin.PNG");
    // Even the link's exact spelling opens, so opening does not stop at the dangling link.
    std::FILE* f = OpenForReading(dir.path.string() + "/Data/skin.png");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // A link's target may appear with no change to the folder holding the link.
    fs::create_symlink(dir / "elsewhere/real", dir.path / "Data" / "Maps");
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Backdates Data's times to a fixed second, so Data's times stay the same across both lookups
    // below and only the link's target changes.
    utimensat(AT_FDCWD, (dir / "Data").c_str(), old_times, 0);
    const std::string wall = dir.path.string() + "\\data\\maps\\wall.png";
    EXPECT_EQ(FindPathIgnoringCase(wall), "");
    fs::create_directories(dir.path / "elsewhere" / "real");
    std::ofstream(dir / "elsewhere/real/wall.png") << "w";
    // The second lookup must see the new target although the folder holding the link looks
    // unchanged.
    EXPECT_EQ(FindPathIgnoringCase(wall), dir / "Data/Maps/wall.png");
}

TEST(Streams, BanksFillFromStreamsOnlyAsFarAsTheyReach) {
    const std::string text = "0123456789";
    StreamPtr s = CreateRamStream(const_cast<char*>(text.data()), 10, true, false);
    BankPtr bank = CreateBank(6);
    // Bank offset 2 leaves 4 of its 6 bytes, so only "0123" is read although 100 were asked for.
    EXPECT_EQ(ReadBank(bank, *s, 2, 100), 4) << "only what fits the bank";
    EXPECT_EQ(std::string(bank->bytes.begin(), bank->bytes.end()), std::string("\0\0"
                                                                               "0123",
                                                                               6));
    EXPECT_EQ(ReadBank(bank, *s, -1, 2), 0);
    // The bytes '0' to '3' are 0x30 to 0x33, read low byte first.
    EXPECT_EQ(bank->PeekInt(2), 0x33323130);
    // An int at offset 3 would need bytes 3 to 6 of a 6-byte bank.
    EXPECT_EQ(bank->PeekInt(3), 0) << "a peek past the end gives 0";
    StreamPtr fromBank = CreateBankStream(bank);
    fromBank->Seek(2);
    EXPECT_EQ(fromBank->ReadString(4), "0123");
}

TEST(Text, HelpersTheGameCalls) {
    EXPECT_EQ(Lower("MiXeD 1"), "mixed 1");
    // Control bytes such as 0x01 are trimmed along with spaces, tabs and line ends.
    EXPECT_EQ(Trim(std::string("\t \x01 word \r\n")), "word");
    EXPECT_EQ(Replace("07 Jan 2019", " ", "-"), "07-Jan-2019");
    EXPECT_EQ(Replace("aaa", "", "x"), "aaa");
    // Positions are counted from 1: searching from 3 finds the second dot at 4, and 0 means not
    // found.
    EXPECT_EQ(Instr("a.b.c", ".", 3), 4);
    EXPECT_EQ(Instr("abc", "z"), 0);
    EXPECT_EQ(Right("file.png", 3), "png");
    EXPECT_EQ(Left("ab", 5), "ab");
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    // Start 0 lies one before the text, so the count of 2 loses one and only "a" is left.
    EXPECT_EQ(Mid("abc", 0, 2), "a") << "a start before the text shortens the count";
}

TEST(Streams, AFileStreamHandsOutItsCStreamAndStillSeeksBackToItsStart) {
    TempFolder dir;
    const std::string path = dir / "model.bin";
    std::ofstream(path, std::ios::binary) << "abcdef";
    StreamPtr s = ReadFile(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Pos(), 0);
    int64_t size = 0;
    // Hands out the underlying C stream and, through size, the file's size as opened.
    std::FILE* c = StreamFile(*s, &size);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(size, 6);
    // Moved through the C stream, not the stream itself: the stream asks where it stands and seeks back.
    EXPECT_EQ(std::fgetc(c), 'a');
    EXPECT_EQ(std::fgetc(c), 'b');
    // Pos asks the C stream where it stands, so reads made past the stream still show.
    EXPECT_EQ(s->Pos(), 2);
    EXPECT_EQ(s->Seek(0), 0);
    EXPECT_EQ(s->ReadByte(), 'a');
    // Seeking back again after a read shows the stream's own position stays in step with the C
    // stream.
    EXPECT_EQ(s->Seek(0), 0);
    EXPECT_EQ(s->ReadByte(), 'a');
    // A stream open for writing has no size from its open to give.
    StreamPtr w = WriteFile(dir / "out.bin");
    ASSERT_TRUE(w);
    StreamFile(*w, &size);
    EXPECT_EQ(size, -1);
}

// A full disk takes buffered bytes without a word and refuses them only when they are flushed: the close has to
// say so, or a program reports a file it never wrote.
TEST(Streams, CloseTellsWhetherTheWrittenBytesWereKept) {
    TempFolder dir;
    const struct {
        const char* what;
        std::string path;
        size_t bytes;
        bool flushFirst;
        bool kept;
    } rows[] = {
        {"a file", dir / "kept.txt", 100, false, true},
        {"a few bytes on a full device, refused at the close", "/dev/full", 100, false, false},
        {"a refused flush before the close", "/dev/full", 100, true, false},
        {"more than the buffer on a full device", "/dev/full", 1 << 20, false, false},
        {"nothing written on a full device", "/dev/full", 0, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        StreamPtr out = WriteFile(r.path);
        ASSERT_TRUE(out);
        const std::string text(r.bytes, 'x');
        out->Write(text.data(), static_cast<int64_t>(text.size()));
        if (r.flushFirst) out->Flush();
        EXPECT_EQ(out->Close(), r.kept);
        EXPECT_TRUE(out->Close()) << "a second close has nothing left to report";
    }
    EXPECT_EQ(FileBytes(dir / "kept.txt"), std::string(100, 'x'));

    // A picture saved to a full device fits the buffer whole: only the close can refuse it.
    PixmapPtr picture = CreatePixmap(2, 2, PF_RGBA8888);
    EXPECT_TRUE(SavePixmapPNG(picture, dir / "kept.png", 6));
    EXPECT_FALSE(SavePixmapPNG(picture, "/dev/full", 6));
}
