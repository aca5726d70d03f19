// Collision pairs and the collision pass, with pivots as spheres and boxes.
#include "CollisionFixture.h"
#include "engine/collision/CollisionPass.h"

#include <gtest/gtest.h>

// Registering (1, 2) again after (3, 2) keeps the pair count at two, and the front pair takes the
// newer method 3 and response 1, so a repeat call replaces the entry instead of appending one.
TEST_F(CollisionPassTest, RegisteringAPairAgainUpdatesItInPlace) {
    Global::Collisions(1, 2, 2, 2);
    Global::Collisions(3, 2, 1, 1);
    Global::Collisions(1, 2, 3, 1);
    ASSERT_EQ(CollisionPair::cp_list.size(), 2u);
    const CollisionPair* first = CollisionPair::cp_list.front();
    EXPECT_EQ(first->src_type, 1);
    EXPECT_EQ(first->col_method, 3);
    EXPECT_EQ(first->response, 1);
    Global::ClearCollisions();
    EXPECT_TRUE(CollisionPair::cp_list.empty());
}

TEST_F(CollisionPassTest, TypesOutsideTheListsAreRefused) {
    // Each pair has one side outside 0 to 99 (100, -1, -3, 1000), so none is added and the log
    // names the range.
    for (auto [src, des] : {std::pair{100, 1}, {1, -1}, {-3, 2}, {1, 1000}})
        Global::Collisions(src, des, 1, 1);
    EXPECT_TRUE(CollisionPair::cp_list.empty());
    EXPECT_TRUE(Logged("must be 0 to 99"));
    Pivot* p = Pivot::CreatePivot();
    // A type of 150 is also refused, leaving the pivot's type at 0.
    p->EntityType(150);
    EXPECT_EQ(p->collision_type, 0);
}

