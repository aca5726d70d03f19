/*
 * Checks the DDS reader on DDS files built in memory from texfiles::DdsHeader, and on files read
 * from disk at the end. It covers how headers map to a format and a component count, how main
 * levels, mip levels and cube faces are sized and placed within the bytes, and how broken,
 * oversized or truncated input is refused with an error message. It also covers flipping, which
 * reverses plain pixel rows and DXT block rows, including partly filled blocks and levels shorter
 * than a block. The block-flipping helpers are also called directly on single blocks.
 */
#include "engine/geometry/DDS.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using texfiles::DdsHeader;
using texfiles::Rgb;

// Flipping is off and no error string is kept unless asked for, so most calls only check for null
// or non-null.
std::unique_ptr<DDSSurface> Parse(const std::vector<unsigned char>& bytes, bool flip = false,
                                  std::string* error = nullptr) {
    return ParseDDS(bytes, flip, error);
}

// One face filled with a single colour, with every level the header lists.
std::vector<unsigned char> Solid(const DdsHeader& h) {
    return texfiles::SolidDds(h, {Rgb{10, 20, 30}});
}

TEST(DDSReader, FormatTable) {
    struct Case {
        const char* name;
        DdsHeader header;
        int format, components;
    };
    // Without an alpha mask the fourth byte is spare: the colour masks give the order, internal format 3 keeps
    // the picture opaque.
    DdsHeader bgrx = DdsHeader::Plain(32, 4, 4, true, 0);
    DdsHeader rgbx = DdsHeader::Plain(32, 4, 4, false, 0);
    // The pixel-format flags are reduced to 0x1 alone. The 32-bit layout is still read as RGBA
    // with four components.
    DdsHeader only_alpha_flag = DdsHeader::Plain(32, 4, 4, false);
    only_alpha_flag.pf_flags = 0x1;
    const Case cases[] = {
        {"DXT1", DdsHeader::Dxt("DXT1", 4, 4), DDS_DXT1, 3},
        {"DXT3", DdsHeader::Dxt("DXT3", 4, 4), DDS_DXT3, 4},
        {"DXT5", DdsHeader::Dxt("DXT5", 4, 4), DDS_DXT5, 4},
        {"32 bgra masks", DdsHeader::Plain(32, 4, 4, true), DDS_BGRA, 4},
        {"32 rgba masks", DdsHeader::Plain(32, 4, 4, false), DDS_RGBA, 4},
        {"32 bgr masks without alpha mask", bgrx, DDS_BGRA, 3},
        {"32 rgb masks without alpha mask", rgbx, DDS_RGBA, 3},
        {"32 with the alpha flag alone", only_alpha_flag, DDS_RGBA, 4},
        {"24 bgr masks", DdsHeader::Plain(24, 4, 4, true), DDS_BGR, 3},
        {"24 rgb masks", DdsHeader::Plain(24, 4, 4, false), DDS_RGB, 3},
    };
    for (const Case& c : cases) {
        std::string error;
        auto img = Parse(Solid(c.header), false, &error);
        ASSERT_NE(img, nullptr) << c.name << ": " << error;
        EXPECT_EQ(img->format, c.format) << c.name;
        EXPECT_EQ(img->components, c.components) << c.name;
        // None of these headers sets the cube bit, so each gives a 2D target.
        EXPECT_EQ(img->target, DDS_TEXTURE_2D) << c.name;
    }
}

TEST(DDSReader, RejectedLayouts) {
    DdsHeader volume = DdsHeader::Dxt("DXT1", 4, 4);
    volume.caps2 = 0x200000;
    DdsHeader other_fourcc = DdsHeader::Dxt("ATI2", 4, 4);
    DdsHeader sixteen = DdsHeader::Plain(24, 4, 4, true);
    sixteen.bit_count = 16;
    DdsHeader alpha_flag_24 = DdsHeader::Plain(24, 4, 4, true);
    alpha_flag_24.pf_flags = 0x1;
    DdsHeader no_flags = DdsHeader::Plain(32, 4, 4, true);
    no_flags.pf_flags = 0;
    DdsHeader bad_magic = DdsHeader::Dxt("DXT1", 4, 4);
    std::memcpy(bad_magic.magic, "DDX ", 4);
    // Each layout is refused with an error: the volume bit 0x200000, an unknown fourcc, 16-bit
    // pixels, the alpha flag on 24-bit data, empty format flags, and a wrong magic.
    for (const DdsHeader& h : {volume, other_fourcc, sixteen, alpha_flag_24, no_flags, bad_magic}) {
        std::string error;
        EXPECT_EQ(Parse(Solid(h), false, &error), nullptr) << h.fourcc << " " << h.bit_count;
        EXPECT_FALSE(error.empty());
    }

    DdsHeader lower = DdsHeader::Dxt("DXT1", 4, 4);
    std::memcpy(lower.magic, "dds ", 4);
    // The magic compare ignores letter case, so "dds " is accepted.
    EXPECT_NE(Parse(Solid(lower)), nullptr);
}

