#include "InstalledStbImage.h"
#include "engine/geometry/TextureImage.h"
#include "support/JpegWriter.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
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
    // The table segment runs past the end of the file: the data end inside it, and the picture is what the scan
    // before it gave, as if an end marker followed the scan.
    EXPECT_EQ(Decoded(jpeg), Decoded(ended));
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

/// Reads a damaged picture of size bytes and decodes it here (out) and with the installed decoder (installed), which
/// must both give a picture of the same size.
void DecodeBoth(const char* name, std::size_t size, RgbaImage& out, Bytes& installed) {
    const Bytes file = ReadPicture(name);
    ASSERT_EQ(file.size(), size);
    std::string why;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), out, why)) << why;
    int w = 0, h = 0;
    installed = InstalledDecode(file, w, h);
    ASSERT_EQ(out.pixels.size(), installed.size());
}

TEST(StbImage, DamagedPicturesOtherDecodersReadLoadAsTheyReadThem) {
    // 128 x 96, a restart marker every four MCUs, 10 bytes lost a third of the way in: every interval decodes as
    // the installed decoder decodes it (the damaged one runs past its data at its last MCU), where every interval
    // after the damaged one came out green.
    RgbaImage out;
    Bytes installed;
    ASSERT_NO_FATAL_FAILURE(DecodeBoth("damaged/jpeg-rst4-128x96-10-bytes-lost.jpg", 2855, out, installed));
    EXPECT_EQ(out.pixels, installed);
    EXPECT_EQ(GreenPixels(out.pixels), 0);

    // The first half of a 128 x 96 picture, closed with an end marker: the half that is there decodes as the
    // installed decoder decodes it, and the MCU rows the data never reach are flat grey. (Between them, the MCUs
    // decoded from the four bytes past the data blend with the grey ones in the colour planes' smoothing.)
    ASSERT_NO_FATAL_FAILURE(DecodeBoth("damaged/jpeg-128x96-cut-half-end-marker.jpg", 1416, out, installed));
    EXPECT_EQ(Block(out.pixels, 128, 0, 0, 128, 24), Block(installed, 128, 0, 0, 128, 24));
    EXPECT_TRUE(Flat(Block(out.pixels, 128, 0, 56, 128, 40), kGrey));
    EXPECT_EQ(GreenPixels(out.pixels), 0);

    // 320 x 240 progressive, a restart marker every MCU row, the tail of row 19's interval lost in one scan: it
    // loads, and every MCU row but the damaged one (and the rows its blocks smooth into) as the installed decoder
    // gives it.
    ASSERT_NO_FATAL_FAILURE(
        DecodeBoth("damaged/jpeg-progressive-rst1-320x240-interval19-tail-lost.jpg", 20990, out, installed));
    EXPECT_EQ(Block(out.pixels, 320, 0, 0, 320, 40), Block(installed, 320, 0, 0, 320, 40));
    EXPECT_EQ(Block(out.pixels, 320, 0, 48, 320, 192), Block(installed, 320, 0, 48, 320, 192));
    EXPECT_EQ(GreenPixels(out.pixels), 0);
}

/// An entropy-coded interval of a JPEG's scan: its bytes, between the scan header or a restart marker and the next
/// marker, and the rows of pixels its MCUs lie in.
struct Interval {
    std::size_t begin, end;
    int scan, index, first_row, end_row;
};

