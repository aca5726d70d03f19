// Each format's picture data judged by what they can describe at best: large pictures whose data are all there
// are taken, pictures declared past that figure are refused before a pixel is decoded, and JPEG scans cost no
// more decoding than their data pay for.
#include "InstalledStbImage.h"
#include "engine/geometry/TextureImage.h"
#include "platform/PicturePayload.h"
#include "platform/Pixmap.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/JpegWriter.h"
#include "tests/support/PeakMemory.h"
#include "tools/writers/PngWriter.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void Be(Bytes& b, unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Le(Bytes& b, unsigned v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Add(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
}

/// A PNG header and one image data chunk of n bytes: what the measure reads (the chunk is not decoded).
Bytes PngOfData(unsigned w, unsigned h, int depth, int colour, std::size_t n) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Be(b, 13, 4);
    Add(b, "IHDR");
    Be(b, w, 4);
    Be(b, h, 4);
    b.insert(b.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colour), 0, 0, 0, 0, 0, 0, 0});
    Be(b, static_cast<unsigned>(n), 4);
    Add(b, "IDAT");
    b.insert(b.end(), n + 4, 0);
    Be(b, 0, 4);
    Add(b, "IEND");
    Be(b, 0, 4);
    return b;
}

/// A flat grey baseline JPEG: every block is a DC difference of 0 and an end of block, one bit each, so its scan
/// is as many zero bytes as a quarter of its blocks. scan_bytes, when given, sets the scan's length instead;
/// empty_scans scan headers with no data follow it.
Bytes FlatJpeg(unsigned w, unsigned h, long scan_bytes = -1, int empty_scans = 0) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, 0xC0, 0, 11, 8});
    Be(b, h, 2);
    Be(b, w, 2);
    b.insert(b.end(), {1, 1, 0x11, 0});
    for (unsigned char table : {0x00, 0x10}) { // one code of one bit: DC category 0, AC end of block
        b.insert(b.end(), {0xFF, 0xC4, 0, 20, table, 1});
        b.insert(b.end(), 15, 0);
        b.push_back(0);
    }
    const Bytes scan = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0};
    b.insert(b.end(), scan.begin(), scan.end());
    const long blocks = long((w + 7) / 8) * ((h + 7) / 8);
    b.insert(b.end(), scan_bytes >= 0 ? scan_bytes : (blocks * 2 + 7) / 8, 0);
    for (int i = 0; i < empty_scans; ++i)
        b.insert(b.end(), scan.begin(), scan.end());
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

/// A TGA of RGB runs of 128 pixels, top row first, as an encoder packs a flat picture.
Bytes FlatTga(unsigned w, unsigned h) {
    Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Le(b, w, 2);
    Le(b, h, 2);
    b.insert(b.end(), {24, 0x20});
    for (std::size_t i = 0; i < std::size_t{w} * h / 128; ++i)
        b.insert(b.end(), {0xFF, 50, 100, 150});
    return b;
}

/// A PSD of three channels packed in runs of 128 samples row by row, after the rows' sizes.
Bytes FlatPsd(unsigned w, unsigned h) {
    Bytes b;
    Add(b, "8BPS");
    b.insert(b.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 3});
    Be(b, h, 4);
    Be(b, w, 4);
    b.insert(b.end(), {0, 8, 0, 3});
    b.insert(b.end(), 12, 0);
    b.insert(b.end(), {0, 1});
    for (unsigned i = 0; i < h * 3; ++i)
        Be(b, w / 128 * 2, 2);
    for (unsigned value : {150u, 100u, 50u})
        for (std::size_t i = 0; i < std::size_t{w} * h / 128; ++i)
            b.insert(b.end(), {0x81, static_cast<unsigned char>(value)});
    return b;
}

