#include "InstalledStbImage.h"
#include "engine/geometry/TextureImage.h"
#include "support/JpegWriter.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

/// The decoder's RGBA pixels, or nothing when it refuses the file.
std::vector<unsigned char> Decoded(const std::vector<unsigned char>& file) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4);
    std::vector<unsigned char> out;
    if (pixels) out.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return out;
}

TEST(StbImage, AProgressiveScanRunningPastItsDataGivesARefusalOrTheWholePicture) {
    // The fuzzer's find: 237 x 11, three components, one AC scan (1 to 8) whose codes run on past the marker
    // that ends it, which is a table segment longer than the file.
    const std::vector<unsigned char> jpeg = {
        0xff, 0xd8, 0xff, 0xc2, 0x00, 0x11, 0x08, 0x00, 0x0b, 0x00, 0xed, 0x03, 0x01, 0x11, 0x00, 0x02,
        0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x29, 0x10, 0x00, 0x01, 0x02, 0x05, 0x05, 0x00,
        0x02, 0x02, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x08, 0x05, 0xd3, 0xc5,
        0xe2, 0xab, 0xe5, 0xb7, 0xfc, 0x37, 0xff, 0xc4, 0xb0, 0xab, 0xe5, 0xb7, 0xfc, 0x37, 0xff, 0xc4,
        0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x08, 0x00, 0xb0, 0xb7, 0xfc, 0x37, 0xff, 0xc4};
    // Ended by an end-of-image marker instead, the same scan decodes: as if zeros followed its data.
    std::vector<unsigned char> ended(jpeg.begin(), jpeg.end() - 2), padded = ended;
    ended.insert(ended.end(), {0xff, 0xd9});
    padded.insert(padded.end(), 64, 0);
    padded.insert(padded.end(), {0xff, 0xd9});
    for (const std::vector<unsigned char>* file : {&jpeg, &std::as_const(ended)}) {
        RgbaImage out;
        std::string why;
        if (DecodeImage(file->data(), file->size(), out, why)) {
            EXPECT_EQ(out.width, 237);
            EXPECT_EQ(out.height, 11);
            EXPECT_EQ(out.pixels, Decoded(padded));
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    EXPECT_TRUE(Decoded(jpeg).empty());
    EXPECT_EQ(Decoded(ended).size(), 237u * 11 * 4);
}

TEST(StbImage, AScanEndsWhereItsDataEndAndLeavesTheBlocksLeftGrey) {
    // 64 x 64 grey, each block a DC difference of 0 and an end of block (two bits): 16 bytes pay for all 64
    // blocks, which decode as grey 128. A scan of 4 bytes pays for the top two rows of blocks; the decoder reads
    // four bytes of zeros past them (a refill's worth, which decode as more grey blocks), then ends the scan. The
    // blocks past that are never decoded: they are what zero coefficients give, flat 128, not black.
    std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    jpeg.insert(jpeg.end(), 64, 1);
    jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0, 11, 8, 0, 64, 0, 64, 1, 1, 0x11, 0});
    for (unsigned char table : {0x00, 0x10}) { // one code of one bit: DC category 0, AC end of block
        jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0, 20, table, 1});
        jpeg.insert(jpeg.end(), 16, 0);
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
    std::vector<unsigned char> whole = jpeg;
    whole.insert(whole.end(), 16, 0);
    whole.insert(whole.end(), {0xFF, 0xD9});
    jpeg.insert(jpeg.end(), 4, 0);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    const std::vector<unsigned char> all = Decoded(whole), cut = Decoded(jpeg);
    ASSERT_EQ(all.size(), 64u * 64 * 4);
    ASSERT_EQ(cut.size(), 64u * 64 * 4);
    EXPECT_EQ(all[(63 * 64 + 63) * 4], 128);
    for (int y : {0, 15, 16, 56, 63})
        EXPECT_EQ(Bytes(cut.begin() + (y * 64 + 5) * 4, cut.begin() + (y * 64 + 6) * 4), Bytes({128, 128, 128, 255}))
            << "row " << y;
}

constexpr unsigned char kGrey[4] = {128, 128, 128, 255};

