#include "platform/DebugLog.h"
#include "platform/PicturePayload.h"
#include "platform/Pixmap.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

std::vector<uint8_t> Segment(uint8_t marker, std::vector<uint8_t> body) {
    const size_t length = body.size() + 2;
    body.insert(body.begin(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    return body;
}

/// A JPEG of 64 x 48 pixels whose components are sampled as given (one byte of factors each), with the tables,
/// comments and application data any file may carry, and the scans given (each a scan header's body and its data).
std::vector<uint8_t> Jpeg(const std::vector<uint8_t>& sampling, const std::vector<std::vector<uint8_t>>& scans,
                          uint8_t frame = 0xC2) {
    std::vector<uint8_t> b = {0xFF, 0xD8};
    auto add = [&b](const std::vector<uint8_t>& part) { b.insert(b.end(), part.begin(), part.end()); };
    add(Segment(0xE0, std::vector<uint8_t>(14, 'j')));
    add(Segment(0xFE, std::vector<uint8_t>(5000, 'c')));
    add(Segment(0xDB, std::vector<uint8_t>(65, 1)));
    std::vector<uint8_t> sof = {8, 0, 48, 0, 64, uint8_t(sampling.size())};
    for (size_t i = 0; i < sampling.size(); ++i)
        sof.insert(sof.end(), {uint8_t(i + 1), sampling[i], 0});
    add(Segment(frame, sof));
    for (const auto& scan : scans) {
        add(Segment(0xC4, std::vector<uint8_t>(29, 0)));
        add(Segment(0xDA, {1, 1, 0, 0, 0, 0}));
        add(scan);
    }
    add({0xFF, 0xFF, 0xD9});
    return b;
}

struct Measured {
    std::string format;
    int64_t width, height;
    uint64_t bytes;
    int64_t most;
};

Measured Measure(const std::vector<uint8_t>& bytes) {
    const PicturePayload p = MeasurePicturePayload(bytes.data(), bytes.size());
    return {p.format, p.width, p.height, p.bytes, p.most_pixels};
}

} // namespace

TEST(PicturePayload, AJpegCountsOnlyItsEntropyCodedBytes) {
    // Stuffed zeros and restart markers belong to a scan; fill bytes and the marker that ends it do not.
    const std::vector<uint8_t> data = {0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD0, 0x78, 0xFF, 0xFF};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t bytes;
        int64_t most;
    };
    const Case cases[] = {
        // A bit a block at best in a progressive frame: 512 pixels a byte for grey; a sequential frame's blocks
        // each take an end of block too.
        {"grey", Jpeg({0x11}, {data}), 8, 8 * 512},
        {"sequential grey", Jpeg({0x11}, {data}, 0xC0), 8, 8 * 256},
        {"two scans", Jpeg({0x11}, {data, {1, 2, 3}}), 11, 11 * 512},
        // Three full components: a third of that.
        {"three full", Jpeg({0x11, 0x11, 0x11}, {data}), 8, 8 * 512 / 3},
        // 4:2:0 holds six blocks in sixteen by sixteen pixels, and the sparsest sampling nine in thirty-two by
        // thirty-two.
        {"4:2:0", Jpeg({0x22, 0x11, 0x11}, {data}), 8, 8 * 512 * 4 / 6},
        {"sparsest", Jpeg({0x41, 0x14, 0x11}, {data}), 8, 8 * 512 * 16 / 9},
        {"no scan", Jpeg({0x11}, {}), 0, 0},
    };
    for (const Case& c : cases) {
        const Measured m = Measure(c.file);
        EXPECT_EQ(m.format, "JPEG") << c.what;
        EXPECT_EQ(m.width, 64) << c.what;
        EXPECT_EQ(m.height, 48) << c.what;
        EXPECT_EQ(m.bytes, c.bytes) << c.what;
        EXPECT_EQ(m.most, c.most) << c.what;
    }
    // What follows the end of the image, and stray bytes before the frame, carry nothing.
    std::vector<uint8_t> tail = Jpeg({0x11}, {data});
    tail.insert(tail.end(), 300, 0x55);
    tail.insert(tail.begin() + 2, 40, 0x00);
    EXPECT_EQ(Measure(tail).bytes, 8u);
    // A scan cut short by the end of the file counts what it holds.
    std::vector<uint8_t> cut = Jpeg({0x11}, {data});
    cut.resize(cut.size() - 3);
    EXPECT_EQ(Measure(cut).bytes, 8u);
}

