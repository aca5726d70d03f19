#include "engine/geometry/TextureImage.h"
#include "platform/DebugLog.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/JpegWriter.h"
#include "support/TextureFiles.h"
#include "tools/writers/PngWriter.h"

#include <gtest/gtest.h>

#include "support/StbImageWrite.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace {

RgbaImage Image(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels = texfiles::Solid(w, h, r, g, b, a);
    return img;
}

unsigned char* Pixel(RgbaImage& img, int x, int y) {
    return &img.pixels[(y * img.width + x) * 4];
}

TEST(TextureImage, AlphaRatingReadsOnlyTheSampleGrid) {
    RgbaImage img = Image(16, 16, 9, 9, 9, 255);
    EXPECT_EQ(SampleAlpha(img), 4);
    Pixel(img, 1, 1)[3] = 0; // between the samples at 0, 4, 8, 12
    EXPECT_EQ(SampleAlpha(img), 4);
    Pixel(img, 4, 8)[3] = 0;
    EXPECT_EQ(SampleAlpha(img), 2);
    Pixel(img, 4, 8)[3] = 128;
    EXPECT_EQ(SampleAlpha(img), 2);

    EXPECT_EQ(SampleAlpha(Image(16, 16, 9, 9, 9, 0)), 4);
    EXPECT_EQ(SampleAlpha(RgbaImage{}), 4);
}

TEST(TextureImage, AlphaFromBrightnessAndMask) {
    RgbaImage img = Image(4, 1, 0, 0, 0, 255);
    unsigned char* p1 = Pixel(img, 1, 0);
    p1[0] = 10, p1[1] = 20, p1[2] = 40;
    unsigned char* p2 = Pixel(img, 2, 0);
    p2[0] = 1;
    unsigned char* p3 = Pixel(img, 3, 0);
    p3[0] = p3[1] = p3[2] = 255;

    RgbaImage masked = img;
    MaskBlack(masked);
    EXPECT_EQ(Pixel(masked, 0, 0)[3], 0);
    EXPECT_EQ(Pixel(masked, 1, 0)[3], 255);
    EXPECT_EQ(Pixel(masked, 2, 0)[3], 255); // (1, 0, 0) is not black

    AlphaFromBrightness(img);
    EXPECT_EQ(Pixel(img, 1, 0)[3], 23);
    EXPECT_EQ(Pixel(img, 2, 0)[3], 0);
    EXPECT_EQ(Pixel(img, 3, 0)[3], 255);
    EXPECT_EQ(Pixel(img, 1, 0)[0], 10);
}

