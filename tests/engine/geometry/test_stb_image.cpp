#include "engine/geometry/TextureImage.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include "support/StbImageWrite.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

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

TEST(StbImage, AScanCutShortReadsAsIfZerosFollowedIt) {
    // A real picture's scan cut at every byte and ended there: codes then run past the marker that ends the
    // scan, and the bits they take must read as zeros, the same as zero bytes before the marker would.
    const int w = 40, h = 24;
    std::vector<unsigned char> rgb(w * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>((i * 73) ^ (i / 7 * 31));
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(stbi_write_jpg_to_func(&Append, &jpeg, w, h, 3, rgb.data(), 90));
    size_t scan = 0;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xff && jpeg[scan + 1] == 0xda))
        ++scan;
    ASSERT_LT(scan + 14, jpeg.size());
    const std::vector<unsigned char> whole = Decoded(jpeg);
    ASSERT_EQ(whole.size(), size_t(w) * h * 4);
    int decoded = 0;
    for (size_t cut = scan + 14; cut + 2 < jpeg.size(); ++cut) {
        if (jpeg[cut - 1] == 0xff) continue; // a data byte 0xFF cut from the zero that follows it
        std::vector<unsigned char> ended(jpeg.begin(), jpeg.begin() + long(cut)), padded = ended;
        ended.insert(ended.end(), {0xff, 0xd9});
        padded.insert(padded.end(), 400, 0);
        padded.insert(padded.end(), {0xff, 0xd9});
        const std::vector<unsigned char> short_scan = Decoded(ended);
        EXPECT_EQ(short_scan, Decoded(padded)) << "cut at " << cut;
        decoded += !short_scan.empty();
    }
    EXPECT_GT(decoded, 0);
}

} // namespace
