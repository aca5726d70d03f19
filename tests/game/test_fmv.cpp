// The movie file's header and table: good movies parse, and every malformed one is refused before any block is
// read, with the player's message on the console and the game going on.
#include "src/FMV.h"
#include "src/console.h"
#include "src/game.h"
#include "support/TempDir.h"
#include "tools/writers/ModelWriters.h"
#include "tools/writers/MovieWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

/// A movie of count entries whose blocks are the given strings, laid out after the table in reverse order, so
/// that table order and file order differ.
std::string ReversedMovie(float rate, const std::vector<std::string>& blocks) {
    // The header is 16 bytes: the magic, the entry count and the rate.
    ByteWriter w;
    w.Raw("VEKMOVIE");
    w.I32(static_cast<int32_t>(blocks.size()));
    w.F32(rate);
    // The first byte after the header and the table, where the last block goes.
    size_t offset = 16 + 8 * blocks.size();
    std::vector<size_t> offsets(blocks.size());
    // Counting down with i-- > 0 visits every index without size_t wrapping below zero. For
    // {"SND!", "pic1", "pic22"} this gives pic22 offset 40, pic1 offset 45 and SND! offset 49.
    for (size_t i = blocks.size(); i-- > 0;) {
        offsets[i] = offset;
        offset += blocks[i].size();
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        w.I32(static_cast<int32_t>(blocks[i].size()));
        w.I32(static_cast<int32_t>(offsets[i]));
    }
    for (size_t i = blocks.size(); i-- > 0;)
        w.Raw(blocks[i]);
    return w.bytes;
}

// Overwrites the four bytes starting at at with value, least significant byte first, and returns
// the changed copy.
std::string WithInt(std::string bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((uint32_t(value) >> (8 * i)) & 0xff);
    return bytes;
}

std::string WithFloat(std::string bytes, size_t at, float value) {
    int32_t bits;
    // memcpy moves the float's bit pattern into an int without converting the value.
    std::memcpy(&bits, &value, 4);
    return WithInt(std::move(bytes), at, bits);
}

std::string Parse(const std::string& bytes, VekTable& table) {
    std::string copy = bytes;
    platform::StreamPtr s = platform::CreateRamStream(copy.data(), static_cast<int64_t>(copy.size()), true, false);
    // Returns ReadTable's message, which is empty when the table is accepted.
    return VekhollowMovie::ReadTable(*s, table);
}

} // namespace

TEST(MovieFile, TableParsesOrRefusesEachMalformedFile) {
    const std::string good = writers::VekMovie(10.0f, "SND!", {"pic1", "pic22"});
    const std::string notVek = VekhollowMovie::STR_NotVek;
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"good", good, ""},
        {"blocks in reverse order", ReversedMovie(10.0f, {"SND!", "pic1", "pic22"}), ""},
        {"sound only", writers::VekMovie(10.0f, "SND!", {}), ""},
        {"other magic", "VEKMOVIF" + good.substr(8), notVek},
        {"empty file", "", notVek},
        {"cut in the header", good.substr(0, 12), notVek},
        {"count 0", WithInt(good, 8, 0), notVek},
        {"negative count", WithInt(good, 8, -3), notVek},
        {"count past the file", WithInt(good, 8, 0x7fffffff), notVek},
        {"table cut short", good.substr(0, 16 + 8 * 3 - 1), notVek},
        {"rate 0", WithFloat(good, 12, 0.0f), notVek},
        {"negative rate", WithFloat(good, 12, -10.0f), notVek},
        {"rate not a number", WithFloat(good, 12, std::nanf("")), notVek},
        {"rate infinite", WithFloat(good, 12, std::numeric_limits<float>::infinity()), notVek},
        {"negative size", WithInt(good, 16 + 8, -1), notVek},
        {"negative offset", WithInt(good, 16 + 8 + 4, -5), notVek},
        {"offset past the end", WithInt(good, 16 + 8 + 4, 1 << 30), notVek},
        {"block runs past the end", WithInt(good, 16 + 16, 6), notVek},
        {"size near the int limit", WithInt(good, 16, 0x7fffffff), notVek},
    };
    // The patches above rely on this layout: the count is at 8 and the rate at 12. Table entries
    // are 8 bytes each from 16, size then offset, so 16 + 8 and 16 + 8 + 4 are the second entry's
    // size and offset. 16 + 16 is the third entry's size, 5 for pic22. A three-entry table ends at
    // 40, one byte past the cut file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VekTable table;
        EXPECT_EQ(Parse(c.bytes, table), c.message);
    }
    VekTable table;
    ASSERT_EQ(Parse(ReversedMovie(12.5f, {"SND!", "pic1", "pic22"}), table), "");
    // FrameCount counts every table entry, the sound block included.
    EXPECT_EQ(table.FrameCount, 3);
    EXPECT_FLOAT_EQ(table.FrameRate, 12.5f);
    ASSERT_EQ(table.Entries.size(), 3u);
    EXPECT_EQ(table.Entries[0].Size, 4);
    EXPECT_EQ(table.Entries[2].Size, 5);
    EXPECT_EQ(table.Entries[2].FileOffset, 16 + 24);
    // The reversed layout puts pic22 straight after the 40 bytes of header and table, and SND!
    // last, after the 5 + 4 bytes of pic22 and pic1.
    EXPECT_EQ(table.Entries[0].FileOffset, 16 + 24 + 5 + 4);
}

TEST(MovieFile, FramesFallDueByTheClockUpToTheLast) {
    VekTable table;
    table.FrameCount = 11;
    table.FrameRate = 10;
    // At 10 frames a second a frame falls due every 100 ms, rounded down, and never past frame 10,
    // the last of 11.
    const std::pair<int64_t, int> cases[] = {{0, 0}, {99, 0}, {100, 1}, {250, 2}, {999, 9}, {1000, 10}, {60000, 10}};
    for (auto [ms, frame] : cases)
        EXPECT_EQ(VekhollowMovie::DueFrame(ms, table), frame) << ms << " ms";
    table.FrameRate = 1e30f; // no overflow on the way to an integer
    // 5 ms at 1e30 frames a second is far beyond any int, yet the result is held at the last
    // frame.
    EXPECT_EQ(VekhollowMovie::DueFrame(5, table), 10);
}

TEST(MovieFile, MissingOrMalformedMovieIsReportedAndNothingPlays) {
    ResetGameState();
    TempDir dir(true);
    dir.Write("data/fmv/bad.vek", "NOTAMOVIE-AT-ALL-REALLY");
    Console::InitStatics();
    // Both plays return 0, and each adds exactly one scroll-back line.
    EXPECT_EQ(VekhollowMovie::Play("data\\fmv\\none.vek", 1, 0), 0);
    EXPECT_EQ(VekhollowMovie::Play("data\\fmv\\bad.vek", 1, 0), 0);
    EXPECT_EQ(Console::StrHistorySize, 2);
    EXPECT_EQ(Console::StrHistory[0], "FMV: Missing file or stream!");
    EXPECT_EQ(Console::StrHistory[1], "FMV: Not a .VEK file!");
    EXPECT_EQ(VekhollowMovie::VekMovie, nullptr);
}
