#include "engine/geometry/TextureImage.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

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

TEST(StbImage, AScanEndsWhereItsDataEndAndLeavesTheBlocksLeft) {
    // 64 x 64 grey, each block a DC difference of 0 and an end of block (two bits): 16 bytes pay for all 64
    // blocks, which decode as grey 128. A scan of 4 bytes pays for the top two rows of blocks; the decoder reads
    // four bytes of zeros past them (a refill's worth, which decode as more grey blocks), then ends the scan, and
    // the blocks past that are left black. Before, every block was decoded from zeros nobody paid for.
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
    for (int y : {0, 15, 56, 63})
        EXPECT_EQ(cut[(y * 64 + 5) * 4], y < 16 ? 128 : 0) << "row " << y;
}

} // namespace
