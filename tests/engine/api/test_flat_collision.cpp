// The flat functions of collisions, picking, actions, constraints and rigid bodies.
#include "engine/api/Functions.h"
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/core/Action.h"
#include "engine/core/Constraint.h"
#include "engine/core/Pivot.h"
#include "engine/core/RigidBody.h"
#include "engine/geometry/Mesh.h"
#include "support/FlatTable.h"

#include <algorithm>

namespace {

using FlatCollision = EngineTest;

// Reports whether the entity is in the engine's pickable list, by a linear search of
// Pick::ent_list; the pick-mode row uses it to see both joining and leaving.
bool Pickable(const Entity* e) {
    return std::find(Pick::ent_list.begin(), Pick::ent_list.end(), e) != Pick::ent_list.end();
}

/// A ball of type 1 moved from z = -10 to z = 10 through a sphere of type 2 at the origin, by flat functions.
Pivot* BallThroughSphere(Pivot*& target) {
    // Type 1 is checked against type 2 with method 1 and response 1; the pair is set up before the
    // entities move, so the UpdateWorld_ below has it to test.
    Collisions_(1, 2, 1, 1);
    target = CreatePivot_(nullptr);
    // The target's sphere has radius 1.5 and the ball's 0.5, so their centres meet 2 apart and the
    // contact on the target's surface lies at z = -1.5, the value the impact row checks.
    EntityRadius_(target, 1.5f, 0);
    EntityType_(target, 2, 0);
    Pivot* ball = CreatePivot_(nullptr);
    PositionEntity_(ball, 0, 0, -10, 0);
    EntityRadius_(ball, 0.5f, 0);
    EntityType_(ball, 1, 0);
    // Both entities are reset at their starting places, so the collision pass sweeps the ball from
    // z = -10 to z = 10 across the sphere rather than from where it was created.
    ResetEntity_(ball);
    ResetEntity_(target);
    PositionEntity_(ball, 0, 0, 10, 0);
    // One world update runs the sweep and records the single impact on the ball and, from the
    // other side, on the target.
    UpdateWorld_(1);
    return ball;
}

TEST_F(FlatCollision, CallsLeaveTheEngineAsTheirRowsSay) {
    RunRows({
        {"Collisions_ adds or updates a pair; ClearCollisions_ empties the list",
         [] {
             // The second call names the same 1-to-2 pair, so it replaces method 2 with 3 instead
             // of adding a second entry.
             Collisions_(1, 2, 2, 2);
             Collisions_(1, 2, 3, 1);
             ASSERT_EQ(CollisionPair::cp_list.size(), 1u);
             EXPECT_EQ(CollisionPair::cp_list.front()->col_method, 3);
             ClearCollisions_();
             EXPECT_TRUE(CollisionPair::cp_list.empty());
         }},
        {"EntityType_ passes -2 whole; recursive 256 is not recursive",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             Pivot* child = CreatePivot_(p);
             // 256 has a zero low byte; the child keeping type 0 shows the recursion flag is read
             // so that this value counts as off.
             int wide = 256;
             EntityType_(p, -2, wide);
             // The engine sees -2 whole: a moving entity of type 2.
             EXPECT_EQ(GetEntityType_(p), 2);
             // The negative type sets dynamic, while the stored type is its magnitude, 2.
             EXPECT_EQ(p->dynamic, 1);
             EXPECT_EQ(GetEntityType_(child), 0);
             // With a plain 1 the flag is on, and the type reaches the child too.
             EntityType_(p, 3, 1);
             EXPECT_EQ(GetEntityType_(child), 3);
         }},
        {"EntityRadius_ with radius y 0 takes radius x; EntityBox_ stores the box",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             // A radius y of 0 makes the y radius copy x, so both read 2.
             EntityRadius_(p, 2, 0);
             // The six box values go in as given; box_z is the third and box_d the sixth.
             EntityBox_(p, 1, 2, 3, 4, 5, 6);
             EXPECT_FLOAT_EQ(p->radius_x, 2);
             EXPECT_FLOAT_EQ(p->radius_y, 2);
             EXPECT_FLOAT_EQ(p->box_z, 3);
             EXPECT_FLOAT_EQ(p->box_d, 6);
         }},
        {"Impacts are numbered from 1; 0 and one past the count give 0 and null",
         [] {
             Pivot* target = nullptr;
             Pivot* ball = BallThroughSphere(target);
             // Impacts are counted from 1, and the ball hit the sphere once.
             ASSERT_EQ(CountCollisions_(ball), 1);
             EXPECT_EQ(CollisionEntity_(ball, 1), target);
             // The impact point is on the sphere's surface, and its normal points along -z, back
             // towards where the ball came from.
             EXPECT_NEAR(CollisionZ_(ball, 1), -1.5f, 1e-5f);
             EXPECT_NEAR(CollisionNZ_(ball, 1), -1, 1e-6f);
             // The target records the same impact, naming the ball as what collided with it.
             EXPECT_EQ(EntityCollided_(target, 1), ball);
             // 0 is below the first impact and 2 is one past the count; every reader gives 0 or
             // null for both rather than raising.
             for (int outside : {0, 2}) {
                 EXPECT_EQ(CollisionX_(ball, outside), 0);
                 EXPECT_EQ(CollisionNZ_(ball, outside), 0);
                 EXPECT_EQ(CollisionTime_(ball, outside), 0);
                 EXPECT_EQ(CollisionEntity_(ball, outside), nullptr);
                 EXPECT_EQ(CollisionSurface_(ball, outside), nullptr);
                 EXPECT_EQ(CollisionTriangle_(ball, outside), 0);
             }
         }},
        {"EntityPickMode_ joins and leaves the pickable list; obscurer 256 reads as 0",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             int wide = 257;
             // The obscurer argument 257 is read as 1, in line with only its low byte counting.
             EntityPickMode_(p, 1, wide);
             EXPECT_TRUE(Pickable(p));
             EXPECT_EQ(p->obscurer, 1);
             // Mode 0 takes the entity off the pickable list again.
             EntityPickMode_(p, 0, 0);
             EXPECT_FALSE(Pickable(p));
         }},
        {"LinePick_ fills the picked results; EntityVisible_ leaves them as they were",
         [] {
             Mesh* cube = CreateCube_(nullptr);
             // Setting a pick mode puts the cube in Pick::ent_list, the list the picks below
             // search.
             EntityPickMode_(cube, 2, 0);
             // The line starts at z = -10 and runs 20 along +z with radius 0, so it meets the
             // cube's near face at z = -1, whose normal is -1 along z.
             EXPECT_EQ(LinePick_(0, 0, -10, 0, 0, 20, 0), cube);
             EXPECT_EQ(PickedEntity_(), cube);
             EXPECT_NEAR(PickedZ_(), -1, 1e-4);
             EXPECT_NEAR(PickedNZ_(), -1, 1e-4);
             EXPECT_NE(PickedSurface_(), nullptr);
             // Time and triangle are saved so the checks below can show that EntityVisible_ does
             // not overwrite them.
             const float time = PickedTime_();
             const int triangle = PickedTriangle_();
             Pivot* a = CreatePivot_(nullptr);
             PositionEntity_(a, 0, 0, -10, 0);
             Pivot* b = CreatePivot_(nullptr);
             PositionEntity_(b, 0, 0, 10, 0);
             // The straight line from a to b passes through the cube, so b is hidden.
             EXPECT_EQ(EntityVisible_(a, b), 0);
             // Moving b to y 5 makes the line run beside the cube, so b becomes visible.
             PositionEntity_(b, 0, 5, -10, 0);
             EXPECT_EQ(EntityVisible_(a, b), 1);
             // After both visibility tests the picked values still describe the LinePick_ hit.
             EXPECT_EQ(PickedEntity_(), cube);
             EXPECT_NEAR(PickedZ_(), -1, 1e-4);
             EXPECT_EQ(PickedTime_(), time);
             EXPECT_EQ(PickedTriangle_(), triangle);
         }},
        {"EntityPick_ looks along the entity's +z",
         [] {
             Mesh* cube = CreateCube_(nullptr);
             EntityPickMode_(cube, 3, 0);
             Pivot* eye = CreatePivot_(nullptr);
             PositionEntity_(eye, 0, 0, -10, 0);
             // The eye at z = -10 is 9 from the cube's near face at z = -1, so range 5 falls short
             // and range 20 reaches it.
             EXPECT_EQ(EntityPick_(eye, 5), nullptr);
             EXPECT_EQ(EntityPick_(eye, 20), cube);
             // A 180 turn about y points the eye's +z away from the cube, so the same range finds
             // nothing.
             TurnEntity_(eye, 0, 180, 0, 0);
             EXPECT_EQ(EntityPick_(eye, 20), nullptr);
         }},
        {"Constraints and rigid bodies are listed and freed",
         [] {
             Pivot* a = CreatePivot_(nullptr);
             Pivot* b = CreatePivot_(nullptr);
             // The last argument is the length; length_sq keeps its square, 3 * 3 = 9.
             Constraint* c = CreateConstraint_(a, b, 3);
             ASSERT_EQ(Constraint::constraint_list.size(), 1u);
             EXPECT_FLOAT_EQ(c->length_sq, 9);
             // Freeing takes the constraint off the list it joined on creation.
             FreeConstraint_(c);
             EXPECT_TRUE(Constraint::constraint_list.empty());
             // The first of the five pivots becomes the body; the other four are not checked here.
             RigidBody* r = CreateRigidBody_(a, b, CreatePivot_(nullptr), CreatePivot_(nullptr), CreatePivot_(nullptr));
             ASSERT_EQ(RigidBody::rigidbody_list.size(), 1u);
             EXPECT_EQ(r->body, a);
             FreeRigidBody_(r);
             EXPECT_TRUE(RigidBody::rigidbody_list.empty());
         }},
    });
}

