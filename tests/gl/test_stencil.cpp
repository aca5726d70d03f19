#include "GLFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Stencil.h"
#include "platform/GL.h"

namespace {

constexpr int kCX = kGLWidth / 2;
constexpr int kCY = kGLHeight / 2;
// The mask spans x -3 to 3 at z 9: about 10 columns either side of the centre.
constexpr int kOutside = kCX + 20;
constexpr int kOverlapOnly = kCX - 8; // inside the left mask only

/// A camera at the origin looking at a full-bright white wall; mask cubes sit between them.
class StencilPassTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        cam = Camera::CreateCamera();
        wall = Mesh::CreateCube();
        wall->PositionEntity(0, 0, 21);
        wall->ScaleEntity(30, 30, 1);
        wall->EntityColor(255, 255, 255);
        wall->EntityFX(1);
    }

    static Mesh* MaskCube(float x, float width) {
        Mesh* m = Mesh::CreateCube();
        m->PositionEntity(x, 0, 10);
        m->ScaleEntity(width, 3, 1);
        return m;
    }

    /// Draws the scene again over the last frame, with the wall in blue.
    void DrawAgainInBlue() {
        wall->EntityColor(0, 0, 255);
        cam->CameraClsMode(0, 0);
        Global::RenderWorld();
    }

    Camera* cam = nullptr;
    Mesh* wall = nullptr;
};

TEST_F(StencilPassTest, AMaskClearsItsRegionAndLimitsLaterDrawingToIt) {
    struct Case {
        const char* name;
        int func;
        int cls_color;
        std::array<int, 3> cleared_inside, inside, outside;
    };
    const Case cases[] = {
        {"equal", 1, 1, {0, 0, 0}, {0, 0, 255}, {255, 255, 255}},
        {"not equal", 0, 1, {255, 255, 255}, {255, 255, 255}, {0, 0, 255}},
        // Without the clears the region keeps the scene, and the mask's own depth hides what lies behind it.
        {"no colour clear", 1, 0, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wall->EntityColor(255, 255, 255);
        cam->CameraClsMode(1, 1);
        Stencil* st = Stencil::CreateStencil();
        Mesh* mask = MaskCube(0, 3);
        Stencil::StencilMesh(st, mask, 1);
        st->StencilMode(1, c.func);
        st->StencilClsMode(c.cls_color, c.cls_color);
        Global::RenderWorld();
        // The mask mesh is not drawn by the scene walk.
        EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255);
        Stencil::UseStencil(st);
        const auto& ci = c.cleared_inside;
        EXPECT_PIXEL(Pixel(kCX, kCY), ci[0], ci[1], ci[2]);
        DrawAgainInBlue();
        EXPECT_PIXEL(Pixel(kCX, kCY), c.inside[0], c.inside[1], c.inside[2]);
        EXPECT_PIXEL(Pixel(kOutside, kCY), c.outside[0], c.outside[1], c.outside[2]);

        Stencil::UseStencil(nullptr);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        mask->FreeEntity();
        Stencil::FreeStencil(st);
    }
}

TEST_F(StencilPassTest, TwoMasksCountedToTwoLimitDrawingToTheirOverlap) {
    Stencil* st = Stencil::CreateStencil();
    Stencil::StencilMesh(st, MaskCube(-2, 3), 1);
    Stencil::StencilMesh(st, MaskCube(2, 3), 1);
    st->StencilMode(2, 1);
    Global::RenderWorld();
    Stencil::UseStencil(st);
    DrawAgainInBlue();
    Stencil::UseStencil(nullptr);
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 255);
    EXPECT_PIXEL(Pixel(kOverlapOnly, kCY), 255, 255, 255);
    EXPECT_PIXEL(Pixel(kOutside, kCY), 255, 255, 255);
}

TEST_F(StencilPassTest, AClosedMaskInModeTwoMarksOnlySceneSurfacesInsideIt) {
    for (const float z : {20.0f, 10.0f}) {
        SCOPED_TRACE(z);
        wall->EntityColor(255, 255, 255);
        cam->CameraClsMode(1, 1);
        Stencil* st = Stencil::CreateStencil();
        Mesh* mask = Mesh::CreateCube();
        mask->PositionEntity(0, 0, z);
        mask->ScaleEntity(3, 3, 3);
        Stencil::StencilMesh(st, mask, 2);
        Global::RenderWorld();
        Stencil::UseStencil(st);
        DrawAgainInBlue();
        Stencil::UseStencil(nullptr);
        // At z 20 the wall passes through the mask; at z 10 the mask floats in front of it.
        if (z == 20.0f)
            EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 255);
        else
            EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255);
        EXPECT_PIXEL(Pixel(kOutside, kCY), 255, 255, 255);
        mask->FreeEntity();
        Stencil::FreeStencil(st);
    }
}

TEST_F(StencilPassTest, HalfAlphaBlendsTheClearColourOverTheRegion) {
    Stencil* st = Stencil::CreateStencil();
    Stencil::StencilMesh(st, MaskCube(0, 3), 1);
    st->StencilAlpha(0.5f);
    Global::RenderWorld();
    Stencil::UseStencil(st);
    Stencil::UseStencil(nullptr);
    EXPECT_PIXEL(Pixel(kCX, kCY), 128, 128, 128);
    EXPECT_PIXEL(Pixel(kOutside, kCY), 255, 255, 255);
}

} // namespace
