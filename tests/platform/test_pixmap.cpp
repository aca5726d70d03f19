#include "platform/DebugLog.h"
#include "platform/Pixmap.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace platform;
using test_support::PeakGrowthMBInChild;

TEST(Pixmap, MaskingMakesOnlyTheKeyColourTransparent) {
    PixmapPtr p = CreatePixmap(3, 1, PF_RGB888);
    p->WritePixel(0, 0, 0xff000000u);
    p->WritePixel(1, 0, 0xff102030u);
    p->WritePixel(2, 0, 0xff000001u);
    PixmapPtr masked = MaskPixmap(p, 0x10, 0x20, 0x30);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->format, PF_RGBA8888);
    EXPECT_EQ(masked->ReadPixel(0, 0), 0xff000000u);
    EXPECT_EQ(masked->ReadPixel(1, 0), 0u);
    EXPECT_EQ(masked->ReadPixel(2, 0), 0xff000001u);
    EXPECT_EQ(MaskPixmap(p, 0, 0, 0)->ReadPixel(0, 0), 0u);
}

TEST(Pixmap, ResizeSamplesBilinearly) {
    PixmapPtr p = CreatePixmap(2, 1, PF_RGBA8888);
    p->WritePixel(0, 0, 0xff000000u);
    p->WritePixel(1, 0, 0xffc8c8c8u);
    PixmapPtr wide = ResizePixmap(p, 4, 2);
    ASSERT_TRUE(wide);
    // Centres at 0.25 and 0.75 of the source pixel step: the outer ones clamp, the inner ones blend.
    const int expected[4] = {0, 50, 150, 200};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(int(wide->ReadPixel(x, y) & 0xff), expected[x]) << x << "," << y;
    PixmapPtr same = ResizePixmap(p, 2, 1);
    EXPECT_EQ(same->pixels, p->pixels);
    EXPECT_FALSE(ResizePixmap(p, 0, 5));
    EXPECT_FALSE(CreatePixmap(100000, 100000));
}

TEST(Pixmap, PngRoundTripKeepsEveryChannel) {
    PixmapPtr p = CreatePixmap(5, 3, PF_RGBA8888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            p->WritePixel(x, y, uint32_t(x * 50) << 24 | uint32_t(y * 80) << 16 | 0x1234u);
    const std::string path = (std::filesystem::temp_directory_path() / "grelmoth_roundtrip.png").string();
    ASSERT_TRUE(SavePixmapPNG(p, path, 9));
    PixmapPtr back = LoadPixmap(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 5);
    ASSERT_EQ(back->height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back->ReadPixel(x, y), p->ReadPixel(x, y)) << x << "," << y;
}

TEST(Pixmap, HostilePngGivesNoPixmap) {
    PixmapPtr p = CreatePixmap(4, 4, PF_RGBA8888);
    std::vector<uint8_t> png = EncodePNG(*p);
    ASSERT_GT(png.size(), 40u);
    for (size_t cut : {size_t(0), size_t(8), size_t(30), png.size() - 13})
        EXPECT_FALSE(DecodePNG(png.data(), cut)) << cut;
    std::vector<uint8_t> huge = png;
    huge[16] = huge[17] = 0x7f; // width 2^31 - ...: refused before anything is allocated
    EXPECT_FALSE(DecodePNG(huge.data(), huge.size()));
}

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

/// A whole PNG chunk: length, name, data and the check value over name and data.
std::vector<uint8_t> PngChunk(const char* name, const std::string& data) {
    std::vector<uint8_t> out;
    PutBE32(out, uint32_t(data.size()));
    out.insert(out.end(), name, name + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, uint32_t(crc32(crc32(0, reinterpret_cast<const Bytef*>(name), 4),
                                reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))));
    return out;
}

/// The chunks of a PNG file after its signature, as (name, data) pairs.
std::vector<std::pair<std::string, std::string>> PngChunks(const std::vector<uint8_t>& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length =
            size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        chunks.emplace_back(std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                            std::string(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length)));
        at += 12 + length;
    }
    return chunks;
}

