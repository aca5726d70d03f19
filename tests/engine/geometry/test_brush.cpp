/*
 * Checks Brush: colour scaling, BrushTexture's frame clamp and slot count, CompareBrushes'
 * equality rules, and that Copy keeps the GL blend factors. Test textures are built on the stack
 * by FramedTexture.
 */
#include "engine/geometry/Brush.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"

#include <memory>

namespace {

class BrushTest : public EngineTest {};

// The base GL name is 100 and frame i is named 200 + i, so the cached value shows which name was
// chosen.
Texture FramedTexture(int frames) {
    Texture t;
    t.texture = 100;
    t.no_frames = frames;
    for (int i = 0; i < frames; ++i)
        t.frames.push_back(200 + i);
    return t;
}

TEST_F(BrushTest, CreateBrushScalesTheColour) {
    std::unique_ptr<Brush> b(Brush::CreateBrush(255, 128, 0));
    EXPECT_NEAR(b->red, 1, 1e-6);
    EXPECT_NEAR(b->green, 128 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(b->blue, 0);
    EXPECT_FLOAT_EQ(b->alpha, 1);
    EXPECT_EQ(b->no_texs, 0);
}

TEST_F(BrushTest, TextureFrameIsClampedOnlyForStripsOfThreeOrMore) {
    struct Case {
        int frames, frame;
        unsigned int cached;
    };
    // With 4 frames, 9 clamps to the last name (203) and -1 to the first (200). With 2 frames or
    // 1, the base name 100 is cached whatever frame is asked for.
    const Case cases[] = {{4, 9, 203}, {4, -1, 200}, {4, 2, 202}, {2, 1, 100}, {1, 0, 100}};
    for (const Case& c : cases) {
        Texture t = FramedTexture(c.frames);
        Brush b;
        b.BrushTexture(&t, c.frame, 0);
        EXPECT_EQ(b.cache_frame[0], c.cached) << c.frames << " frames, frame " << c.frame;
        EXPECT_EQ(b.GetBrushTexture(0), &t);
    }
}

TEST_F(BrushTest, FillingSlotFiveCountsSixLayers) {
    Texture t = FramedTexture(1);
    Brush b;
    // Filling slot 5 makes no_texs 6, and slots 0 to 4 stay null.
    b.BrushTexture(&t, 0, 5);
    EXPECT_EQ(b.no_texs, 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.tex[i], nullptr);
    b.BrushTexture(&t, 0, 8);
    EXPECT_EQ(b.no_texs, 6) << "slot 8 does not exist";
}

TEST_F(BrushTest, CompareIgnoresNameAndTextureIdentity) {
    Texture t1 = FramedTexture(1), t2 = FramedTexture(1);
    Brush a, b;
    a.name = "one";
    b.name = "two";
    // A result of 1 means equal, and here the names differ yet the brushes match.
    EXPECT_EQ(Brush::CompareBrushes(&a, &b), 1);
    a.BrushTexture(&t1, 0, 0);
    // A texture on one side only makes the brushes unequal.
    EXPECT_EQ(Brush::CompareBrushes(&a, &b), 0);
    b.BrushTexture(&t2, 0, 0);
    // Two different Texture objects still match when their GL name, blend and coords are the same.
    EXPECT_EQ(Brush::CompareBrushes(&a, &b), 1) << "same GL name, blend and coords";
    t2.blend = 3;
    EXPECT_EQ(Brush::CompareBrushes(&a, &b), 0);
    // Two nulls count as equal; one null against a brush does not.
    EXPECT_EQ(Brush::CompareBrushes(nullptr, nullptr), 1);
    EXPECT_EQ(Brush::CompareBrushes(&a, nullptr), 0);
}

TEST_F(BrushTest, CopyKeepsTheGLBlendFactors) {
    Brush b;
    b.BrushGLBlendFunc(0x0302, 0x0303);
    std::unique_ptr<Brush> c(b.Copy());
    // BrushGLBlendFunc sets blend to 6 as well as storing both factors.
    EXPECT_EQ(c->blend, 6);
    EXPECT_EQ(c->sfactor, 0x0302);
    EXPECT_EQ(c->dfactor, 0x0303);
}

} // namespace