TEST(DDSReader, CompressedMipChainSizes) {
    auto img = Parse(Solid(DdsHeader::Dxt("DXT1", 256, 256, 9)));
    ASSERT_NE(img, nullptr);
    // The header lists 9 levels, the main level and 8 below it. no_mipmaps and levels count only
    // the 8 smaller ones, 128 down to 1.
    EXPECT_EQ(img->no_mipmaps, 8);
    ASSERT_EQ(img->levels.size(), 8u);
    // 256 / 4 = 64 blocks across and down, at 8 bytes each: 64 × 64 × 8 = 32768 bytes, and a pitch
    // of 64 × 8 = 512.
    EXPECT_EQ(img->size, 32768);
    EXPECT_EQ(img->pitch, 512);
    int expect = 128;
    const unsigned char* next = img->pixels + img->size;
    for (const DDSSurface& level : img->levels) {
        EXPECT_EQ(level.width, expect);
        EXPECT_EQ(level.height, expect);
        if (expect <= 4) {
            // Levels 4 wide or less fit in one DXT1 block of 8 bytes.
            EXPECT_EQ(level.size, 8);
        }
        EXPECT_EQ(level.pixels, next); // levels follow one another
        next += level.size;
        expect /= 2;
    }
    // The chain ends exactly at the last byte of the file.
    EXPECT_EQ(next, img->bytes.data() + img->bytes.size());

    auto dxt5 = Parse(Solid(DdsHeader::Dxt("DXT5", 100, 60)));
    ASSERT_NE(dxt5, nullptr);
    // 100 by 60 is 25 by 15 blocks of 16 bytes: 25 × 15 × 16 = 6000, with a pitch of 25 × 16 =
    // 400.
    EXPECT_EQ(dxt5->size, 6000);
    EXPECT_EQ(dxt5->pitch, 400);

    auto tiny = Parse(Solid(DdsHeader::Dxt("DXT3", 1, 2, 2)));
    ASSERT_NE(tiny, nullptr);
    // A 1 by 2 level still takes one whole 16-byte block. Its next level halves the height to 1
    // and keeps the width at 1.
    EXPECT_EQ(tiny->size, 16);
    ASSERT_EQ(tiny->levels.size(), 1u);
    EXPECT_EQ(tiny->levels[0].width, 1);
    EXPECT_EQ(tiny->levels[0].height, 1);
}

TEST(DDSReader, PlainSizesAndMipCountsOfZeroOrOne) {
    for (std::uint32_t mips : {0u, 1u}) {
        DdsHeader h = DdsHeader::Plain(24, 5, 3, true);
        h.mip_count = mips;
        auto img = Parse(Solid(h));
        ASSERT_NE(img, nullptr);
        // A mip count of 0 and a mip count of 1 both mean there are no extra levels.
        EXPECT_EQ(img->no_mipmaps, 0);
        EXPECT_TRUE(img->levels.empty());
        // 24-bit 5 by 3 gives a pitch of 5 × 3 = 15 bytes and a size of 15 × 3 = 45.
        EXPECT_EQ(img->pitch, 15);
        EXPECT_EQ(img->size, 45);
    }
}