/// The bytes as zlib data.
std::string Packed(const std::string& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), 9);
    out.resize(size);
    return out;
}

/// An ICC colour profile of size bytes (at least 132) for RGB pictures on a monitor, with no tags: its first 2 KB
/// are varied, as a real profile's are, the rest zeros.
std::string IccProfile(uint32_t size) {
    std::string p(size, '\0');
    for (size_t i = 132; i < std::min<size_t>(size, 2048); ++i)
        p[i] = char(i * 7919 >> 3);
    auto put = [&p](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i)
            p[at + i] = char(v >> (24 - 8 * i));
    };
    put(0, size);
    put(8, 0x02100000u);
    p.replace(12, 4, "mntr");
    p.replace(16, 4, "RGB ");
    p.replace(20, 4, "XYZ ");
    p.replace(36, 4, "acsp");
    put(68, 0x0000f6d6u); // the D50 white point
    put(72, 0x00010000u);
    put(76, 0x0000d32du);
    return p;
}

} // namespace

TEST(Pixmap, PngTextProfileAndSplitImageDataLoadEveryPixel) {
    PixmapPtr p = CreatePixmap(7, 5, PF_RGBA8888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            p->WritePixel(x, y, uint32_t(x * 37 + y * 11) << 24 | uint32_t(x * 91 + y * 7) * 0x010307u);
    const std::vector<uint8_t> plain = EncodePNG(*p);
    // Text of each kind and a private chunk on both sides of the image data, a colour profile ahead of it, the
    // image data in 3-byte pieces, and bytes after the end chunk.
    const std::string packed = Packed("packed words");
    const std::vector<std::pair<const char*, std::string>> extras = {
        {"tEXt", std::string("Title\0plain", 11)},
        {"zTXt", std::string("Comment\0\0", 9) + packed},
        {"iTXt", std::string("Author\0\0\0en\0Author\0someone", 27)},
        {"prVt", std::string(300, 'x')},
    };
    std::vector<uint8_t> png(plain.begin(), plain.begin() + 8);
    auto add = [&png](const std::vector<uint8_t>& chunk) { png.insert(png.end(), chunk.begin(), chunk.end()); };
    int pieces = 0;
    for (const auto& [name, data] : PngChunks(plain)) {
        if (name == "IDAT") {
            add(PngChunk("iCCP", std::string("icc\0\0", 5) + Packed(IccProfile(2048))));
            for (const auto& [extra, text] : extras)
                add(PngChunk(extra, text));
            for (size_t at = 0; at < data.size(); at += 3, ++pieces)
                add(PngChunk("IDAT", data.substr(at, 3)));
            continue;
        }
        if (name == "IEND")
            for (const auto& [extra, text] : extras)
                add(PngChunk(extra, text));
        add(PngChunk(name.c_str(), data));
    }
    ASSERT_GT(pieces, 5);
    png.insert(png.end(), 40, 0xEE);
    PixmapPtr back = DecodePNG(png.data(), png.size());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 7);
    ASSERT_EQ(back->height, 5);
    EXPECT_EQ(back->pixels, p->pixels);
}