/// The intervals of every scan of a JPEG, in file order.
std::vector<Interval> Intervals(const Bytes& b) {
    int width = 0, height = 0, h_max = 1, v_max = 1, restart = 0, scan = 0;
    std::map<int, std::pair<int, int>> sampling; // component id: (h, v)
    std::vector<Interval> out;
    std::size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF && b[at + 1] != 0xD9) {
        const unsigned marker = b[at + 1];
        const std::size_t body = at + 4;
        at += 2 + (std::size_t{b[at + 2]} << 8 | b[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            height = b[body + 1] << 8 | b[body + 2];
            width = b[body + 3] << 8 | b[body + 4];
            for (int c = 0; c < b[body + 5]; ++c) {
                const int h = b[body + 7 + 3 * c] >> 4, v = b[body + 7 + 3 * c] & 15;
                sampling[b[body + 6 + 3 * c]] = {h, v};
                h_max = std::max(h_max, h);
                v_max = std::max(v_max, v);
            }
        }
        if (marker == 0xDD) restart = b[body] << 8 | b[body + 1];
        if (marker != 0xDA) continue;
        // A scan of one component has its blocks for MCUs; a scan of several, whole units of the largest sampling.
        int per_row = (width + 8 * h_max - 1) / (8 * h_max), rows = 8 * v_max;
        if (b[body] == 1) {
            const auto [h, v] = sampling[b[body + 1]];
            per_row = ((width * h + h_max - 1) / h_max + 7) / 8;
            rows = 8 * v_max / v;
        }
        for (int index = 0;; ++index) {
            const std::size_t start = at;
            while (at + 1 < b.size() && !(b[at] == 0xFF && b[at + 1] != 0x00))
                at += b[at] == 0xFF ? 2 : 1;
            const long first = long(index) * restart, last = first + restart - 1;
            out.push_back({start, at, scan, index, restart ? int(first / per_row) * rows : 0,
                           restart ? std::min(height, int(last / per_row + 1) * rows) : height});
            if (at + 1 >= b.size() || b[at + 1] < 0xD0 || b[at + 1] > 0xD7) break;
            at += 2;
        }
        ++scan;
    }
    return out;
}

TEST(StbImage, AProgressivePictureThatLostTheTailOfAnyIntervalLoadsAsTheInstalledDecoderReadsIt) {
    // Real progressive colour pictures (4:2:0), a restart marker every row of MCUs, or every 7 MCUs. Each interval of
    // each scan in turn loses the tail of its bytes (all of them, 60% or 20%), its marker kept. A refinement scan
    // reads a correction bit for each coefficient made nonzero before, so blocks a damaged interval left unread
    // change how many bits a later refinement of them takes: it ends its interval there and the next marker picks
    // up. Every damaged picture loads; where the installed decoder reads one, every row of pixels outside the
    // damaged interval's MCU rows (and one on either side, which the colour planes' smoothing reaches) is as it
    // gives them.
    for (const char* name : {"progressive-restart-rows-colour-128x96.jpg", "progressive-restart-7-colour-120x88.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes whole = ReadPicture(name);
        int w = 0, h = 0;
        ASSERT_FALSE(InstalledDecode(whole, w, h).empty());
        int damaged = 0, compared = 0;
        std::vector<std::string> refused, unlike_installed;
        for (const Interval& v : Intervals(whole))
            for (int kept : {0, 40, 80}) {
                std::size_t n = (v.end - v.begin) * std::size_t(kept) / 100;
                if (n > 0 && whole[v.begin + n - 1] == 0xFF) --n; // not half a stuffed byte
                if (v.begin + n == v.end) continue;
                Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(v.begin + n));
                file.insert(file.end(), whole.begin() + std::ptrdiff_t(v.end), whole.end());
                ++damaged;
                const std::string what = "scan " + std::to_string(v.scan) + " interval " + std::to_string(v.index) +
                                         ", " + std::to_string(kept) + "% kept";
                RgbaImage out;
                std::string why;
                if (!DecodeImage(file.data(), file.size(), out, why)) {
                    refused.push_back(what + ": " + why);
                    continue;
                }
                const Bytes installed = InstalledDecode(file, w, h);
                if (installed.empty()) continue;
                ++compared;
                const auto row = std::ptrdiff_t(w) * 4;
                const auto from = std::max(0, v.first_row - 16) * row, to = std::min(h, v.end_row + 16) * row;
                if (!std::equal(out.pixels.begin(), out.pixels.begin() + from, installed.begin()) ||
                    !std::equal(out.pixels.begin() + to, out.pixels.end(), installed.begin() + to))
                    unlike_installed.push_back(what);
            }
        EXPECT_GT(damaged, 200);
        EXPECT_GT(compared, damaged / 3);
        EXPECT_EQ(refused, std::vector<std::string>{});
        EXPECT_EQ(unlike_installed, std::vector<std::string>{});
    }
}

