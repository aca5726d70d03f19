// Collision and picking inside real frames: the render walk records where each move starts.
#include "GLFixture.h"

#include "engine/collision/Pick.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

namespace {
// Two triangles form one 40 x 40 square at y = 0 on a single surface, which a pick reports as
// GetSurface(1).
Mesh* Floor() {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    s->AddVertex(-20, 0, -20);
    s->AddVertex(-20, 0, 20);
    s->AddVertex(20, 0, 20);
    s->AddVertex(20, 0, -20);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
    return m;
}
} // namespace

TEST_F(GLTest, BallFallsFrameByFrameOntoAFloorAndIsPickedThere) {
    Camera* cam = Camera::CreateCamera();
    cam->PositionEntity(0, 3, -10);
    Mesh* floor = Floor();
    floor->EntityType(2);
    floor->EntityPickMode(2);
    Pivot* ball = Pivot::CreatePivot();
    ball->PositionEntity(1, 3, 0);
    ball->EntityRadius(0.5f);
    ball->EntityType(1);
    Global::Collisions(1, 2, 2, 2);

    for (int frame = 0; frame < 20; ++frame) {
        ball->TranslateEntity(0, -0.3f, 0);
        Global::UpdateWorld(1);
        Global::RenderWorld();
    }
    // Starting at y 3 and falling 0.3 a frame, the ball reaches the floor within 10 frames. It
    // rests with its 0.5 radius plus a 0.001 gap above y = 0.
    EXPECT_FLOAT_EQ(ball->EntityY(), 0.501f);
    EXPECT_EQ(ball->CountCollisions(), 1);
    EXPECT_EQ(ball->old_y, ball->EntityY()); // recorded by the last render

    cam->CameraProject(2, 0, 3);
    // ProjectedY counts down from the viewport top, so CameraPick is given vheight minus it.
    ASSERT_EQ(Pick::CameraPick(cam, Camera::ProjectedX(), cam->vheight - Camera::ProjectedY()), floor);
    EXPECT_NEAR(Pick::PickedX(), 2, 0.02f);
    EXPECT_NEAR(Pick::PickedZ(), 3, 0.02f);
    EXPECT_EQ(Pick::PickedSurface(), floor->GetSurface(1));
}
