// The entity API object: bound fields that reach the live engine values, the hierarchy and its mirrors through
// re-parenting and freeing, and the transforms with the API's own pitch sign.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Pivot.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "platform/BuildVariant.h"

#include <cmath>
#include <vector>

namespace {

using Ents = std::vector<std::shared_ptr<TEntity>>;

// Runs the shared fixture's set-up and then initialises the globals, so the root pivot exists
// before any entity is made.
class EntityApiTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }
    // Creates the engine pivot under the parent's instance and wraps it; with the default empty
    // parent the pivot ends up under the root pivot, as HierarchyQueries shows.
    static std::shared_ptr<TEntity> MakePivot(const std::shared_ptr<TEntity>& parent = {}) {
        return TPivot::CreateObject(CreatePivot_(TEntity::GetInstance(parent)));
    }
    /// No registry entry, mirror or queue still names obj.
    static void ExpectGone(const std::shared_ptr<TEntity>& obj, Entity* inst) {
        // Each check covers one place a wrapper can linger: its exists flag, the instance
        // registry, the entity, animate and child-queue lists, the root's child mirror, the camera
        // list and its matrix wrapper.
        EXPECT_EQ(obj->exists, 0);
        EXPECT_EQ(TEntity::GetObject(inst), nullptr);
        EXPECT_FALSE(TEntity::entity_list.Contains(obj.get()));
        EXPECT_FALSE(TEntity::animate_list.Contains(obj.get()));
        EXPECT_FALSE(TEntity::child_list_queue.Contains(obj.get()));
        EXPECT_FALSE(TGlobal::root_ent->child_list.Contains(obj.get()));
        EXPECT_FALSE(TCamera::cam_list.Contains(obj.get()));
        EXPECT_EQ(obj->mat, nullptr);
    }
};

// The wrapper's field pointers read and write the engine's own storage, so a change on either side
// shows on the other with no sync call.
TEST_F(EntityApiTest, FieldsReachTheLiveEngineValuesBothWays) {
    auto e = MakePivot();
    e->PositionEntity(1, 2, 3);
    // px, py and pz point into the engine entity, so dereferencing them gives the position that
    // was just set.
    EXPECT_EQ(*e->px, 1);
    EXPECT_EQ(*e->py, 2);
    EXPECT_EQ(*e->pz, 3) << "entities keep z as given";
    *e->px = 7;
    EXPECT_EQ(e->EntityX(), 7);
    e->ScaleEntity(2, 3, 4);
    EXPECT_EQ(*e->sy, 3);
    *e->order = 5;
    // The engine accessor reads the same order field that was just written through the wrapper.
    EXPECT_EQ(*EntityInt_(e->instance, ENTITY_order), 5);
    NameEntity_(e->instance, "lamp");
    EXPECT_STREQ(EntityName_(e->instance), "lamp");
    EXPECT_STREQ(e->class_name, "Pivot");
    ASSERT_NE(e->mat, nullptr);
    EXPECT_EQ(TMatrix::GetObject(EntityMatrixField_(e->instance, ENTITY_mat)), e->mat)
        << "the world matrix wrapper is the registered one";
    EXPECT_EQ(e->exists, 1);
}