TEST(TextureImage, FrameOriginsReadTheGridRowByRow) {
    struct Case {
        int w, h, fw, fh, first, count;
        std::vector<std::pair<int, int>> want;
    };
    const Case cases[] = {
        {256, 64, 64, 64, 0, 4, {{0, 0}, {64, 0}, {128, 0}, {192, 0}}},
        {256, 128, 64, 64, 5, 2, {{64, 64}, {128, 64}}},
        {256, 128, 64, 64, 3, 2, {{192, 0}, {0, 64}}},
        {256, 128, 64, 64, 9, 2, {{64, 0}, {128, 0}}}, // the first frame's row wraps round
        {64, 64, 64, 64, 0, 2, {}},                    // second frame past the picture
        {250, 64, 64, 64, 0, 2, {}},                   // frame size does not divide the width
        {256, 60, 64, 64, 0, 2, {}},                   // frame taller than the picture
        {256, 64, 0, 64, 0, 2, {}},
        {256, 64, 64, -64, 0, 2, {}},
        {256, 64, 64, 64, -1, 2, {}},
        {256, 64, 64, 64, 2, 2147483647, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        std::string error;
        bool ok = FrameOrigins(c.w, c.h, c.fw, c.fh, c.first, c.count, got, error);
        EXPECT_EQ(ok, !c.want.empty()) << c.w << "x" << c.h << " first " << c.first;
        if (ok) {
            EXPECT_EQ(got, c.want) << c.w << "x" << c.h << " first " << c.first;
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(TextureImage, CopyRectTakesTheBlockRows) {
    RgbaImage img = Image(4, 3, 0, 0, 0, 255);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            Pixel(img, x, y)[0] = static_cast<unsigned char>(10 * y + x);
    std::vector<unsigned char> out;
    CopyRect(img, 1, 1, 2, 2, out);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[4], 12);
    EXPECT_EQ(out[8], 21);
    EXPECT_EQ(out[12], 22);
}

TEST(TextureImage, CubeFaceTablesDifferInTheirLastTwoEntries) {
    const unsigned int px = 0x8515, nx = 0x8516, py = 0x8517, ny = 0x8518, pz = 0x8519, nz = 0x851A;
    const unsigned int strip[6] = {nx, pz, px, nz, py, ny};
    const unsigned int faces[6] = {nx, pz, px, nz, ny, py};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(CubeStripTarget(i), strip[i]) << i;
        EXPECT_EQ(CubeFaceTarget(i), faces[i]) << i;
    }
    EXPECT_EQ(CubeFaceTarget(6), 0u);
    EXPECT_EQ(CubeFaceTarget(-1), 0u);
    EXPECT_EQ(CubeStripFaceWidth(600), 100);
    EXPECT_EQ(CubeStripFaceWidth(605), 100);
    EXPECT_EQ(CubeStripFaceWidth(5), 0);
}

std::vector<unsigned char> PngBytes(int w, int h) {
    std::string path = texfiles::TempPath("p.png");
    texfiles::WritePng(path, w, h, texfiles::Solid(w, h, 1, 2, 3, 4));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBigEndian(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

TEST(TextureImage, DecodeGivesRgbaOrARefusal) {
    std::vector<unsigned char> png = PngBytes(3, 2);
    RgbaImage img;
    std::string error;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), img, error)) << error;
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    ASSERT_EQ(img.pixels.size(), 24u);
    EXPECT_EQ(img.pixels[3], 4);

    // Hostile inputs: each refused with a reason, nothing decoded.
    std::vector<std::vector<unsigned char>> bad;
    bad.push_back({});
    bad.push_back(std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2));
    bad.push_back(std::vector<unsigned char>(png.begin(), png.begin() + 20));
    bad.push_back({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    std::vector<unsigned char> huge = png; // the width and height of the header chunk
    PutBigEndian(huge, 16, 60000);
    PutBigEndian(huge, 20, 60000);
    bad.push_back(huge);
    std::vector<unsigned char> big = png; // 4000 x 4000: below the absolute cap, far above what the bytes hold
    PutBigEndian(big, 16, 4000);
    PutBigEndian(big, 20, 4000);
    bad.push_back(big);
    std::vector<unsigned char> zero = png;
    PutBigEndian(zero, 16, 0);
    bad.push_back(zero);
    for (size_t i = 0; i < bad.size(); ++i) {
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(bad[i].data(), bad[i].size(), out, why)) << i;
        EXPECT_FALSE(why.empty()) << i;
        EXPECT_TRUE(out.pixels.empty()) << i;
    }
}

TEST(TextureImage, PicturesOutOfProportionToTheirBytesAreRefusedBeforeDecoding) {
    std::vector<unsigned char> png = PngBytes(3, 2);
    const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    const unsigned data_bytes = idat[-2] << 8 | idat[-1];
    PutBigEndian(png, 16, 4000);
    PutBigEndian(png, 20, 4000);
    RgbaImage out;
    std::string why;
    EXPECT_FALSE(DecodeImage(png.data(), png.size(), out, why));
    // Rows of 4000 RGBA pixels unpack to 16001 bytes each, and deflate unpacks at most 1032 bytes a byte.
    EXPECT_EQ(why, "picture size 4000 x 4000 refused: " + std::to_string(data_bytes) +
                       " bytes of PNG picture data allow at most " +
                       std::to_string(4000 * (data_bytes * 1032 / 16001)) + " pixels");
}

std::vector<unsigned char> ReadHostile(const std::string& name) {
    std::ifstream in(GRELMOTH_HOSTILE_DIR "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TextureImage, JpegsPaddedWithCommentsAreRefusedBeforeDecoding) {
    // Progressive JPEGs of three full components whose only scan holds 10 bytes, after a comment segment of 9.8
    // and 16.2 KB; the second is a map's sky picture named as a PNG.
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"jpeg-padded-10000x4112.jpg",
         "picture size 10000 x 4112 refused: 10 bytes of JPEG picture data allow at most 1706 pixels"},
        {"sky-jpeg-8192x8192.png",
         "picture size 8192 x 8192 refused: 10 bytes of JPEG picture data allow at most 1706 pixels"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = ReadHostile(c.file);
        ASSERT_GT(bytes.size(), 10000u) << c.file;
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), out, why)) << c.file;
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(out.pixels.empty());
    }
}