TEST(DDSReader, CubeFilesHoldSixFacesWithTheirChains) {
    DdsHeader h = DdsHeader::Dxt("DXT5", 8, 8, 4);
    h.caps2 = 0x200 | 0xfc00;
    auto img = Parse(texfiles::SolidDds(h, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->target, DDS_TEXTURE_CUBE_MAP);
    EXPECT_EQ(img->width, 8);
    EXPECT_EQ(img->height, 8);
    EXPECT_EQ(img->format, DDS_DXT5);
    // For a cube, levels holds the six faces, and each face's own levels hold its 3 smaller levels
    // below 8 by 8.
    ASSERT_EQ(img->levels.size(), 6u);
    for (const DDSSurface& face : img->levels) {
        EXPECT_EQ(face.no_mipmaps, 3);
        ASSERT_EQ(face.levels.size(), 3u);
        EXPECT_EQ(face.levels[2].width, 1);
    }
    // 8x8: 64 bytes, then 16, 16 and 16 per face.
    EXPECT_EQ(img->levels[1].pixels - img->levels[0].pixels, 112);
}

TEST(DDSReader, HostileFilesAreRejectedWithoutReadingPastTheBytes) {
    std::vector<unsigned char> good = Solid(DdsHeader::Dxt("DXT1", 16, 8, 3));
    ASSERT_NE(Parse(good), nullptr);
    // Every truncation of a good file, the header included, is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + n);
        // Every prefix shorter than the good file is refused, starting with the empty one.
        EXPECT_EQ(Parse(cut), nullptr) << n;
    }

    struct Case {
        const char* name;
        DdsHeader header;
    };
    DdsHeader zero_w = DdsHeader::Dxt("DXT1", 0, 4);
    DdsHeader zero_h = DdsHeader::Plain(32, 4, 0, true);
    DdsHeader huge = DdsHeader::Dxt("DXT1", 0x40000000, 0x40000000);
    DdsHeader huge_plain = DdsHeader::Plain(32, 65536, 65536, true);
    DdsHeader deep = DdsHeader::Plain(32, 4, 4, true);
    deep.depth = 0xffffffffu;
    DdsHeader many_mips = DdsHeader::Dxt("DXT1", 4, 4, 0xffffffffu);
    DdsHeader cube_short = DdsHeader::Dxt("DXT1", 4, 4);
    cube_short.caps2 = 0x200;
    for (const Case& c : {Case{"zero width", zero_w}, Case{"zero height", zero_h}, Case{"huge", huge},
                          Case{"huge plain", huge_plain}, Case{"deep", deep}, Case{"many mips", many_mips}}) {
        std::vector<unsigned char> bytes = c.header.Bytes();
        // 4096 filler bytes make sure these are refused because of their header values, not
        // because the data is short.
        bytes.resize(bytes.size() + 4096, 0x55);
        std::string error;
        EXPECT_EQ(Parse(bytes, false, &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Mip count past the data: the header promises 3 levels, the file holds 2.
    DdsHeader two = DdsHeader::Dxt("DXT1", 16, 16, 2);
    std::vector<unsigned char> bytes = Solid(two);
    // Byte 28 is the low byte of the header's mip count. Raising it from 2 to 3 asks for a 4 by 4
    // level that the data does not hold.
    bytes[28] = 3;
    EXPECT_EQ(Parse(bytes), nullptr);
    // A cube header with one face of data.
    std::vector<unsigned char> one_face = Solid(DdsHeader::Dxt("DXT1", 4, 4));
    std::vector<unsigned char> cube_bytes = cube_short.Bytes();
    // The first 128 bytes of one_face are its magic and header, so only its pixel data is appended
    // after the cube header.
    cube_bytes.insert(cube_bytes.end(), one_face.begin() + 128, one_face.end());
    EXPECT_EQ(Parse(cube_bytes), nullptr);
}

TEST(DDSReader, FlipTurnsPlainRowsAndBlockRows) {
    DdsHeader h = DdsHeader::Plain(24, 1, 3, false);
    std::vector<unsigned char> bytes = h.Bytes();
    bytes.insert(bytes.end(), {1, 1, 1, 2, 2, 2, 3, 3, 3});
    auto img = Parse(bytes, true);
    ASSERT_NE(img, nullptr);
    // A 24-bit 1 by 3 image with rows 1, 2 and 3 comes back with rows 3, 2 and 1.
    EXPECT_EQ(std::vector<unsigned char>(img->pixels, img->pixels + 9),
              (std::vector<unsigned char>{3, 3, 3, 2, 2, 2, 1, 1, 1}));

    // DXT1, 4x8: two block rows trade places and each block's index rows reverse.
    DdsHeader d = DdsHeader::Dxt("DXT1", 4, 8);
    std::vector<unsigned char> dxt = d.Bytes();
    dxt.insert(dxt.end(), {0xA, 0xA, 0xA, 0xA, 1, 2, 3, 4, 0xB, 0xB, 0xB, 0xB, 5, 6, 7, 8});
    auto flipped = Parse(dxt, true);
    ASSERT_NE(flipped, nullptr);
    // The colour end points (the first four bytes of each block) move with their block unchanged.
    EXPECT_EQ(std::vector<unsigned char>(flipped->pixels, flipped->pixels + 16),
              (std::vector<unsigned char>{0xB, 0xB, 0xB, 0xB, 8, 7, 6, 5, 0xA, 0xA, 0xA, 0xA, 4, 3, 2, 1}));
}

TEST(DDSReader, FlipCountsPartBlocksAndTurnsShortLevelsInsideTheirBlocks) {
    // Each block: end points 0xE<n> and its index rows 1, 2, 3, 4 (plus 10 times the block's number).
    auto blocks = [](int count) {
        // Each block is 8 DXT1 bytes. End point byte 0xE0 + n is followed by three zero bytes,
        // then index rows 10n + 1 to 10n + 4.
        std::vector<unsigned char> b;
        for (int n = 0; n < count; ++n)
            b.insert(b.end(), {static_cast<unsigned char>(0xE0 + n), 0, 0, 0, static_cast<unsigned char>(10 * n + 1),
                               static_cast<unsigned char>(10 * n + 2), static_cast<unsigned char>(10 * n + 3),
                               static_cast<unsigned char>(10 * n + 4)});
        return b;
    };
    // 6 x 8 DXT1: blocks 0 1 / 2 3; after the flip 2 3 / 0 1, each with its rows reversed.
    {
        // A width of 6 rounds up to 2 block columns, so the partly used second column is flipped
        // too.
        DdsHeader d = DdsHeader::Dxt("DXT1", 6, 8);
        std::vector<unsigned char> bytes = d.Bytes(), data = blocks(4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        auto img = Parse(bytes, true);
        ASSERT_NE(img, nullptr);
        const int order[4] = {2, 3, 0, 1};
        for (int i = 0; i < 4; ++i) {
            const unsigned char* b = img->pixels + 8 * i;
            const int n = order[i];
            EXPECT_EQ(b[0], 0xE0 + n) << "block " << i;
            // Reversed rows put the last index row, 10n + 4, first and the first, 10n + 1, last.
            EXPECT_EQ(b[4], 10 * n + 4) << "block " << i;
            EXPECT_EQ(b[7], 10 * n + 1) << "block " << i;
        }
    }
    // 12 high: the middle block row stays in place and still turns over.
    {
        DdsHeader d = DdsHeader::Dxt("DXT1", 4, 12);
        std::vector<unsigned char> bytes = d.Bytes(), data = blocks(3);
        bytes.insert(bytes.end(), data.begin(), data.end());
        auto img = Parse(bytes, true);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->pixels[8], 0xE1);
        // The middle block's first index row is now 10 × 1 + 4 = 14.
        EXPECT_EQ(img->pixels[8 + 4], 14);
    }
    // Levels of 1, 2 and 3 rows: only those rows trade places, inside each block, in every format.
    struct Short {
        int h;
        unsigned char rows[4];
    };
    // rows lists the expected order of the four index rows. With 1 row nothing moves, with 2 rows
    // the first two swap, and with 3 rows the first three reverse. Row 4 always stays.
    const Short shorts[] = {{1, {1, 2, 3, 4}}, {2, {2, 1, 3, 4}}, {3, {3, 2, 1, 4}}};
    for (const Short& c : shorts) {
        SCOPED_TRACE(c.h);
        DdsHeader d = DdsHeader::Dxt("DXT1", 8, static_cast<std::uint32_t>(c.h));
        std::vector<unsigned char> bytes = d.Bytes(), data = blocks(2);
        bytes.insert(bytes.end(), data.begin(), data.end());
        auto img = Parse(bytes, true);
        ASSERT_NE(img, nullptr);
        for (int n = 0; n < 2; ++n)
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(img->pixels[8 * n + 4 + r], 10 * n + c.rows[r]) << "block " << n << " row " << r;

        // DXT3: 16-bit alpha rows 0x10.., colour rows 1 to 4.
        unsigned char dxt3[16] = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 8, 9, 10, 11, 1, 2, 3, 4};
        // In DXT3 the alpha rows are byte pairs at offsets 0 to 7, and they follow the same order
        // as the colour rows.
        FlipBlockRows(dxt3, DDS_DXT3, c.h);
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(dxt3[12 + r], c.rows[r]);
            EXPECT_EQ(dxt3[2 * r], 0x10 * c.rows[r]);
        }
        // DXT5: alpha rows 0x123, 0x456, 0x789, 0xabc.
        unsigned char dxt5[16] = {200, 100, 0x23, 0x61, 0x45, 0x89, 0xC7, 0xAB, 8, 9, 10, 11, 1, 2, 3, 4};
        FlipBlockRows(dxt5, DDS_DXT5, c.h);
        const unsigned rows5[4] = {0x123, 0x456, 0x789, 0xabc};
        // Bytes 2 to 7 are read back little-endian as one 48-bit value, and each row is 12 bits of
        // it.
        std::uint64_t bits = 0;
        for (int b = 0; b < 6; ++b)
            bits |= static_cast<std::uint64_t>(dxt5[2 + b]) << (8 * b);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ((bits >> (12 * r)) & 0xfff, rows5[c.rows[r] - 1]) << "row " << r;
        // The alpha end points in bytes 0 and 1 are left alone.
        EXPECT_EQ(dxt5[0], 200);
    }
}

TEST(DDSReader, FlipOfBlocksKeepsTheEndPoints) {
    unsigned char dxt3[16] = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 8, 9, 10, 11, 12, 13, 14, 15};
    // With a height of 1 block row, all four rows reverse: the alpha pairs and the colour index
    // bytes at 12 to 15. The colour end points at 8 to 11 stay.
    FlipBlocksDXT3(dxt3, 1);
    const unsigned char want3[16] = {0x40, 0x41, 0x30, 0x31, 0x20, 0x21, 0x10, 0x11, 8, 9, 10, 11, 15, 14, 13, 12};
    EXPECT_EQ(0, std::memcmp(dxt3, want3, 16));

    // Alpha index rows 0x123, 0x456, 0x789, 0xabc packed little-endian in bytes 2 to 7.
    unsigned char dxt5[16] = {200, 100, 0x23, 0x61, 0x45, 0x89, 0xC7, 0xAB, 8, 9, 10, 11, 12, 13, 14, 15};
    FlipBlocksDXT5(dxt5, 1);
    // Worked: the rows start as 0xabc789456123, and reversed they are 0x123456789abc, stored
    // little-endian as BC 9A 78 56 34 12.
    const unsigned char want5[16] = {200, 100, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 8, 9, 10, 11, 15, 14, 13, 12};
    EXPECT_EQ(0, std::memcmp(dxt5, want5, 16));
}