// Builds top > (a > deep, b) and checks counts, indexed and named lookups, preorder traversal and
// the parent chain.
TEST_F(EntityApiTest, HierarchyQueries) {
    auto top = MakePivot();
    auto a = MakePivot(top);
    auto b = MakePivot(top);
    auto deep = MakePivot(a);
    NameEntity_(deep->instance, "deep");
    EXPECT_EQ(top->CountChildren(), 2);
    // Child indices start at 1, so with two children both index 0 and index 3 give null.
    EXPECT_EQ(top->GetChild(1), a);
    EXPECT_EQ(top->GetChild(2), b);
    EXPECT_EQ(top->GetChild(0), nullptr);
    EXPECT_EQ(top->GetChild(3), nullptr);
    // The search reaches the grandchild, so it is recursive.
    EXPECT_EQ(top->FindChild("deep"), deep);
    EXPECT_EQ(top->FindChild("none"), nullptr);
    // With no start value, a, b and deep count as 3; the second argument is added to that count,
    // so a start of 10 gives 13.
    EXPECT_EQ(TEntity::CountAllChildren(top), 3);
    EXPECT_EQ(TEntity::CountAllChildren(top, 10), 13);
    int counter = 0;
    // The counter is passed by reference and starts at 0, and index 2 in preorder (a, deep, b) is
    // deep.
    EXPECT_EQ(top->GetChildFromAll(2, counter), deep) << "preorder: a, deep, b";
    EXPECT_EQ(deep->GetParent(), a);
    EXPECT_EQ(top->GetParent(), TGlobal::root_ent) << "a top-level entity hangs under the root pivot";
    TList<TEntity> parents;
    deep->ListParents(parents);
    // Parents are listed nearest first and the root is not included.
    EXPECT_EQ(parents.ToVector(), (Ents{a, top}));
}

// SetParent moves a child between mirrors and keeps each parent's child count in step; a null
// parent means the root, where repeated calls still list the entity once.
TEST_F(EntityApiTest, SetParentLeavesTheEntityInOneMirror) {
    auto p1 = MakePivot();
    auto p2 = MakePivot();
    auto c = MakePivot(p1);
    // child_list_id follows the number of children, 1 here.
    ASSERT_EQ(p1->child_list_id, 1);
    c->SetParent(p2);
    EXPECT_TRUE(p1->child_list.IsEmpty());
    EXPECT_EQ(p1->child_list_id, 0);
    EXPECT_EQ(p2->child_list.ToVector(), (Ents{c}));
    EXPECT_EQ(c->parent.lock(), p2);
    EXPECT_EQ(c->GetParent(), p2);
    // Null is the root: listed there once.
    c->SetParent(nullptr);
    // The second call shows that re-parenting to the root is idempotent: the loop below must count
    // c once.
    c->SetParent(nullptr);
    EXPECT_TRUE(p2->child_list.IsEmpty());
    int listed = 0;
    for (const auto& obj : TGlobal::root_ent->child_list)
        listed += obj == c;
    EXPECT_EQ(listed, 1);
    // After SetParent(nullptr), GetParent reports null even though c is in the root's child list.
    EXPECT_EQ(c->GetParent(), nullptr);
}

// kept moves with glob 1 and local with glob 0, then the old parent is freed and kept is sent back
// to the root.
TEST_F(EntityApiTest, EntityParentKeepsTheMirrorsInStepAndTheWorldTransformOnRequest) {
    auto old_par = MakePivot();
    old_par->PositionEntity(10, 0, 0);
    auto new_par = MakePivot();
    new_par->PositionEntity(0, 5, 0);
    auto kept = MakePivot(old_par);
    auto local = MakePivot(old_par);
    // With glob 1, kept keeps its world place (10, 0, 0); with glob 0, local keeps its local (0,
    // 0, 0), which puts it at the new parent's (0, 5, 0).
    kept->EntityParent(new_par, 1);
    local->EntityParent(new_par, 0);
    EXPECT_EQ(kept->GetParent(), new_par);
    EXPECT_EQ(kept->parent.lock(), new_par);
    EXPECT_NEAR(kept->EntityX(1), 10, 1e-5) << "glob keeps the world position";
    EXPECT_NEAR(kept->EntityY(1), 0, 1e-5);
    EXPECT_NEAR(local->EntityX(1), 0, 1e-5) << "without glob the local position stays";
    EXPECT_NEAR(local->EntityY(1), 5, 1e-5);
    EXPECT_TRUE(old_par->child_list.IsEmpty());
    EXPECT_EQ(old_par->child_list_id, 0);
    // Children are listed in the order they were re-parented.
    EXPECT_EQ(new_par->child_list.ToVector(), (Ents{kept, local}));
    // Freeing the old parent later leaves the moved entities registered and live.
    old_par->FreeEntity();
    EXPECT_EQ(TEntity::GetObject(kept->instance), kept);
    EXPECT_EQ(kept->exists, 1);
    EXPECT_TRUE(TEntity::entity_list.Contains(kept.get()));
    // Back to the root.
    kept->EntityParent(nullptr, 1);
    EXPECT_TRUE(TGlobal::root_ent->child_list.Contains(kept.get()));
    EXPECT_EQ(new_par->child_list.ToVector(), (Ents{local}));
}