TEST(StbImage, AnIntervalWhoseMarkerWasLostIsLeftGreyAndEveryLaterOneStaysInPlace) {
    // Baseline colour pictures (4:2:0) that lost the two bytes of one restart marker, so that an interval's data
    // follow the one before with no marker between them. The next marker's number says the interval they were for
    // is missing: it is never decoded (flat grey inside, its edges smoothed with its neighbours' colour) and every
    // later interval decodes in its own place, where they all came out one interval early, the last grey.
    struct Case {
        const char *damaged, *original;
        std::size_t size;
        int width, x, y, w, h; // the lost interval's MCUs
    };
    const Case cases[] = {
        // A marker after every row of MCUs, the one after row 11 lost.
        {"damaged/jpeg-rstrow-512x384-marker-lost.jpg", "damaged/jpeg-rstrow-512x384-original.jpg", 35144, 512, 0, 192,
         512, 16},
        // 3 x 3 MCUs, a marker after every MCU, the one after MCU 4 lost: MCU 5 is missing, MCUs 6 to 8 stay.
        {"damaged/jpeg-rst1-48x40-marker-lost.jpg", "damaged/jpeg-rst1-48x40-original.jpg", 876, 48, 32, 16, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        const Bytes file = ReadPicture(c.damaged);
        ASSERT_EQ(file.size(), c.size);
        const Bytes got = Decoded(file), original = Decoded(ReadPicture(c.original));
        ASSERT_FALSE(original.empty());
        ASSERT_EQ(got.size(), original.size());
        const int height = int(original.size() / 4) / c.width;
        std::vector<int> unlike_original; // rows of pixels, outside the lost MCUs and the pixels next to them
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool near = x >= c.x - 1 && x <= c.x + c.w && y >= c.y - 1 && y <= c.y + c.h;
                const auto at = (std::ptrdiff_t(y) * c.width + x) * 4;
                if (!near && !std::equal(got.begin() + at, got.begin() + at + 4, original.begin() + at)) {
                    unlike_original.push_back(y);
                    break;
                }
            }
        EXPECT_EQ(unlike_original, std::vector<int>{});
        EXPECT_TRUE(Flat(Block(got, c.width, c.x + 1, c.y + 1, c.w - 2, c.h - 2), kGrey));
    }
}