/// A Radiance picture whose rows are four channels each in runs of up to 127.
Bytes FlatHdr(unsigned w, unsigned h) {
    Bytes b;
    Add(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n");
    Bytes row = {2, 2};
    Be(row, w, 2);
    for (unsigned value : {128u, 64u, 32u, 129u})
        for (unsigned left = w; left > 0; left -= std::min(left, 127u))
            row.insert(row.end(),
                       {static_cast<unsigned char>(128 + std::min(left, 127u)), static_cast<unsigned char>(value)});
    for (unsigned y = 0; y < h; ++y)
        b.insert(b.end(), row.begin(), row.end());
    return b;
}

/// A GIF whose first image of image_w x image_h (by default the screen's size) lies at the screen's corner, with n
/// bytes of codes (not decoded), after a comment of comment_bytes.
Bytes GifOfData(unsigned w, unsigned h, std::size_t n, int image_w = -1, int image_h = -1,
                std::size_t comment_bytes = 0) {
    Bytes b;
    Add(b, "GIF89a");
    Le(b, w, 2);
    Le(b, h, 2);
    b.insert(b.end(), {0, 0, 0});
    if (comment_bytes > 0) {
        b.insert(b.end(), {0x21, 0xFE});
        for (std::size_t left = comment_bytes; left > 0; left -= std::min<std::size_t>(left, 255)) {
            b.push_back(static_cast<unsigned char>(std::min<std::size_t>(left, 255)));
            b.insert(b.end(), std::min<std::size_t>(left, 255), 'c');
        }
        b.push_back(0);
    }
    b.insert(b.end(), {0x2C, 0, 0, 0, 0});
    Le(b, image_w >= 0 ? unsigned(image_w) : w, 2);
    Le(b, image_h >= 0 ? unsigned(image_h) : h, 2);
    b.insert(b.end(), {0, 8});
    for (std::size_t left = n; left > 0; left -= std::min<std::size_t>(left, 255)) {
        b.push_back(static_cast<unsigned char>(std::min<std::size_t>(left, 255)));
        b.insert(b.end(), std::min<std::size_t>(left, 255), 0);
    }
    b.insert(b.end(), {0, 0x3B});
    return b;
}

/// A BMP of 8 bits a pixel with n bytes of rows after its palette.
Bytes BmpOfData(unsigned w, unsigned h, std::size_t n) {
    Bytes b = {'B', 'M'};
    Le(b, 0, 8);
    Le(b, 14 + 40 + 1024, 4);
    Le(b, 40, 4);
    Le(b, w, 4);
    Le(b, h, 4);
    Le(b, 1, 2);
    Le(b, 8, 2);
    b.insert(b.end(), 24 + 1024 + n, 0);
    return b;
}

/// A grey PNG of w x h samples (a byte each, below 2^depth, top row first) at depth 1, 2, 4 or 8 bits, packed by
/// libpng at its best.
Bytes GreyPng(int w, int h, int depth, const Bytes& samples) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < h; ++y)
        png_write_row(png, samples.data() + static_cast<std::size_t>(y) * w);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string Shortfall(const Bytes& b, long long w, long long h) {
    return platform::PictureDataShortfall(b.data(), b.size(), w, h);
}

} // namespace

TEST(PictureFigures, LargeFlatPicturesWithAllTheirDataAreTaken) {
    // 8192 x 8192 pictures packed as well as their encoders pack a flat colour; the PNG data chunks are as long as
    // zlib's best compression makes them.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"grey PNG", PngOfData(8192, 8192, 8, 0, 65246)},
        {"RGB PNG", PngOfData(8192, 8192, 8, 2, 215437)},
        {"grey JPEG", FlatJpeg(8192, 8192)},
        {"TGA runs", FlatTga(8192, 8192)},
        {"PSD runs", FlatPsd(8192, 8192)},
        {"Radiance runs", FlatHdr(8192, 8192)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureSizeProblem(c.file.data(), c.file.size(), 8192, 8192), "") << c.what;
        EXPECT_EQ(platform::MeasurePicturePayload(c.file.data(), c.file.size()).width, 8192) << c.what;
    }
}