// Frees a pivot > camera > pivot chain parent first, child first or through ClearWorld, and each
// time checks that no wrapper of a freed object stays registered.
TEST_F(EntityApiTest, FreeInEveryOrderLeavesNoWrapperOfAFreedObject) {
    for (int order : {0, 1, 2}) {
        SCOPED_TRACE(order == 0 ? "parent first" : order == 1 ? "child first" : "ClearWorld");
        auto parent = MakePivot();
        // The child is a camera, so ExpectGone also checks that it left the camera list.
        auto child = TCamera::CreateObject(CreateCamera_(parent->instance));
        auto grandchild = MakePivot(child);
        auto bystander = MakePivot();
        // The registered count is taken with four entities live; freeing the parent must remove
        // three (parent, child, grandchild) and leave the bystander.
        const int listed = TEntity::entity_list_id;
        Entity* parent_inst = parent->instance;
        Entity* child_inst = child->instance;
        Entity* grand_inst = grandchild->instance;
        if (order == 0) {
            parent->FreeEntity();
            EXPECT_EQ(TEntity::entity_list_id, listed - 3);
            child->FreeEntity(); // already gone with its parent: nothing happens
        } else if (order == 1) {
            child->FreeEntity();
            EXPECT_TRUE(parent->child_list.IsEmpty());
            EXPECT_EQ(parent->child_list_id, 0);
            parent->FreeEntity();
        } else {
            // ClearWorld with all three flags set frees the bystander too, which is why order 2
            // expects it gone.
            TGlobal::ClearWorld(1, 1, 1);
        }
        // A second free of the parent runs in every order and must leave no trace of it anywhere.
        parent->FreeEntity();
        ExpectGone(parent, parent_inst);
        ExpectGone(child, child_inst);
        ExpectGone(grandchild, grand_inst);
        EXPECT_THROW(child->PositionEntity(0, 0, 0), RuntimeError) << "a freed object is the null object";
        // Outside ClearWorld the bystander is still registered, and it is freed here so that every
        // pass ends with an empty entity list.
        if (order == 2) {
            ExpectGone(bystander, bystander->instance);
        } else {
            EXPECT_EQ(TEntity::GetObject(bystander->instance), bystander);
            bystander->FreeEntity();
        }
    }
    EXPECT_TRUE(TEntity::entity_list.IsEmpty());
}

// One row of the table: a label, an action on a fresh pivot, a reader and the expected value;
// captureless lambdas convert to these function pointers.
struct TransformRow {
    const char* what;
    void (*act)(TEntity& e);
    float (*read)(TEntity& e);
    float expected;
};