TEST(Pixmap, PngChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeRoomIsMadeForIt) {
    const std::vector<uint8_t> plain = EncodePNG(*CreatePixmap(4, 4, PF_RGBA8888));
    const size_t image_data = 33; // just after the header chunk
    const size_t end_chunk = plain.size() - 12;
    struct Case {
        const char* name;
        size_t at;
        uint32_t claim; // 0: one byte more than the file holds after the chunk's header
    };
    const Case cases[] = {
        {"tEXt", image_data, 0x7fffffffu}, {"zTXt", image_data, 0x7fffffffu}, {"iTXt", image_data, 0x7fffffffu},
        {"prVt", image_data, 0x7fffffffu}, {"tEXt", end_chunk, 0x7fffffffu},  {"IDAT", end_chunk, 0x7fffffffu},
        {"tEXt", image_data, 0xffffffffu}, {"tEXt", image_data, 0},           {"tEXt", end_chunk, 0},
    };
    std::vector<std::vector<uint8_t>> files;
    for (const Case& c : cases) {
        std::vector<uint8_t> head;
        const size_t after = plain.size() - c.at + 3; // the rest of the file, and the few data bytes below
        PutBE32(head, c.claim ? c.claim : uint32_t(after - 4 + 1));
        head.insert(head.end(), c.name, c.name + 4);
        head.insert(head.end(), {'a', 0, 'b'});
        std::vector<uint8_t> png = plain;
        png.insert(png.begin() + long(c.at), head.begin(), head.end());
        files.push_back(png);
    }
    // The fuzzer's find: a 16 x 16 header, then a text chunk claiming 2^31 - 1 bytes, and the file ends.
    files.push_back({0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                     0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x06, 0x00, 0x00,
                     0x00, 0x1f, 0xf3, 0xff, 0x61, 0x7f, 0xff, 0xff, 0xff, 0x74, 0x45, 0x58, 0x74, 0x61,
                     0x00, 0x62, 0x61, 0x00, 0x62, 0x61, 0x00, 0x62, 0x61, 0x00, 0x62});
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_FALSE(DecodePNG(files[i].data(), files[i].size())) << "case " << i;
    // Nothing near a claim's size may have been reserved, even for a moment.
    const int grown_mb = PeakGrowthMBInChild([&files] {
        for (const auto& png : files)
            DecodePNG(png.data(), png.size());
        return true;
    });
    EXPECT_LT(grown_mb, 16) << "MB of address space reserved";
}

