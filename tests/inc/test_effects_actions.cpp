// The action type and the action commands: what each Act command binds, a move-by stepped over its updates,
// the angle signs of the turn kinds, ending, chaining and freeing (including the update between an action's
// end and its finishing off), and the action mirror staying in step with the engine's running list.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/core/Entity.h"
#include "inc/TAction.h"
#include "inc/TGlobal.h"
#include "inc/TPivot.h"
#include "inc/Tessaloom.h"
#include "inc/functions/EffectObjectCommands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class EffectsActionsTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }

    static int Running() { return StaticListSize_(ACTION_class, ACTION_action_list); }

    /// The mirror holds the wrappers of the engine's running actions, in order.
    static void ExpectMirrorInStep() {
        std::vector<Action*> engine;
        int index = 0;
        for (int i = 0; i < Running(); ++i)
            engine.push_back(StaticIterListAction_(ACTION_class, ACTION_action_list, index));
        std::vector<Action*> mirrored;
        for (const auto& a : TAction::action_list)
            mirrored.push_back(TAction::GetInstance(a));
        EXPECT_EQ(mirrored, engine);
    }
};

TEST_F(EffectsActionsTest, EachActCommandBindsItsKindValuesAndTarget) {
    auto ent = TPivot::CreatePivot();
    auto other = TPivot::CreatePivot();
    ent->PositionEntity(1, 2, 3);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TAction>()> make;
        int kind;
        float a, b, c, rate;
        bool targeted;
    };
    const std::vector<Case> cases = {
        {"ActMoveBy", [&] { return ActMoveBy(ent, 1, 2, 3, 0.5f); }, ACT_MOVEBY, 1, 2, 3, 0.5f, false},
        {"ActTurnBy", [&] { return ActTurnBy(ent, 10, -20, 30, 2); }, ACT_TURNBY, 10, -20, 30, 2, false},
        {"ActVector", [&] { return ActVector(ent, 0, 0, 1); }, ACT_VECTOR, 0, 0, 1, 0, false},
        {"ActMoveTo", [&] { return ActMoveTo(ent, 4, 5, 6, 1); }, ACT_MOVETO, 4, 5, 6, 1, false},
        {"ActTurnTo", [&] { return ActTurnTo(ent, 0, 90, 0, 3); }, ACT_TURNTO, 0, 90, 0, 3, false},
        {"ActScaleTo", [&] { return ActScaleTo(ent, 2, 2, 2, 0.1f); }, ACT_SCALETO, 2, 2, 2, 0.1f, false},
        {"ActFadeTo", [&] { return ActFadeTo(ent, 0.25f, 0.05f); }, ACT_FADETO, 0.25f, 0, 0, 0.05f, false},
        {"ActTintTo", [&] { return ActTintTo(ent, 255, 128, 0, 5); }, ACT_TINTTO, 255, 128, 0, 5, false},
        {"ActTrackByPoint", [&] { return ActTrackByPoint(ent, other, 0, 1, -2, 0.5f); }, ACT_TRACK_BY_POINT, 0, 1, -2,
         0.5f, true},
        {"ActTrackByDistance", [&] { return ActTrackByDistance(ent, other, 5, 1); }, ACT_TRACK_BY_DISTANCE, 5, 0, 0, 1,
         true},
        // The start values are the entity's world position, z as the API gives it.
        {"ActNewtonian", [&] { return ActNewtonian(ent, 0.9f); }, ACT_NEWTONIAN, 1, 2, 3, 0.9f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto act = c.make();
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->exists, 1);
        EXPECT_EQ(*act->act, c.kind);
        EXPECT_FLOAT_EQ(*act->a, c.a);
        EXPECT_FLOAT_EQ(*act->b, c.b);
        EXPECT_FLOAT_EQ(*act->c, c.c);
        EXPECT_FLOAT_EQ(*act->rate, c.rate);
        EXPECT_EQ(*act->endact, 0);
        EXPECT_EQ(*act->lifetime, 0);
        EXPECT_EQ(act->ent, ent);
        EXPECT_EQ(act->target, c.targeted ? other : nullptr);
        EXPECT_EQ(TAction::GetObject(TAction::GetInstance(act)), act);
        EXPECT_EQ(TAction::action_list.ToVector().back(), act);
    }
    ExpectMirrorInStep();
}