// Pictures of each format the decoder reads: a real one of w x h, and one whose header declares the same size
// over a file of the same bulk, made of what carries no pixels. Every padded file is small enough for the old
// cap of 4096 pixels per byte of file, and each decoded then into a picture of zeros or background.
std::vector<unsigned char> Le(unsigned v, int bytes) {
    std::vector<unsigned char> b;
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return b;
}
std::vector<unsigned char> Be(unsigned v, int bytes) {
    std::vector<unsigned char> b = Le(v, bytes);
    std::reverse(b.begin(), b.end());
    return b;
}
std::vector<unsigned char> Cat(std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
std::vector<unsigned char> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

/// A GIF of one image of literal 9-bit codes, the table cleared before it would grow.
std::vector<unsigned char> Gif(int w, int h, const std::vector<unsigned char>& pixels, int padding) {
    std::vector<unsigned char> b = Cat({Text("GIF89a"), Le(w, 2), Le(h, 2), {0x80, 0, 0}, {0, 0, 0, 255, 255, 255}});
    b.insert(b.end(), {0x21, 0xFE});
    for (int left = padding; left > 0; left -= 255) {
        b.push_back(static_cast<unsigned char>(std::min(left, 255)));
        b.insert(b.end(), std::min(left, 255), 'x');
    }
    b.push_back(0);
    b = Cat({b, {0x2C}, Le(0, 4), Le(w, 2), Le(h, 2), {0, 8}});
    std::vector<unsigned char> codes;
    unsigned bits = 0, count = 0;
    auto put = [&](unsigned code) {
        bits |= code << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            codes.push_back(static_cast<unsigned char>(bits));
    };
    put(256);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i > 0 && i % 250 == 0) put(256);
        put(pixels[i]);
    }
    put(257);
    if (count > 0) codes.push_back(static_cast<unsigned char>(bits));
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        b.push_back(static_cast<unsigned char>(n));
        b.insert(b.end(), codes.begin() + at, codes.begin() + at + n);
    }
    return Cat({b, {0, 0x3B}});
}

struct PaddedCase {
    const char* format;
    std::vector<unsigned char> real, padded;
    int w, h;
    std::string why;
};

std::vector<PaddedCase> PaddedCases() {
    const int w = 512, h = 512, n = w * h;
    // Each refused by what its own picture data can describe at best.
    auto refused = [](int w, int h, int bytes, const char* format, long long most) {
        return "picture size " + std::to_string(w) + " x " + std::to_string(h) + " refused: " + std::to_string(bytes) +
               " bytes of " + format + " picture data allow at most " + std::to_string(most) + " pixels";
    };
    std::vector<PaddedCase> cases;
    std::vector<unsigned char> noise(n);
    std::mt19937 random(7);
    for (auto& v : noise)
        v = static_cast<unsigned char>(random() & 1);

    // BMP of 8 bits a pixel: a palette of 256 colours before the rows.
    const auto bmp_header = Cat({Text("BM"), Le(0, 8), Le(14 + 40 + 1024, 4), Le(40, 4), Le(w, 4), Le(h, 4), Le(1, 2),
                                 Le(8, 2), Le(0, 24), std::vector<unsigned char>(1024, 0x80)});
    cases.push_back({"BMP", Cat({bmp_header, noise}), Cat({bmp_header, std::vector<unsigned char>(16, 1)}), w, h,
                     refused(w, h, 16, "BMP", 0)});

    // TGA of grey bytes, plain and in runs of 128, behind an identification field of 200 bytes.
    auto tga = [&](unsigned type) {
        return Cat({{200, 0, static_cast<unsigned char>(type)},
                    Le(0, 9),
                    Le(w, 2),
                    Le(h, 2),
                    {8, 0x20},
                    std::vector<unsigned char>(200, 'x')});
    };
    std::vector<unsigned char> runs;
    for (int i = 0; i < n / 128; ++i)
        runs.insert(runs.end(), {0xFF, static_cast<unsigned char>(i)});
    cases.push_back({"TGA", Cat({tga(3), noise}), tga(3), w, h, refused(w, h, 0, "TGA", 0)});
    cases.push_back({"TGA runs", Cat({tga(11), runs}), Cat({tga(11), {0xFF, 9}}), w, h, refused(w, h, 2, "TGA", 128)});

    // GIF: a comment extension before the image.
    cases.push_back({"GIF", Gif(w, h, noise, 0), Gif(w, h, {}, 200), w, h, refused(w, h, 3, "GIF", 3 * 2135)});

    // PSD of three channels: image resources of 200 bytes before the channels, plain or in runs after the row
    // sizes.
    auto psd = [&](unsigned compression) {
        return Cat({Text("8BPS"), Be(1, 2), Le(0, 6), Be(3, 2), Be(h, 4), Be(w, 4), Be(8, 2), Be(3, 2), Be(0, 4),
                    Be(200, 4), std::vector<unsigned char>(200, 'x'), Be(0, 4), Be(compression, 2)});
    };
    std::vector<unsigned char> psd_runs(h * 3 * 2, 0);
    for (int i = 0; i < 3; ++i)
        psd_runs.insert(psd_runs.end(), runs.begin(), runs.end());
    cases.push_back({"PSD", Cat({psd(0), noise, noise, noise}), psd(0), w, h, refused(w, h, 0, "PSD", 0)});
    cases.push_back({"PSD runs", Cat({psd(1), psd_runs}), Cat({psd(1), std::vector<unsigned char>(h * 6, 0)}), w, h,
                     refused(w, h, 0, "PSD", 0)});

    // PIC: rows of RGB runs of up to 255 pixels; the padded one's packet holds no channel, so its rows read no
    // byte at all.
    auto pic = [&](unsigned type, unsigned channels) {
        return Cat({{0x53, 0x80, 0xF6, 0x34},
                    std::vector<unsigned char>(84, 'x'),
                    Text("PICT"),
                    Be(w, 2),
                    Be(h, 2),
                    Le(0, 8),
                    {0, 8, static_cast<unsigned char>(type), static_cast<unsigned char>(channels)}});
    };
    std::vector<unsigned char> pic_rows;
    for (int y = 0; y < h; ++y)
        for (int run : {255, 255, 2})
            pic_rows.insert(pic_rows.end(), {static_cast<unsigned char>(run), 10, 20, static_cast<unsigned char>(y)});
    cases.push_back(
        {"PIC", Cat({pic(1, 0xE0), pic_rows}), Cat({pic(0, 0), {0, 0, 0, 0}}), w, h, refused(w, h, 4, "PIC", 512)});

    // PNM: a comment in the header.
    cases.push_back({"PNM", Cat({Text("P5\n512 512\n255\n"), noise}),
                     Text("P5\n# " + std::string(200, 'x') + "\n512 512\n255\n"), w, h, refused(w, h, 0, "PNM", 0)});

    // Radiance: rows of four-byte pixels (too narrow for runs), after a header line of 200 characters.
    const std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
    cases.push_back({"HDR", Cat({Text(hdr + "-Y 16384 +X 4\n"), std::vector<unsigned char>(4 * 65536, 0x81)}),
                     Text("#?RADIANCE\n#" + std::string(200, 'x') + "\nFORMAT=32-bit_rle_rgbe\n\n-Y 16384 +X 4\n"), 4,
                     16384, refused(4, 16384, 0, "HDR", 0)});
    return cases;
}

