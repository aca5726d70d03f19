// Actions: each kind over a few passes, ending and finishing off, chains, freeing, and freed entities.
#include "engine/core/Action.h"
#include "engine/core/Pivot.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

class ActionTest : public EngineTest {};

using Reading = std::array<float, 3>;

Reading Position(const Entity* e) {
    return {e->EntityX(true), e->EntityY(true), e->EntityZ(true)};
}
Reading Angles(const Entity* e) {
    return {e->EntityPitch(true), e->EntityYaw(true), e->EntityRoll(true)};
}
Reading Scale(const Entity* e) {
    return {e->sx, e->sy, e->sz};
}
// Only the first slot carries a value. The other two stay 0, so expected rows read {alpha, 0, 0}.
Reading Alpha(const Entity* e) {
    return {e->brush.alpha, 0, 0};
}
// Brush channels are scaled by 255 so readings compare with tint_to's arguments. A full channel of
// 1 reads 255.
Reading Colour(const Entity* e) {
    return {255 * e->brush.red, 255 * e->brush.green, 255 * e->brush.blue};
}

// Linear search. It is used to ask whether an action is currently on action_list or delete_list.
bool Has(const std::list<Action*>& list, const Action* a) {
    return std::find(list.begin(), list.end(), a) != list.end();
}

// One action kind, run for as many passes as after has rows. ended_at 0 means act is expected to
// stay nonzero on every listed pass.
struct KindCase {
    const char* name;
    int act;
    Reading abc;
    float rate;
    std::function<void(Pivot* ent, Pivot* target)> setup;
    std::function<Reading(const Entity*)> read;
    std::vector<Reading> after; // the reading after each pass
    int ended_at;               // the pass after which act is 0 (0: never)
};

// Without a printer gtest dumps the case's bytes, padding included.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionKinds : public EngineTest, public ::testing::WithParamInterface<KindCase> {};

// The reading is checked after every UpdateActions pass. For move_by, z goes 3, 6, 9. On pass 4
// the leftover 1 is less than the rate of 3, so the action ends without moving and z stays 9.
// fade_to goes the same way, from alpha 1 down by 0.3 to 0.1, and stops there.
TEST_P(ActionKinds, StepTowardTheGoalAndEndShortOfTheLastFraction) {
    const KindCase& c = GetParam();
    Pivot* ent = Pivot::CreatePivot();
    Pivot* target = Pivot::CreatePivot();
    // Setup runs before the action is created, placing or turning the entity or target as the case
    // needs.
    if (c.setup) c.setup(ent, target);
    Action* a = Action::CreateAction(ent, c.act, target, c.abc[0], c.abc[1], c.abc[2], c.rate);
    for (std::size_t pass = 1; pass <= c.after.size(); ++pass) {
        Action::UpdateActions();
        const Reading r = c.read(ent);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[i], c.after[pass - 1][i], 1e-3) << "pass " << pass << " [" << i << "]";
        // act must be 0 exactly from pass ended_at onward, and never when ended_at is 0.
        EXPECT_EQ(a->act == 0, c.ended_at != 0 && int(pass) >= c.ended_at) << "pass " << pass;
    }
}

// An empty function. The test checks it before calling, so cases given this skip setup.
const auto kNoSetup = std::function<void(Pivot*, Pivot*)>();

