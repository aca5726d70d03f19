// Off-screen GL tests of the camera and light API types. The program's own main opens one hidden window and
// sets the engine's GL state up once; every test draws into it.
#include "IncGLFixture.h"
#include "engine/api/Functions.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMesh.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/functions/EntityCommands.h"
#include "platform/GL.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

constexpr int kWidth = 64, kHeight = 48;
std::unique_ptr<platform::Window> window;

class CameraLightGLTest : public IncSceneGLTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(window) << "no GL context: run with SDL_VIDEODRIVER=offscreen";
        window->MakeCurrent();
        IncSceneGLTest::SetUp();
    }
};

TEST_F(CameraLightGLTest, ACameraAndALightMadeThroughTheApiDrawALitCube) {
    AmbientLight_(0, 0, 0);
    auto cam = TCamera::CreateCamera();
    cam->CameraClsColor(0, 0, 255);
    Mesh* cube = CreateCube_(nullptr);
    PositionEntity_(cube, 0, 0, 5, 0);

    // No light yet: the cube is black on the blue clear colour.
    RenderWorld_();
    const std::array<int, 3> unlit = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(unlit, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel(1, 1), (std::array<int, 3>{0, 0, 255}));

    // A directional light looking where the camera looks lights the face turned to the camera, in its colour.
    auto light = TLight::CreateLight(1);
    ASSERT_NE(light, nullptr);
    light->LightColor(255, 0, 0);
    RenderWorld_();
    const std::array<int, 3> lit = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(lit[0], 200);
    EXPECT_EQ(lit[1], 0);
    EXPECT_EQ(lit[2], 0);

    // The tables read back what the light put into GL light 0, and leave the unused rows alone.
    TLight::spotCutoff[1][0] = -7;
    TLight::GetLightValues();
    EXPECT_FLOAT_EQ(TLight::diffuse[0][0], 1.0f);
    EXPECT_FLOAT_EQ(TLight::diffuse[0][1], 0.0f);
    EXPECT_FLOAT_EQ(TLight::spotCutoff[1][0], -7);
    TLight::diffuse[0][1] = 1;
    TLight::SetLightValues();
    float diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 1.0f);
}

TEST_F(CameraLightGLTest, TheSwitchBackTo3DRestoresLiveFogAndNeverUsesAFreedCamera) {
    auto fogged = TCamera::CreateCamera();
    fogged->CameraFogMode(1);
    fogged->CameraFogRange(3, 42);
    RenderWorld_();
    ASSERT_EQ(*TGlobal::fog_enabled, 1);

    Begin2D();
    glFogf(GL_FOG_END, 7);
    End2D();
    float fog_end = 0;
    glGetFloatv(GL_FOG_END, &fog_end);
    EXPECT_EQ(fog_end, 42.0f) << "the current camera's fog is back";
    EXPECT_TRUE(glIsEnabled(GL_FOG));

    // The newest camera is the current one; its parent goes, and the camera with it.
    auto pivot = TPivot::CreatePivot();
    auto doomed = TCamera::CreateCamera(pivot);
    doomed->CameraFogRange(1, 99);
    ASSERT_EQ(TGlobal::camera_in_use, doomed);
    pivot->FreeEntity();
    EXPECT_EQ(TCamera::cam_list.Count(), 1);

    Begin2D();
    glFogf(GL_FOG_END, 7);
    End2D();
    glGetFloatv(GL_FOG_END, &fog_end);
    EXPECT_EQ(fog_end, 7.0f) << "nothing was read from the freed camera";
}

TEST_F(CameraLightGLTest, RenderedCamerasProjectPickAndSeeThroughTheCommands) {
    auto cam = CreateCamera();
    auto cube = TMesh::CreateObject(CreateCube_(nullptr));
    PositionEntity(cube, 0, 0, 5);
    EntityPickMode(cube, 2);
    RenderWorld();

    // The cube's centre projects to the middle of the window, window y measured from the top.
    CameraProject(cam, 0, 0, 5);
    EXPECT_NEAR(ProjectedX(), kWidth / 2.0f, 0.5f);
    EXPECT_NEAR(ProjectedY(), kHeight / 2.0f, 0.5f);
    EXPECT_EQ(ProjectedX(), ProjectedX()) << "the results stay until the next projection";
    EXPECT_GT(EntityInView(cube, cam), 0);
    PositionEntity(cube, 0, 0, -5);
    EXPECT_EQ(EntityInView(cube, cam), 0) << "behind the camera";
    PositionEntity(cube, 0, 0, 5);

    // A pick through the middle of the window meets the cube's near face; a corner ray misses it.
    EXPECT_EQ(CameraPick(cam, kWidth / 2.0f, kHeight / 2.0f), cube);
    EXPECT_NEAR(PickedZ(), 4, 1e-3f);
    EXPECT_NEAR(PickedNZ(), -1, 1e-3f);
    EXPECT_EQ(PickedEntity(), cube);
    EXPECT_EQ(CameraPick(cam, 0, 0), nullptr);
    EXPECT_EQ(PickedTime(), 1);
    UpdateWorld(1);
    ClearWorld(1, 0, 0);
    EXPECT_EQ(TPick::ent_list.Count(), 0);
    EXPECT_EQ(TPick::picked_ent, nullptr) << "no wrapper of a cleared world stays reachable";
    EXPECT_EQ(cube->exists, 0);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::WindowSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.title = "inc_gl_tests";
    settings.hidden = true;
    window = platform::Window::Open(settings);
    const int result = RUN_ALL_TESTS();
    window.reset();
    return result;
}
