// The game's helpers that turn, face and test entities through the command set, on a headless engine.
#include "inc/TEntity.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/functions.h"
#include "src/extrafuncs.h"
#include "tests/inc/IncFixture.h"

#include <gtest/gtest.h>

namespace {

using EntityHelpers = IncTest;

TEST_F(EntityHelpers, AlignToVectorATurnsTheEntityRelativeToItsParentWithoutRoll) {
    auto parent = CreatePivot();
    // For every row the expected local angles are the bare vector's own, unchanged by this
    // 30-degree turn of the parent, and roll stays 0.
    TurnEntity(parent, 0, 30, 0);
    auto ent = CreatePivot(parent);
    struct Row {
        float x, y, z, pitch, yaw;
    } rows[] = {{0, 0, 1, 0, 0}, {1, 0, 0, 0, -90}, {0, 1, 0, -90, 0}, {0, -1, 0, 90, 0}, {-1, 0, 1, 0, 45}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "(" << r.x << ", " << r.y << ", " << r.z << ")");
        EXPECT_EQ(AlignToVectorA(ent, r.x, r.y, r.z), 0);
        EXPECT_NEAR(EntityPitch(ent, 0), r.pitch, 1e-3);
        EXPECT_NEAR(EntityYaw(ent, 0), r.yaw, 1e-3);
        EXPECT_NEAR(EntityRoll(ent, 0), 0, 1e-3);
    }
}

TEST_F(EntityHelpers, FacingAndSquaredDistanceReadPositionsRelativeToTheParents) {
    auto a = CreatePivot();
    auto b = CreatePivot();
    EXPECT_FLOAT_EQ(FaceYaw(a, b), 90); // same x and z
    PositionEntity(b, 0, 0, 10);
    EXPECT_FLOAT_EQ(FaceYaw(a, b), 180);
    PositionEntity(a, 3, 4, 0);
    // 3 * 3 + 4 * 4 = 25.
    EXPECT_FLOAT_EQ(EntityDistanceXYZ(0, 0, 0, a), 25); // squared, not 5
    PositionEntity(a, 0, 10, 0);
    PositionEntity(b, 10, 0, 0);
    // Swapping the two entities flips only the sign of the pitch.
    EXPECT_NEAR(FacePitch(a, b), 35.2644f, 1e-3); // above its destination: positive
    EXPECT_NEAR(FacePitch(b, a), -35.2644f, 1e-3);
}

TEST_F(EntityHelpers, LineXYZSeesTheTargetOnlyWithoutAWallAndLeavesItUnpickable) {
    auto observer = CreatePivot();
    auto target = CreatePivot();
    PositionEntity(target, 0, 0, 20);
    EntityRadius(target, 1);
    EntityPickMode(target, 2, 1);
    EXPECT_EQ(LineXYZ(observer, target), 1);
    // The target is left with pick mode 0 even though it was set to 2 before the check.
    EXPECT_EQ(*target->pick_mode, 0);

    // A pickable cube at z 10, scaled to 5 by 5 by 0.5, sits between the observer at the origin
    // and the target at z 20, so the same check now fails.
    auto wall = CreateCube();
    PositionEntity(wall, 0, 0, 10);
    ScaleEntity(wall, 5, 5, 0.5f);
    EntityPickMode(wall, 2, 1);
    EXPECT_EQ(LineXYZ(observer, target), 0);
    EXPECT_EQ(*target->pick_mode, 0);
}

} // namespace