TEST(TextureImage, EveryFormatCountsOnlyTheBytesThatCarryPixels) {
    for (const PaddedCase& c : PaddedCases()) {
        RgbaImage out;
        std::string why;
        ASSERT_TRUE(DecodeImage(c.real.data(), c.real.size(), out, why)) << c.format << ": " << why;
        EXPECT_EQ(out.width, c.w) << c.format;
        EXPECT_EQ(out.height, c.h) << c.format;
        ASSERT_LE(static_cast<long long>(c.w) * c.h, 4096LL * static_cast<long long>(c.padded.size())) << c.format;
        RgbaImage none;
        EXPECT_FALSE(DecodeImage(c.padded.data(), c.padded.size(), none, why)) << c.format;
        EXPECT_EQ(why, c.why) << c.format;
        EXPECT_TRUE(none.pixels.empty()) << c.format;
    }
}

struct JpegSink {
    static void Write(void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    }
};

TEST(TextureImage, LargePicturesWithRealDataStillLoad) {
    // A noisy and a flat JPEG of 2048 x 2048, and a flat one-bit PNG of 32768 x 128: one bit a pixel packs at
    // up to 8256 pixels a byte, and wide rows come past the old cap of 4096 a byte of file.
    const int side = 2048;
    std::vector<unsigned char> noisy(side * side * 3), flat(side * side * 3, 90);
    std::uint32_t random = 3;
    for (auto& v : noisy)
        v = static_cast<unsigned char>((random = random * 1664525u + 1013904223u) >> 24);
    std::vector<std::vector<unsigned char>> files;
    for (const auto* rgb : {&noisy, &flat}) {
        files.emplace_back();
        ASSERT_TRUE(stbi_write_jpg_to_func(&JpegSink::Write, &files.back(), side, side, 3, rgb->data(), 90));
    }
    const int wide = 32768, rows = 128;
    const std::string png =
        writers::PngPalette(wide, rows, std::vector<unsigned char>(wide * rows, 1), {{0, 0, 0}, {200, 100, 50}}, 1);
    files.emplace_back(png.begin(), png.end());
    ASSERT_GT(static_cast<long long>(wide) * rows, 4096LL * static_cast<long long>(png.size()));
    for (const auto& bytes : files) {
        RgbaImage out;
        std::string why;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), out, why)) << bytes.size() << " bytes: " << why;
        EXPECT_EQ(out.width, &bytes == &files.back() ? wide : side);
        EXPECT_EQ(out.height, &bytes == &files.back() ? rows : side);
    }
}