TEST(StbImage, EachIntervalGoesWhereItsMarkersNumberPutsIt) {
    // Valid pictures with restart markers, baseline and progressive, each marker of each scan in turn lost (its two
    // bytes taken out) or given each other number, and a marker of each number added in the middle of each interval.
    // A marker's number (0 to 7, counting intervals) says which interval it begins, and the markers after it say
    // whether the number is right: the interval a lost marker began is lost, and an added one, whatever its number,
    // loses the interval it cuts (one numbered as due there is one too many, as the next marker, numbered as it is,
    // tells). Every row of pixels outside the damaged intervals' rows and a row of MCUs on either side (the colour
    // planes' smoothing) is as in the original: no row has moved. A marker whose number alone is wrong costs nothing:
    // the picture is the original. Every damaged picture loads.
    for (const char* name : {"damaged/jpeg-rst1-48x40-original.jpg", "damaged/jpeg-rstrow-512x384-original.jpg",
                             "progressive-restart-rows-colour-128x96.jpg", "progressive-restart-7-colour-120x88.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes whole = ReadPicture(name), original = Decoded(whole);
        int w = 0, h = 0, channels = 0;
        ASSERT_TRUE(stbi_info_from_memory(whole.data(), int(whole.size()), &w, &h, &channels));
        ASSERT_EQ(original.size(), std::size_t(w) * std::size_t(h) * 4);
        const std::vector<Interval> intervals = Intervals(whole);
        int damaged = 0;
        std::vector<std::string> refused, unlike_original, renumbered_unlike_original;
        // The damage of file spans the rows of intervals first to last.
        const auto check = [&](const Bytes& file, const Interval& first, const Interval& last, const std::string& what) {
            ++damaged;
            const Bytes got = Decoded(file);
            if (got.size() != original.size()) {
                refused.push_back(what);
                return;
            }
            const auto row = std::ptrdiff_t(w) * 4;
            const auto from = std::max(0, first.first_row - 16) * row, to = std::min(h, last.end_row + 16) * row;
            if (!std::equal(got.begin(), got.begin() + from, original.begin()) ||
                !std::equal(got.begin() + to, got.end(), original.begin() + to))
                unlike_original.push_back(what);
        };
        for (std::size_t n = 0; n < intervals.size(); ++n) {
            const Interval& v = intervals[n];
            const std::string at = "scan " + std::to_string(v.scan) + " interval " + std::to_string(v.index);
            const bool marked = n + 1 < intervals.size() && intervals[n + 1].scan == v.scan; // a marker ends it
            const Interval& next = marked ? intervals[n + 1] : v;
            const auto end = whole.begin() + std::ptrdiff_t(v.end);
            if (marked) {
                Bytes lost(whole.begin(), end);
                lost.insert(lost.end(), end + 2, whole.end());
                check(lost, next, next, at + ", its marker lost");
                for (int number = 1; number < 8; ++number) {
                    Bytes broken = whole;
                    broken[v.end + 1] = static_cast<unsigned char>(0xD0 + (broken[v.end + 1] - 0xD0 + number) % 8);
                    ++damaged;
                    if (Decoded(broken) != original)
                        renumbered_unlike_original.push_back(at + ", its marker's number +" + std::to_string(number));
                }
            }
            std::size_t middle = (v.begin + v.end) / 2;
            if (whole[middle - 1] == 0xFF) ++middle; // not inside a stuffed byte
            if (middle <= v.begin || middle >= v.end) continue;
            for (int number = 0; number < 8; ++number) {
                Bytes added(whole.begin(), whole.begin() + std::ptrdiff_t(middle));
                added.insert(added.end(), {0xFF, static_cast<unsigned char>(0xD0 + number)});
                added.insert(added.end(), whole.begin() + std::ptrdiff_t(middle), whole.end());
                check(added, v, v, at + ", RST" + std::to_string(number) + " added in it");
            }
        }
        EXPECT_GT(damaged, 100);
        EXPECT_EQ(refused, std::vector<std::string>{});
        EXPECT_EQ(unlike_original, std::vector<std::string>{});
        EXPECT_EQ(renumbered_unlike_original, std::vector<std::string>{});
    }
}

/// whole with each restart marker of each scan given the number number(scan, index) (index: of the interval it ends).
template <typename Number> Bytes Renumbered(const Bytes& whole, Number number) {
    Bytes file = whole;
    const std::vector<Interval> intervals = Intervals(whole);
    for (std::size_t n = 0; n + 1 < intervals.size(); ++n)
        if (intervals[n + 1].scan == intervals[n].scan)
            file[intervals[n].end + 1] =
                static_cast<unsigned char>(0xD0 + number(intervals[n].scan, intervals[n].index) % 8);
    return file;
}

TEST(StbImage, AScanMayNumberItsMarkersFromAnyAndGoOnFromTheScanBefore) {
    // An encoder may number a scan's restart markers from any number, or go on with a progressive file's numbering
    // from the scan before: a scan takes its numbering from its first marker. Each picture so numbered decodes as
    // its original.
    for (const char* name : {"damaged/jpeg-rst1-48x40-original.jpg", "damaged/jpeg-rstrow-512x384-original.jpg",
                             "progressive-restart-rows-colour-128x96.jpg", "progressive-restart-7-colour-120x88.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes whole = ReadPicture(name), original = Decoded(whole);
        ASSERT_FALSE(original.empty());
        for (int first = 1; first < 8; ++first)
            EXPECT_EQ(Decoded(Renumbered(whole, [first](int, int index) { return first + index; })), original)
                << "every scan numbered from RST" << first;
        std::map<int, int> markers_before; // scan: the markers of the scans before it
        for (const Interval& v : Intervals(whole))
            markers_before[v.scan + 1] = markers_before[v.scan] + v.index;
        EXPECT_EQ(Decoded(Renumbered(whole, [&](int scan, int index) { return markers_before[scan] + index; })),
                  original)
            << "the numbering carried on from each scan to the next";
    }
}

TEST(StbImage, AMarkerLostBeforeOneNumberedAheadCostsAtMostThreeRowsOfMcus) {
    // The shared picture jpeg-rstrow-512x384-marker-lost-next-renumbered.jpg, made here from its original: 512 x 384,
    // a marker after every row of MCUs; the one before row 12 lost, and the one before row 13 numbered three ahead.
    // The data before that marker fill one interval, not four: row 12 is lost and row 13 stays where it belongs, and
    // so does every later row. Only rows of pixels in three consecutive rows of MCUs differ from the original.
    const Bytes whole = ReadPicture("damaged/jpeg-rstrow-512x384-original.jpg");
    const std::vector<Interval> intervals = Intervals(whole);
    ASSERT_EQ(intervals.size(), 24u);
    Bytes file = whole;
    file[intervals[12].end + 1] = static_cast<unsigned char>(0xD0 + (file[intervals[12].end + 1] - 0xD0 + 3) % 8);
    file.erase(file.begin() + std::ptrdiff_t(intervals[11].end), file.begin() + std::ptrdiff_t(intervals[11].end + 2));
    ASSERT_EQ(file.size(), 35144u);
    const Bytes got = Decoded(file), original = Decoded(whole);
    ASSERT_EQ(got.size(), original.size());
    std::vector<int> unlike; // rows of pixels
    const std::size_t row = 512 * 4;
    for (int y = 0; y < 384; ++y)
        if (!std::equal(got.begin() + std::ptrdiff_t(y * row), got.begin() + std::ptrdiff_t((y + 1) * row),
                        original.begin() + std::ptrdiff_t(y * row)))
            unlike.push_back(y);
    ASSERT_FALSE(unlike.empty());
    EXPECT_LE(unlike.back() / 16 - unlike.front() / 16, 2) << "rows " << unlike.front() << " to " << unlike.back();
    EXPECT_TRUE(Flat(Block(got, 512, 1, 193, 510, 14), kGrey)) << "row 12 is not decoded";
}

/// The rows of pixels in which two RGBA pictures of the same size, width pixels wide, differ.
std::vector<int> RowsUnlike(const Bytes& got, const Bytes& original, int width) {
    std::vector<int> rows;
    const auto row = std::ptrdiff_t(width) * 4;
    for (std::ptrdiff_t y = 0; (y + 1) * row <= std::ptrdiff_t(got.size()); ++y)
        if (!std::equal(got.begin() + y * row, got.begin() + (y + 1) * row, original.begin() + y * row))
            rows.push_back(int(y));
    return rows;
}

/// whole without interval k of a scan's intervals and the marker after it: the data of interval k + 1 follow the
/// marker before k.
Bytes IntervalLost(const Bytes& whole, const std::vector<Interval>& scan, std::size_t k) {
    Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(scan[k].begin));
    file.insert(file.end(), whole.begin() + std::ptrdiff_t(scan[k].end + 2), whole.end());
    return file;
}

/// whole with the marker before interval k (k >= 1) of a scan and k's data written again after them.
Bytes IntervalTwice(const Bytes& whole, const std::vector<Interval>& scan, std::size_t k) {
    Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(scan[k].end));
    file.insert(file.end(), whole.begin() + std::ptrdiff_t(scan[k].begin - 2), whole.end());
    return file;
}

