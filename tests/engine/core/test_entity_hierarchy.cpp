/*
 * Checks the entity tree that hangs under Global::root_ent, and the static lists that entities
 * join and must leave again. These lists are Entity::entity_list, animate_list, the per-type
 * CollisionPair::ent_lists, Pick::ent_list and a mesh's bones. Each test builds fresh entities
 * through the EngineTest fixture and then inspects the parent links, the child order and the lists
 * directly. Plain is the test's own entity class and gives the null-parent case that Pivot does
 * not give. The later tests pin down the appearance, texture, collision-type, pick-mode and
 * collision-impact setters and getters, including how they refuse out-of-range input.
 */
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/core/Bone.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <vector>

namespace {

/// An entity class of the test's own that, unlike a pivot, keeps a null parent when made without one.
class Plain : public Entity {
public:
    // The parent is attached before UpdateMat runs, so the first world matrix already reflects
    // that parent, and the entity joins entity_list like any engine-made entity.
    static Plain* Create(Entity* parent) {
        Plain* e = new Plain();
        e->AddParent(parent);
        entity_list.push_back(e);
        e->UpdateMat();
        return e;
    }
    // Builds an empty Plain and lets CopyEntityPart fill it from this one under the given parent,
    // so Plain copies go through the same path the copy test checks.
    Entity* CopyEntity(Entity* parent) override {
        Plain* e = new Plain();
        e->CopyEntityPart(*this, parent);
        return e;
    }
    // Entity::FreeEntity runs first, while the object is still whole, so it can unhook this from
    // every list; delete this comes last, and the pointer is dangling afterwards.
    void FreeEntity() override {
        Entity::FreeEntity();
        delete this;
    }
};

// Linear scan; true when e appears anywhere in list.
bool OnList(const std::list<Entity*>& list, const Entity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

using Hierarchy = EngineTest;

// A null parent gives two results: Plain keeps GetParent null but is still appended to root_ent's
// child_list, while a Pivot reports root_ent itself. The root counts both, is absent from
// entity_list and has an empty class name.
TEST_F(Hierarchy, UnparentedEntityHangsUnderTheRootWithNullParent) {
    Plain* e = Plain::Create(nullptr);
    EXPECT_EQ(e->GetParent(), nullptr);
    EXPECT_EQ(Global::root_ent->child_list.back(), e);
    Pivot* p = Pivot::CreatePivot(nullptr);
    EXPECT_EQ(p->GetParent(), Global::root_ent);
    EXPECT_EQ(Global::root_ent->CountChildren(), 2);
    EXPECT_FALSE(OnList(Entity::entity_list, Global::root_ent));
    EXPECT_EQ(p->EntityClass(), "Pivot");
    EXPECT_EQ(Global::root_ent->EntityClass(), "");
}

// GetChild is 1-based: index 0 and indices past the count give null. The whole-tree queries walk
// in pre-order, so A -> (B -> (D), C) is visited as B, D, C. FindChild matches names
// case-sensitively.
TEST_F(Hierarchy, ChildQueriesCountInPreOrder) {
    // A -> (B -> (D), C)
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot(a);
    Pivot* c = Pivot::CreatePivot(a);
    Pivot* d = Pivot::CreatePivot(b);
    a->NameEntity("x");
    b->NameEntity("b");
    c->NameEntity("x");
    d->NameEntity("x");

    EXPECT_EQ(a->GetChild(0), nullptr);
    EXPECT_EQ(a->GetChild(1), b);
    EXPECT_EQ(a->GetChild(2), c);
    EXPECT_EQ(a->GetChild(3), nullptr);
    EXPECT_EQ(a->CountAllChildren(0), 3);
    // D comes before C, and A itself never matches.
    EXPECT_EQ(a->FindChild("x"), d);
    EXPECT_EQ(a->FindChild("X"), nullptr);

    const Entity* expected[] = {b, d, c};
    for (int n = 1; n <= 3; ++n) {
        // counter starts at zero for every lookup because GetChildFromAll counts through it; a
        // counter reused from the previous call would shift which entity is returned.
        int counter = 0;
        EXPECT_EQ(a->GetChildFromAll(n, &counter), expected[n - 1]) << n;
    }
    int counter = 0;
    EXPECT_EQ(a->GetChildFromAll(4, &counter), nullptr);
}

// ForEachVisibleChild still reports a hidden child but does not descend into it. Hidden() on d is
// 1 while its ancestor b is hidden, and ShowEntity on d alone doesn't change that. With a hidden,
// the walk reports nothing.
TEST_F(Hierarchy, VisibleWalkSkipsHiddenSubtrees) {
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot(a);
    Pivot* c = Pivot::CreatePivot(a);
    Pivot* d = Pivot::CreatePivot(b);
    std::vector<Entity*> seen;
    auto record = [&](Entity* e, int*) { seen.push_back(e); };

    b->HideEntity();
    a->ForEachVisibleChild(record, static_cast<int*>(nullptr));
    EXPECT_EQ(seen, (std::vector<Entity*>{b, c})); // hidden b reported, its child d not
    EXPECT_EQ(d->Hidden(), 1);
    d->ShowEntity();
    EXPECT_EQ(d->Hidden(), 1);

    seen.clear();
    a->HideEntity();
    b->ShowEntity();
    a->ForEachVisibleChild(record, static_cast<int*>(nullptr));
    EXPECT_TRUE(seen.empty());
}

// Freeing a also frees b and c, and each must leave every list it joined: type-3 collisions,
// picking, and animation. Pick::picked_ent, which pointed at c, is reset to null. Only keep
// remains on entity_list and under the root.
TEST_F(Hierarchy, FreeingASubtreeLeavesNothingOnAnyList) {
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot(a);
    Pivot* c = Pivot::CreatePivot(b);
    Pivot* keep = Pivot::CreatePivot();
    b->EntityType(3);
    c->EntityPickMode(2);
    // The flag is set together with the push, so c's anim_list field and its membership in
    // animate_list agree before the free.
    c->anim_list = 1;
    Entity::animate_list.push_back(c);
    Pick::picked_ent = c;

    a->FreeEntity();
    EXPECT_EQ(Entity::entity_list, std::list<Entity*>{keep});
    EXPECT_TRUE(Entity::animate_list.empty());
    EXPECT_TRUE(CollisionPair::ent_lists[3].empty());
    EXPECT_TRUE(Pick::ent_list.empty());
    EXPECT_EQ(Pick::picked_ent, nullptr);
    EXPECT_EQ(Global::root_ent->child_list, std::list<Entity*>{keep});
}

// Entities of the freed subtree interleave with others on the lists; what stays keeps its order, and a bone
// under the subtree leaves the bone list of a mesh outside it, the other bones keeping their places.
TEST_F(Hierarchy, FreeingASubtreeKeepsTheOrderOfWhatStays) {
    Mesh* skin = Mesh::CreateMesh();
    Bone* b1 = skin->CreateBone(skin);
    Pivot* doomed = Pivot::CreatePivot();
    Bone* b2 = skin->CreateBone(doomed);
    Bone* b3 = skin->CreateBone(skin);
    Pivot* p = Pivot::CreatePivot(doomed);
    Pivot* keep = Pivot::CreatePivot();
    for (Entity* e : {static_cast<Entity*>(b1), static_cast<Entity*>(b2), static_cast<Entity*>(p),
                      static_cast<Entity*>(keep), static_cast<Entity*>(b3)})
        e->EntityType(2);

    // b2 is parented under doomed, so it goes with p. entity_list and collision list 2 keep the
    // survivors in their old relative order, and skin->bones loses b2 but keeps b1 before b3.
    doomed->FreeEntity();
    const std::list<Entity*> rest{skin, b1, b3, keep};
    EXPECT_EQ(Entity::entity_list, rest);
    EXPECT_EQ(CollisionPair::ent_lists[2], (std::list<Entity*>{b1, keep, b3}));
    EXPECT_EQ(skin->bones, (std::vector<Bone*>{b1, b3}));

    // A mesh freed with its own bones under it leaves the rest untouched.
    skin->FreeEntity();
    // Freeing skin also frees b1 and b3 beneath it, leaving only keep on both lists.
    EXPECT_EQ(Entity::entity_list, std::list<Entity*>{keep});
    EXPECT_EQ(CollisionPair::ent_lists[2], std::list<Entity*>{keep});
}

// The copy gets hide 0 although src was hidden. It joins collision list 5 and the pick list, and
// it gets both children in their original order with their names.
TEST_F(Hierarchy, CopyKeepsOrientationAndIsNotTransformedTwice) {
    Pivot* parent = Pivot::CreatePivot();
    parent->PositionEntity(10, 0, 0);
    parent->RotateEntity(0, 90, 0);
    Pivot* src = Pivot::CreatePivot(parent);
    src->PositionEntity(1, 2, 3);
    src->RotateEntity(10, 20, 30);
    src->HideEntity();
    src->EntityType(5);
    src->EntityPickMode(1);
    Pivot* child1 = Pivot::CreatePivot(src);
    Pivot* child2 = Pivot::CreatePivot(src);
    child1->NameEntity("one");
    child2->NameEntity("two");
    child1->PositionEntity(0, 0, 4);

    auto* copy = static_cast<Pivot*>(src->CopyEntity(parent));
    EXPECT_EQ(copy->hide, 0);
    EXPECT_EQ(copy->GetParent(), parent);
    EXPECT_EQ(copy->CountChildren(), 2);
    EXPECT_EQ(copy->GetChild(1)->EntityName(), "one");
    EXPECT_EQ(copy->GetChild(2)->EntityName(), "two");
    EXPECT_TRUE(OnList(CollisionPair::ent_lists[5], copy));
    EXPECT_TRUE(OnList(Pick::ent_list, copy));
    // Same parent, same local values: the copy sits exactly on the source, and so do its children.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(copy->mat.data()[i], src->mat.data()[i], 1e-5) << i;
        EXPECT_NEAR(copy->GetChild(1)->mat.data()[i], child1->mat.data()[i], 1e-5) << i;
    }
    // Re-setting the position must not disturb the rotation: pitch 10, yaw 20 and roll 30 read
    // back unchanged, so the copy's angles were applied once.
    copy->PositionEntity(1, 2, 3);
    EXPECT_NEAR(copy->EntityPitch(), 10, 1e-3);
    EXPECT_NEAR(copy->EntityYaw(), 20, 1e-3);
    EXPECT_NEAR(copy->EntityRoll(), 30, 1e-3);

    // A Plain copy with a null parent keeps a null parent and is still appended last under
    // root_ent, the same as Plain::Create.
    auto* loose = static_cast<Plain*>(Plain::Create(nullptr)->CopyEntity(nullptr));
    EXPECT_EQ(loose->GetParent(), nullptr);
    EXPECT_EQ(Global::root_ent->child_list.back(), loose);
}

// Parenting a under its grandchild c, or under itself, leaves a under the root, and the first
// refusal is logged under "EntityParent". Moving b to another entity appends it last there and
// leaves a with no children.
TEST_F(Hierarchy, ReparentingUnderOwnDescendantIsRefused) {
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot(a);
    Pivot* c = Pivot::CreatePivot(b);
    a->EntityParent(c);
    EXPECT_EQ(a->GetParent(), Global::root_ent);
    EXPECT_TRUE(Logged("EntityParent"));
    a->EntityParent(a, false);
    EXPECT_EQ(a->GetParent(), Global::root_ent);
    // Moving a subtree elsewhere is fine.
    Pivot* other = Pivot::CreatePivot();
    b->EntityParent(other, false);
    EXPECT_EQ(b->GetParent(), other);
    EXPECT_EQ(other->child_list.back(), b);
    EXPECT_EQ(a->CountChildren(), 0);
}

// EntityColor divides each channel by 255 without clamping: 128 gives about 0.502 and 510 gives 2.
// It touches only this entity. EntityAlpha and EntityOrder reach children when their second
// argument is 1 and skip them when it is 0.
TEST_F(Hierarchy, AppearanceSetters) {
    Pivot* parent = Pivot::CreatePivot();
    Pivot* child = Pivot::CreatePivot(parent);
    parent->EntityColor(255, 128, 0);
    EXPECT_FLOAT_EQ(parent->brush.red, 1.0f);
    EXPECT_NEAR(parent->brush.green, 0.502, 1e-3);
    EXPECT_FLOAT_EQ(parent->brush.blue, 0);
    parent->EntityColor(510, 0, 0);
    EXPECT_NEAR(parent->brush.red, 2, 1e-5);
    EXPECT_FLOAT_EQ(child->brush.red, 1); // not recursive

    parent->EntityAlpha(0.5f, 1);
    EXPECT_FLOAT_EQ(child->brush.alpha, 0.5f);
    parent->EntityAlpha(0.25f, 0);
    EXPECT_FLOAT_EQ(child->brush.alpha, 0.5f);
    parent->EntityOrder(3, 1);
    EXPECT_EQ(child->order, 3);

    // Each GetEntityBrush call returns a separate Brush. Editing one leaves the entity's brush as
    // it was, PaintEntity copies the brush's values onto child, and each brush is released with
    // FreeBrush.
    Brush* b1 = parent->GetEntityBrush();
    Brush* b2 = parent->GetEntityBrush();
    EXPECT_NE(b1, b2);
    b1->BrushAlpha(0.9f);
    EXPECT_FLOAT_EQ(parent->brush.alpha, 0.25f);
    child->PaintEntity(*b1);
    EXPECT_FLOAT_EQ(child->brush.alpha, 0.9f);
    b1->FreeBrush();
    b2->FreeBrush();
}

// EntityTexture grows no_texs to slot + 1, so slot 3 gives 4 with lower slots null. The cached
// frame is clamped to the strip: frame 9 of four gives 103 and -2 gives 100. Slot 1 lies below
// no_texs, so the count is untouched.
TEST_F(Hierarchy, EntityTextureSlotsAndFrames) {
    Pivot* e = Pivot::CreatePivot();
    Texture strip;
    strip.texture = 100;
    strip.no_frames = 4;
    strip.frames = {100, 101, 102, 103};
    Texture pair;
    pair.texture = 200;
    pair.no_frames = 2;
    pair.frames = {200, 201};

    e->EntityTexture(&strip, 0, 3);
    EXPECT_EQ(e->brush.no_texs, 4);
    EXPECT_EQ(e->brush.tex[0], nullptr);
    EXPECT_EQ(e->brush.tex[3], &strip);

    const struct {
        Texture* tex;
        int frame;
        unsigned int cached;
    } cases[] = {{&strip, 9, 103}, {&strip, -2, 100}, {&strip, 2, 102}, {&pair, 1, 200}};
    for (const auto& c : cases) {
        e->EntityTexture(c.tex, c.frame, 1);
        EXPECT_EQ(e->brush.cache_frame[1], c.cached) << c.frame;
    }

    // Slots past the eighth would write outside the brush: refused and logged.
    e->EntityTexture(&strip, 0, 8);
    // A negative slot is refused as well, and no_texs stays 4.
    e->EntityTexture(&strip, 0, -1);
    EXPECT_EQ(e->brush.no_texs, 4);
    EXPECT_TRUE(Logged("EntityTexture"));
}

// An entity sits on at most one collision list. Repeating a type adds no duplicate, a new type
// moves the entity, and type 0 removes it. After EntityType(-4, 1), parent and child both hold
// type 4, but only the parent is dynamic. A later call without the flag leaves dynamic at 1.
TEST_F(Hierarchy, CollisionTypeListsStayConsistent) {
    Pivot* e = Pivot::CreatePivot();
    e->EntityType(2);
    e->EntityType(2);
    EXPECT_EQ(CollisionPair::ent_lists[2].size(), 1u);
    e->EntityType(3);
    EXPECT_TRUE(CollisionPair::ent_lists[2].empty());
    EXPECT_EQ(CollisionPair::ent_lists[3].size(), 1u);
    e->EntityType(0);
    EXPECT_TRUE(CollisionPair::ent_lists[3].empty());

    Pivot* parent = Pivot::CreatePivot();
    Pivot* child = Pivot::CreatePivot(parent);
    parent->EntityType(-4, 1);
    EXPECT_EQ(parent->collision_type, 4);
    EXPECT_EQ(parent->dynamic, 1);
    EXPECT_EQ(child->collision_type, 4);
    EXPECT_EQ(child->dynamic, 0);
    parent->EntityType(4);
    EXPECT_EQ(parent->dynamic, 1);

    // Types past 99 have no list: refused, nothing written.
    for (int bad : {100, -100, 12345}) {
        // Magnitudes of 100 or more are refused before anything is written, so collision_type
        // stays 0.
        e->EntityType(bad);
        EXPECT_EQ(e->collision_type, 0) << bad;
    }
    EXPECT_TRUE(Logged("EntityType"));

    // Setting the type records the current position as the old one, so after moving to z 5, old_z
    // is 5.
    parent->PositionEntity(3, 4, 5);
    parent->EntityType(4);
    EXPECT_FLOAT_EQ(parent->old_z, 5);
}

// A second EntityPickMode call replaces the first without adding an entry: obscurer drops from 1
// to 0. Mode 0 removes the entity from Pick::ent_list. EntityRadius with one value also sets
// radius_y to it, and a second value sets radius_y separately.
TEST_F(Hierarchy, PickModeListAndRadii) {
    Pivot* e = Pivot::CreatePivot();
    e->EntityPickMode(2, 1);
    e->EntityPickMode(1, 0);
    EXPECT_EQ(Pick::ent_list.size(), 1u);
    EXPECT_EQ(e->obscurer, 0);
    e->EntityPickMode(0, 0);
    EXPECT_TRUE(Pick::ent_list.empty());

    e->EntityRadius(2);
    EXPECT_FLOAT_EQ(e->radius_y, 2);
    e->EntityRadius(2, 0.5f);
    EXPECT_FLOAT_EQ(e->radius_y, 0.5f);
}

// Impacts are indexed from 1 to no_collisions; index 0 or one past the count gives 0 and null.
// EntityCollided finds a partner of the given type from either side: b finds a, though only a
// holds the record.
TEST_F(Hierarchy, ImpactGettersAndEntityCollided) {
    Pivot* a = Pivot::CreatePivot();
    Pivot* b = Pivot::CreatePivot();
    a->EntityType(1);
    b->EntityType(2);
    auto* impact = new CollisionImpact();
    impact->x = 1.5f;
    impact->ny = 1;
    impact->ent = b;
    impact->tri = 7;
    a->collision.push_back(impact);
    a->no_collisions = 1;

    EXPECT_FLOAT_EQ(a->CollisionX(1), 1.5f);
    EXPECT_FLOAT_EQ(a->CollisionNY(1), 1);
    EXPECT_EQ(a->CollisionTriangle(1), 7);
    EXPECT_EQ(a->CollisionEntity(1), b);
    for (int bad : {0, 2}) {
        EXPECT_EQ(a->CollisionX(bad), 0);
        EXPECT_EQ(a->CollisionEntity(bad), nullptr);
    }
    EXPECT_EQ(a->EntityCollided(2), b);
    EXPECT_EQ(b->EntityCollided(1), a); // only a recorded the impact

    // ResetEntity empties the impact vector and count and sets old_x and old_z to the current
    // world position (4, 6).
    a->PositionEntity(4, 5, 6);
    a->ResetEntity();
    EXPECT_EQ(a->CountCollisions(), 0);
    EXPECT_TRUE(a->collision.empty());
    EXPECT_FLOAT_EQ(a->old_x, a->EntityX(true));
    EXPECT_FLOAT_EQ(a->old_z, a->EntityZ(true));
}

} // namespace