TEST(DDSReader, FlippedCubeSwapsTheTopAndBottomFaces) {
    DdsHeader h = DdsHeader::Plain(32, 1, 1, true);
    h.caps2 = 0x200;
    // The faces are coloured 1 to 6 in file order. After the flip, the third and fourth faces
    // trade places.
    auto img = Parse(texfiles::SolidDds(h, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}), true);
    ASSERT_NE(img, nullptr);
    // BGRA bytes: red is the third byte.
    int order[6];
    for (int f = 0; f < 6; ++f)
        order[f] = img->levels[f].pixels[2];
    EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{1, 2, 4, 3, 5, 6}));
}

TEST(DDSReader, LoadReadsTheFileAndReleaseFreesIt) {
    std::string path = texfiles::TempPath("a.dds");
    texfiles::WriteBytes(path, Solid(DdsHeader::Dxt("DXT1", 8, 8, 4)));
    auto img = LoadDDS(path, false);
    ASSERT_NE(img, nullptr);
    // An 8 by 8 DXT1 file with 4 levels gives 3 entries in levels below the main level.
    EXPECT_EQ(img->levels.size(), 3u);
    img->Release();
    // Release empties both the byte buffer and the level list.
    EXPECT_TRUE(img->bytes.empty());
    EXPECT_TRUE(img->levels.empty());
    EXPECT_EQ(LoadDDS(texfiles::TempPath("absent.dds"), false), nullptr);
}

} // namespace