TEST(StbImage, AnIntervalLostWithItsMarkerCostsItAndTheNextAndMovesNoOther) {
    // Interval k of a scan and the marker after it are lost, for k = 0, 1, 2, a middle one and the last with a marker
    // after it, in each scan: the data of interval k + 1 follow the marker before k and end exactly, so only the next
    // marker, numbered one past the one due, tells that an interval is missing; the markers after it go on from its
    // number, so it is right (not renumbered), and it begins interval k + 2. At the scan's first marker (k = 0) the
    // same markers could number the scan from RST1: its last marker's number, for its count of intervals, says it is
    // numbered from RST0. Intervals k and k + 1 are lost (k's place shows k + 1's data) and every other row is as in
    // the original; in a progressive refinement, k + 1's data read in k's place meet a code no table has, which costs
    // that interval, not the picture. A repeated interval (its marker and data written again) costs nothing: the
    // picture is the original.
    struct Case {
        const char* name;
        int margin; // rows of pixels beyond the damaged intervals' that may differ: the colour planes' smoothing,
                    // and in a progressive picture the refinements of the blocks left unread
    };
    for (const Case& c : {Case{"damaged/jpeg-rstrow-512x384-original.jpg", 1},
                          Case{"progressive-restart-7-colour-120x88.jpg", 16},
                          Case{"progressive-restart-rows-colour-128x96.jpg", 16}}) {
        SCOPED_TRACE(c.name);
        const Bytes whole = ReadPicture(c.name), original = Decoded(whole);
        int w = 0, h = 0, channels = 0;
        ASSERT_TRUE(stbi_info_from_memory(whole.data(), int(whole.size()), &w, &h, &channels));
        ASSERT_EQ(original.size(), std::size_t(w) * std::size_t(h) * 4);
        std::map<int, std::vector<Interval>> scans;
        for (const Interval& v : Intervals(whole))
            scans[v.scan].push_back(v);
        std::vector<std::string> refused, moved, twice_unlike;
        for (const auto& [scan, intervals] : scans) {
            const std::size_t markers = intervals.size() - 1;
            if (markers < 3) continue;
            for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{2}, markers / 2, markers - 1}) {
                const std::string what = "scan " + std::to_string(scan) + " interval " + std::to_string(k);
                const Bytes got = Decoded(IntervalLost(whole, intervals, k));
                if (got.size() != original.size()) {
                    refused.push_back(what);
                    continue;
                }
                const int from = intervals[k].first_row - c.margin, to = intervals[k + 1].end_row - 1 + c.margin;
                for (const int y : RowsUnlike(got, original, w))
                    if (y < from || y > to) {
                        moved.push_back(what + ": row " + std::to_string(y));
                        break;
                    }
            }
            for (const std::size_t k : {std::size_t{1}, markers / 2, markers})
                if (Decoded(IntervalTwice(whole, intervals, k)) != original)
                    twice_unlike.push_back("scan " + std::to_string(scan) + " interval " + std::to_string(k));
        }
        EXPECT_GE(scans.size(), 1u);
        EXPECT_EQ(refused, std::vector<std::string>{});
        EXPECT_EQ(moved, std::vector<std::string>{});
        EXPECT_EQ(twice_unlike, std::vector<std::string>{});
    }
}