TEST_F(EntityApiTest, TransformsTable) {
    // Pitch reads back as set but is negated in the engine; yaw and roll are not; world z sits
    // negated in element (3,2); a turn of 90 yaw sends a local move along +z to x = -2 while a
    // translate stays on z; a bad axis (4) or a zero vector leaves the yaw at 30; and for MQ_Turn
    // only the size of the yaw is checked.
    const TransformRow rows[] = {
        {"rotate pitch 30 reads 30", [](TEntity& e) { e.RotateEntity(30, 0, 0); },
         [](TEntity& e) { return e.EntityPitch(); }, 30},
        {"engine pitch is the negative", [](TEntity& e) { e.RotateEntity(30, 0, 0); },
         [](TEntity& e) { return EntityPitch_(e.instance, 0); }, -30},
        {"turn pitch 10 twice", [](TEntity& e) { e.TurnEntity(10, 0, 0), e.TurnEntity(10, 0, 0); },
         [](TEntity& e) { return e.EntityPitch(); }, 20},
        {"yaw crosses unchanged", [](TEntity& e) { e.RotateEntity(0, 40, 0); },
         [](TEntity& e) { return e.EntityYaw(); }, 40},
        {"roll crosses unchanged", [](TEntity& e) { e.RotateEntity(0, 0, -25); },
         [](TEntity& e) { return e.EntityRoll(); }, -25},
        {"world x in (3,0)", [](TEntity& e) { e.PositionEntity(5, 0, 0); },
         [](TEntity& e) { return e.GetMatElement(3, 0); }, 5},
        {"world z stored negated in (3,2)", [](TEntity& e) { e.PositionEntity(0, 0, 5); },
         [](TEntity& e) { return e.GetMatElement(3, 2); }, -5},
        {"move along the turned axes", [](TEntity& e) { e.RotateEntity(0, 90, 0), e.MoveEntity(0, 0, 2); },
         [](TEntity& e) { return e.EntityX(); }, -2},
        {"translate ignores the turn", [](TEntity& e) { e.RotateEntity(0, 90, 0), e.TranslateEntity(0, 0, 2); },
         [](TEntity& e) { return e.EntityZ(); }, 2},
        {"scale", [](TEntity& e) { e.ScaleEntity(2, 3, 4); }, [](TEntity& e) { return e.EntityScaleZ(); }, 4},
        {"align to a bad axis does nothing", [](TEntity& e) { e.RotateEntity(0, 30, 0), e.AlignToVector(1, 0, 0, 4); },
         [](TEntity& e) { return e.EntityYaw(); }, 30},
        {"align to a null vector does nothing",
         [](TEntity& e) { e.RotateEntity(0, 30, 0), e.AlignToVector(0, 0, 0, 3); },
         [](TEntity& e) { return e.EntityYaw(); }, 30},
        {"MQ_Turn about y", [](TEntity& e) { e.MQ_Turn(90, 0, 1, 0); },
         [](TEntity& e) { return std::fabs(e.EntityYaw()); }, 90},
    };
    // Each row gets its own pivot and frees it afterwards, so one row's rotation never leaks into
    // the next.
    for (const TransformRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto e = MakePivot();
        row.act(*e);
        EXPECT_NEAR(row.read(*e), row.expected, 1e-3);
        e->FreeEntity();
    }
}