TEST(TextureImage, AChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeDecoding) {
    // A second data chunk before the end chunk that claims about a gigabyte and holds twenty bytes.
    std::vector<unsigned char> png = PngBytes(3, 2);
    std::vector<unsigned char> chunk(28, 0);
    PutBigEndian(chunk, 0, 0x444E4549u);
    std::copy_n("IDAT", 4, chunk.begin() + 4);
    png.insert(png.end() - 12, chunk.begin(), chunk.end());
    RgbaImage out;
    std::string why;
    EXPECT_FALSE(DecodeImage(png.data(), png.size(), out, why));
    EXPECT_EQ(why, "a PNG chunk runs past the end of the data");
}

TEST(TextureImage, APngCutBeforeItsEndChunkSaysSo) {
    // Past the data the decoder reads a chunk of length 0 and type 0, which it used to name by those NUL bytes.
    std::vector<unsigned char> png = PngBytes(3, 2);
    png.resize(png.size() - 12);
    RgbaImage out;
    std::string why;
    EXPECT_FALSE(DecodeImage(png.data(), png.size(), out, why));
    EXPECT_EQ(why, "PNG data end before the end chunk");
}

TEST(TextureImage, PnmHeaderNumbersTooLongForAnIntAreRefusedBeforeDecoding) {
    struct Case {
        std::string bytes;
        bool decodes;
    };
    const std::string pixels(4 * 3, '\x40');
    const Case cases[] = {
        {"P6 2 2 255\n" + pixels, true},
        {"P6\n# made by hand 12345678901\n2 2\n255\n" + pixels, true}, // digits in a comment are no number
        {"P6 99999999999 2 255\n" + pixels, false},
        {"P5 2 2 4294967296\n" + pixels, false},
        {"P6 000000000000002 2 255\n" + pixels, true}, // leading zeros keep the value small
    };
    for (const Case& c : cases) {
        RgbaImage out;
        std::string why;
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(DecodeImage(data, c.bytes.size(), out, why), c.decodes) << c.bytes.substr(0, 24) << ": " << why;
        if (!c.decodes) {
            EXPECT_EQ(why, "a PNM header number is too long");
        }
    }
}

TEST(TextureImage, SixteenBitPnmPicturesAreRefusedBeforeDecoding) {
    // The decoder would convert the 16-bit samples to four channels as if they were bytes, past its buffer.
    const std::string grey = "P5\n2 2\n65535\n" + std::string(8, '\x10');
    const std::string colour = "P6 2 2 256 " + std::string(24, '\x10');
    for (const std::string& bytes : {grey, colour}) {
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, why));
        EXPECT_EQ(why, "a PNM picture of 16 bits is not read");
    }
}

TEST(TextureImage, AHuffmanTableOfMoreThan256CodesIsRefusedBeforeDecoding) {
    // A table segment whose sixteen counts add up to 272 codes; the same segment with 256 codes passes this check
    // (and the file is refused later for what it lacks).
    auto jpeg = [](unsigned char count) {
        // Fill bytes before the start marker, and an empty marked segment first.
        std::vector<unsigned char> b = {0xFF, 0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0xFF, 0xC4};
        const unsigned length = 2 + 17 + 16u * count;
        b.insert(b.end(), {static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length), 0x00});
        b.insert(b.end(), 16, count);
        b.insert(b.end(), 16u * count, 0);
        b.insert(b.end(), {0xFF, 0xD9});
        return b;
    };
    RgbaImage out;
    std::string why;
    const std::vector<unsigned char> over = jpeg(17), full = jpeg(16);
    EXPECT_FALSE(DecodeImage(over.data(), over.size(), out, why));
    EXPECT_EQ(why, "a JPEG Huffman table lists more than 256 codes");
    EXPECT_FALSE(DecodeImage(full.data(), full.size(), out, why));
    EXPECT_NE(why, "a JPEG Huffman table lists more than 256 codes");
}

TEST(TextureImage, AScanBeforeAnyHuffmanTableIsRefusedTheSameWayEveryTime) {
    // Progressive JPEG: a first scan with no tables defined, then a scan header out of range.
    const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8, 0,    1,    0, 1, 1,    1,
                                             0x11, 0,    0xFF, 0xDA, 0, 8,  1, 1,    0x00, 0, 0, 0,    0x12,
                                             0x34, 0xFF, 0xDA, 0,    8, 1,  1, 0x00, 70,   0, 0, 0xFF, 0xD9};
    for (int i = 0; i < 3; ++i) {
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(jpeg.data(), jpeg.size(), out, why));
        EXPECT_EQ(why, "bad SOS");
    }
}