TEST_F(EffectsActionsTest, MoveByStepsOneUnitForTenUpdatesThenFinishesWithoutMoving) {
    auto ent = TPivot::CreatePivot();
    auto act = ActMoveBy(ent, 0, 0, 10, 1);
    // Freed while running: nothing happens.
    FreeAction(act);
    EXPECT_EQ(act->exists, 1);
    EXPECT_TRUE(TAction::action_list.Contains(act.get()));

    // update, z after it, kind after it, remaining c after it
    const struct {
        int update;
        float z;
        int kind;
        float left;
    } rows[] = {{1, 1, 1, 9}, {2, 2, 1, 8}, {5, 5, 1, 5}, {9, 9, 1, 1}, {10, 10, 1, 0}, {11, 10, 0, 0}};
    int done = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("update " + std::to_string(row.update));
        for (; done < row.update; ++done)
            UpdateWorld_(1);
        EXPECT_NEAR(ent->EntityZ(), row.z, 1e-4);
        EXPECT_NEAR(ent->EntityX(), 0, 1e-4);
        EXPECT_EQ(*act->act, row.kind);
        EXPECT_NEAR(*act->c, row.left, 1e-4);
    }
    EXPECT_EQ(*act->endact, 0); // not yet finished off
    UpdateWorld_(1);
    EXPECT_EQ(*act->endact, 1);
    EXPECT_EQ(*act->lifetime, 0);
    EXPECT_NEAR(ent->EntityZ(), 10, 1e-4);
    EndAction(act); // already finished by itself: endact stays 1
    EXPECT_EQ(*act->endact, 1);

    FreeAction(act);
    EXPECT_EQ(act->exists, 0);
    EXPECT_FALSE(TAction::action_list.Contains(act.get()));
    EXPECT_EQ(TAction::GetObject(TAction::GetInstance(act)), nullptr);
    FreeAction(act); // a second free does nothing
    EXPECT_EQ(act->exists, 0);
    ExpectMirrorInStep();
}