// A child sits at local (0, 0, 1) under a parent at (10, 0, 0) that is yawed 90 and scaled 2;
// world queries, transforms, distances and matrices are all checked through that parent.
TEST_F(EntityApiTest, SpatialQueriesThroughATurnedScaledParent) {
    auto par = MakePivot();
    par->PositionEntity(10, 0, 0);
    par->RotateEntity(0, 90, 0);
    par->ScaleEntity(2, 2, 2);
    auto child = MakePivot(par);
    child->PositionEntity(0, 0, 1);
    // Local +z of a parent turned 90 degrees of yaw is world -x, doubled by the scale.
    EXPECT_NEAR(child->EntityX(1), 8, 1e-4);
    EXPECT_NEAR(child->EntityZ(1), 0, 1e-4);
    // The child's world scale is the parent's 2 on every axis.
    EXPECT_NEAR(child->EntityScaleX(1), 2, 1e-5);
    float w = 0, h = 0, d = 0;
    // Width, height and depth come back through the references.
    child->MQ_GetScaleXYZ(w, h, d);
    EXPECT_NEAR(h, 2, 1e-5);
    // World result: 10 + 2 * (-1) = 8, because local +z maps to world -x and is doubled by the
    // scale.
    TEntity::TFormPoint(0, 0, 1, par, nullptr);
    EXPECT_NEAR(TEntity::TFormedX(), 8, 1e-4);
    EXPECT_NEAR(*TEntity::tformed_x, 8, 1e-4) << "the bound statics hold the same result";
    // A vector skips the parent's translation, so only the turn and the scale apply: -2.
    TEntity::TFormVector(0, 0, 1, par, nullptr);
    EXPECT_NEAR(TEntity::TFormedX(), -2, 1e-4);
    // A normal also comes out at unit length, so -1.
    TEntity::TFormNormal(0, 0, 1, par, nullptr);
    EXPECT_NEAR(TEntity::TFormedX(), -1, 1e-4);
    // With null on both sides the point passes through unchanged.
    TEntity::TFormPoint(3, -4, 5, nullptr, nullptr);
    EXPECT_EQ(TEntity::TFormedX(), 3);
    EXPECT_EQ(TEntity::TFormedY(), -4);
    EXPECT_EQ(TEntity::TFormedZ(), 5);

    auto other = MakePivot();
    other->PositionEntity(8, 3, 4);
    // child is at world (8, 0, 0) and other at (8, 3, 4), so the distance is sqrt(9 + 16) = 5 and
    // its square is 25.
    EXPECT_NEAR(child->EntityDistance(other), 5, 1e-4);
    EXPECT_NEAR(child->EntityDistanceSquared(other), 25, 1e-3);
    auto above = MakePivot();
    above->PositionEntity(0, 10, 10);
    auto eye = MakePivot();
    // The API's DeltaPitch is the negative of the engine's; a target 10 up and 10 ahead is 45
    // degrees off in size.
    EXPECT_NEAR(eye->DeltaPitch(above), -DeltaPitch_(eye->instance, above->instance), 1e-5);
    EXPECT_NEAR(std::fabs(eye->DeltaPitch(above)), 45, 1e-3);
    eye->PointEntity(above);
    // After PointEntity the remaining DeltaPitch is about 0, which is what this equality reduces
    // to.
    EXPECT_NEAR(eye->EntityPitch(), eye->DeltaPitch(above) + eye->EntityPitch(), 1e-3);

    auto m = TMatrix::NewMatrix();
    child->MQ_GetMatrix(m);
    // grid[12] holds the world x translation, 8 here.
    EXPECT_NEAR(m->grid[12], 8, 1e-4);
    child->MQ_GetInvMatrix(m);
    // Only the corner element grid[15] is checked on the inverse; it must be 1.
    EXPECT_NEAR(m->grid[12] * 0 + m->grid[15], 1, 1e-5);
}

// Indices outside 0..3 and null or freed arguments raise RuntimeError, and the message names the
// class-qualified method.
TEST_F(EntityApiTest, NullObjectsAndBadIndicesAreRunTimeErrors) {
    auto e = MakePivot();
    EXPECT_THROW(e->GetMatElement(4, 0), RuntimeError);
    EXPECT_THROW(e->GetMatElement(0, -1), RuntimeError);
    EXPECT_THROW(e->PointEntity(nullptr), RuntimeError);
    EXPECT_THROW(e->EntityDistance(nullptr), RuntimeError);
    EXPECT_THROW(e->DeltaYaw(nullptr), RuntimeError);
    EXPECT_THROW(TEntity::CountAllChildren(nullptr), RuntimeError);
    EXPECT_THROW(e->MQ_GetMatrix(nullptr), RuntimeError);
    // The error text must name TEntity.EntityDistanceSquared.
    try {
        e->EntityDistanceSquared(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("TEntity.EntityDistanceSquared"), std::string::npos);
    }
    auto freed = MakePivot();
    freed->FreeEntity();
    EXPECT_THROW(freed->EntityX(), RuntimeError);
    // A freed entity is refused both as the one being moved and as the new parent.
    EXPECT_THROW(freed->SetParent(e), RuntimeError);
    EXPECT_THROW(e->SetParent(freed), RuntimeError) << "a freed parent is never linked";
    EXPECT_THROW(e->EntityParent(freed), RuntimeError);
    EXPECT_THROW(TEntity::TFormPoint(0, 0, 0, freed, nullptr), RuntimeError);
}