TEST(PictureFigures, EachFormatIsJudgedByWhatItsDataHoldAtBest) {
    // Each pair: the least data that can describe the picture, and a byte less.
    struct Case {
        const char* what;
        Bytes at_best, short_by_one;
        int w, h;
    };
    Bytes tga = FlatTga(8192, 8192), psd = FlatPsd(8192, 8192), hdr = FlatHdr(8192, 8192);
    Bytes tga_short(tga.begin(), tga.end() - 1), psd_short(psd.begin(), psd.end() - 1),
        hdr_short(hdr.begin(), hdr.end() - 1);
    const Case cases[] = {
        // Deflate unpacks at most 1032 bytes a byte, and every row has its filter byte: 4096 x 513 bytes.
        {"one-bit PNG", PngOfData(4096, 4096, 1, 3, 2037), PngOfData(4096, 4096, 1, 3, 2036), 4096, 4096},
        {"RGB PNG", PngOfData(8192, 8192, 8, 2, 195092), PngOfData(8192, 8192, 8, 2, 195091), 8192, 8192},
        // Two bits a block in a sequential frame (its DC value and an end of block).
        {"grey JPEG", FlatJpeg(8192, 8192, 262144), FlatJpeg(8192, 8192, 262143), 8192, 8192},
        {"GIF", GifOfData(8192, 8192, 31433), GifOfData(8192, 8192, 31432), 8192, 8192},
        {"TGA runs", tga, tga_short, 8192, 8192},
        {"PSD runs", psd, psd_short, 8192, 8192},
        {"Radiance runs", hdr, hdr_short, 8192, 8192},
        // Plain rows read as far as they go: half of them must be there.
        {"BMP cut short", BmpOfData(512, 512, 512 * 256), BmpOfData(512, 512, 512 * 256 - 1), 512, 512},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shortfall(c.at_best, c.w, c.h), "") << c.what;
        EXPECT_NE(Shortfall(c.short_by_one, c.w, c.h), "") << c.what;
    }
    // The message names the figure of the format's own data.
    EXPECT_EQ(Shortfall(FlatJpeg(8192, 8192, 262143), 8192, 8192),
              "picture size 8192 x 8192 refused: 262143 bytes of JPEG picture data allow at most 67108608 pixels");
}

