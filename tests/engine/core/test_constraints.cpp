// Distance constraints and rigid bodies: their passes over world matrices, and records whose entities go.
#include "engine/core/Constraint.h"
#include "engine/core/Pivot.h"
#include "engine/core/RigidBody.h"
#include "support/EngineFixture.h"

#include <cmath>
#include <list>

namespace {

class ConstraintTest : public EngineTest {};

float WorldX(const Entity* e) {
    return e->mat.grid[3][0];
}

TEST_F(ConstraintTest, EachEndMovesAboutHalfTheLengthError) {
    struct Case {
        float apart;
        float length;
        float moved; // by each end, toward the other
    };
    for (const Case& c : {Case{2, 1, 0.375f}, Case{3, 3, 0}, Case{1, 2, -0.75f}}) {
        ResetEngine();
        Pivot* a = Pivot::CreatePivot();
        Pivot* b = Pivot::CreatePivot();
        b->PositionEntity(c.apart, 0, 0);
        Constraint::CreateConstraint(a, b, c.length);
        Constraint::UpdateConstraints();
        EXPECT_FLOAT_EQ(WorldX(a), c.moved) << c.apart;
        EXPECT_FLOAT_EQ(WorldX(b), c.apart - c.moved) << c.apart;
        // Only the world matrices change.
        EXPECT_FLOAT_EQ(b->px, c.apart);
    }
}

TEST_F(ConstraintTest, ConstraintsRunInOrderAndLeaveChildrenAlone) {
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot();
    Pivot* c = Pivot::CreatePivot();
    Pivot* child = Pivot::CreatePivot(b);
    child->PositionEntity(0, 1, 0);
    b->PositionEntity(2, 0, 0);
    c->PositionEntity(4, 0, 0);
    Constraint::CreateConstraint(a, b, 1);
    Constraint::CreateConstraint(b, c, 2);
    Constraint::UpdateConstraints();
    // The second sees b where the first left it: 1.625 from a's pull, then pulled toward c's rest length.
    const double d = 4 - 1.625, dd = d * d, k = 0.25 * (dd - 4) / dd;
    EXPECT_NEAR(WorldX(b), 1.625 + k * d, 1e-5);
    EXPECT_NEAR(WorldX(c), 4 - k * d, 1e-5);
    EXPECT_FLOAT_EQ(WorldX(child), 2);
}

TEST_F(ConstraintTest, EndsAtOnePointStayPut) {
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot();
    Constraint::CreateConstraint(a, b, 1);
    Constraint::UpdateConstraints();
    EXPECT_EQ(WorldX(a), 0);
    EXPECT_EQ(WorldX(b), 0);
    EXPECT_FALSE(std::isnan(a->mat.grid[3][1]));
}

struct Body {
    Pivot* body;
    Pivot* points[4];
    Pivot* child;
    RigidBody* record;
    Body() {
        body = Pivot::CreatePivot();
        for (Pivot*& p : points)
            p = Pivot::CreatePivot();
        points[1]->PositionEntity(1, 0, 0);
        points[2]->PositionEntity(0, 1, 0);
        points[3]->PositionEntity(0, 0, 1);
        child = Pivot::CreatePivot(body);
        child->PositionEntity(0, 0, 2);
        body->TurnEntity(10, 20, 30);
        body->PositionEntity(5, 5, 5);
        record = RigidBody::CreateRigidBody(body, points[0], points[1], points[2], points[3]);
    }
};

TEST_F(ConstraintTest, ARigidBodyOnUnitPointsGetsAnIdentityMatrix) {
    Body r;
    RigidBody::UpdateRigidBodies();
    const Matrix identity;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(r.body->mat.grid[i][j], identity.grid[i][j], 1e-6) << i << j;
    // The child follows in the same pass: 2 along the body's +z is -2 in the matrix.
    EXPECT_FLOAT_EQ(r.child->mat.grid[3][2], -2);
}

TEST_F(ConstraintTest, MovingAPointTurnsScalesAndCarriesTheBodysChildren) {
    Body r;
    r.points[0]->PositionEntity(3, 0, 0);
    r.points[1]->PositionEntity(3, 2, 0); // x axis now along +y, length 2
    r.points[2]->PositionEntity(2, 0, 0); // y axis along -x
    r.points[3]->PositionEntity(3, 0, 1);
    RigidBody::UpdateRigidBodies();
    const Matrix& m = r.body->mat;
    EXPECT_FLOAT_EQ(m.grid[0][1], 2);
    EXPECT_FLOAT_EQ(m.grid[1][0], -1);
    EXPECT_FLOAT_EQ(m.grid[3][0], 3);
    EXPECT_FLOAT_EQ(r.child->mat.grid[3][0], 3);
    EXPECT_FLOAT_EQ(r.child->mat.grid[3][2], -2);
}

TEST_F(ConstraintTest, ABodyFollowsItsConstrainedPointsInTheSameUpdate) {
    Body r;
    r.points[1]->PositionEntity(2, 0, 0);
    Constraint::CreateConstraint(r.points[0], r.points[1], 1);
    Constraint::UpdateConstraints();
    RigidBody::UpdateRigidBodies();
    EXPECT_FLOAT_EQ(r.body->mat.grid[3][0], 0.375f);
    EXPECT_FLOAT_EQ(r.body->mat.grid[0][0], 1.25f);
    // The z axis now runs from the moved origin to the unmoved z point: (0.375, 0, 1), so the child 2 along it
    // sits at 0.375 - 2 * 0.375.
    EXPECT_FLOAT_EQ(r.child->mat.grid[3][0], -0.375f);
    EXPECT_FLOAT_EQ(r.child->mat.grid[3][2], -2);
}

TEST_F(ConstraintTest, FreeingAnEntityLetsGoOfItsRecordsWhichStayListedUntilTheirOwnFree) {
    Body r;
    Pivot* a = Pivot::CreatePivot();
    Constraint* c = Constraint::CreateConstraint(a, r.points[1], 1);
    r.points[1]->FreeEntity();
    // Still listed, so nothing loses them; their freed ends are never stepped.
    EXPECT_EQ(Constraint::constraint_list, std::list<Constraint*>{c});
    EXPECT_EQ(RigidBody::rigidbody_list, std::list<RigidBody*>{r.record});
    EXPECT_EQ(c->p1, nullptr);
    EXPECT_EQ(c->p2, nullptr);
    EXPECT_EQ(r.record->body, nullptr);
    EXPECT_EQ(r.record->p4, nullptr);
    Constraint::UpdateConstraints();
    RigidBody::UpdateRigidBodies();
    Constraint::FreeConstraint(c);
    RigidBody::FreeRigidBody(r.record);
    EXPECT_TRUE(Constraint::constraint_list.empty());
    EXPECT_TRUE(RigidBody::rigidbody_list.empty());
}

} // namespace