TEST(TextureImage, AFailureIsToldInTheWordsOfTheFormatTried) {
    // A progressive JPEG whose DC scan is whole, then a table segment whose one code runs past its length, into the
    // end marker: the decoder fails without a reason of its own, where the reason its test for a PNG had left ("bad
    // png sig") was told.
    std::vector<unsigned char> jpeg = jpegw::FlatProgressive(64, 64, 0);
    const std::vector<unsigned char> table = {0xFF, 0xC4, 0x00, 0x13, 0x10, 0x01, 0, 0, 0, 0, 0,
                                              0,    0,    0,    0,    0,    0,    0, 0, 0, 0};
    const std::size_t at = jpeg.size() - 2;
    jpeg.insert(jpeg.end() - 2, table.begin(), table.end());
    RgbaImage out;
    std::string why;
    EXPECT_FALSE(DecodeImage(jpeg.data(), jpeg.size(), out, why));
    EXPECT_EQ(why, "damaged JPEG picture");
    // A reason the format gives stands.
    jpeg[at + 4] = 0x50;
    EXPECT_FALSE(DecodeImage(jpeg.data(), jpeg.size(), out, why));
    EXPECT_EQ(why, "bad DHT header");
}

TEST(TextureImage, AHeaderTheDecoderRefusesIsNamedForItsFormat) {
    // Reading a header, the decoder asks every format in turn and ends with "unknown image type", which named no
    // format: a JPEG whose frame header is damaged or not supported is named as one, with its own reason.
    const std::vector<unsigned char> jpeg = jpegw::FlatProgressive(64, 64, 0);
    const unsigned char frame_marker[] = {0xFF, 0xC2};
    const auto frame = std::search(jpeg.begin(), jpeg.end(), frame_marker, frame_marker + 2) - jpeg.begin();
    auto changed = [](std::vector<unsigned char> file, std::ptrdiff_t at, std::initializer_list<unsigned char> bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
        return file;
    };
    const struct {
        const char* what;
        std::vector<unsigned char> file;
        const char* why;
    } cases[] = {
        {"JPEG frame of 0 x 0", changed(jpeg, frame + 5, {0, 0, 0, 0}),
         "damaged or unsupported JPEG picture: no header height"},
        {"JPEG frame length zeroed", changed(jpeg, frame + 2, {0, 0}),
         "damaged or unsupported JPEG picture: bad SOF len"},
        {"JPEG of 12-bit samples", changed(jpeg, frame + 4, {12}), "damaged or unsupported JPEG picture: only 8-bit"},
        // The PNG reader's own reason, which the decoder's last word ("unknown image type") would hide.
        {"PNG of an unknown colour type", changed(PngBytes(3, 2), 25, {9}),
         "damaged or unsupported PNG picture: bad ctype"},
    };
    for (const auto& c : cases) {
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size(), out, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

/// Why the pixmap chain, with the image loader at its head, refuses bytes: its first debug-log line, without the
/// image loader's lead-in and with a small first letter; "" when it loads them.
std::string PixmapRefusal(std::vector<unsigned char> bytes) {
    InitStbImageLoaderModule();
    std::vector<std::string> lines;
    platform::SetDebugLogSink([&lines](const std::string& line) { lines.push_back(line); });
    const platform::StreamPtr s = platform::CreateRamStream(bytes.data(), int64_t(bytes.size()), true, false);
    const platform::PixmapPtr p = platform::LoadPixmap(*s);
    platform::SetDebugLogSink({});
    ResetStbImageLoaderModule();
    if (p || lines.empty()) return p ? "" : "no reason";
    std::string why = lines.front();
    const std::string lead = "Picture refused by the image loader: ";
    if (why.rfind(lead, 0) == 0) why.erase(0, lead.size());
    why[0] = static_cast<char>(std::tolower(why[0]));
    return why;
}

TEST(TextureImage, ARefusalNamesTheFormatAndWhyAlikeThroughBothEntryPoints) {
    // The texture reader and the pixmap chain (the image loader, then libpng) refuse each of these, for the same
    // reason. Only the size each holds differs.
    std::vector<unsigned char> hostile = ReadHostile("pictures/png-1bit-grey-8192x8192-8229-bytes.texture.bin");
    ASSERT_EQ(hostile.size(), 8233u);
    hostile.erase(hostile.begin(), hostile.begin() + 4); // the fuzz target's frame grid
    auto changed = [](std::vector<unsigned char> file, std::size_t at, std::initializer_list<unsigned char> bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        return file;
    };
    const std::vector<unsigned char> png = PngBytes(3, 2), jpeg = jpegw::FlatProgressive(64, 64, 0);
    const unsigned char frame_marker[] = {0xFF, 0xC2};
    const auto frame =
        static_cast<std::size_t>(std::search(jpeg.begin(), jpeg.end(), frame_marker, frame_marker + 2) - jpeg.begin());
    std::vector<unsigned char> wide = png;
    PutBigEndian(wide, 16, 65535);
    PutBigEndian(wide, 20, 256);
    const struct {
        const char* what;
        std::vector<unsigned char> file;
        std::string why, pixmap_why;
    } cases[] = {
        {"one-bit PNG of 8192 x 8192 in 8 KB", hostile,
         "picture size 8192 x 8192 refused: 8172 bytes of PNG picture data allow at most 8429568 pixels: a PNG of 1 "
         "bit a pixel whose decoding holds 512 MiB, more than 300, pays for a byte a pixel",
         ""},
        {"PNG of colour type 9", changed(png, 25, {9}), "damaged or unsupported PNG picture: bad ctype", ""},
        {"PNG of 3-bit samples", changed(png, 24, {3}), "damaged or unsupported PNG picture: 1/2/4/8/16-bit only", ""},
        {"PNG of interlace method 2", changed(png, 28, {2}), "damaged or unsupported PNG picture: bad interlace method",
         ""},
        {"PNG whose first chunk is not its header", changed(png, 12, {'i'}),
         "damaged or unsupported PNG picture: first not IHDR", ""},
        {"palette PNG without a palette", changed(png, 25, {3}), "damaged or unsupported PNG picture: no PLTE", ""},
        {"JPEG frame of no components", changed(jpeg, frame + 9, {0}),
         "damaged or unsupported JPEG picture: bad component count", ""},
        {"GIF of 7 bytes, cut in its screen descriptor (16 x 0)",
         {'G', 'I', 'F', '8', '9', 'a', 16},
         "picture size 16 x 0 refused: the GIF picture has no pixels: its file ends in its screen descriptor",
         ""},
        {"PNG of 65535 x 256", wide,
         "picture size 65535 x 256 refused: the PNG picture is larger than a texture holds (at most 32768 pixels a "
         "side and 67108864 in all)",
         "picture size 65535 x 256 refused: the PNG picture is larger than a pixmap holds (at most 16384 pixels a "
         "side and 67108864 in all)"},
    };
    for (const auto& c : cases) {
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size(), out, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(PixmapRefusal(c.file), c.pixmap_why.empty() ? c.why : c.pixmap_why) << c.what;
        EXPECT_FALSE(platform::DecodePNG(c.file.data(), c.file.size())) << c.what;
    }
}

TEST(TextureImage, EmptyDataChunksBeforeOrAfterTheFirstFullOneDecodeToTheSamePicture) {
    // The decoder would copy an empty first chunk into a buffer it has not made yet: such chunks are dropped.
    const std::vector<unsigned char> png = PngBytes(3, 2);
    const std::vector<unsigned char> empty_chunk = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    const auto data = std::search(png.begin(), png.end(), empty_chunk.begin() + 4, empty_chunk.begin() + 8) - 4;
    const auto end = std::search(png.begin(), png.end(), std::begin("IEND"), std::begin("IEND") + 4) - 4;
    std::vector<unsigned char> first(png.begin(), data), later(png.begin(), end);
    first.insert(first.end(), empty_chunk.begin(), empty_chunk.end());
    first.insert(first.end(), data, png.end());
    later.insert(later.end(), empty_chunk.begin(), empty_chunk.end());
    later.insert(later.end(), end, png.end());
    RgbaImage plain, out;
    std::string why;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), plain, why)) << why;
    for (const std::vector<unsigned char>* bytes : {&first, &later}) {
        ASSERT_TRUE(DecodeImage(bytes->data(), bytes->size(), out, why)) << why;
        EXPECT_EQ(out.width, 3);
        EXPECT_EQ(out.pixels, plain.pixels);
    }
    std::vector<unsigned char> copy;
    EXPECT_TRUE(DropLeadingEmptyPngData(first.data(), first.size(), copy));
    EXPECT_EQ(copy, png) << "only the empty chunk goes";
    EXPECT_FALSE(DropLeadingEmptyPngData(later.data(), later.size(), copy));
}