/// Each action function fixes its kind and fills target, a, b, c and rate as its row says.
TEST_F(FlatCollision, ActionFunctionsFillTheirKinds) {
    // e is the entity every action acts on; t is the target of the two tracking actions.
    Pivot* e = CreatePivot_(nullptr);
    Pivot* t = CreatePivot_(nullptr);
    // Each row's action is made while the array is built, so all ten exist before the loop and the
    // list count below covers them; rows without a target expect null, and values a call does not
    // take expect 0.
    const struct {
        const char* call;
        Action* action;
        int kind;
        Entity* target;
        float a, b, c, rate;
    } rows[] = {
        {"ActMoveBy_", ActMoveBy_(e, 1, 2, 3, 0.5f), 1, nullptr, 1, 2, 3, 0.5f},
        {"ActTurnBy_", ActTurnBy_(e, 4, 5, 6, 0.25f), 2, nullptr, 4, 5, 6, 0.25f},
        {"ActVector_", ActVector_(e, 7, 8, 9), 3, nullptr, 7, 8, 9, 0},
        {"ActMoveTo_", ActMoveTo_(e, 1, 1, 1, 2), 4, nullptr, 1, 1, 1, 2},
        {"ActTurnTo_", ActTurnTo_(e, 10, 20, 30, 3), 5, nullptr, 10, 20, 30, 3},
        {"ActScaleTo_", ActScaleTo_(e, 2, 2, 2, 0.1f), 6, nullptr, 2, 2, 2, 0.1f},
        {"ActFadeTo_", ActFadeTo_(e, 0.5f, 0.01f), 7, nullptr, 0.5f, 0, 0, 0.01f},
        {"ActTintTo_", ActTintTo_(e, 255, 128, 0, 4), 8, nullptr, 255, 128, 0, 4},
        {"ActTrackByPoint_", ActTrackByPoint_(e, t, 0, 1, -2, 0.3f), 9, t, 0, 1, -2, 0.3f},
        {"ActTrackByDistance_", ActTrackByDistance_(e, t, 10, 1), 10, t, 10, 0, 0, 1},
    };
    for (const auto& row : rows) {
        // Names the row's function in any failure message.
        SCOPED_TRACE(row.call);
        ASSERT_NE(row.action, nullptr);
        EXPECT_EQ(row.action->act, row.kind);
        EXPECT_EQ(row.action->ent, e);
        EXPECT_EQ(row.action->target, row.target);
        EXPECT_FLOAT_EQ(row.action->a, row.a);
        EXPECT_FLOAT_EQ(row.action->b, row.b);
        EXPECT_FLOAT_EQ(row.action->c, row.c);
        EXPECT_FLOAT_EQ(row.action->rate, row.rate);
    }
    // Ten calls leave ten entries on the action list.
    EXPECT_EQ(Action::action_list.size(), 10u);
}

