/*
 * Checks how RenderWorld passes over cameras. Each camera clears its own viewport, lower
 * EntityOrder values draw later, and equal orders draw in creation order, so the later camera's
 * clear wins. Hidden cameras, and cameras under a hidden pivot, make no pass, and fog state is set
 * anew for each camera. Hooks in WorldHooks record the order of camera walks, shadow updates and
 * post effects. The last test checks that a projection request makes the next render read the
 * viewport back.
 */
#include "GLFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/core/WorldHooks.h"
#include "platform/GL.h"

#include <string>
#include <vector>

namespace {

using CameraPassTest = GLTest;

Camera* ClearingCamera(int r, int g, int b) {
    Camera* cam = Camera::CreateCamera();
    cam->CameraClsColor(r, g, b);
    return cam;
}

TEST_F(CameraPassTest, SplitViewportsClearToTheirOwnColours) {
    ClearingCamera(255, 0, 0)->CameraViewport(0, 0, kGLWidth / 2, kGLHeight);
    ClearingCamera(0, 0, 255)->CameraViewport(kGLWidth / 2, 0, kGLWidth / 2, kGLHeight);
    Global::RenderWorld();
    // The probes sit at the first and last columns of each half, so a viewport one pixel off fails
    // one of them.
    EXPECT_PIXEL(Pixel(1, 1), 255, 0, 0);
    EXPECT_PIXEL(Pixel(kGLWidth / 2 - 1, kGLHeight - 1), 255, 0, 0);
    EXPECT_PIXEL(Pixel(kGLWidth / 2, 0), 0, 0, 255);
    EXPECT_PIXEL(Pixel(kGLWidth - 1, kGLHeight - 1), 0, 0, 255);
}

TEST_F(CameraPassTest, LowestOrderDrawsLast) {
    Camera* low = ClearingCamera(0, 255, 0);
    Camera* high = ClearingCamera(255, 0, 0);
    high->EntityOrder(5);
    low->EntityOrder(1);
    Global::RenderWorld();
    // Order 1 draws after order 5, so the green clear covers the red one.
    EXPECT_PIXEL(Pixel(10, 10), 0, 255, 0);
}

TEST_F(CameraPassTest, EqualOrdersDrawInListOrder) {
    ClearingCamera(0, 255, 0)->EntityOrder(2);
    ClearingCamera(255, 0, 0)->EntityOrder(2);
    Global::RenderWorld();
    // Both cameras are at order 2, so the red one, made later, draws last.
    EXPECT_PIXEL(Pixel(10, 10), 255, 0, 0);
}

TEST_F(CameraPassTest, HiddenCamerasAndCamerasUnderHiddenPivotsDrawNothing) {
    ClearingCamera(0, 0, 255);
    Pivot* rig = Pivot::CreatePivot();
    Camera* under = Camera::CreateCamera(rig);
    under->CameraClsColor(255, 0, 0);
    Camera* hidden = ClearingCamera(0, 255, 0);
    hidden->HideEntity();
    rig->HideEntity();
    Global::RenderWorld();
    // Only the visible top-level blue camera clears; the hidden camera and the camera under the
    // hidden pivot leave no colour.
    EXPECT_PIXEL(Pixel(5, 5), 0, 0, 255);
}

TEST_F(CameraPassTest, ClearModeDepthOnlyKeepsThePictureBelow) {
    ClearingCamera(255, 255, 0);
    Camera* overlay = ClearingCamera(0, 0, 255);
    // With the arguments (0, 1) the overlay clears depth only, so the yellow from the first camera
    // stays.
    overlay->CameraClsMode(0, 1);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(5, 5), 255, 255, 0);
}