TEST(TextureImage, RadianceDataEndingInsideARowOfRunsAreRefusedBeforeDecoding) {
    // Rows of 8 pixels, each channel one run. Past the end of the data the decoder reads counts of 0, which copy
    // nothing, and would read them for ever; a count of 0 inside the data is passed over.
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n";
    const std::string row = std::string("\x02\x02\x00\x08", 4) + "\x88\x80\x88\x40\x88\x20\x88\x81";
    std::string zero_inside = header + row + row;
    zero_inside.insert(header.size() + 6, 1, '\0');
    const std::string cut = header + row + row.substr(0, 6) + std::string(6, '\0');
    RgbaImage out;
    std::string why;
    for (const std::string& bytes : {header + row + row, zero_inside}) {
        ASSERT_TRUE(DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, why)) << why;
        EXPECT_EQ(out.height, 2);
    }
    EXPECT_FALSE(DecodeImage(reinterpret_cast<const unsigned char*>(cut.data()), cut.size(), out, why));
    EXPECT_EQ(why, "the data end inside a Radiance row of runs");
}

/// A PSD picture of one row in RGB mode: the channels one after the other, each w bytes (or w 16-bit values).
std::vector<unsigned char> PsdRow(int w, const std::vector<std::vector<unsigned>>& channels, int depth = 8) {
    std::vector<unsigned char> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    auto put16 = [&b](unsigned v) {
        b.insert(b.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
    };
    put16(static_cast<unsigned>(channels.size()));
    b.insert(b.end(), {0, 0, 0, 1, 0, 0, 0, static_cast<unsigned char>(w)});
    put16(static_cast<unsigned>(depth));
    put16(3);
    b.insert(b.end(), 12, 0); // no mode data, resources or reserved data
    put16(0);                 // not compressed
    for (const auto& channel : channels)
        for (unsigned v : channel)
            depth == 16 ? put16(v) : b.push_back(static_cast<unsigned char>(v));
    return b;
}

TEST(TextureImage, PsdColoursBelowTheirWhiteMatteAreRefusedBeforeDecoding) {
    // Over white, a colour c with alpha a holds at least 255 - a: the decoder takes the matte off to
    // 255 - (255 - c) * 255 / a. Below that the result would be under -1, which no byte holds.
    RgbaImage out;
    std::string why;
    const std::vector<unsigned char> fits = PsdRow(3, {{200, 127, 0}, {230, 128, 9}, {180, 9, 9}, {128, 255, 0}});
    ASSERT_TRUE(DecodeImage(fits.data(), fits.size(), out, why)) << why;
    // Opaque and clear pixels keep their colours, whatever they are.
    EXPECT_EQ(out.pixels, (std::vector<unsigned char>{145, 205, 105, 128, 127, 128, 9, 255, 0, 9, 9, 0}));

    const std::vector<std::vector<unsigned char>> below = {
        PsdRow(2, {{0, 200}, {200, 200}, {200, 200}, {128, 255}}), // 0 + 128 < 255
        PsdRow(1, {{126}, {200}, {200}, {128}, {7}}),              // a fifth channel is ignored
        PsdRow(1, {{0x7E00}, {0xC800}, {0xC800}, {0x80FF}}, 16),   // 16-bit samples are cut to 8
    };
    for (const auto& bytes : below) {
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), out, why));
        EXPECT_EQ(why, "a PSD picture's colours lie below its white matte");
    }

    // Run-length coded: a row of two pixels per channel, each channel one repeated byte.
    std::vector<unsigned char> rle = PsdRow(2, {{}, {}, {}, {}});
    rle[rle.size() - 1] = 1;
    rle.insert(rle.end(), 8, 0); // the row sizes
    for (unsigned char v : {0, 200, 200, 100})
        rle.insert(rle.end(), {0xFF, v});
    EXPECT_FALSE(DecodeImage(rle.data(), rle.size(), out, why));
    EXPECT_EQ(why, "a PSD picture's colours lie below its white matte");
    rle[rle.size() - 7] = 155;
    EXPECT_TRUE(DecodeImage(rle.data(), rle.size(), out, why)) << why;
}