// Worked cases follow. move_by_along_own_axes: after a yaw of 90, a +z move of 4 at rate 2 lands
// at x -2 and then -4. track_by_point_reaches…: the point (0,0,3) in the space of a target at x 4
// is (4,0,3), 5 away. Steps of 2.5 give (2,0,1.5), then (4,0,3). track_by_distance_backs_off: a
// target 3 away backs the entity off by 1 a pass until it is 5 away at z -2. The entity then stays
// there.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ActionKinds,
    ::testing::Values(
        KindCase{
            "move_by", ACT_MOVEBY, {0, 0, 10}, 3, kNoSetup, Position, {{0, 0, 3}, {0, 0, 6}, {0, 0, 9}, {0, 0, 9}}, 4},
        KindCase{"move_by_along_own_axes",
                 ACT_MOVEBY,
                 {0, 0, 4},
                 2,
                 [](Pivot* e, Pivot*) { e->RotateEntity(0, 90, 0); },
                 Position,
                 {{-2, 0, 0}, {-4, 0, 0}, {-4, 0, 0}},
                 3},
        KindCase{"turn_by",
                 ACT_TURNBY,
                 {0, 90, 0},
                 30,
                 kNoSetup,
                 Angles,
                 {{0, 30, 0}, {0, 60, 0}, {0, 90, 0}, {0, 90, 0}},
                 4},
        KindCase{
            "vector_never_ends", ACT_VECTOR, {1, 2, 3}, 0, kNoSetup, Position, {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}}, 0},
        KindCase{"move_to", ACT_MOVETO, {6, 0, 0}, 3, kNoSetup, Position, {{3, 0, 0}, {6, 0, 0}, {6, 0, 0}}, 3},
        KindCase{"turn_to", ACT_TURNTO, {0, 50, 0}, 20, kNoSetup, Angles, {{0, 20, 0}, {0, 40, 0}, {0, 40, 0}}, 3},
        KindCase{
            "scale_to", ACT_SCALETO, {2, 2, 2}, 1.5f, kNoSetup, Scale, {{1.5f, 1.5f, 1.5f}, {2, 2, 2}, {2, 2, 2}}, 3},
        KindCase{"fade_to",
                 ACT_FADETO,
                 {0, 0, 0},
                 0.3f,
                 kNoSetup,
                 Alpha,
                 {{0.7f, 0, 0}, {0.4f, 0, 0}, {0.1f, 0, 0}, {0.1f, 0, 0}},
                 4},
        KindCase{"tint_to",
                 ACT_TINTTO,
                 {0, 255, 0},
                 170,
                 kNoSetup,
                 Colour,
                 {{170, 255, 170}, {85, 255, 85}, {0, 255, 0}, {0, 255, 0}},
                 4},
        KindCase{"track_by_point_moves_and_turns",
                 ACT_TRACK_BY_POINT,
                 {0, 0, 0},
                 4,
                 [](Pivot*, Pivot* t) {
                     // The target is moved and turned before the action is created.
                     t->PositionEntity(10, 0, 0);
                     t->RotateEntity(0, 6, 0);
                 },
                 [](const Entity* e) {
                     // Yaw goes in the second slot so one row checks both x and the turn.
                     return Reading{e->EntityX(true), e->EntityYaw(true), 0};
                 },
                 {{4, 4, 0}, {8, 4, 0}, {8, 4, 0}},
                 0},
        KindCase{"track_by_point_reaches_a_point_in_the_targets_space",
                 ACT_TRACK_BY_POINT,
                 {0, 0, 3},
                 2.5f,
                 [](Pivot*, Pivot* t) { t->PositionEntity(4, 0, 0); },
                 Position,
                 {{2, 0, 1.5f}, {4, 0, 3}, {4, 0, 3}},
                 0},
        KindCase{"track_by_distance_closes_in",
                 ACT_TRACK_BY_DISTANCE,
                 {5, 0, 0},
                 1,
                 [](Pivot*, Pivot* t) { t->PositionEntity(0, 0, 10); },
                 Position,
                 {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}},
                 0},
        KindCase{"track_by_distance_backs_off",
                 ACT_TRACK_BY_DISTANCE,
                 {5, 0, 0},
                 1,
                 [](Pivot*, Pivot* t) { t->PositionEntity(0, 0, 3); },
                 Position,
                 {{0, 0, -1}, {0, 0, -2}, {0, 0, -2}},
                 0},
        KindCase{"track_by_distance_only_turns_within_rate",
                 ACT_TRACK_BY_DISTANCE,
                 {5, 0, 0},
                 1,
                 [](Pivot*, Pivot* t) { t->PositionEntity(5.5f, 0, 0); },
                 [](const Entity* e) {
                     // 5.5 away against a wanted distance of 5 is within the rate of 1. The entity
                     // turns to face +x (yaw -90) and never moves.
                     return Reading{e->EntityX(true), e->EntityYaw(true), 0};
                 },
                 {{0, -90, 0}, {0, -90, 0}},
                 0},
        KindCase{"unknown_kind_does_nothing", 12, {1, 1, 1}, 1, kNoSetup, Position, {{0, 0, 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionTest, NewtonianKeepsTheMovementOfThePreviousUpdate) {
    Pivot* e = Pivot::CreatePivot();
    // The vector action moves first in each pass; the newtonian one then adds half of the last movement.
    Action::CreateAction(e, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    // The newtonian step adds rate times the x gained since its last step. Pass 1: the vector step
    // makes x 1, and 0.5 × 1 gives 1.5. Pass 2: the vector step makes x 2.5, and 0.5 × (2.5 − 1)
    // gives 3.25. a then holds 2.5.
    Action* n = Action::CreateAction(e, ACT_NEWTONIAN, nullptr, 0, 0, 0, 0.5f);
    Action::UpdateActions();
    EXPECT_FLOAT_EQ(e->EntityX(true), 1.5f);
    Action::UpdateActions();
    EXPECT_FLOAT_EQ(e->EntityX(true), 3.25f);
    EXPECT_FLOAT_EQ(n->a, 2.5f);
}

TEST_F(ActionTest, AnEndedActionIsFinishedOffOnTheNextPass) {
    Pivot* e = Pivot::CreatePivot();
    // A completed action is finished off in its first pass: endact 1, lifetime still 0.
    Action* done = Action::CreateAction(e, ACT_COMPLETED, nullptr, 0, 0, 0, 0);
    Action* move = Action::CreateAction(e, ACT_MOVEBY, nullptr, 0, 0, 10, 3);
    Action::UpdateActions();
    EXPECT_EQ(done->endact, 1);
    EXPECT_EQ(done->lifetime, 0);
    EXPECT_EQ(Action::delete_list, std::list<Action*>{done});
    for (int pass = 2; pass <= 4; ++pass)
        Action::UpdateActions();
    // Passes 1 to 3 moved z by 3 each. Pass 4 set act to 0 and counted lifetime 4, but the action
    // stays on action_list until the next pass.
    EXPECT_EQ(move->act, 0);
    EXPECT_EQ(move->lifetime, 4);
    EXPECT_TRUE(Has(Action::action_list, move));
    Action::UpdateActions();
    EXPECT_FALSE(Has(Action::action_list, move));
    EXPECT_TRUE(Has(Action::delete_list, move));
    EXPECT_EQ(move->endact, 1);
    EXPECT_FLOAT_EQ(e->EntityZ(true), 9);
    // c counted down from 10, three per pass, to the leftover 1 that was never moved.
    EXPECT_FLOAT_EQ(move->c, 1);
}

TEST_F(ActionTest, EndActionStillRunsTheStepOfThePassThatNoticesIt) {
    Pivot* e = Pivot::CreatePivot();
    Action* a = Action::CreateAction(e, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    // EndAction only clears act. The step of the next pass still runs, as the x of 1 shows.
    Action::EndAction(a);
    Action::UpdateActions();
    EXPECT_FLOAT_EQ(e->EntityX(true), 1);
    EXPECT_EQ(a->act, 0);
    Action::UpdateActions();
    // Ending on request leaves endact 2, against 1 for an action that ended by itself.
    EXPECT_EQ(a->endact, 2);
    EXPECT_TRUE(Has(Action::delete_list, a));
    EXPECT_FLOAT_EQ(e->EntityX(true), 1);

    Action* b = Action::CreateAction(e, ACT_COMPLETED, nullptr, 0, 0, 0, 0);
    Action::UpdateActions();
    // Ending an action that is already finished off leaves its endact at 1.
    Action::EndAction(b);
    EXPECT_EQ(b->endact, 1);
}

TEST_F(ActionTest, ChainedActionsStartInThePassThatFinishesTheFirst) {
    Pivot* e = Pivot::CreatePivot();
    Action* first = Action::CreateAction(e, ACT_MOVEBY, nullptr, 0, 0, 2, 2);
    Action* second = Action::CreateAction(e, ACT_MOVEBY, nullptr, 1, 0, 0, 1);
    Action* third = Action::CreateAction(e, ACT_MOVEBY, nullptr, 0, 1, 0, 1);
    Action::AppendAction(first, second);
    Action::AppendAction(second, third);
    // Appended actions wait outside action_list until the one before them is finished off.
    EXPECT_EQ(Action::action_list, std::list<Action*>{first});

    Action::UpdateActions(); // first moves 2
    Action::UpdateActions(); // first ends
    // second has not run yet, so its lifetime is still 0.
    EXPECT_EQ(second->lifetime, 0);
    EXPECT_FLOAT_EQ(e->EntityX(true), 0);
    Action::UpdateActions(); // first finished off; second takes its first step
    EXPECT_TRUE(Has(Action::delete_list, first));
    EXPECT_FLOAT_EQ(e->EntityX(true), 1);
    EXPECT_EQ(second->lifetime, 1);
    Action::UpdateActions(); // second ends
    Action::UpdateActions(); // second finished off; third steps
    EXPECT_FLOAT_EQ(e->EntityY(true), 1);
    EXPECT_EQ(Action::action_list, std::list<Action*>{third});
}

TEST_F(ActionTest, FreeActionReleasesOnlyOnceSomethingHasFinished) {
    Pivot* e = Pivot::CreatePivot();
    Action* a = Action::CreateAction(e, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    // Nothing has finished yet: the action is only stopped, and the next pass finishes it off.
    Action::FreeAction(a);
    EXPECT_EQ(a->act, 0);
    Action::UpdateActions();
    EXPECT_TRUE(Has(Action::delete_list, a));
    EXPECT_FLOAT_EQ(e->EntityX(true), 0);
    // Once something is on delete_list, FreeAction releases it: both delete_list and live_actions
    // empty.
    Action::FreeAction(a);
    EXPECT_TRUE(Action::delete_list.empty());
    EXPECT_TRUE(Action::live_actions.empty());
}

TEST_F(ActionTest, FreeingARunningActionTakesItOffEveryList) {
    Pivot* e = Pivot::CreatePivot();
    Action* done = Action::CreateAction(e, ACT_COMPLETED, nullptr, 0, 0, 0, 0);
    Action* running = Action::CreateAction(e, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    Action* waiting = Action::CreateAction(e, ACT_VECTOR, nullptr, 0, 1, 0, 0);
    Action* after = Action::CreateAction(e, ACT_VECTOR, nullptr, 0, 0, 1, 0);
    Action::AppendAction(running, waiting);
    Action::AppendAction(done, after);
    // after started in this pass and took its first z step.
    Action::UpdateActions(); // done finished off: after starts; running steps
    ASSERT_FALSE(Action::delete_list.empty());
    // With delete_list non-empty, the running action is taken off at once.
    Action::FreeAction(running);
    EXPECT_FALSE(Has(Action::action_list, running));
    // Its chained action is neither freed nor started.
    EXPECT_FALSE(Has(Action::action_list, waiting));
    EXPECT_EQ(waiting->act, ACT_VECTOR);
    Action::UpdateActions();
    // Final x 1 is the one step running took. z 2 is two steps by after. y 0 shows waiting never
    // ran.
    EXPECT_FLOAT_EQ(e->EntityX(true), 1);
    EXPECT_FLOAT_EQ(e->EntityY(true), 0);
    EXPECT_FLOAT_EQ(e->EntityZ(true), 2);
}

TEST_F(ActionTest, FreeingAnEntityEndsTheActionsThatNameIt) {
    Pivot* e = Pivot::CreatePivot();
    Pivot* leader = Pivot::CreatePivot();
    Pivot* other = Pivot::CreatePivot();
    leader->PositionEntity(0, 0, 1);
    Action* own = Action::CreateAction(e, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    Action* chained = Action::CreateAction(other, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    Action* waiting_on_e = Action::CreateAction(e, ACT_VECTOR, nullptr, 1, 0, 0, 0);
    Action* follow = Action::CreateAction(other, ACT_TRACK_BY_DISTANCE, leader, 1, 0, 0, 1);
    Action::AppendAction(own, chained);
    Action::AppendAction(follow, waiting_on_e);
    Action::UpdateActions();

    // Freeing e clears ent on actions run by e. The running one goes to delete_list with endact 2,
    // and its chained action on other starts.
    e->FreeEntity();
    EXPECT_EQ(own->ent, nullptr);
    EXPECT_EQ(own->endact, 2);
    EXPECT_TRUE(Has(Action::delete_list, own));
    EXPECT_TRUE(Has(Action::action_list, chained)); // the chain goes on
    EXPECT_EQ(waiting_on_e->ent, nullptr);
    EXPECT_EQ(waiting_on_e->act, 0);

    // Freeing the target clears target but keeps ent. The follow action goes to delete_list.
    leader->FreeEntity();
    EXPECT_EQ(follow->target, nullptr);
    EXPECT_EQ(follow->ent, other);
    EXPECT_TRUE(Has(Action::delete_list, follow));
    // The action that waited on the freed entity joins and is finished off in the same pass.
    Action::UpdateActions();
    EXPECT_TRUE(Has(Action::delete_list, waiting_on_e));
    EXPECT_EQ(Action::action_list, std::list<Action*>{chained});
    // This x of 1 is chained's single step, taken in the last pass.
    EXPECT_FLOAT_EQ(other->EntityX(true), 1);
}

} // namespace