TEST(PicturePayload, APngCountsItsImageDataChunks) {
    TPixmap flat = *CreatePixmap(64, 64);
    std::vector<uint8_t> png = EncodePNG(flat, 9);
    const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    ASSERT_NE(idat, png.end());
    const uint64_t length = uint64_t(idat[-2]) << 8 | idat[-1];
    const Measured plain = Measure(png);
    EXPECT_EQ(plain.format, "PNG");
    EXPECT_EQ(plain.width, 64);
    EXPECT_EQ(plain.bytes, length);
    EXPECT_EQ(plain.most, 64 * (int64_t(length) * 1032 / 257)); // 1032 times the bytes, rows of 1 + 64 * 4 bytes

    // A text chunk of 4000 bytes adds nothing.
    std::vector<uint8_t> text = {0, 0, 0x0F, 0xA0, 't', 'E', 'X', 't'};
    text.insert(text.end(), 4000 + 4, 'x');
    png.insert(idat - 4, text.begin(), text.end());
    EXPECT_EQ(Measure(png).bytes, length);
    EXPECT_EQ(Measure({'n', 'o', 'n', 'e'}).format, "");
}

namespace {
struct CountingLoader : TPixmapLoader {
    int asked = 0;
    PixmapPtr LoadPixmap(TStream&) override {
        ++asked;
        return nullptr;
    }
};

/// Loads png through the pixmap chain with a loader that counts how often it is asked; expects no pixmap and no
/// loader asked, and gives the debug log's lines.
std::vector<std::string> RefusedBeforeAnyLoader(std::vector<uint8_t> png) {
    auto loader = std::make_shared<CountingLoader>();
    RegisterPixmapLoader(loader);
    std::vector<std::string> lines;
    SetDebugLogSink([&lines](const std::string& line) { lines.push_back(line); });
    StreamPtr s = CreateRamStream(png.data(), int64_t(png.size()), true, false);
    const PixmapPtr p = LoadPixmap(*s);
    SetDebugLogSink({});
    UnregisterPixmapLoader(loader);
    EXPECT_FALSE(p);
    EXPECT_EQ(loader->asked, 0);
    return lines;
}
} // namespace

TEST(PicturePayload, ThePixmapChainRefusesAPaddedPictureBeforeAnyLoaderRuns) {
    std::vector<uint8_t> png = EncodePNG(*CreatePixmap(4, 4), 9);
    const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    const unsigned length = unsigned(idat[-2]) << 8 | idat[-1];
    std::vector<uint8_t> text = {0, 0, 0x0F, 0xA0, 't', 'E', 'X', 't'};
    text.insert(text.end(), 4000 + 4, 'x');
    png.insert(idat - 4, text.begin(), text.end());
    png[18] = 0x0F, png[19] = 0xA0, png[22] = 0x0F, png[23] = 0xA0; // 4000 x 4000

    EXPECT_EQ(RefusedBeforeAnyLoader(png),
              std::vector<std::string>{"Picture size 4000 x 4000 refused: " + std::to_string(length) +
                                       " bytes of PNG picture data allow at most " +
                                       std::to_string(4000 * (length * 1032 / 16001)) + " pixels"});
    EXPECT_FALSE(DecodePNG(png.data(), png.size()));
}

TEST(PicturePayload, AFlatPngAtTheBestCompressionStillLoads) {
    // Rows of one colour pack near deflate's limit; the pixels alone need a quarter of the unpacked bytes, so the
    // picture fits with room for the rows' filter bytes.
    TPixmap flat = *CreatePixmap(1024, 1024);
    for (size_t i = 0; i < flat.pixels.size(); ++i)
        flat.pixels[i] = uint8_t(0x40 + i % 4);
    std::vector<uint8_t> png = EncodePNG(flat, 9);
    ASSERT_FALSE(png.empty());
    EXPECT_GT(Measure(png).most, 1024 * 1024);
    StreamPtr s = CreateRamStream(png.data(), int64_t(png.size()), true, false);
    PixmapPtr loaded = LoadPixmap(*s);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 1024);
    EXPECT_EQ(loaded->ReadPixel(1023, 1023), 0x43404142u);
}