TEST(PictureFigures, APngOfFewerThanEightBitsPaysForAByteAPixelOnlyWhereDecodingItHoldsOver300MiB) {
    // The decoder gives four bytes a pixel whatever the depth, and the caller copies them: decoding holds eight bytes
    // a pixel, so a one-bit picture's own rows let 8 KB describe 8192 x 8192, 512 MiB held. Up to 300 MiB held a
    // picture is held to its own rows, whatever its data; beyond, its rows count a byte a pixel at least (8193 bytes
    // a row of 8192), and the refusal names its depth and what decoding it holds.
    const std::string beyond =
        ": a PNG of 1 bit a pixel whose decoding holds 512 MiB, more than 300, pays for a byte a pixel";
    const struct {
        const char* what;
        Bytes png;
        int w, h;
        std::string why;
    } cases[] = {
        {"one-bit 16384 x 1025 (128 MiB)", PngOfData(16384, 1025, 1, 0, 2036), 16384, 1025, ""},
        {"one-bit 5100 x 6600 at deflate's best (257 MiB)", PngOfData(5100, 6600, 1, 0, 4087), 5100, 6600, ""},
        {"a byte fewer", PngOfData(5100, 6600, 1, 0, 4086), 5100, 6600,
         "picture size 5100 x 6600 refused: 4086 bytes of PNG picture data allow at most 33649800 pixels"},
        {"two-bit 8192 x 4096 at deflate's best (256 MiB)", PngOfData(8192, 4096, 2, 0, 8133), 8192, 4096, ""},
        {"one-bit 6400 x 6144 (300 MiB)", PngOfData(6400, 6144, 1, 0, 4769), 6400, 6144, ""},
        {"one-bit 6400 x 6145", PngOfData(6400, 6145, 1, 0, 4770), 6400, 6145,
         "picture size 6400 x 6145 refused: 4770 bytes of PNG picture data allow at most 4921600 pixels: a PNG of 1 "
         "bit a pixel whose decoding holds 301 MiB, more than 300, pays for a byte a pixel"},
        {"one-bit 8192 x 8192 at deflate's best", PngOfData(8192, 8192, 1, 0, 8172), 8192, 8192,
         "picture size 8192 x 8192 refused: 8172 bytes of PNG picture data allow at most 8429568 pixels" + beyond},
        {"two-bit 8192 x 8192 at deflate's best", PngOfData(8192, 8192, 2, 0, 16325), 8192, 8192,
         "picture size 8192 x 8192 refused: 16325 bytes of PNG picture data allow at most 16842752 pixels: a PNG of 2 "
         "bits a pixel whose decoding holds 512 MiB, more than 300, pays for a byte a pixel"},
        {"four-bit palette 8192 x 8192 at deflate's best", PngOfData(8192, 8192, 4, 3, 32632), 8192, 8192,
         "picture size 8192 x 8192 refused: 32632 bytes of PNG picture data allow at most 33669120 pixels: a PNG of 4 "
         "bits a pixel whose decoding holds 512 MiB, more than 300, pays for a byte a pixel"},
        {"one-bit 8192 x 8192 in a byte a pixel's data", PngOfData(8192, 8192, 1, 0, 65036), 8192, 8192, ""},
        {"a byte fewer", PngOfData(8192, 8192, 1, 0, 65035), 8192, 8192,
         "picture size 8192 x 8192 refused: 65035 bytes of PNG picture data allow at most 67100672 pixels" + beyond},
        {"eight-bit grey 8192 x 8192 in as much", PngOfData(8192, 8192, 8, 0, 65036), 8192, 8192, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortfall(c.png, c.w, c.h), c.why) << c.what;
}

TEST(PictureFigures, AOneBitScanOfALetterPageLoadsThroughEveryEntryPointAsTheInstalledDecoderReadsIt) {
    // A blank letter page scanned at 600 dpi, 5100 x 6600, one bit a pixel in 16,733 bytes, as a common converter
    // writes it: decoding it holds 257 MiB. The texture reader, the pixmap chain (the image loader first) and libpng
    // alone give the installed decoder's pixels.
    std::ifstream in(std::string(GRELMOTH_PICTURES_DIR) + "/png-1bit-scan-600dpi-letter-blank-16733-bytes.png",
                     std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 16733u);
    EXPECT_EQ(platform::MeasurePicturePayload(file.data(), file.size()).decode_bytes, 8LL * 5100 * 6600);
    const auto digest = [](const unsigned char* p, std::size_t n) {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(p), n));
    };
    std::size_t installed = 0;
    {
        int w = 0, h = 0;
        const Bytes pixels = InstalledDecode(file, w, h);
        ASSERT_EQ(pixels.size(), std::size_t{5100} * 6600 * 4);
        installed = digest(pixels.data(), pixels.size());
    }
    {
        RgbaImage out;
        std::string why;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), out, why)) << why;
        EXPECT_EQ(digest(out.pixels.data(), out.pixels.size()), installed) << "the texture reader";
    }
    const auto pixmap_digest = [&digest](const platform::PixmapPtr& p) {
        return p && p->width == 5100 && p->height == 6600 && p->pitch == 5100 * 4
                   ? digest(p->pixels.data(), p->pixels.size())
                   : 0;
    };
    InitStbImageLoaderModule();
    Bytes copy = file;
    const platform::StreamPtr s = platform::CreateRamStream(copy.data(), int64_t(copy.size()), true, false);
    EXPECT_EQ(pixmap_digest(platform::LoadPixmap(*s)), installed) << "the pixmap chain";
    ResetStbImageLoaderModule();
    EXPECT_EQ(pixmap_digest(platform::DecodePNG(file.data(), file.size())), installed) << "libpng";
}

TEST(PictureFigures, DecodingAPngOfFewerThanEightBitsHoldsNoMoreThanItsFigure) {
    // The figure a PNG of fewer than eight bits is limited by is the memory its decoding holds. Measured in a child
    // process whose allocator hands every block of 1 MiB or more back to the system when it is freed (so that the
    // high-water mark of its address space is what the blocks held at once, not what the allocator kept for later),
    // the texture reader and the pixmap chain hold no more, but for 4 MiB of the allocator's and the process's own.
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("one-bit grey", GreyPng(4096, 4096, 1, Bytes(4096 * 4096, 1)));
    Bytes indices(4096 * 4096);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<unsigned char>(i * 7 % 13 % 4);
    const std::string palette =
        writers::PngPalette(4096, 4096, indices, {{0, 0, 0}, {9, 9, 9}, {99, 0, 0}, {0, 99, 0}}, 2);
    files.emplace_back("two-bit palette", Bytes(palette.begin(), palette.end()));
    for (const auto& [what, file] : files) {
        const platform::PicturePayload p = platform::MeasurePicturePayload(file.data(), file.size());
        ASSERT_EQ(p.decode_bytes, 8LL * 4096 * 4096) << what;
        const int figure_mb = static_cast<int>(p.decode_bytes >> 20);
        EXPECT_LE(test_support::PeakGrowthMBInChild([&file] {
                      mallopt(M_MMAP_THRESHOLD, 1 << 20);
                      RgbaImage out;
                      std::string why;
                      return DecodeImage(file.data(), file.size(), out, why);
                  }),
                  figure_mb + 4)
            << what << ": the texture reader";
        EXPECT_LE(test_support::PeakGrowthMBInChild([&file] {
                      mallopt(M_MMAP_THRESHOLD, 1 << 20);
                      InitStbImageLoaderModule();
                      Bytes copy = file;
                      const platform::StreamPtr s =
                          platform::CreateRamStream(copy.data(), int64_t(copy.size()), true, false);
                      return platform::LoadPixmap(*s) != nullptr;
                  }),
                  figure_mb + 4)
            << what << ": the pixmap chain";
    }
}