namespace {

/// The colour SmallRgbPng gives pixel (x, y).
uint32_t SmallRgbPixel(int x, int y) {
    return 0xff000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 99u;
}

/// A 16 x 16 RGB PNG of SmallRgbPixel's colours, with the chunks of before ahead of its image data and those of
/// after between the image data and the end.
std::vector<uint8_t> SmallRgbPng(const std::vector<std::vector<uint8_t>>& before,
                                 const std::vector<std::vector<uint8_t>>& after) {
    std::string rows;
    for (int y = 0; y < 16; ++y) {
        rows += '\0'; // no filter
        for (int x = 0; x < 16; ++x)
            rows += {char(x * 16), char(y * 16), char(99)};
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto add = [&png](const std::vector<uint8_t>& chunk) { png.insert(png.end(), chunk.begin(), chunk.end()); };
    add(PngChunk("IHDR", std::string("\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 13)));
    for (const auto& chunk : before)
        add(chunk);
    add(PngChunk("IDAT", Packed(rows)));
    for (const auto& chunk : after)
        add(chunk);
    add(PngChunk("IEND", ""));
    return png;
}

bool IsSmallRgbPicture(const PixmapPtr& p) {
    if (!p || p->width != 16 || p->height != 16) return false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (p->ReadPixel(x, y) != SmallRgbPixel(x, y)) return false;
    return true;
}

/// A loader that reads the whole stream and refuses it, as the image loader refuses a PNG whose transparency
/// chunk follows its image data.
struct RefusingLoader : TPixmapLoader {
    PixmapPtr LoadPixmap(TStream& stream) override {
        ReadRemaining(stream);
        return nullptr;
    }
};

} // namespace

TEST(Pixmap, PngNotesAreSkippedUninflatedByDecodeAndByTheLoaderChain) {
    // 32 notes of one kind ahead of the image data, each inflating to nearly 8 MiB (a profile inflates as text
    // does): 250 MB if they were inflated and kept.
    const std::string packed = Packed(std::string(8000000, 'a'));
    const std::string packed_profile = Packed(IccProfile(8000000));
    const std::pair<const char*, std::string> kinds[] = {
        {"zTXt", std::string("Comment\0\0", 9) + packed},
        {"iTXt", std::string("Comment\0\1\0\0\0", 12) + packed},
        {"iCCP", std::string("icc\0\0", 5) + packed_profile},
    };
    const std::string path = (std::filesystem::temp_directory_path() / "grelmoth_packed_notes.png").string();
    for (const auto& [kind, data] : kinds) {
        const std::vector<std::vector<uint8_t>> notes(32, PngChunk(kind, data));
        const std::vector<uint8_t> png = SmallRgbPng(notes, {});
        EXPECT_LT(PeakGrowthMBInChild([&png] { return IsSmallRgbPicture(DecodePNG(png.data(), png.size())); }), 4)
            << kind << " through DecodePNG: MB of address space, or 255 for pixels that differ";
        // Transparency after the image data: the image loader refuses, and the chain goes on to libpng.
        const std::vector<uint8_t> late = SmallRgbPng(notes, {PngChunk("tRNS", std::string(6, '\0'))});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(late.data()), long(late.size()));
        EXPECT_LT(PeakGrowthMBInChild([&path] {
                      RegisterPixmapLoader(std::make_shared<RefusingLoader>());
                      return IsSmallRgbPicture(LoadPixmap(path));
                  }),
                  4)
            << kind << " through LoadPixmap: MB of address space, or 255 for pixels that differ";
    }
    std::filesystem::remove(path);
}

TEST(Pixmap, OneAndTwoBitPngsLoadUpTo4096x4096AndAFewKBOfOneBitAt8192x8192AreRefused) {
    // Grey pictures of 4096 x 4096, a few KB each at zlib's best: 0x55 bytes make one-bit columns of black and white,
    // and two-bit pixels of 85.
    for (const int depth : {1, 2}) {
        std::string header(13, '\0'), rows;
        for (size_t i = 0; i < 8; ++i)
            header[i] = char(4096u >> (24 - 8 * (i % 4)));
        header[8] = char(depth);
        for (int y = 0; y < 4096; ++y)
            rows += '\0' + std::string(size_t(4096 * depth / 8), '\x55');
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        for (const auto& chunk : {PngChunk("IHDR", header), PngChunk("IDAT", Packed(rows)), PngChunk("IEND", "")})
            png.insert(png.end(), chunk.begin(), chunk.end());
        ASSERT_LT(png.size(), 10000u);
        StreamPtr s = CreateRamStream(png.data(), int64_t(png.size()), true, false);
        const PixmapPtr p = LoadPixmap(*s);
        ASSERT_TRUE(p) << depth;
        ASSERT_EQ(p->width, 4096);
        std::vector<uint8_t> row;
        for (int x = 0; x < 4096; ++x) {
            const uint8_t grey = depth == 2 ? 85 : x % 2 ? 255 : 0;
            row.insert(row.end(), {grey, grey, grey, 255});
        }
        int wrong = 0;
        for (int y = 0; y < 4096; ++y)
            wrong += std::memcmp(p->PixelPtr(0, y), row.data(), row.size()) != 0;
        EXPECT_EQ(wrong, 0) << depth << "-bit: rows that differ";
    }
    // 8192 x 8192 one-bit zeros in 8,229 bytes: four bytes a pixel decoded, half a gigabyte. The chain refuses it
    // before any loader runs, and libpng, its last loader, would not decode it either.
    std::ifstream in(GRELMOTH_HOSTILE_DIR "/pictures/png-1bit-grey-8192x8192-8229-bytes.texture.bin", std::ios::binary);
    std::vector<uint8_t> hostile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(hostile.size(), 8233u);
    hostile.erase(hostile.begin(), hostile.begin() + 4); // the fuzz target's frame grid
    std::vector<std::string> log;
    SetDebugLogSink([&log](const std::string& line) { log.push_back(line); });
    StreamPtr s = CreateRamStream(hostile.data(), int64_t(hostile.size()), true, false);
    EXPECT_FALSE(LoadPixmap(*s));
    SetDebugLogSink(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"Picture size 8192 x 8192 refused: 8172 bytes of PNG picture data allow "
                                            "at most 8429568 pixels: a PNG of 1 bit a pixel whose decoding holds "
                                            "512 MiB, more than 300, pays for a byte a pixel"});
    EXPECT_LT(PeakGrowthMBInChild([&hostile] { return !DecodePNG(hostile.data(), hostile.size()); }), 16)
        << "MB of address space, or 255 when it was decoded";
}

TEST(Pixmap, APictureFileOverTheLimitIsRefusedBeforeItIsRead) {
    // A small PNG at the head of the file: what follows its end chunk is ignored, so only the size refuses it.
    const std::vector<uint8_t> png = SmallRgbPng({}, {});
    const std::string path = (std::filesystem::temp_directory_path() / "grelmoth_huge_picture.png").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    std::filesystem::resize_file(path, 1 << 20);
    EXPECT_TRUE(IsSmallRgbPicture(LoadPixmap(path)));
    std::filesystem::resize_file(path, MAX_PICTURE_FILE_BYTES + 1); // sparse: no disk
    const int grown_mb = PeakGrowthMBInChild([&path] {
        std::string log;
        SetDebugLogSink([&log](const std::string& line) { log += line + "\n"; });
        const bool refused = !LoadPixmap(path);
        SetDebugLogSink(nullptr);
        return refused && log.find(std::to_string(MAX_PICTURE_FILE_BYTES)) != std::string::npos;
    });
    std::filesystem::remove(path);
    EXPECT_LT(grown_mb, 16) << "MB of address space, or 255 when it was not refused with the limit named";
}

namespace {
/// A file that grows while it is read: its first size is the small PNG's, every later one 600 MB. Counts the bytes
/// asked of it.
struct GrowingFile : TStream {
    std::vector<uint8_t> head;
    int64_t pos = 0, sizes_told = 0, asked = 0;
    int64_t Read(void* buffer, int64_t count) override {
        asked += count;
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(head.size()) - pos));
        if (n > 0) std::memcpy(buffer, head.data() + pos, size_t(n));
        pos += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Pos() override { return pos; }
    int64_t Size() override { return sizes_told++ == 0 ? int64_t(head.size()) : int64_t(600) << 20; }
    int64_t Seek(int64_t p) override { return pos = std::clamp<int64_t>(p, 0, int64_t(head.size())); }
};
} // namespace

TEST(Pixmap, APictureFileIsReadOnceAtTheSizeItWasMeasuredAt) {
    // Every loader is asked over the bytes read once: a file that grows after its size was taken is neither read
    // past that size nor read again by each loader.
    GrowingFile file;
    file.head = SmallRgbPng({}, {});
    const PixmapPtr p = LoadPixmap(file);
    EXPECT_TRUE(IsSmallRgbPicture(p));
    EXPECT_EQ(file.asked, int64_t(file.head.size()));
}

namespace {
/// A loader that answers every stream with a 1x1 pixmap of its colour.
struct OnePixelLoader : TPixmapLoader {
    uint32_t colour;
    explicit OnePixelLoader(uint32_t c) : colour(c) {}
    PixmapPtr LoadPixmap(TStream& stream) override {
        if (stream.ReadByte() != 'G') return nullptr;
        PixmapPtr p = CreatePixmap(1, 1);
        p->WritePixel(0, 0, colour);
        return p;
    }
};
} // namespace

TEST(Pixmap, LoadersAreAskedNewestFirstAndTheChainGoesOn) {
    auto older = std::make_shared<OnePixelLoader>(0xff0000ffu);
    auto newer = std::make_shared<OnePixelLoader>(0xffff0000u);
    RegisterPixmapLoader(older);
    RegisterPixmapLoader(newer);
    char g[] = "G";
    StreamPtr s = CreateRamStream(g, 1, true, false);
    EXPECT_EQ(LoadPixmap(*s)->ReadPixel(0, 0), 0xffff0000u);
    UnregisterPixmapLoader(newer);
    s->Seek(0);
    PixmapPtr second = LoadPixmap(*s);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ReadPixel(0, 0), 0xff0000ffu);
    UnregisterPixmapLoader(older);
    // A PNG the test loaders reject (and read past) still reaches the platform's own loader.
    RegisterPixmapLoader(older);
    std::vector<uint8_t> png = EncodePNG(*CreatePixmap(2, 2));
    StreamPtr ps = CreateRamStream(png.data(), int64_t(png.size()), true, false);
    PixmapPtr decoded = LoadPixmap(*ps);
    UnregisterPixmapLoader(older);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 2);
}
