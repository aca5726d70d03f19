// The animation, action, constraint and rigid-body passes as the world update runs them.
#include "engine/core/Action.h"
#include "engine/core/Constraint.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/core/RigidBody.h"
#include "support/EngineFixture.h"
#include "tests/engine/core/AnimRig.h"

namespace {

class AnimWorldTest : public EngineTest {};

TEST_F(AnimWorldTest, UpdateWorldAdvancesAnimationsAndRunsActionsAtItsSpeed) {
    AnimRig rig;
    rig.mesh->Animate(1, 1, 1, 0);
    Pivot* walker = Pivot::CreatePivot();
    Action::CreateAction(walker, ACT_MOVEBY, nullptr, 0, 0, 10, 3);

    // Each update poses the time before advancing it: frame 0 is shown, then anim_time becomes 2.
    // The walker moves 3 along z per update.
    Global::UpdateWorld(2);
    rig.ExpectFrame(0, "first update");
    EXPECT_FLOAT_EQ(rig.mesh->anim_time, 2);
    EXPECT_FLOAT_EQ(walker->EntityZ(true), 3);
    Global::UpdateWorld(2);
    rig.ExpectFrame(2, "second update");
    EXPECT_FLOAT_EQ(walker->EntityZ(true), 6);
}

TEST_F(AnimWorldTest, PointsMovedByActionsAreConstrainedAndCarryTheirBodyInOneUpdate) {
    Pivot* body = Pivot::CreatePivot();
    Pivot* child = Pivot::CreatePivot(body);
    child->PositionEntity(1, 0, 0);
    Pivot* o = Pivot::CreatePivot();
    Pivot* x = Pivot::CreatePivot();
    Pivot* y = Pivot::CreatePivot();
    Pivot* z = Pivot::CreatePivot();
    x->PositionEntity(1, 0, 0);
    y->PositionEntity(0, 1, 0);
    z->PositionEntity(0, 0, 1);
    RigidBody::CreateRigidBody(body, o, x, y, z);
    // The action pushes x out to 2; the constraint pulls it back to 1.625 before the body is rebuilt.
    Action::CreateAction(x, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    Constraint::CreateConstraint(o, x, 1);
    // One update leaves o at x 0.375 and x at 1.625, so the body's x axis is 1.625 - 0.375 = 1.25.
    // The child, at local x 1, ends at 0.375 + 1.25.
    Global::UpdateWorld(1);
    EXPECT_FLOAT_EQ(o->mat.grid[3][0], 0.375f);
    EXPECT_FLOAT_EQ(body->mat.grid[0][0], 1.25f);
    EXPECT_FLOAT_EQ(child->mat.grid[3][0], 0.375f + 1.25f);
}

} // namespace
