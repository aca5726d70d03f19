// Bones and their keys: making, collecting, copying and freeing them.
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "support/EngineFixture.h"

#include <vector>

namespace {

class BoneTest : public EngineTest {};

TEST_F(BoneTest, TheFirstBoneMakesTheMeshSkinnedOnce) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s1 = m->CreateSurface();
    Surface* s2 = m->CreateSurface();
    for (int i = 0; i < 3; ++i)
        s1->AddVertex(float(i), 1, 2);
    for (int i = 0; i < 5; ++i)
        s2->AddVertex(float(i), 0, 0);
    m->anim_seqs_last[0] = 7;

    // The first bone resets seq 0's last frame from 7 to 0. It gives each surface an animation
    // copy with the same coordinates and zeroed per-vertex bone and weight arrays of vertex count
    // + 1 entries: 3 vertices give 4, 5 give 6.
    Bone* b = m->CreateBone(m);
    EXPECT_EQ(b->class_name, "Bone");
    EXPECT_EQ(b->parent, m);
    ASSERT_NE(b->keys, nullptr);
    EXPECT_EQ(b->keys->frames, 0);
    EXPECT_EQ(m->anim, 1);
    EXPECT_EQ(m->anim_render, 1);
    EXPECT_EQ(m->anim_seqs_last[0], 0);
    ASSERT_EQ(m->anim_surf_list.size(), 2u);
    const Surface* a1 = m->anim_surf_list[0];
    const Surface* a2 = m->anim_surf_list[1];
    EXPECT_EQ(a1->vert_coords, s1->vert_coords);
    EXPECT_EQ(a1->vert_bone1_no, std::vector<int>(4, 0));
    EXPECT_EQ(a1->vert_weight4, std::vector<float>(4, 0));
    EXPECT_EQ(a2->vert_bone4_no, std::vector<int>(6, 0));
    EXPECT_EQ(a2->vert_weight1, std::vector<float>(6, 0));

    // A second bone adds no animation surfaces. With a null parent it hangs under
    // Global::root_ent.
    Bone* b2 = m->CreateBone(nullptr);
    EXPECT_EQ(m->anim_surf_list.size(), 2u);
    EXPECT_EQ(m->bones, (std::vector<Bone*>{b, b2}));
    EXPECT_EQ(b2->parent, nullptr);
    EXPECT_EQ(Global::root_ent->child_list.back(), b2);
}

TEST_F(BoneTest, ANewBoneIsBareAndAtRest) {
    // NewBone joins no entity list and gets no keys, so the test deletes it directly.
    Bone* b = Bone::NewBone();
    EXPECT_EQ(b->keys, nullptr);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_EQ(b->n_qw, 0);
    EXPECT_EQ(b->kx, 0);
    EXPECT_EQ(b->tform_mat.grid[0][0], 1);
    delete b;
}

TEST_F(BoneTest, CopyBonesListGoesDepthFirstThroughOtherEntities) {
    Mesh* m = Mesh::CreateMesh();
    Pivot* p = Pivot::CreatePivot(m);
    Bone* deep = m->CreateBone(p);
    Bone* top = m->CreateBone(m);
    Bone* under = m->CreateBone(deep);
    std::vector<Bone*> found;
    // Depth-first in child order: p, made first, holds deep, which holds under; top comes after.
    // So the list is deep, under, top.
    Mesh::CopyBonesList(m, found);
    EXPECT_EQ(found, (std::vector<Bone*>{deep, under, top}));
}

TEST_F(BoneTest, ACopiedBoneOwnsItsKeysAndIsVisible) {
    Mesh* m = Mesh::CreateMesh();
    Bone* b = m->CreateBone(m);
    Bone* child = m->CreateBone(b);
    child->name = "tip";
    b->name = "root";
    b->keys->Resize(3);
    b->keys->frames = 2;
    b->keys->px[1] = 5;
    b->n_py = 4;
    b->kqw = 0.5f;
    b->inv_mat.SetTranslate(1, 2, 3);
    b->PositionEntity(1, 2, 3);
    b->HideEntity();
    Pivot* other = Pivot::CreatePivot();
    other->PositionEntity(10, 0, 0);

    // The copy is visible although the source is hidden, and its keys are its own. Its x of 11 is
    // the new parent's 10 plus the source's 1. Its child is copied too.
    Bone* c = static_cast<Bone*>(b->CopyEntity(other));
    EXPECT_EQ(c->hide, 0);
    EXPECT_EQ(c->name, "root");
    EXPECT_EQ(c->class_name, "Bone");
    EXPECT_FLOAT_EQ(c->n_py, 4);
    EXPECT_FLOAT_EQ(c->kqw, 0.5f);
    EXPECT_FLOAT_EQ(c->inv_mat.grid[3][2], 3);
    EXPECT_FLOAT_EQ(c->px, 1);
    EXPECT_FLOAT_EQ(c->mat.grid[3][0], 11); // the new parent's matrix times the source's
    ASSERT_NE(c->keys, b->keys);
    c->keys->px[1] = 9;
    EXPECT_FLOAT_EQ(b->keys->px[1], 5);
    EXPECT_EQ(c->keys->frames, 2);
    ASSERT_EQ(c->CountChildren(), 1);
    EXPECT_EQ(c->GetChild(1)->name, "tip");
    // The copy belongs to no mesh until a mesh collects it.
    EXPECT_EQ(m->bones.size(), 2u);
}

} // namespace
