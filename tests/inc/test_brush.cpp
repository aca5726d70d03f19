// The brush wrapper: fields bound into the engine brush, its setters, slots and comparison, and freeing that
// never releases memory a surface still uses.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "inc/TBrush.h"
#include "inc/TEntity.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"

#include <string>

namespace {

using BrushTest = IncTest;

// Colour arguments run from 0 to 255 and are stored as 0 to 1 floats: 255 becomes 1 and 51 becomes
// 0.2. BrushGLColor takes values that are already in that 0 to 1 range.
TEST_F(BrushTest, SettersReachTheEngineValues) {
    auto brush = TBrush::CreateBrush(255, 0, 0);
    ASSERT_TRUE(brush);
    EXPECT_EQ(TBrush::GetObject(brush->instance), brush);
    EXPECT_FLOAT_EQ(*brush->red, 1);
    EXPECT_FLOAT_EQ(*brush->green, 0);
    EXPECT_FLOAT_EQ(*brush->alpha, 1);
    EXPECT_EQ(*brush->no_texs, 0);
    brush->BrushColor(0, 51, 255);
    EXPECT_FLOAT_EQ(*brush->green, 0.2f);
    brush->BrushGLColor(0.5f, 0.5f, 0.5f, 1);
    EXPECT_FLOAT_EQ(*brush->red, 0.5f);
    brush->BrushAlpha(0.25f);
    brush->BrushShininess(0.75f);
    brush->BrushFX(17);
    EXPECT_FLOAT_EQ(*brush->alpha, 0.25f);
    EXPECT_FLOAT_EQ(*brush->shine, 0.75f);
    EXPECT_EQ(*brush->fx, 17);
    // The GL factor pair is stored as the brush's blend value, 6 here. The Copy below must carry
    // that value over to its new engine brush.
    brush->BrushGLBlendFunc(0x0302, 0x0303);
    EXPECT_EQ(*brush->blend, 6);
    auto copy = brush->Copy();
    EXPECT_NE(copy->instance, brush->instance);
    EXPECT_EQ(*copy->blend, 6);
    EXPECT_FLOAT_EQ(*copy->shine, 0.75f);
}

// no_texs becomes the highest used slot plus one. Writing slot 3 gives 4, and slots 0 to 2 read
// back as null.
TEST_F(BrushTest, TextureSlotsCountFromTheHighestAndRefuseABadIndexBeforeWriting) {
    auto brush = TBrush::CreateBrush();
    auto tex = TTexture::NewTexture();
    brush->BrushTexture(tex, 0, 3);
    EXPECT_EQ(*brush->no_texs, 4);
    EXPECT_EQ(brush->tex[3], tex);
    EXPECT_EQ(brush->tex[0], nullptr);
    EXPECT_EQ(brush->GetBrushTexture(3), tex);
    EXPECT_EQ(brush->GetBrushTexture(1), nullptr);
    EXPECT_EQ(TBrush::CompareBrushes(brush, brush->Copy()), 1);

    // The indices -1, 8 and 1000 each throw on both set and get. no_texs is still 4 afterwards,
    // which shows the index is checked before anything is written.
    for (int index : {-1, 8, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(brush->BrushTexture(tex, 0, index), RuntimeError);
        EXPECT_THROW(brush->GetBrushTexture(index), RuntimeError);
    }
    EXPECT_EQ(*brush->no_texs, 4);
    // A null texture throws and leaves slot 0 empty. So does a texture that has already been
    // freed.
    EXPECT_THROW(brush->BrushTexture(nullptr, 0, 0), RuntimeError);
    EXPECT_EQ(brush->GetBrushTexture(0), nullptr);
    tex->FreeTexture();
    EXPECT_THROW(brush->BrushTexture(tex, 0, 0), RuntimeError) << "a freed texture never reaches the engine";
}

// Two null brushes compare equal, and a null against a live brush does not. The name is left out
// of the comparison, while a blend change alone makes the brushes differ.
TEST_F(BrushTest, CompareBrushesIgnoresTheNameAndTakesNullBrushes) {
    auto a = TBrush::CreateBrush(10, 20, 30);
    auto b = TBrush::CreateBrush(10, 20, 30);
    b->SetString(b->name, "other");
    EXPECT_EQ(TBrush::CompareBrushes(nullptr, nullptr), 1);
    EXPECT_EQ(TBrush::CompareBrushes(a, nullptr), 0);
    EXPECT_EQ(TBrush::CompareBrushes(nullptr, a), 0);
    EXPECT_EQ(TBrush::CompareBrushes(a, b), 1);
    b->BrushBlend(3);
    EXPECT_EQ(TBrush::CompareBrushes(a, b), 0);
}

// SetString and GetString act only when given the brush's own name pointer. Any other pointer
// reads as "" and its write is dropped. The 20-character string round-trips unchanged.
TEST_F(BrushTest, NameIsReadAndWrittenOnlyThroughItsOwnPointer) {
    auto brush = TBrush::CreateBrush();
    const std::string twenty = "abcdefghijklmnopqrst";
    brush->SetString(brush->name, twenty);
    EXPECT_EQ(brush->GetString(brush->name), twenty);
    const char* elsewhere = "x";
    brush->SetString(elsewhere, "ignored");
    EXPECT_EQ(brush->GetString(elsewhere), "");
    EXPECT_EQ(brush->GetString(brush->name), twenty);
}

// The first FreeBrush clears exists and unregisters the wrapper. A second call does nothing, and
// any setter on the dead brush then throws.
TEST_F(BrushTest, FreeBrushFreesOnceAndLeavesASurfacesOwnBrushAlone) {
    auto brush = TBrush::CreateBrush();
    Brush* inst = brush->instance;
    brush->FreeBrush();
    EXPECT_EQ(brush->exists, 0);
    EXPECT_EQ(TBrush::GetObject(inst), nullptr);
    brush->FreeBrush();
    EXPECT_THROW(brush->BrushAlpha(1), RuntimeError);

    auto surf = TSurface::CreateSurface(TEntity::CreateObject(CreateMesh_(nullptr)));
    // A surface's own brush ignores FreeBrush: it stays registered and existing, and its values
    // can still be set.
    surf->brush->FreeBrush();
    EXPECT_EQ(surf->brush->exists, 1);
    EXPECT_EQ(TBrush::GetObject(surf->brush->instance), surf->brush);
    surf->brush->BrushColor(0, 255, 0);
    EXPECT_FLOAT_EQ(*surf->brush->green, 1);
}

// Each call builds a separate brush, so two calls give two engine instances. Freeing one of them
// affects only that copy. A null entity throws.
TEST_F(BrushTest, EntityBrushIsAFreshFreeStandingCopy) {
    auto mesh = TEntity::CreateObject(CreateCube_(nullptr));
    auto a = TBrush::GetEntityBrush(mesh);
    auto b = TBrush::GetEntityBrush(mesh);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->instance, b->instance);
    EXPECT_EQ(a->exists, 1);
    EXPECT_THROW(TBrush::GetEntityBrush(nullptr), RuntimeError);
    a->FreeBrush();
    EXPECT_EQ(a->exists, 0);
}

} // namespace
