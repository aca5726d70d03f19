#include "platform/Pixmap.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;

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
