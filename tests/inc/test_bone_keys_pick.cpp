// Bones and their keys, the pick list mirror, and the entity operations that keep wrappers in step with engine
// arrays that move: sequences, names and brushes.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/geometry/Texture.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBone.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"

#include <vector>

namespace {

class BoneKeysPickTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }
    static std::shared_ptr<TMesh> NewMesh() { return TMesh::CreateObject(CreateMesh_(nullptr)); }
};

TEST_F(BoneKeysPickTest, KeysRecordsResizeCopyAndRefuseOtherTracks) {
    auto keys = TAnimationKeys::NewAnimationKeys();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(*keys->frames, 0);
    EXPECT_EQ(TAnimationKeys::GetObject(keys->instance), keys);

    float* px = keys->AnimationKeysFloatArrayResize(ANIMATIONKEYS_px, 11);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(std::vector<float>(px, px + 11), std::vector<float>(11, 0));
    for (int i = 0; i < 11; ++i)
        px[i] = static_cast<float>(i);
    px = keys->AnimationKeysFloatArrayResize(ANIMATIONKEYS_px, 5);
    EXPECT_EQ(std::vector<float>(px, px + 5), (std::vector<float>{0, 1, 2, 3, 4})) << "shrinking keeps the head";
    keys->px = px;
    int* flags = keys->AnimationKeysIntArrayResize(ANIMATIONKEYS_flags, 5);
    ASSERT_NE(flags, nullptr);
    flags[4] = 5;
    *keys->frames = 4;

    // Other member ids change nothing.
    for (int varid : {0, 1, 2, 13, -1}) {
        SCOPED_TRACE(varid);
        EXPECT_EQ(keys->AnimationKeysFloatArrayResize(varid, 3), nullptr);
    }
    for (int varid : {1, 3, 12}) {
        SCOPED_TRACE(varid);
        EXPECT_EQ(keys->AnimationKeysIntArrayResize(varid, 3), nullptr);
    }

    auto copy = keys->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->instance, keys->instance);
    EXPECT_EQ(*copy->frames, 4);
    EXPECT_EQ(copy->px[3], 3);
    EXPECT_EQ(copy->flags[4], 5);
    copy->px[3] = 99;
    EXPECT_EQ(keys->px[3], 3) << "the copy shares no storage";
}

TEST_F(BoneKeysPickTest, BonesAreWrappedOnceAndLeaveTheirMeshWhenFreed) {
    auto mesh = TMesh::CreateObject(CreateCube_(nullptr));
    auto first = TBone::CreateBone(mesh, mesh);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mesh->is_anim, 1);
    EXPECT_EQ(EntityClassId_(first->instance), BONE_class);
    EXPECT_EQ(TEntity::GetObject(first->instance), first);
    EXPECT_EQ(first->parent.lock(), mesh);
    EXPECT_TRUE(mesh->child_list.Contains(first.get()));
    ASSERT_NE(first->keys, nullptr);
    EXPECT_EQ(TAnimationKeys::GetInstance(first->keys), BoneAnimationKeys_(first->instance, BONE_keys));
    ASSERT_NE(first->mat2, nullptr);
    EXPECT_EQ(TMatrix::GetInstance(first->mat2), BoneMatrix_(first->instance, BONE_mat2));
    EXPECT_EQ(first->n_px, BoneFloat_(first->instance, BONE_n_px));

    auto second = TBone::CreateBone(mesh, first);
    EXPECT_EQ(mesh->bones.ToVector(), (std::vector<std::shared_ptr<TEntity>>{first, second}));
    // The first bone made the mesh's animation surfaces; their wrappers read the new arrays.
    EXPECT_EQ(mesh->anim_surf_list.Count(), 1);
    for (const std::shared_ptr<TSurface>& anim_surf : mesh->anim_surf_list) {
        EXPECT_EQ(anim_surf->vert_coords, SurfaceFloat_(anim_surf->instance, SURFACE_vert_coords));
        EXPECT_EQ(anim_surf->vert_weight4, SurfaceFloat_(anim_surf->instance, SURFACE_vert_weight4));
    }
    EXPECT_EQ(second->parent.lock(), first);

    // New keys for a bone replace its record. The old record is not released and its wrapper stays registered
    // and readable until the bone wrapper goes.
    std::shared_ptr<TAnimationKeys> old = second->keys;
    ASSERT_NE(old, nullptr);
    old->flags = old->AnimationKeysIntArrayResize(ANIMATIONKEYS_flags, 2);
    old->flags[1] = 4;
    auto fresh = TAnimationKeys::NewAnimationKeys(second);
    EXPECT_EQ(second->keys, fresh);
    EXPECT_EQ(BoneAnimationKeys_(second->instance, BONE_keys), fresh->instance);
    EXPECT_EQ(TAnimationKeys::GetObject(old->instance), old);
    EXPECT_EQ(TAnimationKeys::animkeys_map.Count(), 3);
    old->InitFields();
    EXPECT_EQ(old->flags[1], 4);

    // Freeing a bone's wrapper leaves the engine bone in its mesh.
    Entity* engine_bone = second->instance;
    second->FreeEntity();
    EXPECT_EQ(second->exists, 0);
    EXPECT_EQ(TEntity::GetObject(engine_bone), nullptr);
    EXPECT_EQ(second->keys, nullptr);
    EXPECT_EQ(second->mat2, nullptr);
    EXPECT_EQ(second->inv_mat, nullptr);
    EXPECT_EQ(second->tform_mat, nullptr);
    EXPECT_EQ(TAnimationKeys::GetObject(fresh->instance), nullptr);
    EXPECT_EQ(TAnimationKeys::GetObject(old->instance), nullptr) << "the replaced record's wrapper goes too";
    EXPECT_EQ(MeshBoneVector_(mesh->instance, MESH_bones)->size(), 2u);
    EXPECT_FALSE(TEntity::entity_list.Contains(second.get()));
    second->FreeEntity(); // ignored

    // Freeing the mesh takes the remaining bone's wrapper and keys with it, replaced ones included.
    AnimationKeys* replaced = first->keys->instance;
    AnimationKeys* first_keys = TAnimationKeys::NewAnimationKeys(first)->instance;
    mesh->FreeEntity();
    EXPECT_EQ(first->exists, 0);
    EXPECT_EQ(TAnimationKeys::GetObject(first_keys), nullptr);
    EXPECT_EQ(TAnimationKeys::GetObject(replaced), nullptr);
    EXPECT_EQ(TAnimationKeys::animkeys_map.Count(), 0);
    EXPECT_EQ(TEntity::ent_map.Count(), 1) << "only the root is left";
}