TEST_F(CameraPassTest, FogSwitchesPerCamera) {
    Camera* foggy = ClearingCamera(0, 0, 0);
    foggy->name = "foggy";
    foggy->CameraFogMode(1);
    foggy->CameraFogRange(2, 20);
    foggy->CameraFogColor(255, 0, 0);
    ClearingCamera(0, 0, 0)->name = "clear";
    // Static so the lambda can use it without a capture.
    static std::vector<std::string> seen;
    seen.clear();
    // The terrain seam is called during each camera's walk, after that camera's update.
    WorldHooks::render_terrain = [](Entity* e, Camera* cam) {
        // The hook runs for each walked entity; recording only the call with the camera itself
        // gives one line per camera.
        if (e != cam) return false;
        float start = 0, end = 0, colour[4] = {};
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        glGetFloatv(GL_FOG_COLOR, colour);
        std::string line = cam->name + (glIsEnabled(GL_FOG) ? " on " : " off ") + std::to_string(Global::fog_enabled);
        if (Global::fog_enabled)
            line +=
                " " + std::to_string(int(start)) + "-" + std::to_string(int(end)) + " red " + std::to_string(colour[0]);
        seen.push_back(line);
        return false;
    };
    Global::RenderWorld();
    // The foggy camera's range of 2 to 20 and its red 255 reach GL as 2-20 and 1.0; the second
    // camera then finds fog switched off again.
    EXPECT_EQ(seen, (std::vector<std::string>{"foggy on 1 2-20 red 1.000000", "clear off 0"}));
}

TEST_F(CameraPassTest, PassesRunCamerasThenShadowsThenPostEffects) {
    static std::vector<std::string> events;
    events.clear();
    WorldHooks::render_terrain = [](Entity* e, Camera* cam) {
        if (e == cam) events.push_back("walk " + cam->name);
        return false;
    };
    WorldHooks::update_shadows = [](Camera* cam) { events.push_back("shadows " + cam->name); };
    WorldHooks::render_post_effects = [] { events.push_back("post " + Global::camera_in_use->name); };
    Camera* a = Camera::CreateCamera();
    a->name = "a";
    Camera* b = Camera::CreateCamera();
    b->name = "b";
    Camera* c = Camera::CreateCamera();
    c->name = "c";
    c->HideEntity();

    Global::RenderWorld();
    // Hidden camera c makes no walk, yet post effects run once after the walks, with camera_in_use
    // naming c, the last camera made.
    EXPECT_EQ(events, (std::vector<std::string>{"walk a", "walk b", "post c"}));

    events.clear();
    Global::Shadows_enabled = 1;
    Global::RenderWorld();
    // With shadows on, shadow updates run for each drawn camera, after all walks and before post
    // effects.
    EXPECT_EQ(events, (std::vector<std::string>{"walk a", "walk b", "shadows a", "shadows b", "post c"}));
}

TEST_F(CameraPassTest, ProjectionReadsTheViewportBackAtTheNextUpdate) {
    Camera* cam = Camera::CreateCamera();
    cam->CameraViewport(16, 8, 32, 24);
    cam->PositionEntity(0, 0, -10);
    Global::RenderWorld();
    EXPECT_EQ(cam->viewport[0], 0); // nobody asked for a projection yet: the viewport was not read back
    cam->CameraProject(0, 0, 0);
    Global::RenderWorld();
    // The request flag is cleared once the render has read the viewport.
    EXPECT_EQ(cam->project_enabled, 0);
    const int expected_viewport[4] = {16, 8, 32, 24};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cam->viewport[i], expected_viewport[i]);

    // Pixels inside the viewport, from its top left corner.
    cam->CameraProject(0, 0, 0);
    EXPECT_NEAR(Camera::ProjectedX(), 16, 1e-3);
    // The origin, 10 ahead, lands at the viewport's centre: 32 / 2 = 16 across and 24 / 2 = 12
    // down from its top left.
    EXPECT_NEAR(Camera::ProjectedY(), 12, 1e-3);
    // 10 ahead, the viewport's edges are 10 to the side and 7.5 up: these are half-way to the right and top.
    cam->CameraProject(5, 3.75f, 0);
    // So x is 16 + 8 = 24 and y is 12 - 6 = 6 pixels from the top left.
    EXPECT_NEAR(Camera::ProjectedX(), 24, 1e-3);
    EXPECT_NEAR(Camera::ProjectedY(), 6, 1e-3);
}

} // namespace