TEST(PictureFigures, PngsOfOneToEightBitsLoadAsTheInstalledDecoderReadsThemUpTo4096x4096) {
    // Grey pictures of one flat value (the least data such a picture has), the one- and two-bit ones of 4096 x 4096,
    // and palette pictures of noise, at each depth: each decodes to the installed decoder's pixels.
    std::mt19937 random(11);
    std::vector<std::pair<std::string, Bytes>> files;
    for (int depth : {1, 2, 4, 8}) {
        const std::string bits = std::to_string(depth) + "-bit ";
        const int side = 4096 >> (depth / 4); // 4096, 4096, 2048, 1024
        files.emplace_back(bits + "grey " + std::to_string(side),
                           GreyPng(side, side, depth, Bytes(std::size_t(side) * side, 1)));
        const int w = 1021, h = 333, colours = 1 << depth;
        Bytes indices(w * h);
        for (auto& i : indices)
            i = static_cast<unsigned char>(random() % colours);
        std::vector<std::array<std::uint8_t, 3>> palette;
        for (int k = 0; k < colours; ++k)
            palette.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k), 77});
        const std::string png = writers::PngPalette(w, h, indices, palette, depth);
        files.emplace_back(bits + "palette 1021 x 333", Bytes(png.begin(), png.end()));
    }
    for (const auto& [what, file] : files) {
        RgbaImage out;
        std::string why;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), out, why)) << what << ": " << why;
        int w = 0, h = 0;
        const Bytes installed = InstalledDecode(file, w, h);
        EXPECT_EQ(out.width, w) << what;
        EXPECT_EQ(out.height, h) << what;
        EXPECT_TRUE(out.pixels == installed) << what;
    }
    // The same flat grey at 8192 x 8192 in fewer than eight bits is refused from its header, its depth named:
    // decoding it would hold 512 MiB, and its few KB do not pay for a byte a pixel.
    for (int depth : {1, 2, 4}) {
        const Bytes file = GreyPng(8192, 8192, depth, Bytes(8192 * 8192, 1));
        const platform::PicturePayload p = platform::MeasurePicturePayload(file.data(), file.size());
        const long long most = 8192LL * (static_cast<long long>(p.bytes) * 1032 / 8193);
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(file.data(), file.size(), out, why)) << depth;
        EXPECT_EQ(why, "picture size 8192 x 8192 refused: " + std::to_string(p.bytes) +
                           " bytes of PNG picture data allow at most " + std::to_string(most) + " pixels: a PNG of " +
                           std::to_string(depth) + (depth == 1 ? " bit" : " bits") +
                           " a pixel whose decoding holds 512 MiB, more than 300, pays for a byte a pixel");
    }
}

