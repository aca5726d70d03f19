// Mirroring engine lists, adding to and removing from them, growing arrays, setting strings, and the refusals.
#include "engine/api/Binding.h"

#include "engine/api/RuntimeError.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Maths.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <vector>

namespace {

using BindingLists = EngineTest;

// EntityIterList_ hands out the element at index and sets index to one more; any index outside the
// list, either side, gives the last element.
TEST_F(BindingLists, IteratorsWalkInOrderAndRepeatTheLastPastTheEnd) {
    Pivot* parent = Pivot::CreatePivot();
    Pivot* a = Pivot::CreatePivot(parent);
    Pivot* b = Pivot::CreatePivot(parent);
    Pivot* c = Pivot::CreatePivot(parent);
    ASSERT_EQ(EntityListSize_(parent, ENTITY_child_list), 3);

    struct Step {
        int index_in;
        Entity* result;
        int index_out;
    };
    // Each step is the index passed, the element expected and the index afterwards: 5 gives c and
    // 6, and -1 gives c and 0.
    const Step steps[] = {{0, a, 1}, {1, b, 2}, {2, c, 3}, {3, c, 4}, {5, c, 6}, {-1, c, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.index_in);
        int index = step.index_in;
        EXPECT_EQ(EntityIterList_(parent, ENTITY_child_list, index), step.result);
        EXPECT_EQ(index, step.index_out);
    }

    // A one-element list gives its element for any index.
    int index = 5;
    // a has no children yet.
    EXPECT_EQ(EntityIterList_(a, ENTITY_child_list, index), nullptr); // empty: nothing, index still moves on
    EXPECT_EQ(index, 6);
    Pivot* only = Pivot::CreatePivot(a);
    index = 5;
    EXPECT_EQ(EntityIterList_(a, ENTITY_child_list, index), only);

    // An unserved pair returns at once and leaves the index alone.
    index = 1;
    // A pair the iterator does not serve is logged, gives null and does not move the index.
    EXPECT_EQ(EntityIterList_(parent, ENTITY_collision, index), nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(Logged("ENTITY_collision is not served"));
}

TEST_F(BindingLists, MirroringPicksUpAnAppendedElementWithTheSavedIndex) {
    Texture* first = new Texture();
    Texture::tex_list.push_back(first);
    // Mirror the list: size first, then that many calls from index 0.
    std::vector<Texture*> mirror;
    int index = 0;
    // The size is read once, and each call moves the shared index on by one.
    for (int n = StaticListSize_(TEXTURE_class, TEXTURE_tex_list); n > 0; --n)
        mirror.push_back(StaticIterListTexture_(TEXTURE_class, TEXTURE_tex_list, index));
    ASSERT_EQ(mirror, std::vector<Texture*>{first});

    Texture* added = new Texture();
    // Adding through TextureListAdd_ makes the saved index 1 name the new texture, so the mirror
    // grows without starting over.
    TextureListAdd_(TEXTURE_tex_list, added);
    EXPECT_EQ(StaticIterListTexture_(TEXTURE_class, TEXTURE_tex_list, index), added);
    // The saved index has now run past the end: it still gives the last element.
    EXPECT_EQ(StaticIterListTexture_(TEXTURE_class, TEXTURE_tex_list, index), added);
    // For tex_list_all the list itself is handed out, and no object is needed.
    EXPECT_EQ(TextureStaticList_(nullptr, TEXTURE_tex_list_all), &Texture::tex_list_all);
}

TEST_F(BindingLists, RemovingTakesOutEveryEqualEntryAndFreesNothing) {
    Pivot* p = Pivot::CreatePivot();
    Pivot* q = Pivot::CreatePivot();
    // Both pivots are taken off first, so before counts neither of them.
    EntityStaticListRemove_(ENTITY_entity_list, p);
    EntityStaticListRemove_(ENTITY_entity_list, q);
    const int before = StaticListSize_(ENTITY_class, ENTITY_entity_list);
    EntityStaticListAdd_(ENTITY_entity_list, p);
    EntityStaticListAdd_(ENTITY_entity_list, q);
    // Adding does not check for duplicates: p is listed twice.
    EntityStaticListAdd_(ENTITY_entity_list, p);
    ASSERT_EQ(StaticListSize_(ENTITY_class, ENTITY_entity_list), before + 3);

    // One removal takes out both entries of p, leaving only q.
    EntityStaticListRemove_(ENTITY_entity_list, p);
    EXPECT_EQ(StaticListSize_(ENTITY_class, ENTITY_entity_list), before + 1);
    EXPECT_EQ(std::count(Entity::entity_list.begin(), Entity::entity_list.end(), p), 0);
    // Removing an entity that is not listed changes nothing.
    EntityStaticListRemove_(ENTITY_entity_list, p);
    EXPECT_EQ(StaticListSize_(ENTITY_class, ENTITY_entity_list), before + 1);
    EXPECT_EQ(p->px, 0); // still a live entity

    Mesh* mesh = Mesh::CreateMesh();
    Bone* b1 = mesh->CreateBone(mesh);
    Bone* b2 = mesh->CreateBone(mesh);
    Bone* b3 = mesh->CreateBone(mesh);
    // bones is b1, b2, b3 before; the add lists b1 a second time and the removal takes both,
    // leaving b2, b3.
    MeshBonesAdd_(mesh, MESH_bones, b1);
    MeshBonesRemove_(mesh, MESH_bones, b1);
    EXPECT_EQ(mesh->bones, (std::vector<Bone*>{b2, b3}));
    EXPECT_EQ(MeshListSize_(mesh, MESH_bones), 2);
    mesh->bones.push_back(b1); // keep every bone listed so freeing the mesh frees it

    Camera* cam = Camera::CreateCamera();
    CameraListRemove_(CAMERA_cam_list, cam);
    // The new camera was the only one listed.
    EXPECT_EQ(StaticListSize_(CAMERA_class, CAMERA_cam_list), 0);
    CameraListAdd_(CAMERA_cam_list, cam);
    int index = 0;
    EXPECT_EQ(StaticIterListCamera_(CAMERA_class, CAMERA_cam_list, index), cam);
}

TEST_F(BindingLists, StaticsAreReachedByClassAndMember) {
    // The accessor points into the static itself, so writing through it changes Global::width.
    int* width = StaticInt_(GLOBAL_class, GLOBAL_width);
    ASSERT_NE(width, nullptr);
    *width = 800;
    EXPECT_EQ(Global::width, 800);

    // anim_speed is a Float: the Int accessor does not hand it out.
    EXPECT_EQ(StaticInt_(GLOBAL_class, GLOBAL_anim_speed), nullptr);
    EXPECT_TRUE(Logged("StaticInt_: GLOBAL_anim_speed is not served by this accessor"));
    EXPECT_EQ(StaticFloat_(GLOBAL_class, GLOBAL_anim_speed), &Global::anim_speed);

    Pivot* picked = Pivot::CreatePivot();
    // Pick mode 1 puts the pivot on the pick list, which held nothing before.
    picked->EntityPickMode(1);
    EXPECT_EQ(StaticListSize_(PICK_class, PICK_ent_list), 1);
    int index = 0;
    EXPECT_EQ(StaticIterListEntity_(PICK_class, PICK_ent_list, index), picked);
    EXPECT_EQ(StaticListSize_(CAMERA_class, CAMERA_render_list), 0);
    EXPECT_EQ(StaticEntity_(GLOBAL_class, GLOBAL_root_ent), nullptr); // the root is handed out as a pivot
}

// Wraps each typed iterator in one signature returning const void*, so the table below can hold
// them side by side.
template <auto F> const void* Iter(int class_id, int member_id, int& index) {
    return F(class_id, member_id, index);
}

TEST_F(BindingLists, IteratorsAnswerOnlyForTheirOwnLists) {
    // Each list holds one entity, so an iterator answering for it would hand that entity out.
    Camera* camera = Camera::CreateCamera();
    Light* light = Light::CreateLight(1);
    Terrain* terrain = Terrain::CreateTerrain(2);
    // The render list is filled by hand; with it every list in the table holds one entry, as the
    // loop asserts.
    Camera::render_list.push_back(camera);
    for (std::size_t size :
         {Camera::cam_list.size(), Camera::render_list.size(), Light::light_list.size(), Terrain::terrain_list.size()})
        ASSERT_EQ(size, 1u);
    struct Case {
        const char* what;
        const void* (*iter)(int, int, int&);
        int class_id;
        int member_id;
    };
    const Case refused[] = {
        {"entity iterator, cameras", &Iter<StaticIterListEntity_>, CAMERA_class, CAMERA_cam_list},
        {"entity iterator, render list", &Iter<StaticIterListEntity_>, CAMERA_class, CAMERA_render_list},
        {"entity iterator, lights", &Iter<StaticIterListEntity_>, LIGHT_class, LIGHT_light_list},
        {"entity iterator, terrains", &Iter<StaticIterListEntity_>, TERRAIN_class, TERRAIN_terrain_list},
        {"camera iterator, entities", &Iter<StaticIterListCamera_>, ENTITY_class, ENTITY_entity_list},
        {"light iterator, entities", &Iter<StaticIterListLight_>, ENTITY_class, ENTITY_entity_list},
        {"terrain iterator, entities", &Iter<StaticIterListTerrain_>, ENTITY_class, ENTITY_entity_list},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        int index = 0;
        EXPECT_EQ(c.iter(c.class_id, c.member_id, index), nullptr);
        // A refusal leaves the index untouched.
        EXPECT_EQ(index, 0);
    }
    // Their own iterators hand them out.
    int index = 0;
    EXPECT_EQ(StaticIterListCamera_(CAMERA_class, CAMERA_cam_list, index), camera);
    index = 0;
    EXPECT_EQ(StaticIterListLight_(LIGHT_class, LIGHT_light_list, index), light);
    index = 0;
    EXPECT_EQ(StaticIterListTerrain_(TERRAIN_class, TERRAIN_terrain_list, index), terrain);
}

TEST_F(BindingLists, RefusedPairsGiveNothingAndSayWhy) {
    Pivot* pivot = Pivot::CreatePivot();
    struct Case {
        const void* result;
        const char* logged;
    };
    // The calls run while the table is built, so every log line is written before the loop checks
    // any of them.
    const Case cases[] = {
        {EntityFloat_(pivot, 74), "EntityFloat_: member id 74 of class id 12 is not in the id table"},
        {EntityFloat_(pivot, ENTITY_order), "EntityFloat_: ENTITY_order is not served by this accessor"},
        {CameraFloat_(pivot, CAMERA_zoom), "CameraFloat_: the object is not a Camera"},
        {MeshInt_(pivot, MESH_no_surfs), "MeshInt_: the object is not a Mesh"},
        {StaticInt_(MMATRIX_class, 1), "StaticInt_: member id 1 of class id 17 is not in the id table"},
        {StaticInt_(ENTITY_class, ENTITY_order), "StaticInt_: ENTITY_order is not served by this accessor"},
        {StaticCamera_(GLOBAL_class, GLOBAL_ambient_shader), "GLOBAL_ambient_shader is not served"},
        {TerrainFloat_(pivot, TERRAIN_size), "TerrainFloat_: the object is not a Terrain"},
        {TerrainMaterial_(Terrain::CreateTerrain(2), TERRAIN_eyepoint),
         "TERRAIN_eyepoint is not served by this accessor"},
        {StaticFloat_(TERRAIN_class, TERRAIN_triangleindex), "TERRAIN_triangleindex is not served by this accessor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        EXPECT_EQ(c.result, nullptr);
        EXPECT_TRUE(Logged(c.logged));
    }

    // A null object is a run-time error, not a logged refusal.
    EXPECT_THROW(EntityFloat_(nullptr, ENTITY_px), RuntimeError);
}

TEST_F(BindingLists, SlotIndicesOutsideTheArrayAreRunTimeErrors) {
    Brush* brush = Brush::CreateBrush(255, 255, 255);
    // The brush has eight texture slots, 0 to 7: 8 and -1 throw, while slot 7 is empty and gives
    // null.
    EXPECT_THROW(BrushTextureField_(brush, BRUSH_tex, 8), RuntimeError);
    EXPECT_THROW(BrushTextureField_(brush, BRUSH_tex, -1), RuntimeError);
    EXPECT_EQ(BrushTextureField_(brush, BRUSH_tex, 7), nullptr);
    brush->FreeBrush();

    Mesh* mesh = Mesh::CreateMesh();
    Bone* bone = mesh->CreateBone(mesh);
    // Growing returns the vector's address and fills the new slots with null.
    EXPECT_EQ(MeshArrayResize_(mesh, MESH_bones, 3), &mesh->bones);
    EXPECT_EQ(mesh->bones, (std::vector<Bone*>{bone, nullptr, nullptr}));
    MeshArraySet_(mesh, MESH_bones, 2, bone);
    EXPECT_EQ(mesh->bones[2], bone);
    // After the resize to 3 the valid indices are 0 to 2.
    EXPECT_THROW(MeshArraySet_(mesh, MESH_bones, 3, bone), RuntimeError);
    // Shrinking keeps the leading elements.
    MeshArrayResize_(mesh, MESH_bones, 1);
    EXPECT_EQ(MeshBoneVector_(mesh, MESH_bones)->size(), 1u);
}

TEST_F(BindingLists, SurfaceArraysResizeWithZerosAndCopyOnlyVertexArrays) {
    Mesh* mesh = Mesh::CreateCube();
    Surface* cube = mesh->GetSurface(1);
    Surface* s = Surface::NewSurface();

    // Resizing to 0 empties the array; growing then fills with zeros.
    SurfaceFloatArrayResize_(s, SURFACE_vert_coords, 0);
    EXPECT_TRUE(s->vert_coords.empty());
    float* grown = SurfaceFloatArrayResize_(s, SURFACE_vert_coords, 6);
    EXPECT_EQ(grown, s->vert_coords.data());
    EXPECT_EQ(s->vert_coords, std::vector<float>(6, 0.0f));
    // Add appends after the six zeros.
    SurfaceFloatArrayAdd_(s, SURFACE_vert_coords, 2.5f);
    EXPECT_EQ(s->vert_coords.back(), 2.5f);
    int* bones = SurfaceIntArrayResize_(s, SURFACE_vert_bone2_no, 3);
    EXPECT_EQ(bones, s->vert_bone2_no.data());
    EXPECT_EQ(s->vert_bone2_no, std::vector<int>(3, 0));
    // no_verts is a plain Int, not an array, so the resize is refused.
    EXPECT_EQ(SurfaceIntArrayResize_(s, SURFACE_no_verts, 3), nullptr); // a plain Int, not an array

    // Copying is refused for vert_weight1 and the target stays empty; vert_norm is copied from the
    // cube's surface.
    EXPECT_EQ(SurfaceArrayCopy_(s, SURFACE_vert_weight1, cube), nullptr);
    EXPECT_TRUE(s->vert_weight1.empty());
    float* copied = SurfaceArrayCopy_(s, SURFACE_vert_norm, cube);
    EXPECT_EQ(s->vert_norm, cube->vert_norm);
    EXPECT_EQ(copied, s->vert_norm.data());
    Surface::FreeSurface(s);

    // Keys made with no bone belong to the caller, who deletes them.
    AnimationKeys* keys = NewAnimationKeys_(nullptr);
    EXPECT_EQ(keys->frames, 0);
    float* qw = AnimationKeysFloatArrayResize_(keys, ANIMATIONKEYS_qw, 4);
    EXPECT_EQ(qw, keys->qw.data());
    EXPECT_EQ(keys->qw.size(), 4u);
    int* flags = AnimationKeysIntArrayResize_(keys, ANIMATIONKEYS_flags, 4);
    EXPECT_EQ(flags, keys->flags.data());
    // frames is a plain Int, not an array.
    EXPECT_EQ(AnimationKeysIntArrayResize_(keys, ANIMATIONKEYS_frames, 4), nullptr);
    delete keys;
}

TEST_F(BindingLists, CreatorsAndStringSetters) {
    Mesh* mesh = Mesh::CreateMesh();
    Bone* bone = mesh->CreateBone(mesh);
    AnimationKeys* first = bone->keys;
    first->Resize(3);
    first->px[1] = 7;
    // The bone's keys are replaced by a fresh, empty set.
    AnimationKeys* keys = NewAnimationKeys_(bone);
    EXPECT_EQ(bone->keys, keys);
    EXPECT_EQ(BoneAnimationKeys_(bone, BONE_keys), keys);
    EXPECT_EQ(keys->frames, 0);
    EXPECT_TRUE(keys->px.empty());
    // The bone's earlier keys are not released: the newest set holds every one it replaced, and the bone's
    // freeing takes them all.
    AnimationKeys* again = NewAnimationKeys_(bone);
    ASSERT_EQ(again->Replaced().size(), 2u);
    // The replaced sets are held oldest first.
    EXPECT_EQ(again->Replaced()[0].get(), first);
    EXPECT_EQ(again->Replaced()[1].get(), keys);
    EXPECT_TRUE(keys->Replaced().empty());
    EXPECT_FLOAT_EQ(first->px[1], 7);
    std::unique_ptr<AnimationKeys> copy(again->Copy());
    EXPECT_TRUE(copy->Replaced().empty()) << "a copy takes the keys, not what they replaced";
    // A mesh is not a bone, so no keys are made for it.
    EXPECT_EQ(NewAnimationKeys_(mesh), nullptr);

    Matrix* m = NewMatrix_();
    Matrix identity;
    EXPECT_TRUE(std::equal(m->data(), m->data() + 16, identity.data()));
    delete m;
    Quaternion* q = NewQuaternion_();
    // The new quaternion is all zeros, w included.
    EXPECT_EQ(q->x + q->y + q->z + q->w, 0.0f);
    EXPECT_EQ(q->w, 0.0f);
    delete q;

    EntitySetString_(mesh, ENTITY_class_name, "Thing");
    EXPECT_STREQ(EntityString_(mesh, ENTITY_class_name), "Thing");
    // px is not a string, so the setter logs and changes nothing.
    EntitySetString_(mesh, ENTITY_px, "x");
    EXPECT_TRUE(Logged("EntitySetString_: ENTITY_px is not served"));
    Texture* t = new Texture();
    TextureSetString_(t, TEXTURE_file_abs, "/data/t.png");
    EXPECT_EQ(t->file_abs, "/data/t.png");
    // The frames array is created with three zeros; texture is not an array, so it is refused.
    unsigned* frames = TextureArrayNew_(t, TEXTURE_frames, 3);
    EXPECT_EQ(frames, t->frames.data());
    EXPECT_EQ(t->frames, (std::vector<unsigned>{0, 0, 0}));
    EXPECT_EQ(TextureArrayNew_(t, TEXTURE_texture, 3), nullptr);
    delete t;
    Brush* brush = Brush::CreateBrush(1, 1, 1);
    // An empty string is accepted; a null string is a run-time error.
    BrushSetString_(brush, BRUSH_name, "");
    EXPECT_STREQ(BrushString_(brush, BRUSH_name), "");
    EXPECT_THROW(BrushSetString_(brush, BRUSH_name, nullptr), RuntimeError);
    brush->FreeBrush();
}

} // namespace
