// Line, entity and line-of-sight picks against spheres and boxes.
#include "engine/collision/Pick.h"
#include "engine/core/Camera.h"
#include "engine/core/Pivot.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
class PickTest : public EngineTest {
protected:
    static Pivot* Pickable(float x, float y, float z, int mode, float radius = 1, Entity* parent = nullptr) {
        Pivot* p = Pivot::CreatePivot(parent);
        p->PositionEntity(x, y, z);
        p->EntityRadius(radius);
        p->EntityPickMode(mode);
        return p;
    }
};
} // namespace

TEST_F(PickTest, NearestWinsAndEqualDistancesGoToTheLaterEntity) {
    Pivot* far_one = Pickable(0, 0, 10, 1);
    Pivot* near_one = Pickable(0, 0, 5, 1);
    EXPECT_EQ(Pick::LinePick(0, 0, 0, 0, 0, 20), near_one);
    EXPECT_FLOAT_EQ(Pick::PickedZ(), 4);
    EXPECT_FLOAT_EQ(Pick::PickedNZ(), -1);
    EXPECT_FLOAT_EQ(Pick::PickedTime(), 0.2f);
    EXPECT_EQ(Pick::PickedSurface(), nullptr);
    EXPECT_EQ(Pick::PickedTriangle(), 0);

    near_one->PositionEntity(0, 0, 10);
    EXPECT_EQ(Pick::LinePick(0, 0, 0, 0, 0, 20), near_one);
    far_one->EntityPickMode(0);
    far_one->EntityPickMode(1); // back on the list, now after near_one
    EXPECT_EQ(Pick::LinePick(0, 0, 0, 0, 0, 20), far_one);
}

TEST_F(PickTest, AMissKeepsTheLastPointAndReportsTimeOne) {
    Pickable(0, 0, 5, 1);
    ASSERT_NE(Pick::LinePick(0, 0, 0, 0, 0, 12), nullptr);
    EXPECT_FLOAT_EQ(Pick::PickedTime(), 1.0f / 3);
    EXPECT_EQ(Pick::LinePick(5, 0, 0, 0, 0, 12), nullptr);
    EXPECT_EQ(Pick::PickedEntity(), nullptr);
    EXPECT_FLOAT_EQ(Pick::PickedTime(), 1);
    EXPECT_FLOAT_EQ(Pick::PickedZ(), 4);
}

TEST_F(PickTest, HiddenUnpickableAndInsideStartsAreSkipped) {
    Pivot* group = Pivot::CreatePivot();
    Pickable(0, 0, 3, 1, 1, group);
    Pickable(0, 0, 6, 4); // not a pick shape
    Pivot* back = Pickable(0, 0, 9, 1);
    group->HideEntity();
    EXPECT_EQ(Pick::LinePick(0, 0, 0, 0, 0, 20), back);
    // A ray starting well inside a sphere does not pick it.
    EXPECT_EQ(Pick::LinePick(0, 0, 9.2f, 0, 0, 20), nullptr);
}

TEST_F(PickTest, AThickPickCatchesAWallEdgeThatARayPasses) {
    Pivot* wall = Pickable(0, 0, 5, 3);
    wall->EntityBox(-1, -1, -0.1f, 2, 2, 0.2f);
    EXPECT_EQ(Pick::LinePick(1.2f, 0, 0, 0, 0, 10, 0), nullptr);
    EXPECT_EQ(Pick::LinePick(1.2f, 0, 0, 0, 0, 10, 0.5f), wall);
}

TEST_F(PickTest, BoxIsPickedInItsTurnedFrameButUnscaled) {
    Pivot* box = Pickable(0, 0, 10, 3);
    box->EntityBox(-1, -1, -1, 2, 2, 2);
    box->RotateEntity(0, 45, 0);
    box->ScaleEntity(5, 5, 5);
    ASSERT_EQ(Pick::LinePick(0, 0, 0, 0, 0, 20), box);
    EXPECT_NEAR(Pick::PickedZ(), 10 - std::sqrt(2.0f), 1e-5f); // the corner of the turned box
    EXPECT_EQ(Pick::LinePick(2, 0, 0, 0, 0, 20), nullptr);     // would hit if scaled
}

