#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "support/EngineFixture.h"

#include <cmath>

namespace {

using CameraTest = EngineTest;

TEST_F(CameraTest, ZoomAndAspectGiveTheNearPlane) {
    Camera* cam = Camera::CreateCamera();
    cam->CameraViewport(0, 0, 640, 480);
    cam->CameraRange(2, 100);
    cam->CameraZoom(2);
    // right = near / zoom, top = near / (zoom * aspect): the matrix holds near / right and near / top.
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[0][0], 2.0f);
    EXPECT_NEAR(cam->proj_mat.grid[1][1], 1 / 0.375f, 1e-5);
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[2][2], (2.0f + 100) / (2 - 100));
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[2][3], -1);
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[3][2], -2 * 2.0f * 100 / (100 - 2));
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[3][3], 0);
}

TEST_F(CameraTest, ProjectionModeTakesEffectOnTheNextRecompute) {
    Camera* cam = Camera::CreateCamera();
    const Matrix perspective = cam->proj_mat;
    cam->CameraProjMode(2);
    EXPECT_EQ(cam->proj_mat.grid[3][3], perspective.grid[3][3]); // kept until the next recompute
    cam->CameraRange(1, 11);
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[0][0], 1.0f); // spans the near plane: right = near / zoom = 1
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[2][2], -0.2f);
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[3][2], -1.2f);
    EXPECT_FLOAT_EQ(cam->proj_mat.grid[3][3], 1.0f);
    const Matrix ortho = cam->proj_mat;
    cam->CameraProjMode(0);
    cam->CameraZoom(3);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cam->proj_mat.data()[i], ortho.data()[i]);
}

TEST_F(CameraTest, ProjectsKnownPointsIntoViewportPixels) {
    // A new camera at the origin looks along API +z through a 640x480 viewport with a 90 degree field.
    Camera* cam = Camera::CreateCamera();
    struct Case {
        float x, y, z;
        float px, py, pz;
    } cases[] = {
        {0, 0, 10, 320, 240, -1},     // straight ahead: the centre, y from the top
        {5, 0, 10, 480, 240, -1},     // half-way to the right edge at 90 degrees
        {0, 3.75f, 10, 320, 120, -1}, // up is towards the top
        {0, 0, 1, 320, 240, 0},       // on the near plane: depth 0
        {0, 0, 1000, 320, 240, 1},    // on the far plane: depth 1
        {0, 0, 0, 0, 480, 0},         // at the eye: w is 0, so the window point stays 0
    };
    for (const Case& c : cases) {
        cam->CameraProject(c.x, c.y, c.z);
        EXPECT_NEAR(Camera::ProjectedX(), c.px, 1e-3) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(Camera::ProjectedY(), c.py, 1e-3) << c.x << "," << c.y << "," << c.z;
        if (c.pz >= 0) {
            EXPECT_NEAR(Camera::ProjectedZ(), c.pz, 1e-5);
        }
    }
    EXPECT_EQ(cam->project_enabled, 1);
}

TEST_F(CameraTest, FrustumTestKeepsSpheresThatReachIntoIt) {
    Camera* cam = Camera::CreateCamera();
    cam->ExtractFrustum();
    Pivot* p = Pivot::CreatePivot();
    p->cull_radius = -0.2f; // the size counts, not the sign
    struct Case {
        float x, y, z;
        float expected;
    } cases[] = {
        {0, 0, 1.5f, 0.7f},                       // centre 0.5 past the near plane
        {0, 0, 1.9f, 1.1f},   {0, 0, 0.9f, 0.1f}, // centre behind the near plane, sphere still reaching past it
        {0, 0, 0.7f, 0},                          // wholly in front of the near plane
        {0, 0, 1000.3f, 0},                       // beyond the far plane
        {-20, 0, 10, 0},                          // far to the left
        {10.1f, 0, 10, 9.2f}, // straddling the right plane: radius plus the distance past the near plane
    };
    for (const Case& c : cases) {
        p->PositionEntity(c.x, c.y, c.z);
        EXPECT_NEAR(cam->EntityInFrustum(p), c.expected, 1e-4) << c.x << "," << c.y << "," << c.z;
    }
}

TEST_F(CameraTest, InViewMeasuresTheMeshBeforeTheFrustumTest) {
    Camera* cam = Camera::CreateCamera();
    cam->ExtractFrustum();
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(-6.5f, 0, 5); // straddling the left plane
    EXPECT_NEAR(cam->EntityInView(cube), 5.732f, 1e-3);
    cube->ScaleMesh(3, 3, 3); // the radius grows from root 3 to 3 root 3
    EXPECT_NEAR(cam->EntityInView(cube), 9.196f, 1e-3);
}

TEST_F(CameraTest, CopyTakesTheSettingsAndFreeingLeavesNoTrace) {
    Pivot* parent = Pivot::CreatePivot();
    Camera* cam = Camera::CreateCamera(parent);
    EXPECT_EQ(cam->class_name, "Camera");
    EXPECT_EQ(cam->vwidth, 640);
    cam->CameraViewport(10, 20, 300, 200);
    cam->CameraClsColor(255, 0, 51);
    cam->CameraClsMode(0, 7);
    cam->CameraFogMode(1);
    cam->CameraFogRange(5, 50);
    cam->CameraZoom(2);

    auto* copy = static_cast<Camera*>(cam->CopyEntity(nullptr));
    EXPECT_EQ(Camera::cam_list.back(), copy);
    EXPECT_EQ(copy->vx, 10);
    EXPECT_EQ(copy->vheight, 200);
    EXPECT_FLOAT_EQ(copy->cls_b, 0.2f);
    EXPECT_EQ(copy->cls_color, 0);
    EXPECT_EQ(copy->cls_zbuffer, 1);
    EXPECT_EQ(copy->fog_mode, 1);
    EXPECT_FLOAT_EQ(copy->fog_range_far, 50);
    EXPECT_FLOAT_EQ(copy->proj_mat.grid[0][0], cam->proj_mat.grid[0][0]);

    Global::camera_in_use = cam;
    Camera::render_list.push_back(parent);
    parent->FreeEntity();
    EXPECT_EQ(Camera::cam_list, std::list<Camera*>{copy});
    EXPECT_EQ(Global::camera_in_use, nullptr);
    EXPECT_TRUE(Camera::render_list.empty());
}

} // namespace