TEST(PicturePayload, ThePixmapChainRefusesAPictureLargerThanAPixmapBeforeAnyLoaderRuns) {
    // A one-bit PNG of 32768 x 2048 whose data chunk is long enough for its pixels at a byte each at deflate's best:
    // only the pixmap's own side limit refuses it.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,   0,   13,  'I', 'H',
                                'D',  'R', 0,   0,   0x80, 0,    0,    0,    0x08, 0,   1,   3,   0,   0,
                                0,    0,   0,   0,   0,    0,    0,    0xFE, 0x06, 'I', 'D', 'A', 'T'};
    png.insert(png.end(), 0xFE06 + 4, 0);
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0, 0, 0, 0});
    ASSERT_EQ(PictureDataShortfall(png.data(), png.size(), 32768, 2048), "");

    EXPECT_EQ(RefusedBeforeAnyLoader(png),
              std::vector<std::string>{"Picture size 32768 x 2048 refused: the PNG picture is larger than a pixmap "
                                       "holds (at most 16384 pixels a side and 67108864 in all)"});
}

TEST(PicturePayload, AGifsDataAreHeldToItsFirstImageNotItsScreen) {
    // A valid GIF: a 16 x 16 first image at (100, 100) on a 1024 x 1024 screen, in 14 bytes of codes. The rest of
    // the screen costs its decoder a fill, not decoding: the loaders are asked for it.
    std::vector<uint8_t> gif = {'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x04, 0x00, 0x04, 0xF0, 0x00, 0x00, 0xFF,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C,
                                0x64, 0x00, 0x64, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x02, 0x0E, 0x84, 0x8F, 0xA9,
                                0xCB, 0xED, 0x0F, 0xA3, 0x9C, 0xB4, 0xDA, 0x8B, 0xB3, 0x3E, 0x05, 0x00, 0x3B};
    const Measured m = Measure(gif);
    EXPECT_EQ(m.format, "GIF");
    EXPECT_EQ(m.width, 1024);
    EXPECT_EQ(m.bytes, 14u);
    EXPECT_EQ(PictureDataShortfall(gif.data(), gif.size(), 1024, 1024), "");

    auto loader = std::make_shared<CountingLoader>();
    RegisterPixmapLoader(loader);
    StreamPtr s = CreateRamStream(gif.data(), int64_t(gif.size()), true, false);
    EXPECT_FALSE(LoadPixmap(*s)); // the counting loader reads nothing
    UnregisterPixmapLoader(loader);
    EXPECT_EQ(loader->asked, 1);

    // A first image of 512 x 512 in those 14 bytes is refused before any loader runs, its size named.
    std::vector<uint8_t> large = gif;
    large[32] = large[34] = 0x00, large[33] = large[35] = 0x02;
    EXPECT_EQ(RefusedBeforeAnyLoader(large),
              std::vector<std::string>{"Picture size 1024 x 1024 refused: 14 bytes of GIF picture data allow at most "
                                       "29890 pixels, fewer than its first image's 512 x 512"});
}

TEST(PicturePayload, AGifScreenItsCodesDoNotPayForIsRefusedBeforeAnyLoaderRuns) {
    // Found by the checks: a 1 x 1 image on an 8192 x 8192 screen in 35 bytes, and an 8192 x 8192 screen whose image
    // descriptor is cut off after its separator (an image of 0 x 0). The decoder makes three buffers of the screen's
    // size, over 500 MB, before it reads the image; past 4096 x 4096 the screen is held to the codes as an image
    // covering it would be.
    const std::vector<uint8_t> tiny_image = {'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x20, 0x00, 0x20, 0x80, 0x00,
                                             0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                             0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    const std::vector<uint8_t> no_pixels = {'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x20, 0x00, 0x20,
                                            0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C};
    EXPECT_EQ(RefusedBeforeAnyLoader(tiny_image),
              std::vector<std::string>{"Picture size 8192 x 8192 refused: 2 bytes of GIF picture data allow a screen "
                                       "of at most 16777216 pixels"});
    EXPECT_EQ(RefusedBeforeAnyLoader(no_pixels),
              std::vector<std::string>{"Picture size 8192 x 8192 refused: its first image has no pixels (0 x 0)"});
    // The same image on a 4096 x 4096 screen is asked of the loaders.
    std::vector<uint8_t> screen = tiny_image;
    screen[7] = screen[9] = 0x10;
    EXPECT_EQ(PictureDataShortfall(screen.data(), screen.size(), 4096, 4096), "");
}