TEST_F(PickTest, ThroughAHierarchyWithTurnAndUnevenScale) {
    // The parent is turned a quarter round y and squashed; its children land where its matrix puts them,
    // and the nearest in world distance wins whatever the list order.
    Pivot* parent = Pivot::CreatePivot();
    parent->PositionEntity(0, 0, 10);
    parent->RotateEntity(0, 90, 0);
    parent->ScaleEntity(1, 0.5f, 4);
    // A quarter turn sends local +z to world -x, four times stretched.
    Pivot* behind = Pickable(0, 0, -2, 1, 1, parent);
    Pivot* ahead = Pickable(0, 0, 1, 1, 1, parent);
    EXPECT_NEAR(behind->EntityX(true), 8, 1e-4f);
    EXPECT_NEAR(ahead->EntityX(true), -4, 1e-4f);
    EXPECT_EQ(Pick::LinePick(20, 0, 10, -40, 0, 0), behind);
    EXPECT_NEAR(Pick::PickedX(), 9, 1e-4f);
    EXPECT_EQ(Pick::LinePick(-20, 0, 10, 40, 0, 0), ahead);
    EXPECT_NEAR(Pick::PickedX(), -5, 1e-4f);
}

TEST_F(PickTest, EntityPickRunsAlongTheScaledLocalZ) {
    Pivot* gun = Pivot::CreatePivot();
    gun->ScaleEntity(2, 2, 2);
    Pivot* target = Pickable(0, 0, 19, 1, 0.5f);
    EXPECT_EQ(Pick::EntityPick(gun, 10), target);
    EXPECT_NEAR(Pick::PickedTime(), 18.5f / 20, 1e-6f);
    target->PositionEntity(0, 0, 21);
    EXPECT_EQ(Pick::EntityPick(gun, 10), nullptr);
}

TEST_F(PickTest, EntityVisibleLooksPastNothingButKeepsEarlierResults) {
    Pivot* eye = Pivot::CreatePivot();
    Pivot* goal = Pivot::CreatePivot();
    goal->PositionEntity(0, 0, 20);
    Pivot* marker = Pickable(5, 0, 0, 1);
    ASSERT_EQ(Pick::LinePick(5, 0, -5, 0, 0, 10), marker);
    EXPECT_TRUE(Pick::EntityVisible(eye, goal));

    Pivot* wall = Pickable(0, 0, 10, 3);
    wall->EntityBox(-3, -3, -0.5f, 6, 6, 1);
    EXPECT_FALSE(Pick::EntityVisible(eye, goal));
    EXPECT_EQ(Pick::PickedEntity(), marker);
    EXPECT_FLOAT_EQ(Pick::PickedZ(), -1);

    goal->EntityPickMode(1);
    wall->PositionEntity(0, 0, 30);
    EXPECT_TRUE(Pick::EntityVisible(eye, goal));
}

TEST_F(PickTest, CameraPickThroughAWindowPoint) {
    Camera* cam = Camera::CreateCamera();
    Pivot* ahead = Pickable(0, 0, 10, 1);
    Pivot* above = Pickable(0, 3, 10, 1);
    ASSERT_EQ(Pick::CameraPick(cam, 320, 240), ahead);
    EXPECT_NEAR(Pick::PickedZ(), 9, 1e-3f);
    EXPECT_EQ(cam->project_enabled, 1);

    // The window point where the other sphere's centre projects (y measured up from the bottom here).
    cam->CameraProject(0, 3, 10);
    ASSERT_EQ(Pick::CameraPick(cam, Camera::ProjectedX(), cam->vheight - Camera::ProjectedY()), above);

    // The stored view is the camera's last update: turn it, then update its view as a render would.
    cam->RotateEntity(0, 90, 0);
    ahead->PositionEntity(-10, 0, 0);
    cam->mat.GetInverse(cam->mod_mat);
    ASSERT_EQ(Pick::CameraPick(cam, 320, 240), ahead);
    EXPECT_NEAR(Pick::PickedX(), -9, 1e-3f);

    cam->viewport[2] = 0; // nothing drawn yet through a viewport of no width: no line, no pick
    EXPECT_EQ(Pick::CameraPick(cam, 320, 240), nullptr);
    EXPECT_EQ(Pick::PickedTime(), 1);
}

TEST_F(PickTest, NonFiniteLinesPickNothing) {
    Pickable(0, 0, 10, 1);
    EXPECT_EQ(Pick::LinePick(0, 0, 0, 0, 0, NAN), nullptr);
    EXPECT_EQ(Pick::LinePick(0, 0, 0, 0, 0, 20, INFINITY), nullptr);
}