/// Hands out a file a few bytes a read, as a stream that cannot seek back: the decoder's reading through callbacks.
struct ChunkReader {
    const Bytes* file;
    std::size_t at = 0;
    static int Read(void* user, char* data, int size) {
        auto& r = *static_cast<ChunkReader*>(user);
        const std::size_t n = std::min({std::size_t(size), std::size_t{7}, r.file->size() - r.at});
        std::copy_n(r.file->begin() + std::ptrdiff_t(r.at), n, data);
        r.at += n;
        return int(n);
    }
    static void Skip(void* user, int n) {
        auto& r = *static_cast<ChunkReader*>(user);
        r.at = std::size_t(std::clamp<std::ptrdiff_t>(std::ptrdiff_t(r.at) + n, 0, std::ptrdiff_t(r.file->size())));
    }
    static int Eof(void* user) {
        const auto& r = *static_cast<ChunkReader*>(user);
        return r.at >= r.file->size();
    }
};

TEST(StbImage, TheSharedPicturesOfLostRepeatedAndAddedIntervalsMoveNoInterval) {
    // The shared pictures made from jpeg-rstrow-512x384-original.jpg (512 x 384, 4:2:0, a marker after every row of
    // MCUs), made here from it: each may differ from the original only in the rows of pixels its entry allows.
    const Bytes whole = ReadPicture("damaged/jpeg-rstrow-512x384-original.jpg"), original = Decoded(whole);
    const std::vector<Interval> intervals = Intervals(whole);
    ASSERT_EQ(intervals.size(), 24u);
    ASSERT_EQ(original.size(), 512u * 384 * 4);
    // The first marker numbered RST1, and RST4 (the marker due after row 12) added in the middle of row 12's data.
    Bytes added = whole;
    added[intervals[0].end + 1] = 0xD1;
    std::size_t middle = (intervals[12].begin + intervals[12].end) / 2;
    while (whole[middle - 1] == 0xFF)
        ++middle;
    added.insert(added.begin() + std::ptrdiff_t(middle), {0xFF, 0xD4});
    struct Case {
        const char* what;
        Bytes file;
        std::size_t size;
        std::vector<std::pair<int, int>> may_differ; // rows of pixels
    };
    const Case cases[] = {
        // Row 12's data and the marker after them lost: row 12 shows row 13's data, row 13 is lost, and rows 14 on
        // stay in place (they all came one row early).
        {"interval-lost-with-marker", IntervalLost(whole, intervals, 12), 33693, {{191, 224}}},
        // The marker before row 11 and row 11's data written twice: the copy is passed over (every later row came
        // one row late).
        {"interval-twice", IntervalTwice(whole, intervals, 11), 36600, {}},
        // The first marker's number alone is wrong, as the markers after it tell: it begins row 1, and the scan is
        // numbered from RST0. The added marker is one too many, as the next one, numbered as it is, tells: it cuts
        // row 12, and row 13 stays in place with every later row (they came one row late).
        {"first-marker-renumbered-marker-added", added, 35148, {{15, 48}, {191, 224}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.file.size(), c.size);
        const Bytes got = Decoded(c.file);
        ASSERT_EQ(got.size(), original.size());
        std::vector<int> unlike;
        for (const int y : RowsUnlike(got, original, 512))
            if (std::none_of(c.may_differ.begin(), c.may_differ.end(),
                             [y](const std::pair<int, int>& r) { return y >= r.first && y <= r.second; }))
                unlike.push_back(y);
        EXPECT_EQ(unlike, std::vector<int>{});
        // The markers after a damaged one are read ahead; through callbacks the decoder keeps what it read ahead, and
        // gives it back where the file's reader can take it (a stream left after the picture, for the next thing in
        // it).
        ChunkReader reader{&c.file};
        const stbi_io_callbacks callbacks{ChunkReader::Read, ChunkReader::Skip, ChunkReader::Eof};
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load_from_callbacks(&callbacks, &reader, &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), pixels));
        stbi_image_free(pixels);
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        std::fwrite(c.file.data(), 1, c.file.size(), stream);
        std::fputs("after", stream);
        std::rewind(stream);
        pixels = stbi_load_from_file(stream, &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), pixels));
        stbi_image_free(pixels);
        EXPECT_EQ(std::ftell(stream), long(c.size));
        std::fclose(stream);
    }
}