// EntityListRemove and EntityListAdd change the mirror and the engine cursor together; with a null
// second argument the call acts on the receiver itself.
TEST_F(EntityApiTest, ListAddAndRemoveActOnBothSides) {
    auto e = MakePivot();
    const int listed = TEntity::entity_list_id;
    // Removing the receiver drops it from the mirror and lowers entity_list_id by one.
    e->EntityListRemove(TEntity::entity_list, nullptr);
    EXPECT_FALSE(TEntity::entity_list.Contains(e.get()));
    EXPECT_EQ(TEntity::entity_list_id, listed - 1);
    // A second remove finds nothing in the engine list and leaves the cursor alone.
    e->EntityListRemove(TEntity::entity_list, nullptr);
    EXPECT_EQ(TEntity::entity_list_id, listed - 1);
    e->EntityListAdd(TEntity::entity_list, nullptr);
    EXPECT_TRUE(TEntity::entity_list.Contains(e.get()));
    EXPECT_EQ(TEntity::entity_list_id, listed);

    // With a child argument, the child goes into the receiver's own child list on both sides, and
    // removing it brings child_list_id back to 0.
    auto child = MakePivot();
    e->EntityListAdd(e->child_list, child);
    EXPECT_EQ(e->CountChildren(), 1);
    EXPECT_EQ(e->child_list.ToVector(), (Ents{child}));
    e->EntityListRemove(e->child_list, child);
    EXPECT_EQ(e->CountChildren(), 0);
    EXPECT_TRUE(e->child_list.IsEmpty());
    EXPECT_EQ(e->child_list_id, 0);
}

#if GRELMOTH_EARLIER_REVISION
// TGlobal::EntityListAdd puts an entity into the static lists and the root's child list, but not
// into another entity's child list, and it refuses null.
TEST_F(EntityApiTest, GlobalListAddTakesTheEntityIntoTheListsOfNoEntity) {
    auto e = MakePivot();
    auto other = MakePivot();
    Entity* root = TGlobal::root_ent->instance;
    // The static lists take the entity itself.
    e->EntityListRemove(TEntity::entity_list, nullptr);
    const int listed = TEntity::entity_list_id;
    EXPECT_EQ(TGlobal::EntityListAdd(TEntity::entity_list, e), 0);
    EXPECT_TRUE(TEntity::entity_list.Contains(e.get()));
    EXPECT_EQ(TEntity::entity_list_id, listed + 1);
    // The engine's size of the animate list is read directly, so the add must reach the engine
    // side too.
    const int animated = StaticListSize_(ENTITY_class, ENTITY_animate_list);
    TGlobal::EntityListAdd(TEntity::animate_list, e);
    EXPECT_TRUE(TEntity::animate_list.Contains(e.get()));
    EXPECT_EQ(StaticListSize_(ENTITY_class, ENTITY_animate_list), animated + 1);
    // The root's child list takes it as a child of the root, on both sides.
    TGlobal::root_ent->EntityListRemove(TGlobal::root_ent->child_list, e);
    const int children = EntityListSize_(root, ENTITY_child_list);
    TGlobal::EntityListAdd(TGlobal::root_ent->child_list, e);
    EXPECT_EQ(EntityListSize_(root, ENTITY_child_list), children + 1);
    EXPECT_TRUE(TGlobal::root_ent->child_list.Contains(e.get()));
    // A child list of an entity has an owner the call cannot name, and no entity becomes its own child.
    TGlobal::EntityListAdd(other->child_list, e);
    TGlobal::EntityListAdd(e->child_list, e);
    TGlobal::EntityListAdd(TGlobal::root_ent->child_list, TGlobal::root_ent);
    // None of those three calls added a child anywhere; the root's size is the same as after the
    // legitimate add.
    EXPECT_EQ(other->CountChildren(), 0);
    EXPECT_EQ(e->CountChildren(), 0);
    EXPECT_EQ(EntityListSize_(root, ENTITY_child_list), children + 1);
    // A null entity is refused with RuntimeError.
    EXPECT_THROW(TGlobal::EntityListAdd(TEntity::entity_list, nullptr), RuntimeError);
}
#endif

} // namespace