// The wanted height is the box top (1) plus radius_y plus a 0.001 gap scaled into y: 1 + 0.5 +
// 0.001 = 1.501, and for ry = 1 with rx = 0.5 the gap doubles, giving 1 + 1 + 0.002 = 2.002.
TEST_F(CollisionPassTest, SphereDroppedOnABoxStopsOnItsTop) {
    // The box turns with its entity but never takes its scale; an ellipsoid rests radius_y above it.
    struct Case {
        const char* name;
        float yaw, scale, rx, ry, want_y;
    } cases[] = {
        {"plain", 0, 1, 0.5f, 0.5f, 1.501f},
        {"turned", 45, 1, 0.5f, 0.5f, 1.501f},
        {"scaled entity, unscaled box", 0, 3, 0.5f, 0.5f, 1.501f},
        {"tall ellipsoid", 0, 1, 0.5f, 1, 2.002f},
        {"tall ellipsoid on a turned box", 30, 1, 0.5f, 1, 2.002f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty engine, so the block and pair of the previous case cannot
        // take part.
        ResetEngine();
        Global::Collisions(1, 2, 3, 2);
        Pivot* block = Block(2);
        block->RotateEntity(0, c.yaw, 0);
        block->ScaleEntity(c.scale, c.scale, c.scale);
        // (0.3, -0.2) lies inside the 4-by-4 footprint at every yaw used, so the drop from 5 to -5
        // always crosses the top.
        Pivot* ball = Ball(0.3f, 5, -0.2f, c.rx, 1);
        ball->EntityRadius(c.rx, c.ry);
        Drop(ball, -5);
        // The move is straight down, so the sliding response (2) leaves x and z where they
        // started.
        EXPECT_NEAR(ball->EntityY(), c.want_y, 1e-5f);
        EXPECT_NEAR(ball->EntityX(), 0.3f, 1e-6f);
        EXPECT_NEAR(ball->EntityZ(), -0.2f, 1e-6f);
    }
}

// The sphere method uses radii only: the ball stops at -(1.5 + 0.5) - 0.001 = -2.001, the impact
// lies on the target's surface at z = -1.5, and its normal points back along -z.
TEST_F(CollisionPassTest, ImpactsNameTheDestinationPointAndNormal) {
    Global::Collisions(1, 2, 1, 1);
    Pivot* target = Ball(0, 0, 0, 1.5f, 2);
    target->EntityBox(-9, -9, -9, 18, 18, 18); // not used by the sphere method
    Pivot* ball = Ball(0, 0, -10, 0.5f, 1);
    RecordFrame();
    ball->PositionEntity(0, 0, 10);
    Global::UpdateCollisions();
    EXPECT_NEAR(ball->EntityZ(), -2.001f, 1e-5f);
    ASSERT_EQ(ball->CountCollisions(), 1);
    EXPECT_EQ(ball->CollisionEntity(1), target);
    EXPECT_NEAR(ball->CollisionZ(1), -1.5f, 1e-5f);
    EXPECT_NEAR(ball->CollisionNZ(1), -1, 1e-6f);
    // A pivot has no mesh, so an impact on it names no surface and triangle 0.
    EXPECT_EQ(ball->CollisionSurface(1), nullptr);
    EXPECT_EQ(ball->CollisionTriangle(1), 0);
    EXPECT_EQ(target->EntityCollided(1), ball);
}

TEST_F(CollisionPassTest, EachFrameReportsOnlyItsOwnImpactsNewestFirst) {
    Global::Collisions(1, 2, 3, 2);
    Global::Collisions(1, 3, 1, 1);
    Pivot* floor = Block(2);
    Pivot* post = Ball(3, 1.5f, 0, 0.5f, 3);
    Pivot* a = Ball(0, 3, 0, 0.5f, 1);
    Pivot* b = Ball(-1, 3, 1, 0.5f, 1);
    Pivot* idle = Ball(20, 3, 0, 0.5f, 1);
    // From y = 3, the balls reach 2 and then 1, when they land on the top at 1; later frames still
    // hit, but the count stays 1 because each pass replaces the old impacts.
    for (int frame = 0; frame < 3; ++frame) {
        RecordFrame();
        a->TranslateEntity(0, -1, 0);
        b->TranslateEntity(0, -1, 0);
        Global::UpdateCollisions();
    }
    EXPECT_EQ(a->CountCollisions(), 1);
    EXPECT_EQ(b->CountCollisions(), 1);
    // idle has a source type but never moves, so the pass records nothing and leaves it at 3.
    EXPECT_EQ(idle->CountCollisions(), 0);
    EXPECT_EQ(idle->EntityY(), 3);

    // One move that meets the floor (first pair), then the post (second pair): the newer impact comes first.
    RecordFrame();
    // The move from about (0, 1.5, 0) to (4, 0.8, 0) slides along the floor and then reaches the
    // post at x = 3, which stops it.
    a->PositionEntity(4, 0.8f, 0);
    Global::UpdateCollisions();
    ASSERT_EQ(a->CountCollisions(), 2);
    EXPECT_EQ(a->CollisionEntity(1), post);
    EXPECT_EQ(a->CollisionEntity(2), floor);
}

TEST_F(CollisionPassTest, HiddenSourcesStayPutAndHiddenDestinationsAreIgnored) {
    Global::Collisions(1, 2, 1, 1);
    Pivot* wall = Ball(0, 0, 0, 1, 2);
    Pivot* a = Ball(0, 0, -5, 0.5f, 1);
    RecordFrame();
    a->PositionEntity(0, 0, 0);
    Global::UpdateCollisions();
    ASSERT_EQ(a->CountCollisions(), 1);

    // Hiding the parent hides a: it is not swept, so it ends at z = 5, past the wall, with no
    // impacts.
    Pivot* group = Pivot::CreatePivot();
    a->EntityParent(group);
    group->HideEntity();
    RecordFrame();
    a->PositionEntity(0, 0, 5, true);
    Global::UpdateCollisions();
    EXPECT_EQ(a->CountCollisions(), 0);
    EXPECT_EQ(a->EntityZ(true), 5);

    group->ShowEntity();
    // A hidden wall is skipped: the move back to -5 meets nothing.
    wall->HideEntity();
    RecordFrame();
    a->PositionEntity(0, 0, -5, true);
    Global::UpdateCollisions();
    EXPECT_EQ(a->CountCollisions(), 0);
    EXPECT_EQ(a->EntityZ(true), -5);
}

TEST_F(CollisionPassTest, AnEntityNeverCollidesWithItself) {
    // a and b share type 1 under a 1-to-1 pair; a starts inside its own sphere, yet it moves
    // freely.
    Global::Collisions(1, 1, 1, 1);
    Pivot* a = Ball(0, 0, 0, 1, 1);
    Pivot* b = Ball(0, 0, 10, 1, 1);
    RecordFrame();
    a->PositionEntity(0, 0, 0.5f);
    Global::UpdateCollisions();
    EXPECT_EQ(a->CountCollisions(), 0);
    EXPECT_EQ(a->EntityZ(), 0.5f);
    RecordFrame();
    a->PositionEntity(0, 0, 20);
    Global::UpdateCollisions();
    ASSERT_EQ(a->CountCollisions(), 1);
    EXPECT_EQ(a->CollisionEntity(1), b);
    // Meeting b: 10 - (1 + 1) - 0.001 = 7.999.
    EXPECT_NEAR(a->EntityZ(), 7.999f, 1e-5f);
}

TEST_F(CollisionPassTest, PlacedOrResetByHandIsNotSweptFromTheOldPlace) {
    Global::Collisions(1, 2, 3, 2);
    Block(2);
    Pivot* a = Ball(0, 5, 0, 0.5f, 1);
    RecordFrame();
    a->PositionEntity(0, -5, 0);
    // ResetEntity makes the placed position the start of the move, so nothing lies between.
    a->ResetEntity();
    Global::UpdateCollisions();
    EXPECT_EQ(a->EntityY(), -5);
    EXPECT_EQ(a->CountCollisions(), 0);

    a->PositionEntity(0, 5, 0);
    a->EntityType(1); // setting the type also starts the next move here
    Global::UpdateCollisions();
    EXPECT_EQ(a->EntityY(), 5);
}

TEST_F(CollisionPassTest, AMovingDestinationIsMetWhereItWasAtTheLastRender) {
    Global::Collisions(1, 2, 3, 1);
    Pivot* lift = Block(-2);
    Pivot* a = Ball(0, 5, 0, 0.5f, 1);
    RecordFrame();
    // RecordFrame has already stored the lift at its old place, so the ball rests on the top at y
    // = 1 (1.501), not at y = 3.
    lift->TranslateEntity(0, 2, 0); // its move this frame does not count yet
    a->PositionEntity(0, 0, 0);
    Global::UpdateCollisions();
    EXPECT_NEAR(a->EntityY(), 1.501f, 1e-5f);
}

TEST_F(CollisionPassTest, FreeingADestinationDropsImpactsThatNameIt) {
    Global::Collisions(1, 2, 1, 1);
    Global::Collisions(1, 3, 1, 1);
    Pivot* near_one = Ball(0, 0, 0, 1, 2);
    Pivot* a = Ball(0, 0, -5, 0.5f, 1);
    Ball(0, 0, 5, 1, 3);
    RecordFrame();
    a->PositionEntity(0, 0, 0);
    Global::UpdateCollisions();
    ASSERT_EQ(a->CountCollisions(), 1);
    // Freeing a destination removes the source's impacts on it.
    near_one->FreeEntity();
    EXPECT_EQ(a->CountCollisions(), 0);
    EXPECT_EQ(a->EntityCollided(2), nullptr);

    // A freed source is never visited again.
    a->FreeEntity();
    Global::UpdateCollisions();
    EXPECT_TRUE(CollisionPair::ent_lists[1].empty());
}

TEST_F(CollisionPassTest, RepositionCollidedAndEntityMoved) {
    Global::Collisions(1, 2, 1, 1);
    Ball(0, 0, 0, 1, 2);
    Pivot* a = Ball(0, 0, -5, 0.5f, 1);
    RecordFrame();
    // EntityMoved compares against the position RecordFrame stored.
    EXPECT_FALSE(EntityMoved(a));
    a->PositionEntity(0, 0, 0);
    EXPECT_TRUE(EntityMoved(a));
    Global::UpdateCollisions();
    a->PositionEntity(0, 0, 0);
    EXPECT_TRUE(Global::RepositionCollided(true, false));
    // RepositionCollided returns a to the spot the last pass left it, -(1 + 0.5) - 0.001, and
    // old_z keeps the 0 it was placed at.
    EXPECT_NEAR(a->EntityZ(), -1.501f, 1e-5f);
    EXPECT_EQ(a->old_z, 0);
}

TEST_F(CollisionPassTest, UpdateWorldEndsWithTheCollisionPass) {
    Global::Collisions(1, 2, 3, 2);
    Block(2);
    Pivot* ball = Ball(0, 5, 0, 0.5f, 1);
    ball->PositionEntity(0, -5, 0);
    // Ball sets its type after placing it at y = 5, so that is where the move starts;
    // UpdateWorld's pass stops it on the top at 1.501.
    Global::UpdateWorld(1);
    EXPECT_NEAR(ball->EntityY(), 1.501f, 1e-5f);
    EXPECT_EQ(ball->CountCollisions(), 1);
}