TEST(PictureFigures, FlatPicturesWithAllTheirDataDecodeWhole) {
    const int side = 1024;
    const std::string one_bit = writers::PngPalette(side, side, Bytes(side * side, 1), {{0, 0, 0}, {10, 20, 30}}, 1);
    const std::string rgb = writers::PngRGB(side, side, Bytes(std::size_t{side} * side * 3, 77));
    const struct {
        const char* what;
        Bytes file;
        std::vector<unsigned char> pixel;
    } cases[] = {
        {"one-bit PNG", Bytes(one_bit.begin(), one_bit.end()), {10, 20, 30, 255}},
        {"RGB PNG", Bytes(rgb.begin(), rgb.end()), {77, 77, 77, 255}},
        {"grey JPEG", FlatJpeg(side, side), {128, 128, 128, 255}},
        {"TGA runs", FlatTga(side, side), {150, 100, 50, 255}},
        {"PSD runs", FlatPsd(side, side), {150, 100, 50, 255}},
        {"Radiance runs", FlatHdr(side, side), {255, 186, 136, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureSizeProblem(c.file.data(), c.file.size(), side, side), "") << c.what;
        RgbaImage out;
        std::string why;
        ASSERT_TRUE(DecodeImage(c.file.data(), c.file.size(), out, why)) << c.what << ": " << why;
        ASSERT_EQ(out.width, side) << c.what;
        ASSERT_EQ(out.height, side) << c.what;
        const std::size_t last = out.pixels.size() - 4;
        EXPECT_EQ(Bytes(out.pixels.begin() + last, out.pixels.end()), c.pixel) << c.what;
    }
}

TEST(PictureFigures, AGifsDataAreHeldToItsFirstImageAndItsScreenBeyond4096x4096) {
    // A 16 x 16 red first image at (100, 100) on a 1024 x 1024 screen, in 14 bytes of codes: the rest of the screen
    // is a fill, clear black, which costs no data.
    std::ifstream in(std::string(GRELMOTH_PICTURES_DIR) + "/gif-16x16-image-on-1024x1024-screen.gif", std::ios::binary);
    const Bytes gif{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(gif.size(), 55u);
    RgbaImage out;
    std::string why;
    ASSERT_TRUE(DecodeImage(gif.data(), gif.size(), out, why)) << why;
    ASSERT_EQ(out.width, 1024);
    ASSERT_EQ(out.height, 1024);
    long red = 0, clear = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            const Bytes pixel(out.pixels.begin() + (y * 1024 + x) * 4, out.pixels.begin() + (y * 1024 + x + 1) * 4);
            const bool inside = x >= 100 && x < 116 && y >= 100 && y < 116;
            red += inside && pixel == Bytes{255, 0, 0, 255};
            clear += !inside && pixel == Bytes{0, 0, 0, 0};
        }
    EXPECT_EQ(red, 16 * 16);
    EXPECT_EQ(clear, 1024 * 1024 - 16 * 16);
    // The first image is held to its data, and must have pixels. The screen costs the decoder nine bytes a pixel
    // whatever the image covers: past 4096 x 4096, the codes must pay for it as for an image covering it, and
    // comments pay for nothing.
    const struct {
        const char* what;
        Bytes gif;
        const char* why;
    } cases[] = {
        {"118 x 253 image in 14 bytes", GifOfData(1024, 1024, 14, 118, 253), ""},
        {"512 x 512 image in 14 bytes", GifOfData(1024, 1024, 14, 512, 512),
         "picture size 1024 x 1024 refused: 14 bytes of GIF picture data allow at most 29890 pixels, fewer than its "
         "first image's 512 x 512"},
        {"0 x 0 image", GifOfData(1024, 1024, 14, 0, 0),
         "picture size 1024 x 1024 refused: its first image has no pixels (0 x 0)"},
        {"16 x 0 image", GifOfData(64, 64, 14, 16, 0),
         "picture size 64 x 64 refused: its first image has no pixels (16 x 0)"},
        {"4096 x 4096 screen", GifOfData(4096, 4096, 1, 1, 1), ""},
        {"4097 x 4096 screen", GifOfData(4097, 4096, 1, 1, 1),
         "picture size 4097 x 4096 refused: 1 bytes of GIF picture data allow a screen of at most 16777216 pixels"},
        {"8192 x 8192 screen after 16 KB of comments", GifOfData(8192, 8192, 1, 1, 1, 16000),
         "picture size 8192 x 8192 refused: 1 bytes of GIF picture data allow a screen of at most 16777216 pixels"},
        {"8192 x 8192 screen, codes for an image covering it", GifOfData(8192, 8192, 31433, 1, 1), ""},
        {"8192 x 8192 screen, a byte of codes fewer", GifOfData(8192, 8192, 31432, 1, 1),
         "picture size 8192 x 8192 refused: 31432 bytes of GIF picture data allow a screen of at most 67107320 "
         "pixels"},
    };
    for (const auto& c : cases) {
        const platform::PicturePayload p = platform::MeasurePicturePayload(c.gif.data(), c.gif.size());
        EXPECT_EQ(Shortfall(c.gif, p.width, p.height), c.why) << c.what;
    }
    // Found by the checks: a 1 x 1 image on an 8192 x 8192 screen in 35 bytes, and an 8192 x 8192 screen whose
    // image descriptor is cut off after its separator (an image of 0 x 0); each took the decoder over 500 MB.
    const struct {
        Bytes gif;
        const char* why;
    } found[] = {
        {{'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B},
         "picture size 8192 x 8192 refused: 2 bytes of GIF picture data allow a screen of at most 16777216 pixels"},
        {{'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x20, 0x00, 0x20,
          0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C},
         "picture size 8192 x 8192 refused: its first image has no pixels (0 x 0)"},
    };
    for (const auto& f : found) {
        EXPECT_FALSE(DecodeImage(f.gif.data(), f.gif.size(), out, why));
        EXPECT_EQ(why, f.why);
    }
}

TEST(PictureFigures, PlainRadiancePixelsMustAllBeThere) {
    // Where plain pixels are cut short the decoder repeats the last one read: a 16 x 16 picture holding 8 rows
    // would load with its lower half all one stale pixel.
    Bytes header;
    Add(header, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16 +X 16\n");
    Bytes whole = header, half = header;
    for (int i = 0; i < 16 * 16; ++i) {
        const Bytes pixel = {static_cast<unsigned char>(i), 64, 32, 129};
        whole.insert(whole.end(), pixel.begin(), pixel.end());
        if (i < 8 * 16) half.insert(half.end(), pixel.begin(), pixel.end());
    }
    RgbaImage out;
    std::string why;
    EXPECT_TRUE(DecodeImage(whole.data(), whole.size(), out, why)) << why;
    EXPECT_FALSE(DecodeImage(half.data(), half.size(), out, why));
    EXPECT_EQ(why, "picture size 16 x 16 refused: 512 bytes of HDR picture data allow at most 128 pixels");
}

TEST(PictureFigures, JpegPassesCountAsFarAsEachScansDataReach) {
    // A flat progressive picture of one scan for each coefficient: 64 passes, the most a picture may take, whatever
    // its size. Each AC scan is two end-of-band runs (five bytes), which reach every block.
    RgbaImage out;
    std::string why;
    const Bytes flat = jpegw::FlatProgressive(2048, 2048);
    const platform::PicturePayload p = platform::MeasurePicturePayload(flat.data(), flat.size());
    EXPECT_EQ(p.scans, 64);
    EXPECT_EQ(p.scan_blocks, 64 * 65536);
    EXPECT_EQ(p.most_scan_blocks, 64 * 65536);
    ASSERT_TRUE(DecodeImage(flat.data(), flat.size(), out, why)) << why;
    Bytes grey;
    for (int i = 0; i < 2048 * 2048; ++i)
        grey.insert(grey.end(), {128, 128, 128, 255});
    EXPECT_EQ(out.pixels, grey);
    // A 65th pass is refused; scans of no data reach only as far as the four bytes past them the decoder reads
    // (32 bits of 14-bit end-of-band runs: 69,920 blocks), so they count for that much of a larger picture.
    Bytes more = flat;
    more.insert(more.end() - 2, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 1, 0});
    EXPECT_FALSE(DecodeImage(more.data(), more.size(), out, why));
    EXPECT_EQ(why, "picture size 2048 x 2048 refused: 65 JPEG scans visit 4259840 blocks as far as their data reach, "
                   "more than 64 passes over the picture's 65536 blocks");
    const Bytes large = jpegw::FlatProgressive(8192, 8192, 1);
    Bytes empty_scans = large;
    for (int i = 0; i < 100; ++i)
        empty_scans.insert(empty_scans.end() - 2, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 1, 0});
    const platform::PicturePayload q = platform::MeasurePicturePayload(empty_scans.data(), empty_scans.size());
    EXPECT_EQ(q.scan_blocks, 2 * 1048576 + 100 * 69920);
    // A refinement of the whole band looks at 63 coefficients a block: four visits' worth. Fifteen of them, after
    // a DC scan and a first AC scan, make 62 passes; sixteen are too many.
    const Bytes refined = jpegw::RefinedProgressive(64, 15), over_refined = jpegw::RefinedProgressive(64, 16);
    EXPECT_EQ(platform::MeasurePicturePayload(refined.data(), refined.size()).scan_blocks, 62 * 64);
    EXPECT_TRUE(DecodeImage(refined.data(), refined.size(), out, why)) << why;
    EXPECT_FALSE(DecodeImage(over_refined.data(), over_refined.size(), out, why));
    EXPECT_EQ(why, "picture size 64 x 64 refused: 18 JPEG scans visit 4224 blocks as far as their data reach, more "
                   "than 64 passes over the picture's 64 blocks");
    // A sequential frame lists a component in one scan only: a second scan would be another whole pass.
    const Bytes twice = FlatJpeg(64, 64, -1, 1);
    EXPECT_FALSE(DecodeImage(twice.data(), twice.size(), out, why));
    EXPECT_EQ(why, "component scanned twice");
    // A first AC scan and 14 refinements of one zero byte each, under a table whose all-zero code is a coefficient:
    // each scan ends four zero bytes past its byte, so the flat grey its DC scan made changes in one block only
    // (read through every block, the zeros were a coefficient or a correction bit each, everywhere).
    std::ifstream in(std::string(GRELMOTH_HOSTILE_DIR) +
                         "/pictures/jpeg-progressive-512-refinements-past-data.texture.bin",
                     std::ios::binary);
    const Bytes hostile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(hostile.size(), 4u);
    ASSERT_TRUE(DecodeImage(hostile.data() + 4, hostile.size() - 4, out, why)) << why;
    ASSERT_EQ(out.width, 512);
    int changed = 0; // outside the first block
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const unsigned char* p = &out.pixels[std::size_t(y * 512 + x) * 4];
            changed += (x >= 8 || y >= 8) && (p[0] != 128 || p[1] != 128 || p[2] != 128);
        }
    EXPECT_EQ(changed, 0);
}