/// Pixels of an RGBA picture that are (0, 135, 0): what zero planes give in a colour picture.
long GreenPixels(const Bytes& pixels) {
    long n = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        n += pixels[i] == 0 && pixels[i + 1] == 135 && pixels[i + 2] == 0;
    return n;
}

/// The w x h block at (x, y) of an RGBA picture w_all wide, row after row.
Bytes Block(const Bytes& pixels, int w_all, int x, int y, int w, int h) {
    Bytes out;
    for (int row = y; row < y + h; ++row) {
        const auto at = pixels.begin() + (std::ptrdiff_t(row) * w_all + x) * 4;
        out.insert(out.end(), at, at + std::ptrdiff_t(w) * 4);
    }
    return out;
}

bool Flat(const Bytes& pixels, const unsigned char (&colour)[4]) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (!std::equal(colour, colour + 4, pixels.begin() + std::ptrdiff_t(i))) return false;
    return true;
}

/// A DC difference: its category's code in table 0, then its low bits (a negative one less one).
void PutDc(jpegw::ScanBits& bits, int diff) {
    int category = 0;
    for (int a = std::abs(diff); a != 0; a >>= 1)
        ++category;
    bits.Symbol(0, 0, static_cast<unsigned char>(category));
    if (category > 0) bits.Bits(unsigned(diff < 0 ? diff - 1 : diff) & ((1u << category) - 1), category);
}

struct RestartPicture {
    const char* what;
    bool progressive;
    int components;
    int damaged_row; // -1: none
    bool cut;        // the data end inside the damaged row's interval, closed by an end marker
};

/// A 320 x 240 JPEG of flat 8 x 8 blocks, each of its own colour (DC values only; a progressive frame has its DC
/// scan alone), three components sampled alike or one, with a restart marker after every row of MCUs. The damaged
/// row's interval loses the second half of its data.
Bytes RestartJpeg(const RestartPicture& p) {
    jpegw::Table dc{0, 0, {}}, ac{1, 0, {{1, 0x00}}}; // the AC table's one code is the end of block
    for (int category = 0; category <= 11; ++category)
        dc.codes.push_back({4, static_cast<unsigned char>(category)});
    std::vector<std::pair<int, int>> frame, scan;
    for (int c = 1; c <= p.components; ++c) {
        frame.push_back({c, 0x11});
        scan.push_back({c, 0x00});
    }
    Bytes data;
    for (int row = 0; row < 30; ++row) {
        jpegw::ScanBits bits({dc, ac});
        int predicted[3] = {0, 0, 0}; // each interval starts its DC values from 0
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < p.components; ++c) {
                const int value = c == 0 ? ((x * 3 + row * 5) % 31 - 15) * 8 : (c == 1 ? x % 8 - 4 : row % 8 - 4) * 12;
                PutDc(bits, value - predicted[c]);
                predicted[c] = value;
                if (!p.progressive) bits.Symbol(1, 0, 0x00);
            }
        Bytes interval = bits.Done();
        if (row == p.damaged_row) {
            interval.resize(interval.size() / 2);
            if (interval.back() == 0xFF) interval.pop_back(); // not half a stuffed byte
        }
        data.insert(data.end(), interval.begin(), interval.end());
        if (row == p.damaged_row && p.cut) break;
        if (row < 29) data.insert(data.end(), {0xFF, static_cast<unsigned char>(0xD0 + row % 8)});
    }
    jpegw::Writer jpeg;
    jpeg.Quant().Frame(p.progressive, 320, 240, frame).Huffman(dc).Huffman(ac).RestartInterval(40);
    return jpeg.Scan(scan, 0, p.progressive ? 0 : 63, 0, 0, data).End();
}

