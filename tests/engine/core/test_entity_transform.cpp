/*
 * Checks entity transforms: rotation conventions, angles read locally or through ancestors, global
 * setters under rotated and scaled parents, turns and moves, alignment, and reparenting that must
 * keep the world matrix. Entity::TFormPoint, TFormVector and TFormNormal leave their result in the
 * static tformed_x/y/z, so each test reads or copies those values before the next transform call.
 * API z and matrix z differ in sign: a translation of z -3 reads back as pz 3. Helpers turn a
 * local axis into its world direction and compare vectors and whole matrices within a tolerance.
 */
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "support/EngineFixture.h"

#include <cmath>

namespace {

using Transforms = EngineTest;

// Plain value triple, so a transform result survives the next call that overwrites the statics.
struct Vec {
    float x, y, z;
};

// The world (API space) direction of one of the entity's local axes.
Vec Axis(const Entity* e, float x, float y, float z) {
    // A null destination means world space. As a vector transform, the entity's position plays no
    // part, only its rotation and scale.
    Entity::TFormVector(x, y, z, e, nullptr);
    return {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
}

void ExpectVec(const Vec& v, float x, float y, float z, float tol = 1e-4f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Compares all 16 entries through data(); a tolerance of 0 demands exact equality.
void ExpectSameMatrix(const Matrix& a, const Matrix& b, float tol = 1e-4f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.data()[i], b.data()[i], tol) << "entry " << i;
}

// Yaw 90 sends local +x to world +z and local +z to world -x. RotateEntity replaces the angles
// rather than adding to them, so pitch 30 alone tilts +z up to (0, 0.5, 0.866) and roll 30 alone
// lifts +x toward +y.
TEST_F(Transforms, YawTurnsAxesAsDocumented) {
    Pivot* e = Pivot::CreatePivot();
    e->RotateEntity(0, 90, 0);
    ExpectVec(Axis(e, 1, 0, 0), 0, 0, 1);
    ExpectVec(Axis(e, 0, 0, 1), -1, 0, 0);
    EXPECT_NEAR(e->EntityYaw(), 90, 1e-4);

    e->RotateEntity(30, 0, 0);
    ExpectVec(Axis(e, 0, 0, 1), 0, 0.5f, std::sqrt(3.0f) / 2);
    e->RotateEntity(0, 0, 30);
    ExpectVec(Axis(e, 1, 0, 0), std::sqrt(3.0f) / 2, 0.5f, 0);
}

// With global true the yaws of grandparent, parent and child add up: 40 + 30 + 20 = 90. Read
// locally, the child's yaw is still its own 20.
TEST_F(Transforms, AnglesReadBackLocallyAndThroughAncestors) {
    Pivot* e = Pivot::CreatePivot();
    e->RotateEntity(10, 20, 30);
    EXPECT_NEAR(e->EntityPitch(), 10, 1e-3);
    EXPECT_NEAR(e->EntityYaw(), 20, 1e-3);
    EXPECT_NEAR(e->EntityRoll(), 30, 1e-3);

    Pivot* grand = Pivot::CreatePivot();
    grand->RotateEntity(0, 40, 0);
    Pivot* parent = Pivot::CreatePivot(grand);
    parent->RotateEntity(0, 30, 0);
    Pivot* child = Pivot::CreatePivot(parent);
    child->RotateEntity(0, 20, 0);
    EXPECT_NEAR(child->EntityYaw(true), 90, 1e-3); // all three yaws combine
    EXPECT_NEAR(child->EntityYaw(false), 20, 1e-3);
}

// For each parent pose, the global position and scale must read back as given. Global rotation is
// checked only when the parent's scale is uniform. Freeing the parent at the end of each pass also
// frees e, so the entities don't pile up across passes.
TEST_F(Transforms, GlobalSettersUnderARotatedScaledParent) {
    const struct {
        float yaw, pitch, roll, scale_x, scale_y, scale_z;
    } parents[] = {{0, 0, 0, 1, 1, 1}, {45, 0, 0, 2, 2, 2}, {30, -20, 10, 2, 3, 0.5f}, {-120, 60, 0, 1, 1, 4}};
    for (const auto& p : parents) {
        SCOPED_TRACE(testing::Message() << "parent yaw " << p.yaw << " scale " << p.scale_x);
        Pivot* parent = Pivot::CreatePivot();
        parent->PositionEntity(5, -3, 8);
        parent->RotateEntity(p.pitch, p.yaw, p.roll);
        parent->ScaleEntity(p.scale_x, p.scale_y, p.scale_z);
        Pivot* e = Pivot::CreatePivot(parent);

        e->PositionEntity(10, 20, 30, true);
        EXPECT_NEAR(e->EntityX(true), 10, 1e-3);
        EXPECT_NEAR(e->EntityY(true), 20, 1e-3);
        EXPECT_NEAR(e->EntityZ(true), 30, 1e-3);
        // e's local origin, carried to world, lands on the global position just set.
        Entity::TFormPoint(0, 0, 0, e, nullptr);
        EXPECT_NEAR(Entity::tformed_x, 10, 1e-3);
        EXPECT_NEAR(Entity::tformed_z, 30, 1e-3);

        // A point carried from e to the parent equals the same point carried through the world.
        Entity::TFormPoint(1, 2, 3, e, nullptr);
        // The world point is copied out because the next TFormPoint overwrites the statics. Going
        // e to world to parent must agree with going from e to parent directly.
        const float wx = Entity::tformed_x, wy = Entity::tformed_y, wz = Entity::tformed_z;
        Entity::TFormPoint(wx, wy, wz, nullptr, parent);
        const Vec via_world{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
        Entity::TFormPoint(1, 2, 3, e, parent);
        ExpectVec(via_world, Entity::tformed_x, Entity::tformed_y, Entity::tformed_z, 1e-3f);

        e->ScaleEntity(3, 4, 5, true);
        EXPECT_NEAR(e->EntityScaleX(true), 3, 1e-4);
        EXPECT_NEAR(e->EntityScaleZ(true), 5, 1e-4);

        if (p.scale_x == p.scale_y && p.scale_y == p.scale_z) {
            e->RotateEntity(10, 70, -15, true);
            EXPECT_NEAR(e->EntityPitch(true), 10, 1e-2);
            EXPECT_NEAR(e->EntityYaw(true), 70, 1e-2);
            EXPECT_NEAR(e->EntityRoll(true), -15, 1e-2);
        }
        parent->FreeEntity();
    }
}

// The global scale is divided by the parent's: 3/2, 4/2 and 5/2 give local 1.5, 2 and 2.5.
TEST_F(Transforms, ScaleGlobalDividesByAncestors) {
    Pivot* parent = Pivot::CreatePivot();
    parent->ScaleEntity(2, 2, 2);
    Pivot* e = Pivot::CreatePivot(parent);
    e->ScaleEntity(3, 4, 5, true);
    EXPECT_FLOAT_EQ(e->sx, 1.5f);
    EXPECT_FLOAT_EQ(e->sy, 2);
    EXPECT_FLOAT_EQ(e->sz, 2.5f);
}

// A zero turn leaves rotmat bit-for-bit equal, and two 15-degree yaw turns equal one 30-degree
// turn. MoveEntity steps along the entity's own axes and ignores its scale: yaw -90 and one unit
// forward gives x 1, z 0. TranslateEntity adds in world axes: x 1 + 1 = 2.
TEST_F(Transforms, TurnMoveAndTranslate) {
    Pivot* e = Pivot::CreatePivot();
    e->RotateEntity(10, 20, 30);
    const Matrix before = e->rotmat;
    e->TurnEntity(0, 0, 0);
    ExpectSameMatrix(e->rotmat, before, 0);

    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot();
    a->RotateEntity(20, 0, 10);
    b->RotateEntity(20, 0, 10);
    a->TurnEntity(0, 15, 0);
    a->TurnEntity(0, 15, 0);
    b->TurnEntity(0, 30, 0);
    ExpectSameMatrix(a->rotmat, b->rotmat, 1e-5f);

    Pivot* m = Pivot::CreatePivot();
    m->RotateEntity(0, -90, 0);
    m->ScaleEntity(5, 5, 5);
    m->MoveEntity(0, 0, 1);
    EXPECT_NEAR(m->EntityX(), 1, 1e-5);
    EXPECT_NEAR(m->EntityZ(), 0, 1e-5);

    m->TranslateEntity(1, 2, 3);
    EXPECT_NEAR(m->px, 2, 1e-5);
    EXPECT_NEAR(m->py, 2, 1e-5);
    EXPECT_NEAR(m->pz, 3, 1e-5);
}

// The child sits at local z 2 and the parent at x 1 with yaw 90. Forward is then -x, so the child
// ends at world x 1 - 2 = -1, z 0.
TEST_F(Transforms, ChildrenFollowEveryMove) {
    Pivot* parent = Pivot::CreatePivot();
    Pivot* child = Pivot::CreatePivot(parent);
    child->PositionEntity(0, 0, 2);
    parent->PositionEntity(1, 0, 0);
    parent->TurnEntity(0, 90, 0);
    // Forward of a yaw-90 parent is API -x.
    EXPECT_NEAR(child->EntityX(true), -1, 1e-5);
    EXPECT_NEAR(child->EntityZ(true), 0, 1e-5);
}

// Axis 3 points local +z along the normalised vector: (1, 2, 2) has length 3, giving thirds.
// Aiming at (0, 0, -1) turns about x, flipping y. Rate 0.5 goes halfway from (0, 0, 1) toward (1,
// 0, 0). A zero vector or axis 4 leaves rotmat exactly as it was.
TEST_F(Transforms, AlignToVector) {
    Pivot* e = Pivot::CreatePivot();
    e->AlignToVector(1, 2, 2, 3, 1);
    ExpectVec(Axis(e, 0, 0, 1), 1.0f / 3, 2.0f / 3, 2.0f / 3);

    Pivot* f = Pivot::CreatePivot();
    f->AlignToVector(0, 0, -1, 3, 1);
    ExpectVec(Axis(f, 0, 0, 1), 0, 0, -1);
    ExpectVec(Axis(f, 1, 0, 0), 1, 0, 0);
    ExpectVec(Axis(f, 0, 1, 0), 0, -1, 0);

    Pivot* h = Pivot::CreatePivot();
    h->AlignToVector(1, 0, 0, 3, 0.5f);
    ExpectVec(Axis(h, 0, 0, 1), std::sqrt(0.5f), 0, std::sqrt(0.5f));

    const Matrix before = h->rotmat;
    h->AlignToVector(0, 0, 0, 3, 1);
    h->AlignToVector(1, 0, 0, 4, 1);
    ExpectSameMatrix(h->rotmat, before, 0);
}

TEST_F(Transforms, ReparentKeepingTheWorldTransform) {
    Pivot* e = Pivot::CreatePivot();
    e->PositionEntity(3, 1, -2);
    e->RotateEntity(15, 40, -5);
    e->ScaleEntity(2, 2, 2);
    Pivot* p = Pivot::CreatePivot();
    p->PositionEntity(-4, 2, 7);
    p->RotateEntity(0, -60, 20);
    p->ScaleEntity(0.5f, 0.5f, 0.5f);

    // With global true the world matrix is kept. e's scale 2 over the new parent's 0.5 puts 4 into
    // sx, while each rotmat row keeps unit length.
    const Matrix world = e->mat;
    e->EntityParent(p, true);
    EXPECT_EQ(e->GetParent(), p);
    ExpectSameMatrix(e->mat, world, 1e-4f);
    // The relative scale lives in the scale members and rotmat stays a pure rotation...
    EXPECT_NEAR(e->sx, 4, 1e-4);
    for (int i = 0; i < 3; ++i) {
        const float len = VectorLength(e->rotmat.grid[i][0], e->rotmat.grid[i][1], e->rotmat.grid[i][2]);
        EXPECT_NEAR(len, 1, 1e-5);
    }
    // ...so a later rotation keeps the scale, and the inverse is exact.
    e->RotateEntity(0, 0, 0);
    EXPECT_NEAR(e->EntityScaleX(true), 2, 1e-4);
    Matrix inv;
    e->MQ_GetInvMatrix(inv);
    Matrix product = e->mat;
    product.Multiply(inv);
    ExpectSameMatrix(product, Matrix(), 1e-4f);

    // Without global the local values stay and the world follows the new parent.
    Pivot* q = Pivot::CreatePivot();
    // With global false, px, sx and rotmat carry over unchanged. Since q only translates, world x
    // becomes 100 + px.
    q->PositionEntity(100, 0, 0);
    const float px = e->px, sx = e->sx;
    const Matrix rot = e->rotmat;
    e->EntityParent(q, false);
    EXPECT_EQ(e->px, px);
    EXPECT_EQ(e->sx, sx);
    ExpectSameMatrix(e->rotmat, rot, 0);
    EXPECT_NEAR(e->EntityX(true), 100 + px, 1e-3);

    // Back to the root keeps the world too.
    const Matrix before_root = e->mat;
    // Detaching to null with global true gives a null parent and keeps the world matrix within
    // 1e-3.
    e->EntityParent(nullptr, true);
    EXPECT_EQ(e->GetParent(), nullptr);
    ExpectSameMatrix(e->mat, before_root, 1e-3f);
}

TEST_F(Transforms, ReparentKeepsTheWorldMatrixUnderNonUniformScales) {
    const struct {
        float pitch, yaw;             // the entity's own turn
        float from_x, from_y, from_z; // scale of the parent it starts under (none when all 0)
        float to_x, to_y, to_z;       // scale of the parent it moves to (the root when all 0)
    } cases[] = {
        {0, 45, 0, 0, 0, 2, 1, 1},     // a yawed entity moved under a parent stretched along x
        {30, 0, 1, 3, 1, 0, 0, 0},     // a pitched child of a parent stretched along y, taken to the root
        {20, 35, 2, 1, 0.5f, 1, 3, 1}, // sheared on both sides
        {0, 45, 2, 2, 2, 3, 3, 3},     // uniform scales still split into rotation and scale
    };
    // A non-zero from_x or to_x creates that parent; otherwise e starts under the root or returns
    // to it. Even when the scales are non-uniform, EntityParent(to, true) must keep e->mat. A
    // fresh child then moved under e and back to null must keep its world matrix too, so e's
    // stored local values compose correctly. Every entity is freed per case.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw << " to " << c.to_x);
        Pivot* from = nullptr;
        if (c.from_x != 0) {
            from = Pivot::CreatePivot();
            from->PositionEntity(1, 2, 3);
            from->ScaleEntity(c.from_x, c.from_y, c.from_z);
        }
        Pivot* e = Pivot::CreatePivot(from);
        e->PositionEntity(-2, 1, 4);
        e->RotateEntity(c.pitch, c.yaw, 0);
        Pivot* to = nullptr;
        if (c.to_x != 0) {
            to = Pivot::CreatePivot();
            to->PositionEntity(5, 0, -1);
            to->RotateEntity(0, 10, 0);
            to->ScaleEntity(c.to_x, c.to_y, c.to_z);
        }
        const Matrix world = e->mat;
        e->EntityParent(to, true);
        ExpectSameMatrix(e->mat, world, 1e-4f);

        // A child parented under the re-parented entity keeps its world matrix too.
        Pivot* child = Pivot::CreatePivot();
        child->PositionEntity(3, -1, 2);
        child->RotateEntity(15, -40, 5);
        const Matrix child_world = child->mat;
        child->EntityParent(e, true);
        ExpectSameMatrix(child->mat, child_world, 1e-4f);
        child->EntityParent(nullptr, true);
        ExpectSameMatrix(child->mat, child_world, 1e-4f);
        child->FreeEntity();
        e->FreeEntity();
        if (from) from->FreeEntity();
        if (to) to->FreeEntity();
    }

    // Under a parent scaled 2x along x, the world z axis of a yaw-45 entity stays where it was.
    Pivot* p = Pivot::CreatePivot();
    // Moving under a parent stretched 2x along x keeps the yaw-45 entity's world z axis at
    // (-0.707, 0, 0.707).
    p->ScaleEntity(2, 1, 1);
    Pivot* e = Pivot::CreatePivot();
    e->RotateEntity(0, 45, 0);
    e->EntityParent(p, true);
    ExpectVec(Axis(e, 0, 0, 1), -std::sqrt(0.5f), 0, std::sqrt(0.5f));

    // An axis flattened by a zero scale stays flat, and the inverse stays finite.
    Pivot* flat = Pivot::CreatePivot();
    // Scale 0 on x leaves mat with no inverse, yet reparenting must keep it and MQ_GetInvMatrix
    // must return only finite entries.
    flat->RotateEntity(0, 30, 0);
    flat->ScaleEntity(0, 1, 1);
    const Matrix flat_world = flat->mat;
    flat->EntityParent(p, true);
    ExpectSameMatrix(flat->mat, flat_world, 1e-5f);
    Matrix inv;
    flat->MQ_GetInvMatrix(inv);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(inv.data()[i])) << "entry " << i;
}

// DeltaYaw is the target's direction minus a's yaw: b at +x gives -90, and after a yaws 30 it
// gives -90 - 30 = -120. The distance to (3, 4, 0) is 5, and its square is 25.
TEST_F(Transforms, PointDeltaAndDistance) {
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot();
    b->PositionEntity(1, 0, 0);
    EXPECT_NEAR(a->DeltaYaw(b), -90, 1e-4);
    a->RotateEntity(0, 30, 0);
    EXPECT_NEAR(a->DeltaYaw(b), -120, 1e-4);
    b->PositionEntity(3, 4, 0);
    EXPECT_NEAR(a->EntityDistance(b), 5, 1e-5);
    EXPECT_NEAR(a->EntityDistanceSquared(b), 25, 1e-4);

    Pivot* parent = Pivot::CreatePivot();
    parent->RotateEntity(20, 50, 0);
    Pivot* viewer = Pivot::CreatePivot(parent);
    // viewer is placed at world (1, 1, 1) under a rotated parent. PointEntity aims its forward at
    // (4, 5, 13), giving direction (3, 4, 12) / 13, and sets its world roll to the given 25.
    viewer->PositionEntity(1, 1, 1, true);
    Pivot* target = Pivot::CreatePivot();
    target->PositionEntity(4, 5, 13);
    viewer->PointEntity(target, 25);
    EXPECT_NEAR(viewer->EntityRoll(true), 25, 1e-2);
    const Vec fwd = Axis(viewer, 0, 0, 1);
    const float len = VectorLength(3, 4, 12);
    ExpectVec(fwd, 3 / len, 4 / len, 12 / len, 1e-4f);
}

// TFormNormal returns unit length: (0, 2, 0) through scale 3 gives y 1, and TFormedY reads the
// same static. SetMatrix takes a matrix-space array, so a translation of z -3 becomes pz 3. Under
// a parent at x 10, world x 1 is stored as px -9.
TEST_F(Transforms, TFormNormalAndSetMatrix) {
    Pivot* e = Pivot::CreatePivot();
    e->ScaleEntity(3, 3, 3);
    Entity::TFormNormal(0, 2, 0, e, nullptr);
    EXPECT_NEAR(Entity::tformed_y, 1, 1e-6);
    EXPECT_FLOAT_EQ(Entity::TFormedY(), Entity::tformed_y);

    Matrix m;
    m.SetTranslate(1, 2, -3);
    e->SetMatrix(m.data());
    EXPECT_FLOAT_EQ(e->px, 1);
    EXPECT_FLOAT_EQ(e->pz, 3);

    Pivot* parent = Pivot::CreatePivot();
    parent->PositionEntity(10, 0, 0);
    Pivot* c = Pivot::CreatePivot(parent);
    c->SetMatrix(m.data());
    EXPECT_NEAR(c->px, -9, 1e-5); // the world position, seen from the parent
    EXPECT_NEAR(c->pz, 3, 1e-5);
}

// A new child copies its parent's world matrix exactly, and its own local position starts at zero.
TEST_F(Transforms, NewPivotTakesItsParentsWorldMatrix) {
    Pivot* parent = Pivot::CreatePivot();
    parent->PositionEntity(1, 2, 3);
    parent->TurnEntity(0, 45, 0);
    Pivot* child = Pivot::CreatePivot(parent);
    ExpectSameMatrix(child->mat, parent->mat, 0);
    EXPECT_EQ(child->px, 0);
}

} // namespace