TEST_F(FlatCollision, ActNewtonianStartsFromTheWorldPositionInApiAxes) {
    // The parent sits at x 1 and the child at local (0, 2, 3), so the child's world position is
    // (1, 2, 3), which the action stores as its start in a, b and c.
    Pivot* parent = CreatePivot_(nullptr);
    PositionEntity_(parent, 1, 0, 0, 0);
    Pivot* e = CreatePivot_(parent);
    PositionEntity_(e, 0, 2, 3, 0);
    Action* a = ActNewtonian_(e, 0.5f);
    EXPECT_EQ(a->act, 11);
    EXPECT_EQ(a->target, nullptr);
    EXPECT_FLOAT_EQ(a->a, 1);
    EXPECT_FLOAT_EQ(a->b, 2);
    EXPECT_FLOAT_EQ(a->c, 3);
    EXPECT_FLOAT_EQ(a->rate, 0.5f);
}

TEST_F(FlatCollision, ChainedActionsWaitAndEndedOnesFinish) {
    Pivot* e = CreatePivot_(nullptr);
    Action* first = ActMoveBy_(e, 0, 0, 10, 1);
    Action* next = ActMoveBy_(e, 5, 0, 0, 1);
    // Appending puts next behind first rather than on the list, so the list still holds one
    // action.
    AppendAction_(first, next);
    EXPECT_EQ(Action::action_list.size(), 1u);
    // Ending does not remove first at once; the following update only sets its kind to 0.
    EndAction_(first);
    UpdateWorld_(1);
    EXPECT_EQ(first->act, 0);
    // The next pass finishes the ended action off, and the one waiting behind it takes its place.
    UpdateWorld_(1);
    EXPECT_EQ(Action::action_list.size(), 1u);
    EXPECT_EQ(Action::action_list.front(), next);
    // The check after the free compares pointer values only and does not read the freed action.
    FreeAction_(first);
    EXPECT_EQ(std::count(Action::live_actions.begin(), Action::live_actions.end(), first), 0);
}

} // namespace