TEST(StbImage, ARestartIntervalThatRanPastItsDataEndsAloneAndTheNextMarkerPicksUp) {
    // An interval that lost bytes reads four zero bytes past them, then its MCUs left are not decoded: they are
    // flat grey, and the next interval starts at the next restart marker, as the installed decoder starts it after
    // decoding those MCUs from zeros. Every other interval decodes as it decodes them. Where the data end there
    // (an end marker follows), every block left is flat grey: never green, never black.
    const RestartPicture cases[] = {
        {"baseline colour, whole", false, 3, -1, false},
        {"baseline colour, row 10 lost bytes", false, 3, 10, false},
        {"baseline grey, row 10 lost bytes", false, 1, 10, false},
        {"progressive colour, row 10 lost bytes", true, 3, 10, false},
        {"baseline colour, cut in row 10", false, 3, 10, true},
        {"baseline grey, cut in row 10", false, 1, 10, true},
        {"progressive colour, cut in row 10", true, 3, 10, true},
    };
    for (const RestartPicture& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = RestartJpeg(c);
        int w = 0, h = 0;
        const Bytes installed = InstalledDecode(file, w, h);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        RgbaImage out;
        std::string why;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), out, why)) << why;
        ASSERT_EQ(out.pixels.size(), installed.size());
        EXPECT_EQ(GreenPixels(out.pixels), 0);
        std::vector<int> unlike_installed, not_grey; // rows of MCUs
        for (int row = 0; row < 30; ++row) {
            const Bytes got = Block(out.pixels, 320, 0, row * 8, 320, 8);
            if (row < c.damaged_row || c.damaged_row < 0 || (row > c.damaged_row && !c.cut)) {
                if (got != Block(installed, 320, 0, row * 8, 320, 8)) unlike_installed.push_back(row);
            } else if (row > c.damaged_row) {
                if (!Flat(got, kGrey)) not_grey.push_back(row);
            } else {
                // The damaged row: the blocks its data and the four bytes past them reach, then grey ones.
                int reached = 0;
                while (reached < 40 && Block(out.pixels, 320, reached * 8, row * 8, 8, 8) ==
                                           Block(installed, 320, reached * 8, row * 8, 8, 8))
                    ++reached;
                EXPECT_GE(reached, 10);
                EXPECT_LE(reached, 30);
                if (!Flat(Block(out.pixels, 320, reached * 8, row * 8, 320 - reached * 8, 8), kGrey))
                    not_grey.push_back(row);
            }
        }
        EXPECT_EQ(unlike_installed, std::vector<int>{});
        EXPECT_EQ(not_grey, std::vector<int>{});
    }
}

Bytes ReadPicture(const std::string& name) {
    std::ifstream in(std::string(GRELMOTH_PICTURES_DIR "/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StbImage, DamagedPicturesOtherDecodersReadLoadAsTheyReadThem) {
    // 128 x 96, a restart marker every four MCUs, 10 bytes lost a third of the way in: every interval decodes as
    // the installed decoder decodes it (the damaged one runs past its data at its last MCU), where every interval
    // after the damaged one came out green.
    const Bytes lost = ReadPicture("damaged/jpeg-rst4-128x96-10-bytes-lost.jpg");
    ASSERT_EQ(lost.size(), 2855u);
    int w = 0, h = 0;
    RgbaImage out;
    std::string why;
    ASSERT_TRUE(DecodeImage(lost.data(), lost.size(), out, why)) << why;
    EXPECT_EQ(out.pixels, InstalledDecode(lost, w, h));
    EXPECT_EQ(GreenPixels(out.pixels), 0);

    // The first half of a 128 x 96 picture, closed with an end marker: the half that is there decodes as the
    // installed decoder decodes it, and the MCU rows the data never reach are flat grey. (Between them, the MCUs
    // decoded from the four bytes past the data blend with the grey ones in the colour planes' smoothing.)
    const Bytes cut = ReadPicture("damaged/jpeg-128x96-cut-half-end-marker.jpg");
    ASSERT_EQ(cut.size(), 1416u);
    ASSERT_TRUE(DecodeImage(cut.data(), cut.size(), out, why)) << why;
    const Bytes installed = InstalledDecode(cut, w, h);
    ASSERT_EQ(out.pixels.size(), installed.size());
    EXPECT_EQ(Block(out.pixels, 128, 0, 0, 128, 24), Block(installed, 128, 0, 0, 128, 24));
    EXPECT_TRUE(Flat(Block(out.pixels, 128, 0, 56, 128, 40), kGrey));
    EXPECT_EQ(GreenPixels(out.pixels), 0);
}

} // namespace