TEST_F(BoneKeysPickTest, CopiedBonesKeepTheirKeysInTheirOwnRecordAndClearWorldUnregistersEveryRecord) {
    auto mesh = NewMesh();
    auto bone = TBone::CreateBone(mesh, mesh);
    AnimationKeys* replaced = bone->keys->instance;
    TAnimationKeys::NewAnimationKeys(bone);
    auto copy = bone->CopyEntity(mesh);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, bone);
    ASSERT_NE(copy->keys, nullptr);
    EXPECT_NE(copy->keys->instance, bone->keys->instance);
    EXPECT_EQ(TPick::ent_list.Count(), 0) << "a bone copy never touches the pick list";
    EXPECT_EQ(TAnimationKeys::animkeys_map.Count(), 3) << "both bones' keys and the one replaced";

    // Clearing the world unregisters every keys wrapper, the replaced record's too.
    TGlobal::ClearWorld(1, 1, 1);
    EXPECT_EQ(TAnimationKeys::GetObject(replaced), nullptr);
    EXPECT_EQ(TAnimationKeys::animkeys_map.Count(), 0);
}

TEST_F(BoneKeysPickTest, PickModeKeepsThePickMirrorInStep) {
    auto a = TPivot::CreatePivot();
    auto b = TPivot::CreatePivot();
    a->EntityPickMode(0);
    EXPECT_EQ(TPick::ent_list.Count(), 0);
    EXPECT_EQ(TPick::ent_list_id, 0);
    a->EntityPickMode(2);
    a->EntityPickMode(2);
    EXPECT_EQ(TPick::ent_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a}));
    b->EntityPickMode(1);
    EXPECT_EQ(TPick::ent_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b}));
    const int id = TPick::ent_list_id;
    auto c = TPivot::CreatePivot();
    c->EntityPickMode(3);
    c->EntityPickMode(0);
    EXPECT_EQ(TPick::ent_list_id, id);
    EXPECT_FALSE(TPick::ent_list.Contains(c.get()));

    // A pickable copy joins once, however often the mirror steps afterwards.
    auto copy = a->CopyEntity();
    TPick::AddList_(TPick::ent_list);
    TPick::AddList_(TPick::ent_list);
    EXPECT_EQ(TPick::ent_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b, copy}));

    // The mirror follows the engine order, as a rebuild shows.
    const auto before = TPick::ent_list.ToVector();
    TPick::CopyList_(TPick::ent_list);
    EXPECT_EQ(TPick::ent_list.ToVector(), before);
    EXPECT_EQ(TPick::ent_list_id, 3);
}

TEST_F(BoneKeysPickTest, APickableBoneWrappedAgainTakesItsPlaceOnThePickMirror) {
    auto mesh = NewMesh();
    auto a = TPivot::CreatePivot();
    a->EntityPickMode(1);
    auto bone = TBone::CreateBone(mesh, mesh);
    bone->EntityPickMode(2);
    auto b = TPivot::CreatePivot();
    b->EntityPickMode(1);
    Entity* engine_bone = bone->instance;

    // The engine bone stays pickable in its mesh after its wrapper went.
    bone->FreeEntity();
    EXPECT_EQ(TPick::ent_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b}));
    EXPECT_EQ(TPick::ent_list_id, 3);

    // A further bone re-wraps the mesh's bones: the old one comes back in its engine place.
    TBone::CreateBone(mesh, nullptr);
    std::shared_ptr<TEntity> again = TEntity::GetObject(engine_bone);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TPick::ent_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, again, b}));
    EXPECT_EQ(TPick::ent_list_id, 3);

    // Unwrapped again and then freed with its mesh, it leaves the cursor in step.
    again->FreeEntity();
    mesh->FreeEntity();
    EXPECT_EQ(TPick::ent_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b}));
    EXPECT_EQ(TPick::ent_list_id, 2);
    auto c = TPivot::CreatePivot();
    c->EntityPickMode(1);
    EXPECT_EQ(TPick::ent_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b, c}));
}