TEST(TextureImage, ThePsdFoundByFuzzingIsRefused) {
    // Its first four bytes are the fuzz target's frame grid.
    std::ifstream in(GRELMOTH_HOSTILE_DIR "/psd-unpremultiply.psd", std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 57u);
    RgbaImage out;
    std::string why;
    EXPECT_FALSE(DecodeImage(bytes.data() + 4, bytes.size() - 4, out, why));
    EXPECT_EQ(why, "a PSD picture's colours lie below its white matte");
    EXPECT_TRUE(out.pixels.empty());
}

TEST(TextureImage, ReadWholeFileReportsMissingFiles) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(texfiles::TempPath("absent"), bytes, error));
    EXPECT_FALSE(error.empty());
    std::string path = texfiles::TempPath("three");
    texfiles::WriteBytes(path, {1, 2, 3});
    EXPECT_TRUE(ReadWholeFile(path, bytes, error));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3}));
}

TEST(TextureImage, AFilePast4GBIsTooLargeNotItsLow32Bits) {
    const std::string path = texfiles::TempPath("sparse.png");
    texfiles::WriteBytes(path, {0x89, 'P', 'N', 'G'});
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>((int64_t{4} << 30) + 816)), 0);
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(path, bytes, error));
    EXPECT_EQ(error, "file too large");
    EXPECT_TRUE(bytes.empty());
    std::remove(path.c_str());
}

} // namespace