TEST(StbImage, APictureCutShortLoadsAsIfAnEndMarkerClosedIt) {
    // The first half of a 128 x 96 baseline picture without its end marker, as a download cut short leaves it.
    const Bytes ended = ReadPicture("damaged/jpeg-128x96-cut-half-end-marker.jpg");
    const Bytes cut(ended.begin(), ended.end() - 2);
    RgbaImage closed, open;
    std::string why;
    ASSERT_TRUE(DecodeImage(ended.data(), ended.size(), closed, why)) << why;
    ASSERT_TRUE(DecodeImage(cut.data(), cut.size(), open, why)) << why;
    EXPECT_EQ(open.pixels, closed.pixels);
    // A progressive picture cut anywhere from its first scan on: inside a scan's data, as if an end marker followed;
    // inside a table or a scan header, as the scans before made it.
    const Bytes whole = ReadPicture("progressive-restart-rows-colour-128x96.jpg");
    const std::vector<Interval> intervals = Intervals(whole);
    std::vector<std::size_t> refused, unlike_closed;
    for (std::size_t at = intervals.front().begin; at < whole.size() - 2; at += 17) {
        const Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(at));
        const Bytes got = Decoded(file);
        if (got.size() != 128u * 96 * 4) {
            refused.push_back(at);
            continue;
        }
        const bool in_data = std::any_of(intervals.begin(), intervals.end(),
                                         [at](const Interval& v) { return at > v.begin && at <= v.end; });
        Bytes ended_there = file;
        ended_there.insert(ended_there.end(), {0xFF, 0xD9});
        if (in_data && file.back() != 0xFF && got != Decoded(ended_there)) unlike_closed.push_back(at);
    }
    EXPECT_EQ(refused, std::vector<std::size_t>{});
    EXPECT_EQ(unlike_closed, std::vector<std::size_t>{});
}