TEST_F(EffectsActionsTest, TurnAnglesCrossAsGivenAndAnOversizedRateNeverMoves) {
    // Action angles go to the engine unchanged, so an action's pitch is the engine's, the negative of the
    // API's pitch; yaw and roll read back as given.
    const struct {
        const char* label;
        float a, b, c;
        float pitch, yaw, roll;
    } rows[] = {
        {"pitch", 20, 0, 0, -20, 0, 0},
        {"yaw", 0, 20, 0, 0, 20, 0},
        {"roll", 0, 0, -20, 0, 0, -20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto ent = TPivot::CreatePivot();
        auto act = ActTurnBy(ent, row.a, row.b, row.c, 5);
        for (int i = 0; i < 4; ++i)
            UpdateWorld_(1);
        EXPECT_NEAR(ent->EntityPitch(), row.pitch, 1e-3);
        EXPECT_NEAR(ent->EntityYaw(), row.yaw, 1e-3);
        EXPECT_NEAR(ent->EntityRoll(), row.roll, 1e-3);
    }

    auto ent = TPivot::CreatePivot();
    auto turn_to = ActTurnTo(ent, 0, 90, 0, 30);
    for (int i = 0; i < 3; ++i)
        UpdateWorld_(1);
    EXPECT_NEAR(ent->EntityYaw(1), 90, 1e-3);

    auto still = TPivot::CreatePivot();
    auto big = ActMoveBy(still, 0, 0, 3, 5);
    UpdateWorld_(1);
    EXPECT_EQ(*big->act, ACT_COMPLETED);
    EXPECT_NEAR(still->EntityZ(), 0, 1e-6);
}

TEST_F(EffectsActionsTest, TintWorksInColourUnitsAndVectorRunsUntilEnded) {
    auto ent = TPivot::CreatePivot();
    auto tint = ActTintTo(ent, 255, 0, 0, 51);
    for (int i = 0; i < 5; ++i)
        UpdateWorld_(1);
    // 255 in steps of 51 is five updates on the 0-255 scale.
    EXPECT_NEAR(TEntity::GetInstance(ent)->brush.red * 255, 255, 0.5);

    auto mover = TPivot::CreatePivot();
    auto vec = ActVector(mover, 0, 0, 1);
    for (int i = 0; i < 3; ++i)
        UpdateWorld_(1);
    EXPECT_NEAR(mover->EntityZ(), 3, 1e-4);
    EndAction(vec);
    EXPECT_EQ(*vec->endact, 2);
    EndAction(vec);
    EXPECT_EQ(*vec->endact, 2);
    UpdateWorld_(1); // the step of the update that sees endact still runs
    EXPECT_NEAR(mover->EntityZ(), 4, 1e-4);
    EXPECT_EQ(*vec->act, ACT_COMPLETED);
    UpdateWorld_(1);
    EXPECT_NEAR(mover->EntityZ(), 4, 1e-4);
    EXPECT_EQ(*vec->endact, 2);

    // Newtonian carries on what moved it since its last step; nothing on the first update if nothing did.
    auto drifter = TPivot::CreatePivot();
    auto newton = ActNewtonian(drifter, 1);
    UpdateWorld_(1);
    EXPECT_NEAR(drifter->EntityX(), 0, 1e-5);
    drifter->MoveEntity(2, 0, 0);
    UpdateWorld_(1);
    EXPECT_NEAR(drifter->EntityX(), 4, 1e-4);
}

TEST_F(EffectsActionsTest, AChainedActionStaysMirroredAndNewOnesStillJoinLast) {
    auto ent = TPivot::CreatePivot();
    auto a1 = ActMoveBy(ent, 0, 0, 2, 1);
    auto a2 = ActMoveBy(ent, 3, 0, 0, 1);
    AppendAction(a1, a2);
    EXPECT_EQ(Running(), 1);
    EXPECT_TRUE(TAction::action_list.Contains(a2.get()));
    auto a3 = ActFadeTo(ent, 0, 0.1f);
    EXPECT_EQ(TAction::action_list.ToVector().back(), a3);
    EXPECT_EQ(TAction::action_list.Count(), 3);

    // a2 waits until a1 is finished off, then moves along x.
    for (int i = 0; i < 3; ++i)
        UpdateWorld_(1);
    EXPECT_NEAR(ent->EntityX(), 0, 1e-4);
    UpdateWorld_(1);
    EXPECT_NEAR(ent->EntityX(), 1, 1e-4);

    // Rebuilt from the engine, the mirror holds the running actions only.
    TAction::CopyList_(TAction::action_list);
    ExpectMirrorInStep();
    EXPECT_EQ(TAction::action_list_id, Running());
}

TEST_F(EffectsActionsTest, FreeingBetweenAnEndAndItsFinishingOffNeverLeavesAFreedActionRunning) {
    auto ent = TPivot::CreatePivot();
    // Nothing finished yet: the engine would only stop it, so the wrapper stays for a later free.
    auto first = ActMoveBy(ent, 0, 0, 1, 5);
    UpdateWorld_(1);
    ASSERT_EQ(*first->act, ACT_COMPLETED);
    FreeAction(first);
    EXPECT_EQ(first->exists, 1);
    EXPECT_TRUE(TAction::action_list.Contains(first.get()));
    UpdateWorld_(1);
    FreeAction(first);
    EXPECT_EQ(first->exists, 0);

    // With another action waiting to be freed, the one in the gap leaves the running list as it goes.
    auto waiting = ActMoveBy(ent, 0, 0, 1, 5);
    UpdateWorld_(1);
    UpdateWorld_(1); // finished off: it waits in the engine's ended actions
    auto gap = ActMoveBy(ent, 0, 0, 1, 5);
    UpdateWorld_(1);
    ASSERT_EQ(*gap->act, ACT_COMPLETED);
    const int before = Running();
    FreeAction(gap);
    EXPECT_EQ(gap->exists, 0);
    EXPECT_EQ(Running(), before - 1);
    auto next = ActMoveBy(ent, 1, 0, 0, 1);
    EXPECT_EQ(TAction::action_list.ToVector().back(), next);
    UpdateWorld_(1);
    UpdateWorld_(1);
    EXPECT_NEAR(ent->EntityX(), 1, 1e-4);
    FreeAction(waiting);
    EXPECT_EQ(waiting->exists, 0);
    ExpectMirrorInStep();
}

TEST_F(EffectsActionsTest, NullOrFreedArgumentsAreRefused) {
    auto ent = TPivot::CreatePivot();
    auto gone = TPivot::CreatePivot();
    gone->FreeEntity();
    auto act = ActMoveBy(ent, 0, 0, 1, 1);
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"ActMoveBy", [] { ActMoveBy(nullptr, 0, 0, 1, 1); }},
        {"ActNewtonian", [] { ActNewtonian(nullptr, 1); }},
        {"ActVector on a freed entity", [&] { ActVector(gone, 0, 0, 1); }},
        {"ActTrackByPoint without target", [&] { ActTrackByPoint(ent, nullptr, 0, 0, 0, 1); }},
        {"ActTrackByDistance without target", [&] { ActTrackByDistance(ent, nullptr, 1, 1); }},
        {"AppendAction", [&] { AppendAction(nullptr, act); }},
        {"AppendAction of Null", [&] { AppendAction(act, nullptr); }},
        {"FreeAction", [] { FreeAction(nullptr); }},
        {"EndAction", [] { EndAction(nullptr); }},
    };
    const int running = Running();
    for (const auto& [label, call] : cases) {
        SCOPED_TRACE(label);
        EXPECT_THROW(call(), RuntimeError);
    }
    EXPECT_EQ(Running(), running);
}

} // namespace