TEST(PictureFigures, RealProgressiveJpegsLoad) {
    // Made by a common encoder: its standard progression and a longer script of 29 scans, flat and smooth pictures
    // (the least data a block), and textured ones with restart markers. The mends leave them as the installed decoder
    // decodes them.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GRELMOTH_PICTURES_DIR)) {
        if (entry.path().extension() != ".jpg") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        RgbaImage out;
        std::string why;
        EXPECT_TRUE(DecodeImage(bytes.data(), bytes.size(), out, why)) << entry.path() << ": " << why;
        const std::string name = entry.path().stem().string();
        EXPECT_EQ(std::to_string(out.width) + "x" + std::to_string(out.height), name.substr(name.rfind('-') + 1));
        int w = 0, h = 0;
        EXPECT_EQ(out.pixels, InstalledDecode(bytes, w, h)) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 8);
}

TEST(PictureFigures, HostilePicturesAreRefusedBeforeDecoding) {
    // Files in the form the texture fuzz target reads: four frame-grid bytes, then the picture.
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"jpeg-8192-scan-of-zeros.texture.bin",
         "picture size 8192 x 8192 refused: 16400 bytes of JPEG picture data allow at most 4198400 pixels"},
        {"jpeg-2048-5000-empty-scans.texture.bin",
         "picture size 2048 x 2048 refused: 8400 bytes of JPEG picture data allow at most 2150400 pixels"},
        {"radiance-8192-flat-16k.texture.bin",
         "picture size 8192 x 8192 refused: 16400 bytes of HDR picture data allow at most 4100 pixels"},
        {"jpeg-dense-2048-16-scans.texture.bin",
         "picture size 2048 x 2048 refused: 8200 bytes of JPEG picture data allow at most 2099200 pixels"},
        {"png-1bit-grey-8192x8192-8229-bytes.texture.bin",
         "picture size 8192 x 8192 refused: 8172 bytes of PNG picture data allow at most 8429568 pixels: a PNG of 1 "
         "bit a pixel whose decoding holds 512 MiB, more than 300, pays for a byte a pixel"},
    };
    for (const auto& c : cases) {
        std::ifstream in(std::string(GRELMOTH_HOSTILE_DIR "/pictures/") + c.file, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), 4u) << c.file;
        RgbaImage out;
        std::string why;
        EXPECT_FALSE(DecodeImage(bytes.data() + 4, bytes.size() - 4, out, why)) << c.file;
        EXPECT_EQ(why, c.why);
    }
}
