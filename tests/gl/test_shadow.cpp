#include "GLFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shadow.h"
#include "platform/GL.h"

namespace {

constexpr int kCX = kGLWidth / 2;
constexpr int kCY = kGLHeight / 2;
// The wall at z 20 seen from the origin: a world x lands on column kCX + 32 x / 20.
constexpr int kInShadow = kCX - 13;  // x -8: behind the cube as seen from a light at x 8
constexpr int kClearSide = kCX + 13; // x 8
constexpr int kAboveShadow = kCY + 10;

/// A camera at the origin looking at a full-bright grey wall, with a cube casting shadows between them.
class ShadowPassTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        cam = Camera::CreateCamera();
        Mesh* wall = Mesh::CreateCube();
        wall->PositionEntity(0, 0, 21);
        wall->ScaleEntity(30, 30, 1);
        wall->EntityColor(200, 200, 200);
        wall->EntityFX(1);
        caster = Mesh::CreateCube();
        caster->PositionEntity(0, 0, 10);
        caster->EntityFX(1);
        ShadowObject::CreateShadow(caster, 0);
    }

    /// A shadow-casting light that adds no light of its own.
    static Light* DarkLight(float x, float y, float z, Entity* parent = nullptr) {
        Light* light = Light::CreateLight(2, parent);
        light->LightColor(0, 0, 0);
        light->PositionEntity(x, y, z);
        return light;
    }

    Camera* cam = nullptr;
    Mesh* caster = nullptr;
};

TEST_F(ShadowPassTest, ACubeDarkensTheWallBehindItOnlyAndCamerasClearInFullAfterwards) {
    DarkLight(8, 0, 0);
    cam->CameraClsMode(0, 1);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kInShadow, kCY), 100, 100, 100);
    EXPECT_PIXEL(Pixel(kClearSide, kCY), 200, 200, 200);
    EXPECT_PIXEL(Pixel(kInShadow, kAboveShadow), 200, 200, 200);
    EXPECT_EQ(cam->cls_color, 1);
    EXPECT_EQ(cam->cls_zbuffer, 1);
    // Stencil and blending are back to what the renderers expect.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(Global::alpha_enable, -1);
}

TEST_F(ShadowPassTest, ShadeFollowsTheLightsThatCastAndTheShadeColour) {
    struct Case {
        const char* name;
        void (*setup)();
        int grey;
    };
    const Case cases[] = {
        {"two lights shade twice", [] { DarkLight(8, 0, 0), DarkLight(8, 0, 0); }, 50},
        {"hidden light", [] { DarkLight(8, 0, 0)->HideEntity(); }, 200},
        {"light casting no shadows", [] { DarkLight(8, 0, 0)->cast_shadow = 0; }, 200},
        {"light under a hidden pivot",
         [] {
             Pivot* p = Pivot::CreatePivot();
             DarkLight(8, 0, 0, p);
             p->HideEntity();
         },
         100},
        {"caster out of the light's range", [] { DarkLight(8, 0, 0)->LightRange(5); }, 200},
        {"opaque shade",
         [] {
             DarkLight(8, 0, 0);
             ShadowObject::SetShadowColor(0, 0, 0, 255);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadowObject::ShadowAlpha = 0.5f;
        c.setup();
        Global::RenderWorld();
        EXPECT_PIXEL(Pixel(kInShadow, kCY), c.grey, c.grey, c.grey);
        EXPECT_PIXEL(Pixel(kClearSide, kCY), 200, 200, 200);
        while (!Light::light_list.empty())
            Light::light_list.front()->FreeEntity();
    }
}

TEST_F(ShadowPassTest, AFreedCasterStopsTheShadowPass) {
    DarkLight(8, 0, 0);
    caster->FreeEntity();
    Global::RenderWorld();
    EXPECT_EQ(Global::Shadows_enabled, 0);
    EXPECT_PIXEL(Pixel(kInShadow, kCY), 200, 200, 200);
}

} // namespace