TEST(StbImage, ARefinementAddsNothingToADcValueNeverRead) {
    // 64 x 64 grey, progressive: a first DC scan of each block's value without its low bit, a restart marker after
    // every row of blocks, then a scan of the low bits (one a block, whatever came before). Row 3's interval of the
    // first scan lost all its data: its blocks' values were never read, and a low bit alone says nothing, so they
    // stay flat grey, where the installed decoder adds the bit (two levels, at a DC step of 16). The other rows are
    // as it gives them.
    jpegw::Table dc{0, 0, {}};
    for (int category = 0; category <= 11; ++category)
        dc.codes.push_back({4, static_cast<unsigned char>(category)});
    Bytes first, low;
    for (int row = 0; row < 8; ++row) {
        jpegw::ScanBits high_bits({dc}), low_bits({dc});
        int predicted = 0;
        for (int x = 0; x < 8; ++x) {
            const int value = (x * 3 + row * 5) % 15 * 2 - 13; // odd: every low bit is 1
            PutDc(high_bits, (value >> 1) - predicted);
            predicted = value >> 1;
            low_bits.Bits(unsigned(value) & 1, 1);
        }
        const Bytes high = high_bits.Done(), lows = low_bits.Done();
        if (row != 3) first.insert(first.end(), high.begin(), high.end());
        low.insert(low.end(), lows.begin(), lows.end());
        if (row < 7) {
            first.insert(first.end(), {0xFF, static_cast<unsigned char>(0xD0 + row)});
            low.insert(low.end(), {0xFF, static_cast<unsigned char>(0xD0 + row)});
        }
    }
    Bytes quant = {0xFF, 0xDB, 0, 67, 0, 16};
    quant.insert(quant.end(), 63, 1);
    jpegw::Writer jpeg;
    jpeg.Raw(quant).Frame(true, 64, 64, {{1, 0x11}}).Huffman(dc).RestartInterval(8);
    const Bytes file = jpeg.Scan({{1, 0x00}}, 0, 0, 0, 1, first).Scan({{1, 0x00}}, 0, 0, 1, 0, low).End();
    int w = 0, h = 0;
    const Bytes installed = InstalledDecode(file, w, h), got = Decoded(file);
    ASSERT_EQ(got.size(), 64u * 64 * 4);
    ASSERT_EQ(installed.size(), got.size());
    EXPECT_TRUE(Flat(Block(got, 64, 0, 24, 64, 8), kGrey));
    EXPECT_FALSE(Flat(Block(installed, 64, 0, 24, 64, 8), kGrey));
    EXPECT_EQ(Block(got, 64, 0, 0, 64, 24), Block(installed, 64, 0, 0, 64, 24));
    EXPECT_EQ(Block(got, 64, 0, 32, 64, 32), Block(installed, 64, 0, 32, 64, 32));
}

} // namespace