TEST_F(BoneKeysPickTest, SequencesNamesAndBrushesRebindWhatTheEngineMoved) {
    auto mesh = NewMesh();
    TBone::CreateBone(mesh, mesh);
    auto bone = std::static_pointer_cast<TBone>(mesh->bones.ToVector().back());
    *mesh->anim = 1;
    // Grow the arrays a few times: each sequence may move them.
    for (int i = 0; i < 4; ++i) {
        const int seq = mesh->AddAnimSeq(10);
        EXPECT_EQ(seq, i + 1);
        EXPECT_EQ(mesh->anim_seqs_first, EntityInt_(mesh->instance, ENTITY_anim_seqs_first));
        EXPECT_EQ(mesh->anim_seqs_last, EntityInt_(mesh->instance, ENTITY_anim_seqs_last));
        EXPECT_EQ(bone->keys->px, AnimationKeysFloat_(bone->keys->instance, ANIMATIONKEYS_px));
        EXPECT_EQ(bone->keys->flags, AnimationKeysInt_(bone->keys->instance, ANIMATIONKEYS_flags));
    }
    const int extracted = mesh->ExtractAnimSeq(2, 5, 1);
    EXPECT_EQ(extracted, 5);
    EXPECT_EQ(mesh->anim_seqs_first, EntityInt_(mesh->instance, ENTITY_anim_seqs_first));
    EXPECT_EQ(mesh->anim_seqs_first[extracted], mesh->anim_seqs_first[1] + 2);

    // Animate joins the animate list once.
    auto pivot = TPivot::CreatePivot();
    const int id = TEntity::animate_list_id;
    pivot->Animate(1);
    pivot->Animate(2);
    EXPECT_EQ(TEntity::animate_list_id, id + 1);
    EXPECT_EQ(TEntity::animate_list.ToVector().back(), pivot);

    // Names: the field follows the engine text through both setters; other pointers read "".
    pivot->NameEntity("a name long enough to need a new home in memory");
    EXPECT_STREQ(pivot->name, "a name long enough to need a new home in memory");
    pivot->SetString(pivot->name, "short");
    EXPECT_EQ(pivot->EntityName(), "short");
    EXPECT_EQ(pivot->GetString(pivot->name), "short");
    EXPECT_EQ(pivot->GetString(pivot->class_name), "Pivot");
    const char other[] = "short";
    EXPECT_EQ(pivot->GetString(other), "");
    pivot->SetString(other, "ignored");
    EXPECT_EQ(pivot->EntityName(), "short");

    // Brushes: each GetEntityBrush is a new copy; a texture on the parent reaches its brush mirror.
    auto b1 = pivot->GetEntityBrush();
    auto b2 = pivot->GetEntityBrush();
    ASSERT_TRUE(b1 && b2);
    EXPECT_NE(b1, b2);
    EXPECT_NE(b1->instance, TBrush::GetInstance(pivot->brush));
    // A bare texture in no list: the test owns it, and the brushes only point at it.
    std::unique_ptr<Texture> bare(NewTexture_());
    auto tex = TTexture::Wrap(bare.get());
    auto child = TPivot::CreatePivot(pivot);
    pivot->EntityTexture(tex, 0, 1);
    EXPECT_EQ(pivot->brush->tex[1], tex);
    EXPECT_EQ(child->brush->tex[1], nullptr) << "only the entity's own brush takes the texture";
    pivot->PaintEntity(b1);
    EXPECT_EQ(pivot->brush->tex[1], nullptr) << "the painted brush had no texture";
    TTexture::FreeObject(bare.get());
}

} // namespace

namespace {

TEST_F(BoneKeysPickTest, TheAnimationStepsTakeMeshesOnly) {
    auto cube = TMesh::CreateObject(CreateCube_(nullptr));
    auto bone = TBone::CreateBone(cube, cube);
    EXPECT_EQ(TAnimation::AnimateMesh3(cube), 0);
    EXPECT_EQ(TAnimation::VertexDeform(cube), 0);
    EXPECT_THROW(TAnimation::AnimateMesh(bone, 0, 0, 1), RuntimeError) << "a bone is not a mesh";
    EXPECT_THROW(TAnimation::AnimateMesh2(nullptr, 0, 0, 1), RuntimeError);
}

} // namespace
