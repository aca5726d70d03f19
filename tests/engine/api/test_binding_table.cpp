// Walks the whole id table: every served id, asked of a live object of its class through the accessor of its
// kind, must give the member the id names. Rows are generated from the same table the ids come from; the
// numbers themselves are checked in test_class_member_ids.cpp.
#include "engine/api/Binding.h"

#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Action.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

/// What an accessor gave for one id: a pointer, and for lists also the count.
struct Fetched {
    // The address the accessor returned; it stays null when Fetch or FetchStatic finds no accessor
    // and returns an empty Fetched.
    const void* ptr = nullptr;
    // A size of -1 means no count was taken, and the check lambda compares sizes only when the
    // expected size is 0 or more, which happens only for List rows.
    int size = -1;
};

// Marks std::vector and std::list members so that Expected compares them by their data() pointer
// instead of by the member's own address; every other type gets the primary template's false.
template <class C> struct IsContainer : std::false_type {};
template <class T> struct IsContainer<std::vector<T>> : std::true_type {};
template <class T> struct IsContainer<std::list<T>> : std::true_type {};

/// What the id's member should give: its address, its data, its characters, the object it holds, or for lists
/// the count and the first element.
template <MemberKind K, class M> Fetched Expected(M& m) {
    // List rows are checked twice over: the accessor's first element must equal front() and its
    // count must equal size(). An empty list expects a null pointer with size 0, which is why
    // Fetch skips the iterator for empty mesh lists.
    if constexpr (K == MemberKind::List) {
        return {m.empty() ? nullptr : static_cast<const void*>(m.front()), static_cast<int>(m.size())};
    } else if constexpr (K == MemberKind::TexSlot) {
        return {m[0]};
    } else if constexpr (std::is_same_v<M, std::string>) {
        return {m.c_str()};
    } else if constexpr (std::is_pointer_v<M>) {
        return {m};
    } else if constexpr (IsContainer<M>::value) {
        return {m.data()};
    } else {
        return {&m};
    }
}

// Pairs a list's count with the element an iterator gave when started at index 0, giving the same
// shape as Expected's List branch.
template <class E> Fetched List(int size, E* first) {
    return {first, size};
}

/// A live object of every class with instance members, each member of interest holding something.
struct Scene {
    // The fields are initialised in declaration order and later ones use earlier ones: MESH is
    // parented to pivot, BONE and SURFACE come from MESH, and ANIMATIONKEYS from BONE, so moving a
    // field above the one it reads would use it before it is set.
    Pivot* pivot = Pivot::CreatePivot();
    // The cube's parent is pivot, which the value test checks through EntityEntity_ with
    // ENTITY_parent.
    Mesh* MESH = Mesh::CreateCube(pivot);
    // ENTITY is the same object as MESH seen through its base class, so Entity rows read the
    // cube's entity members.
    Entity* ENTITY = MESH;
    Camera* CAMERA = Camera::CreateCamera();
    Light* LIGHT = Light::CreateLight(2);
    Sprite* SPRITE = Sprite::CreateSprite();
    // A bone is created on the mesh so that MESH_bones holds an element and BONE->keys can be
    // taken below.
    Bone* BONE = MESH->CreateBone(MESH);
    // This is the cube's surface; the member-accessor test later adds a second surface and expects
    // GetSurface(2) to return it, so this one stays untouched by the resizing rows.
    Surface* SURFACE = MESH->GetSurface(1);
    // Colour components are given as 0 to 255; the value test expects green 128 to read back as
    // 128 / 255.0f.
    Brush* BRUSH = Brush::CreateBrush(255, 128, 0);
    // The texture is built directly rather than loaded, and its file names and frame arrays are
    // filled in by the constructor body.
    Texture* TEXTURE = new Texture();
    // The action runs on MESH with pivot as its target, so both ACTION_ent and ACTION_target hold
    // a non-null entity.
    Action* ACTION = Action::CreateAction(MESH, ACT_MOVEBY, pivot, 1, 2, 3, 0.5f);
    // The member test asserts that this shadow's ShadowMesh and ShadowVolume are set, because the
    // Object rows for them would otherwise return null and read as a refusal.
    ShadowObject* SHADOWOBJECT = ShadowObject::CreateShadow(MESH, 0);
    // The keys are the bone's own, so BONE_keys and the ANIMATIONKEYS rows refer to one object.
    AnimationKeys* ANIMATIONKEYS = BONE->keys;
    // Matrix and Quaternion are held by value in the scene, and their accessors receive the
    // address of these locals.
    Matrix matrix;
    Matrix* MATRIX = &matrix;
    Quaternion quaternion;
    Quaternion* QUATERNION = &quaternion;
    // A terrain of size 4, parented to pivot; its height grid is 5 x 5, which the value test
    // indexes.
    Terrain* TERRAIN = Terrain::CreateTerrain(4, pivot);

    // Fills every member a walk row reads, so that each accessor and each expectation have a
    // non-null pointer or a non-empty array to compare.
    Scene() {
        // The value test reads this name back through EntityString_.
        MESH->NameEntity("walker");
        MESH->EntityPickMode(2);
        // Puts the mesh on the animate list so the static list rows for it have a first element.
        Entity::animate_list.push_back(MESH);
        // The four bone-number arrays are sized to the surface's vertex count so that data()
        // points at real elements.
        for (std::vector<int>* a :
             {&SURFACE->vert_bone1_no, &SURFACE->vert_bone2_no, &SURFACE->vert_bone3_no, &SURFACE->vert_bone4_no})
            a->resize(SURFACE->no_verts);
        // The same sizing for the four weight arrays, which the Float rows compare by data().
        for (std::vector<float>* a :
             {&SURFACE->vert_weight1, &SURFACE->vert_weight2, &SURFACE->vert_weight3, &SURFACE->vert_weight4})
            a->resize(SURFACE->no_verts);
        // Gives every key array three entries, so the Float rows for px through qz compare
        // non-null data pointers.
        ANIMATIONKEYS->Resize(3);
        BRUSH->name = "paint";
        // Slot 0 is the slot Expected reads for TexSlot rows, and the value test expects
        // BrushTextureField_ slot 0 to give this texture.
        BRUSH->tex[0] = TEXTURE;
        TEXTURE->file = "a.png";
        TEXTURE->file_abs = "/x/a.png";
        // Two frames, so the value test can read element 1 as 8 through TextureUInt_.
        TEXTURE->frames = {7, 8};
        TEXTURE->framebuffer = {9};
        // Both texture lists hold this texture, so the static list rows and TextureStaticList_
        // have an element to give.
        Texture::tex_list.push_back(TEXTURE);
        Texture::tex_list_all.push_back(TEXTURE);
        // Static Object members are set here because FetchStatic reads them and the walk compares
        // them with the same statics.
        Global::camera_in_use = CAMERA;
        Pick::picked_ent = MESH;
        Pick::picked_surface = SURFACE;
        TERRAIN->eyepoint = CAMERA;
        // The value test reads this 5 back through StaticInt_.
        Terrain::triangleindex = 5;
    }
    // Frees the brush and clears the three statics that point into this scene, so that a later
    // test starts with them null.
    ~Scene() {
        BRUSH->FreeBrush();
        Global::camera_in_use = nullptr;
        Pick::picked_ent = nullptr;
        Pick::picked_surface = nullptr;
    }
};

// --- the accessors of each class, by kind ---

Fetched FetchStatic(int class_id, MemberKind kind, int id) {
    // Iterators take their index by reference; starting at 0 asks for the first element, which
    // Expected compares with front().
    int index = 0;
    switch (kind) {
    case MemberKind::Int:
        return {StaticInt_(class_id, id)};
    case MemberKind::Float:
        return {StaticFloat_(class_id, id)};
    case MemberKind::Byte:
        return {StaticByte_(class_id, id)};
    // Only GLOBAL and PICK classes are sent here. In GLOBAL, root_ent goes through StaticPivot_
    // and any other id through StaticCamera_; any other class is treated as PICK, with picked_ent
    // through StaticEntity_ and the rest through StaticSurface_.
    case MemberKind::Object:
        if (class_id == GLOBAL_class)
            return {id == GLOBAL_root_ent ? static_cast<const void*>(StaticPivot_(class_id, id))
                                          : StaticCamera_(class_id, id)};
        return {id == PICK_picked_ent ? static_cast<const void*>(StaticEntity_(class_id, id))
                                      : StaticSurface_(class_id, id)};
    // The count comes from the shared size accessor, but the first element needs the iterator of
    // the list's element type, chosen by class; ENTITY and PICK lists both hold entities.
    case MemberKind::List: {
        const int size = StaticListSize_(class_id, id);
        switch (class_id) {
        case ACTION_class:
            return List(size, StaticIterListAction_(class_id, id, index));
        case CAMERA_class:
            return List(size, StaticIterListCamera_(class_id, id, index));
        case ENTITY_class:
        case PICK_class:
            return List(size, StaticIterListEntity_(class_id, id, index));
        case LIGHT_class:
            return List(size, StaticIterListLight_(class_id, id, index));
        case SHADOWOBJECT_class:
            return List(size, StaticIterListShadowObject_(class_id, id, index));
        case TEXTURE_class:
            return List(size, StaticIterListTexture_(class_id, id, index));
        case TERRAIN_class:
            return List(size, StaticIterListTerrain_(class_id, id, index));
        default:
            break;
        }
        // A class with no static list iterator falls through to the failure below.
        break;
    }
    default:
        break;
    }
    // ADD_FAILURE records a failure without stopping the test, and the empty Fetched it returns
    // also fails the pointer comparison unless null was expected.
    ADD_FAILURE() << "no static accessor for class id " << class_id << " member id " << id;
    return {};
}

// Dispatches first by class and then by kind. Where a class has two Object accessors, the member
// id chooses between them, because the kind alone does not say which pointee type the member
// holds.
Fetched Fetch(Scene& s, int class_id, MemberKind kind, int id) {
    // Shared by the List branches below so each iterator starts at the first element.
    int index = 0;
    using K = MemberKind;
    switch (class_id) {
    case ACTION_class:
        if (kind == K::Int) return {ActionInt_(s.ACTION, id)};
        if (kind == K::Float) return {ActionFloat_(s.ACTION, id)};
        if (kind == K::Object) return {ActionEntity_(s.ACTION, id)};
        break;
    case ANIMATIONKEYS_class:
        if (kind == K::Int) return {AnimationKeysInt_(s.ANIMATIONKEYS, id)};
        if (kind == K::Float) return {AnimationKeysFloat_(s.ANIMATIONKEYS, id)};
        break;
    case BONE_class:
        if (kind == K::Float) return {BoneFloat_(s.BONE, id)};
        if (kind == K::Object) return {BoneAnimationKeys_(s.BONE, id)};
        if (kind == K::Matrix) return {BoneMatrix_(s.BONE, id)};
        break;
    case BRUSH_class:
        if (kind == K::Int) return {BrushInt_(s.BRUSH, id)};
        if (kind == K::UInt) return {BrushUInt_(s.BRUSH, id)};
        if (kind == K::Float) return {BrushFloat_(s.BRUSH, id)};
        if (kind == K::String) return {BrushString_(s.BRUSH, id)};
        if (kind == K::TexSlot) return {BrushTextureField_(s.BRUSH, id, 0)};
        break;
    case CAMERA_class:
        if (kind == K::Byte) return {CameraByte_(s.CAMERA, id)};
        if (kind == K::Int) return {CameraInt_(s.CAMERA, id)};
        if (kind == K::Float) return {CameraFloat_(s.CAMERA, id)};
        break;
    case ENTITY_class:
        if (kind == K::Int) return {EntityInt_(s.ENTITY, id)};
        if (kind == K::Float) return {EntityFloat_(s.ENTITY, id)};
        if (kind == K::String) return {EntityString_(s.ENTITY, id)};
        if (kind == K::Object) return {EntityEntity_(s.ENTITY, id)};
        if (kind == K::Brush) return {EntityBrush_(s.ENTITY, id)};
        if (kind == K::Matrix) return {EntityMatrixField_(s.ENTITY, id)};
        // A child list's count and first element come from two separate calls on the same entity.
        if (kind == K::List) return List(EntityListSize_(s.ENTITY, id), EntityIterList_(s.ENTITY, id, index));
        break;
    case LIGHT_class:
        if (kind == K::Byte) return {LightByte_(s.LIGHT, id)};
        if (kind == K::Float) return {LightFloat_(s.LIGHT, id)};
        break;
    case MATRIX_class:
        if (kind == K::Float) return {MatrixFloat_(s.MATRIX, id)};
        break;
    case MESH_class:
        if (kind == K::Int) return {MeshInt_(s.MESH, id)};
        if (kind == K::Float) return {MeshFloat_(s.MESH, id)};
        if (kind == K::Matrix) return {MeshMatrix_(s.MESH, id)};
        // Bones are held in a different container from the surface lists, so they have their own
        // iterator.
        if (kind == K::List && id == MESH_bones)
            return List(MeshListSize_(s.MESH, id), MeshIterBones_(s.MESH, id, index));
        if (kind == K::List) {
            const int size = MeshListSize_(s.MESH, id);
            // The iterator is called only for a non-empty list. For example, when anim_surf_list
            // is empty the size is 0 and the pointer null, which matches Expected's {nullptr, 0}
            // for an empty list.
            return List(size, size ? MeshIterList_(s.MESH, id, index) : nullptr);
        }
        break;
    case QUATERNION_class:
        if (kind == K::Float) return {QuaternionFloat_(s.QUATERNION, id)};
        break;
    case SHADOWOBJECT_class:
        if (kind == K::Byte) return {ShadowObjectByte_(s.SHADOWOBJECT, id)};
        if (kind == K::Int) return {ShadowObjectInt_(s.SHADOWOBJECT, id)};
        // ShadowVolume is the only Object member served as a surface; the other shadow object ids
        // go through the mesh accessor.
        if (kind == K::Object && id == SHADOWOBJECT_ShadowVolume) return {ShadowObjectSurface_(s.SHADOWOBJECT, id)};
        if (kind == K::Object) return {ShadowObjectMesh_(s.SHADOWOBJECT, id)};
        break;
    case SPRITE_class:
        if (kind == K::Int) return {SpriteInt_(s.SPRITE, id)};
        if (kind == K::Float) return {SpriteFloat_(s.SPRITE, id)};
        break;
    case SURFACE_class:
        if (kind == K::Short) return {SurfaceShort_(s.SURFACE, id)};
        if (kind == K::Int) return {SurfaceInt_(s.SURFACE, id)};
        if (kind == K::UInt) return {SurfaceUInt_(s.SURFACE, id)};
        if (kind == K::Float) return {SurfaceFloat_(s.SURFACE, id)};
        // The brush id goes through SurfaceBrush_; any other Object id on a surface is read as its
        // material.
        if (kind == K::Object && id == SURFACE_brush) return {SurfaceBrush_(s.SURFACE, id)};
        if (kind == K::Object) return {SurfaceMaterial_(s.SURFACE, id)};
        break;
    case TERRAIN_class:
        if (kind == K::Float) return {TerrainFloat_(s.TERRAIN, id)};
        // The eyepoint is an entity; any other Object id on a terrain is read as its material.
        if (kind == K::Object && id == TERRAIN_eyepoint) return {TerrainEntity_(s.TERRAIN, id)};
        if (kind == K::Object) return {TerrainMaterial_(s.TERRAIN, id)};
        break;
    case TEXTURE_class:
        if (kind == K::Int) return {TextureInt_(s.TEXTURE, id)};
        if (kind == K::UInt) return {TextureUInt_(s.TEXTURE, id)};
        if (kind == K::Float) return {TextureFloat_(s.TEXTURE, id)};
        if (kind == K::String) return {TextureString_(s.TEXTURE, id)};
        break;
    default:
        break;
    }
    // Reached only when the class or kind has no accessor here; the failure message names both
    // numbers.
    ADD_FAILURE() << "no accessor for class id " << class_id << " kind " << static_cast<int>(kind);
    return {};
}

using BindingTable = EngineTest;

// Expands every row of the member table into one comparison of accessor against member, then
// checks that the number of comparisons equals the number of served rows.
TEST_F(BindingTable, EveryServedIdGivesTheMemberItNames) {
    Scene s;
    // The walk dereferences these objects as s.WORD->MEM, so a null stops the test here before any
    // access.
    ASSERT_NE(s.LIGHT, nullptr);
    ASSERT_NE(s.SHADOWOBJECT, nullptr);
    // Counts each check call, so the total can be matched against the served rows in kMemberIds.
    int checked = 0;
    // The pointer is always compared; the size only when the expectation carries a list count.
    auto check = [&](const char* name, Fetched got, Fetched want) {
        SCOPED_TRACE(name);
        EXPECT_EQ(got.ptr, want.ptr);
        if (want.size >= 0) {
            EXPECT_EQ(got.size, want.size);
        }
        ++checked;
    };
// Each table row carries WORD, TYPE, MEM, NUM, KIND, WHERE and SERVE; pasting WHERE and SERVE
// picks one of the four macros below, and unserved rows expand to nothing.
#define GRELMOTH_WALK(WORD, TYPE, MEM, NUM, KIND, WHERE, SERVE) GRELMOTH_WALK_##WHERE##_##SERVE(WORD, TYPE, MEM, KIND)
// For example, WORD MESH, MEM no_surfs and KIND Int give Fetch(s, MESH_class, MemberKind::Int,
// MESH_no_surfs) compared with Expected<MemberKind::Int>(s.MESH->no_surfs), which is the member's
// address.
#define GRELMOTH_WALK_Instance_Served(WORD, TYPE, MEM, KIND)                                                           \
    check(#WORD "_" #MEM, Fetch(s, WORD##_class, MemberKind::KIND, WORD##_##MEM),                                      \
          Expected<MemberKind::KIND>(s.WORD->MEM));
// Static rows read the member through the class type, TYPE::MEM, and go through FetchStatic, which
// needs no scene object.
#define GRELMOTH_WALK_Static_Served(WORD, TYPE, MEM, KIND)                                                             \
    check(#WORD "_" #MEM, FetchStatic(WORD##_class, MemberKind::KIND, WORD##_##MEM),                                   \
          Expected<MemberKind::KIND>(TYPE::MEM));
#define GRELMOTH_WALK_Instance_Unserved(WORD, TYPE, MEM, KIND)
#define GRELMOTH_WALK_Static_Unserved(WORD, TYPE, MEM, KIND)
// Each class's member table is applied to GRELMOTH_WALK, and GRELMOTH_MEMBER_TABLES applies this
// to every class.
#define GRELMOTH_WALK_CLASS(WORD) GRELMOTH_##WORD##_MEMBERS(GRELMOTH_WALK)
    GRELMOTH_MEMBER_TABLES(GRELMOTH_WALK_CLASS)

    int served = 0;
    // A bool added to an int counts as 0 or 1, so this counts the served rows.
    for (const MemberIdInfo& row : kMemberIds)
        served += row.serve == MemberServe::Served;
    // If a served row had not expanded into a check, the two counts would differ.
    EXPECT_EQ(checked, served);
    // The earlier revision also serves its three tangent rows.
    EXPECT_EQ(served, 322 - 24 + (build::kEarlierRevision ? 3 : 0));
    // The streamed message is evaluated only when the expectation fails, so front() is reached
    // only when the log holds a line.
    EXPECT_TRUE(log_lines.empty()) << log_lines.front();
}

TEST_F(BindingTable, ValuesReadThroughTheAccessorsAreTheMembers) {
    // A few rows read as values rather than addresses, so a wrong pointer of the right kind shows too.
    Scene s;
    // The name set in Scene's constructor must come back as text, not only as a matching address.
    EXPECT_STREQ(EntityString_(s.MESH, ENTITY_name), "walker");
    EXPECT_EQ(EntityEntity_(s.MESH, ENTITY_parent), s.pivot);
    EXPECT_EQ(StaticPivot_(GLOBAL_class, GLOBAL_root_ent), Global::root_ent);
    // Slot 0 was given this texture in Scene's constructor.
    EXPECT_EQ(BrushTextureField_(s.BRUSH, BRUSH_tex, 0), s.TEXTURE);
    // Frames were set to {7, 8}, so element 1 is 8.
    EXPECT_EQ(TextureUInt_(s.TEXTURE, TEXTURE_frames)[1], 8u);
    // CreateBrush got 128 for green, and the brush stores it as 128 / 255.0f, about 0.502.
    EXPECT_FLOAT_EQ(BrushFloat_(s.BRUSH, BRUSH_green)[0], 128 / 255.0f);
    // A matrix member is served as a pointer to its first grid element, so the float accessor
    // gives the address of grid[0][0].
    EXPECT_EQ(CameraFloat_(s.CAMERA, CAMERA_proj_mat), &s.CAMERA->proj_mat.grid[0][0]);
    // The static array is read at element 1 and compared with the member converted to int.
    EXPECT_EQ(StaticInt_(LIGHT_class, LIGHT_gl_light)[1], static_cast<int>(Light::gl_light[1]));
    // A terrain of size 4 holds 5 x 5 heights; grid point (1, 2) is element 1 * 5 + 2.
    s.TERRAIN->ModifyTerrain(1, 2, 0.25f);
    EXPECT_FLOAT_EQ(TerrainFloat_(s.TERRAIN, TERRAIN_height)[7], 0.25f);
    // The size of 4 given to CreateTerrain is read back as a float.
    EXPECT_FLOAT_EQ(*TerrainFloat_(s.TERRAIN, TERRAIN_size), 4);
    // Element 20 of the accessor's array must equal element 20 of the member.
    EXPECT_FLOAT_EQ(TerrainFloat_(s.TERRAIN, TERRAIN_level2dzsize)[20], s.TERRAIN->level2dzsize[20]);
    EXPECT_EQ(TerrainEntity_(s.TERRAIN, TERRAIN_eyepoint), s.CAMERA);
    // This is the 5 set in Scene's constructor.
    EXPECT_EQ(*StaticInt_(TERRAIN_class, TERRAIN_triangleindex), 5);
}

// --- what each accessor serves, and only that ---

/// The index every iterator call starts from: past the end of the one-element lists, so a served call still
/// gives the element.
constexpr int kStartIndex = 3;

/// What one call gave: a pointer, a count, and the caller's index afterwards.
struct Answer {
    // A value accessor gives only this pointer; size stays 0 and index stays at the start, so a
    // refusal shows as all three unchanged.
    const void* ptr = nullptr;
    int size = 0;
    int index = kStartIndex;
};

// Wraps a static value accessor so it fits the common row call signature.
template <auto F> Answer StaticValue(int class_id, int member_id) {
    return {F(class_id, member_id)};
}
// The index goes in by reference, and the returned index shows whether the call moved it; a
// refused pair must leave it at kStartIndex.
template <auto F> Answer StaticIter(int class_id, int member_id) {
    int index = kStartIndex;
    const void* ptr = F(class_id, member_id, index);
    return {ptr, 0, index};
}
// The size accessor gives only a count, so a served pair passes by a count above 0.
Answer StaticSize(int class_id, int member_id) {
    return {nullptr, StaticListSize_(class_id, member_id)};
}

// Obj is a pointer to a Scene member, so s.*Obj selects the object; for example &Scene::BRUSH
// gives s.BRUSH.
template <auto F, auto Obj> Answer MemberValue(Scene& s, int member_id) {
    return {F(s.*Obj, member_id)};
}
// The same index check as StaticIter, applied to an object of the scene.
template <auto F, auto Obj> Answer MemberIter(Scene& s, int member_id) {
    int index = kStartIndex;
    const void* ptr = F(s.*Obj, member_id, index);
    return {ptr, 0, index};
}
// Only the count is returned, as with StaticSize.
template <auto F, auto Obj> Answer MemberSize(Scene& s, int member_id) {
    return {nullptr, F(s.*Obj, member_id)};
}

/// The member ids of a class, with one below and one past them.
std::vector<int> IdsOf(int class_id) {
    // Starting with 0 gives the id below the class's ids.
    std::vector<int> ids{0};
    for (const MemberIdInfo& row : kMemberIds)
        if (row.class_id == class_id) ids.push_back(row.member_id);
    // After the 0 and n member ids the vector holds n + 1 entries, so for a class whose ids run 1
    // to n this pushes n + 1. For example, ids 1, 2, 3 give {0, 1, 2, 3, 4}, and a class without
    // ids gives {0, 1}.
    ids.push_back(static_cast<int>(ids.size()));
    return ids;
}

// Asks every static accessor for every pair of class and member id. Only the pairs listed for that
// accessor may give something; all others must give nothing and leave the index alone.
TEST_F(BindingTable, StaticAccessorsServeOnlyTheirPairs) {
    Scene s;
    // Every list non-empty, so an answer of nothing can only be a refusal.
    Camera::render_list.push_back(s.MESH);
    // Each of these lists holds exactly one element, so the start index of 3 is past its end, as
    // the kStartIndex comment requires.
    ASSERT_EQ(Camera::cam_list.size(), 1u);
    ASSERT_EQ(Light::light_list.size(), 1u);
    ASSERT_EQ(Terrain::terrain_list.size(), 1u);

    using Pairs = std::vector<std::pair<int, int>>;
    // A row names the accessor for the trace, lists the pairs it must serve, and holds the wrapped
    // call.
    struct Row {
        const char* accessor;
        Pairs served;
        Answer (*call)(int, int);
    };
    // The served pairs here are the whole contract: any pair left out must be refused.
    const Row rows[] = {
        {"StaticInt_",
         {{GLOBAL_class, GLOBAL_width},
          {GLOBAL_class, GLOBAL_height},
          {GLOBAL_class, GLOBAL_mode},
          {GLOBAL_class, GLOBAL_depth},
          {GLOBAL_class, GLOBAL_rate},
          {GLOBAL_class, GLOBAL_vbo_enabled},
          {GLOBAL_class, GLOBAL_vbo_min_tris},
          {GLOBAL_class, GLOBAL_Shadows_enabled},
          {GLOBAL_class, GLOBAL_fog_enabled},
          {GLOBAL_class, GLOBAL_alpha_enable},
          {GLOBAL_class, GLOBAL_blend_mode},
          {GLOBAL_class, GLOBAL_fx1},
          {GLOBAL_class, GLOBAL_fx2},
          {LIGHT_class, LIGHT_light_no},
          {LIGHT_class, LIGHT_no_lights},
          {LIGHT_class, LIGHT_max_lights},
          {LIGHT_class, LIGHT_gl_light},
          {PICK_class, PICK_picked_triangle},
          {SHADOWOBJECT_class, SHADOWOBJECT_parallel},
          {SHADOWOBJECT_class, SHADOWOBJECT_midStencilVal},
          {TERRAIN_class, TERRAIN_triangleindex}},
         &StaticValue<StaticInt_>},
        {"StaticFloat_",
         {{CAMERA_class, CAMERA_projected_x},
          {CAMERA_class, CAMERA_projected_y},
          {CAMERA_class, CAMERA_projected_z},
          {ENTITY_class, ENTITY_tformed_x},
          {ENTITY_class, ENTITY_tformed_y},
          {ENTITY_class, ENTITY_tformed_z},
          {GLOBAL_class, GLOBAL_ambient_red},
          {GLOBAL_class, GLOBAL_ambient_green},
          {GLOBAL_class, GLOBAL_ambient_blue},
          {GLOBAL_class, GLOBAL_anim_speed},
          {PICK_class, PICK_picked_x},
          {PICK_class, PICK_picked_y},
          {PICK_class, PICK_picked_z},
          {PICK_class, PICK_picked_nx},
          {PICK_class, PICK_picked_ny},
          {PICK_class, PICK_picked_nz},
          {PICK_class, PICK_picked_time},
          {SHADOWOBJECT_class, SHADOWOBJECT_VolumeLength},
          {SHADOWOBJECT_class, SHADOWOBJECT_light_x},
          {SHADOWOBJECT_class, SHADOWOBJECT_light_y},
          {SHADOWOBJECT_class, SHADOWOBJECT_light_z},
          {SHADOWOBJECT_class, SHADOWOBJECT_ShadowRed},
          {SHADOWOBJECT_class, SHADOWOBJECT_ShadowGreen},
          {SHADOWOBJECT_class, SHADOWOBJECT_ShadowBlue},
          {SHADOWOBJECT_class, SHADOWOBJECT_ShadowAlpha}},
         &StaticValue<StaticFloat_>},
        {"StaticByte_", {{SHADOWOBJECT_class, SHADOWOBJECT_top_caps}}, &StaticValue<StaticByte_>},
        {"StaticPivot_", {{GLOBAL_class, GLOBAL_root_ent}}, &StaticValue<StaticPivot_>},
        {"StaticCamera_", {{GLOBAL_class, GLOBAL_camera_in_use}}, &StaticValue<StaticCamera_>},
        {"StaticEntity_", {{PICK_class, PICK_picked_ent}}, &StaticValue<StaticEntity_>},
        {"StaticSurface_", {{PICK_class, PICK_picked_surface}}, &StaticValue<StaticSurface_>},
        {"StaticListSize_",
         {{ACTION_class, ACTION_action_list},
          {CAMERA_class, CAMERA_cam_list},
          {ENTITY_class, ENTITY_entity_list},
          {ENTITY_class, ENTITY_animate_list},
          {LIGHT_class, LIGHT_light_list},
          {PICK_class, PICK_ent_list},
          {SHADOWOBJECT_class, SHADOWOBJECT_shadow_list},
          {TERRAIN_class, TERRAIN_terrain_list},
          {TEXTURE_class, TEXTURE_tex_list},
          {TEXTURE_class, TEXTURE_tex_list_all}},
         &StaticSize},
        {"StaticIterListAction_", {{ACTION_class, ACTION_action_list}}, &StaticIter<StaticIterListAction_>},
        {"StaticIterListCamera_", {{CAMERA_class, CAMERA_cam_list}}, &StaticIter<StaticIterListCamera_>},
        {"StaticIterListEntity_",
         {{ENTITY_class, ENTITY_entity_list}, {ENTITY_class, ENTITY_animate_list}, {PICK_class, PICK_ent_list}},
         &StaticIter<StaticIterListEntity_>},
        {"StaticIterListShadowObject_",
         {{SHADOWOBJECT_class, SHADOWOBJECT_shadow_list}},
         &StaticIter<StaticIterListShadowObject_>},
        {"StaticIterListTerrain_", {{TERRAIN_class, TERRAIN_terrain_list}}, &StaticIter<StaticIterListTerrain_>},
        {"StaticIterListTexture_",
         {{TEXTURE_class, TEXTURE_tex_list}, {TEXTURE_class, TEXTURE_tex_list_all}},
         &StaticIter<StaticIterListTexture_>},
        {"StaticIterListLight_", {{LIGHT_class, LIGHT_light_list}}, &StaticIter<StaticIterListLight_>},
    };

    // Every pair of the id table with the ids just outside each class (0 and 1 for a class without member ids),
    // and class ids outside the table.
    Pairs pairs{{0, 1}, {59, 1}};
    // Adds every class with its member ids, plus 0 and one past the last, from IdsOf.
    for (const ClassIdInfo& c : kClassIds)
        for (int id : IdsOf(c.class_id))
            pairs.emplace_back(c.class_id, id);
    // Every accessor meets every pair, so an accessor that serves a pair of another class is
    // caught.
    for (const Row& row : rows) {
        for (const auto& [class_id, member_id] : pairs) {
            // Whether this accessor must serve this pair, by exact match against its list.
            const bool served =
                std::find(row.served.begin(), row.served.end(), std::pair{class_id, member_id}) != row.served.end();
            // Ids outside a class have no table entry, so the trace falls back to the class
            // number.
            const MemberIdInfo* info = FindMemberId(class_id, member_id);
            SCOPED_TRACE(std::string(row.accessor) + " " + (info ? info->name : "class " + std::to_string(class_id)) +
                         " id " + std::to_string(member_id));
            const Answer got = row.call(class_id, member_id);
            if (served) {
                // A served pair passes with a pointer or, for the size accessor, a positive count.
                EXPECT_TRUE(got.ptr || got.size > 0);
            } else {
                // A refusal must give a null pointer, a zero count and an unmoved index.
                EXPECT_EQ(got.ptr, nullptr);
                EXPECT_EQ(got.size, 0);
                EXPECT_EQ(got.index, kStartIndex) << "a refused pair leaves the index alone";
            }
        }
    }
}

TEST_F(BindingTable, MemberAccessorsServeOnlyTheirIds) {
    // Each object accessor is asked for every id of its own class, plus 0 and one past. Only the
    // listed ids may give something, and the rows that change data act on a spare surface so the
    // other rows read the scene unchanged.
    Scene s;
    // Every pointer member and list holding something, so an answer of nothing can only be a refusal.
    Shader* material = reinterpret_cast<Shader*>(0x40);
    s.SURFACE->ShaderMat = material;
    s.TERRAIN->ShaderMat = material;
    // Created after the cube's surface, so it is the one GetSurface(2) returns, which is asserted
    // once the rows are built.
    Surface* spare = s.MESH->CreateSurface();                // the one the resizing rows change
    s.MESH->anim_surf_list.push_back(Surface::NewSurface()); // freed with the mesh
    // These two pointers are what the ShadowMesh and ShadowVolume rows return, so both must be set
    // for the served check to pass.
    ASSERT_NE(s.SHADOWOBJECT->ShadowMesh, nullptr);
    ASSERT_NE(s.SHADOWOBJECT->ShadowVolume, nullptr);

    // A row names its accessor, its class, the member ids it serves, and a call that takes the
    // scene and an id.
    struct Row {
        const char* accessor;
        int class_id;
        std::vector<int> served;
        Answer (*call)(Scene&, int);
    };
    // Surfaces of the earlier revision also carry tangents, read through the same accessors.
#if GRELMOTH_EARLIER_REVISION
    s.SURFACE->vert_tan.resize(3 * s.SURFACE->no_verts);
    s.SURFACE->vert_bitan.resize(3 * s.SURFACE->no_verts);
    const std::vector<int> tangent_arrays{SURFACE_vert_tan, SURFACE_vert_bitan};
    const std::vector<int> tangent_flags{SURFACE_has_tangents};
#else
    const std::vector<int> tangent_arrays, tangent_flags;
#endif
    // Takes the id list by value and appends to the copy, so the shared lists below can be
    // combined without being changed.
    const auto with = [](std::vector<int> ids, const std::vector<int>& more) {
        ids.insert(ids.end(), more.begin(), more.end());
        return ids;
    };
    // Float arrays of a surface, served both by SurfaceFloat_ and by SurfaceFloatArrayResize_.
    const std::vector<int> surface_floats{SURFACE_vert_coords,      SURFACE_vert_norm,    SURFACE_vert_tex_coords0,
                                          SURFACE_vert_tex_coords1, SURFACE_vert_col,     SURFACE_vert_weight1,
                                          SURFACE_vert_weight2,     SURFACE_vert_weight3, SURFACE_vert_weight4};
    // Int arrays of a surface, served both by SurfaceInt_ and by SurfaceIntArrayResize_.
    const std::vector<int> bone_numbers{SURFACE_vert_bone1_no, SURFACE_vert_bone2_no, SURFACE_vert_bone3_no,
                                        SURFACE_vert_bone4_no};
    // Key arrays served both by AnimationKeysFloat_ and by AnimationKeysFloatArrayResize_; Scene
    // sized them to 3.
    const std::vector<int> key_arrays{ANIMATIONKEYS_px, ANIMATIONKEYS_py, ANIMATIONKEYS_pz, ANIMATIONKEYS_sx,
                                      ANIMATIONKEYS_sy, ANIMATIONKEYS_sz, ANIMATIONKEYS_qw, ANIMATIONKEYS_qx,
                                      ANIMATIONKEYS_qy, ANIMATIONKEYS_qz};
    // The ids listed in each row are the whole contract for that accessor within its class; any
    // other id must be refused.
    const Row rows[] = {
        {"ActionInt_",
         ACTION_class,
         {ACTION_act, ACTION_endact, ACTION_lifetime},
         &MemberValue<ActionInt_, &Scene::ACTION>},
        {"ActionFloat_",
         ACTION_class,
         {ACTION_rate, ACTION_a, ACTION_b, ACTION_c},
         &MemberValue<ActionFloat_, &Scene::ACTION>},
        {"ActionEntity_", ACTION_class, {ACTION_ent, ACTION_target}, &MemberValue<ActionEntity_, &Scene::ACTION>},
        {"AnimationKeysInt_",
         ANIMATIONKEYS_class,
         {ANIMATIONKEYS_frames, ANIMATIONKEYS_flags},
         &MemberValue<AnimationKeysInt_, &Scene::ANIMATIONKEYS>},
        {"AnimationKeysFloat_", ANIMATIONKEYS_class, key_arrays,
         &MemberValue<AnimationKeysFloat_, &Scene::ANIMATIONKEYS>},
        {"BoneFloat_",
         BONE_class,
         {BONE_n_px, BONE_n_py, BONE_n_pz, BONE_n_sx, BONE_n_sy, BONE_n_sz, BONE_n_rx, BONE_n_ry, BONE_n_rz, BONE_n_qw,
          BONE_n_qx, BONE_n_qy, BONE_n_qz, BONE_kx,   BONE_ky,   BONE_kz,   BONE_kqw,  BONE_kqx,  BONE_kqy,  BONE_kqz},
         &MemberValue<BoneFloat_, &Scene::BONE>},
        {"BoneAnimationKeys_", BONE_class, {BONE_keys}, &MemberValue<BoneAnimationKeys_, &Scene::BONE>},
        {"BoneMatrix_", BONE_class, {BONE_mat2, BONE_inv_mat, BONE_tform_mat}, &MemberValue<BoneMatrix_, &Scene::BONE>},
        {"BrushInt_", BRUSH_class, {BRUSH_no_texs, BRUSH_blend, BRUSH_fx}, &MemberValue<BrushInt_, &Scene::BRUSH>},
        {"BrushUInt_", BRUSH_class, {BRUSH_cache_frame}, &MemberValue<BrushUInt_, &Scene::BRUSH>},
        {"BrushFloat_",
         BRUSH_class,
         {BRUSH_red, BRUSH_green, BRUSH_blue, BRUSH_alpha, BRUSH_shine},
         &MemberValue<BrushFloat_, &Scene::BRUSH>},
        {"BrushString_", BRUSH_class, {BRUSH_name}, &MemberValue<BrushString_, &Scene::BRUSH>},
        {"BrushTextureField_",
         BRUSH_class,
         {BRUSH_tex},
         [](Scene& s, int id) { return Answer{BrushTextureField_(s.BRUSH, id, 0)}; }},
        {"CameraByte_",
         CAMERA_class,
         {CAMERA_cls_color, CAMERA_cls_zbuffer},
         &MemberValue<CameraByte_, &Scene::CAMERA>},
        {"CameraInt_",
         CAMERA_class,
         {CAMERA_vx, CAMERA_vy, CAMERA_vwidth, CAMERA_vheight, CAMERA_proj_mode, CAMERA_fog_mode,
          CAMERA_project_enabled, CAMERA_viewport},
         &MemberValue<CameraInt_, &Scene::CAMERA>},
        {"CameraFloat_",
         CAMERA_class,
         {CAMERA_cls_r, CAMERA_cls_g, CAMERA_cls_b, CAMERA_range_near, CAMERA_range_far, CAMERA_zoom, CAMERA_fog_r,
          CAMERA_fog_g, CAMERA_fog_b, CAMERA_fog_range_near, CAMERA_fog_range_far, CAMERA_mod_mat, CAMERA_proj_mat,
          CAMERA_frustum},
         &MemberValue<CameraFloat_, &Scene::CAMERA>},
        {"EntityInt_",
         ENTITY_class,
         {ENTITY_order, ENTITY_hide, ENTITY_anim, ENTITY_anim_render, ENTITY_anim_mode, ENTITY_anim_seq,
          ENTITY_anim_trans, ENTITY_anim_dir, ENTITY_anim_seqs_first, ENTITY_anim_seqs_last, ENTITY_no_seqs,
          ENTITY_anim_update, ENTITY_anim_list, ENTITY_collision_type, ENTITY_no_collisions, ENTITY_new_no,
          ENTITY_dynamic, ENTITY_pick_mode, ENTITY_obscurer},
         &MemberValue<EntityInt_, &Scene::ENTITY>},
        {"EntityFloat_",
         ENTITY_class,
         {ENTITY_px,          ENTITY_py,          ENTITY_pz,
          ENTITY_sx,          ENTITY_sy,          ENTITY_sz,
          ENTITY_rx,          ENTITY_ry,          ENTITY_rz,
          ENTITY_qw,          ENTITY_qx,          ENTITY_qy,
          ENTITY_qz,          ENTITY_alpha_order, ENTITY_cull_radius,
          ENTITY_anim_time,   ENTITY_anim_speed,  ENTITY_radius_x,
          ENTITY_radius_y,    ENTITY_box_x,       ENTITY_box_y,
          ENTITY_box_z,       ENTITY_box_w,       ENTITY_box_h,
          ENTITY_box_d,       ENTITY_old_x,       ENTITY_old_y,
          ENTITY_old_z,       ENTITY_old_pitch,   ENTITY_old_yaw,
          ENTITY_old_roll,    ENTITY_new_x,       ENTITY_new_y,
          ENTITY_new_z,       ENTITY_dynamic_x,   ENTITY_dynamic_y,
          ENTITY_dynamic_z,   ENTITY_dynamic_yaw, ENTITY_dynamic_pitch,
          ENTITY_dynamic_roll},
         &MemberValue<EntityFloat_, &Scene::ENTITY>},
        {"EntityString_", ENTITY_class, {ENTITY_name, ENTITY_class_name}, &MemberValue<EntityString_, &Scene::ENTITY>},
        {"EntityEntity_", ENTITY_class, {ENTITY_parent}, &MemberValue<EntityEntity_, &Scene::ENTITY>},
        {"EntityBrush_", ENTITY_class, {ENTITY_brush}, &MemberValue<EntityBrush_, &Scene::ENTITY>},
        {"EntityMatrixField_",
         ENTITY_class,
         {ENTITY_mat, ENTITY_rotmat, ENTITY_old_mat},
         &MemberValue<EntityMatrixField_, &Scene::ENTITY>},
        {"LightByte_", LIGHT_class, {LIGHT_cast_shadow, LIGHT_light_type}, &MemberValue<LightByte_, &Scene::LIGHT>},
        {"LightFloat_",
         LIGHT_class,
         {LIGHT_range, LIGHT_red, LIGHT_green, LIGHT_blue, LIGHT_inner_ang, LIGHT_outer_ang},
         &MemberValue<LightFloat_, &Scene::LIGHT>},
        {"MatrixFloat_", MATRIX_class, {MATRIX_grid}, &MemberValue<MatrixFloat_, &Scene::MATRIX>},
        {"MeshInt_",
         MESH_class,
         {MESH_no_surfs, MESH_reset_col_tree, MESH_reset_bounds},
         &MemberValue<MeshInt_, &Scene::MESH>},
        {"MeshFloat_",
         MESH_class,
         {MESH_min_x, MESH_min_y, MESH_min_z, MESH_max_x, MESH_max_y, MESH_max_z},
         &MemberValue<MeshFloat_, &Scene::MESH>},
        {"MeshMatrix_", MESH_class, {MESH_mat_sp}, &MemberValue<MeshMatrix_, &Scene::MESH>},
        {"QuaternionFloat_",
         QUATERNION_class,
         {QUATERNION_x, QUATERNION_y, QUATERNION_z, QUATERNION_w},
         &MemberValue<QuaternionFloat_, &Scene::QUATERNION>},
        {"ShadowObjectByte_",
         SHADOWOBJECT_class,
         {SHADOWOBJECT_Render, SHADOWOBJECT_Static, SHADOWOBJECT_VCreated},
         &MemberValue<ShadowObjectByte_, &Scene::SHADOWOBJECT>},
        {"ShadowObjectInt_",
         SHADOWOBJECT_class,
         {SHADOWOBJECT_cnt_tris},
         &MemberValue<ShadowObjectInt_, &Scene::SHADOWOBJECT>},
        {"ShadowObjectMesh_",
         SHADOWOBJECT_class,
         {SHADOWOBJECT_Parent, SHADOWOBJECT_ShadowMesh},
         &MemberValue<ShadowObjectMesh_, &Scene::SHADOWOBJECT>},
        {"ShadowObjectSurface_",
         SHADOWOBJECT_class,
         {SHADOWOBJECT_ShadowVolume},
         &MemberValue<ShadowObjectSurface_, &Scene::SHADOWOBJECT>},
        {"SpriteInt_", SPRITE_class, {SPRITE_view_mode, SPRITE_render_mode}, &MemberValue<SpriteInt_, &Scene::SPRITE>},
        {"SpriteFloat_",
         SPRITE_class,
         {SPRITE_angle, SPRITE_scale_x, SPRITE_scale_y, SPRITE_handle_x, SPRITE_handle_y},
         &MemberValue<SpriteFloat_, &Scene::SPRITE>},
        {"SurfaceShort_", SURFACE_class, {SURFACE_tris}, &MemberValue<SurfaceShort_, &Scene::SURFACE>},
        {"SurfaceInt_", SURFACE_class,
         with(with({SURFACE_no_verts, SURFACE_no_tris, SURFACE_vert_array_size, SURFACE_tri_array_size, SURFACE_vmin,
                    SURFACE_vmax, SURFACE_vbo_enabled, SURFACE_reset_vbo, SURFACE_alpha_enable},
                   bone_numbers),
              tangent_flags),
         &MemberValue<SurfaceInt_, &Scene::SURFACE>},
        {"SurfaceUInt_", SURFACE_class, {SURFACE_vbo_id}, &MemberValue<SurfaceUInt_, &Scene::SURFACE>},
        {"SurfaceFloat_", SURFACE_class, with(surface_floats, tangent_arrays),
         &MemberValue<SurfaceFloat_, &Scene::SURFACE>},
        {"SurfaceBrush_", SURFACE_class, {SURFACE_brush}, &MemberValue<SurfaceBrush_, &Scene::SURFACE>},
        {"SurfaceMaterial_", SURFACE_class, {SURFACE_ShaderMat}, &MemberValue<SurfaceMaterial_, &Scene::SURFACE>},
        {"TerrainFloat_",
         TERRAIN_class,
         {TERRAIN_size, TERRAIN_vsize, TERRAIN_level2dzsize, TERRAIN_height},
         &MemberValue<TerrainFloat_, &Scene::TERRAIN>},
        {"TerrainEntity_", TERRAIN_class, {TERRAIN_eyepoint}, &MemberValue<TerrainEntity_, &Scene::TERRAIN>},
        {"TerrainMaterial_", TERRAIN_class, {TERRAIN_ShaderMat}, &MemberValue<TerrainMaterial_, &Scene::TERRAIN>},
        {"TextureInt_",
         TEXTURE_class,
         {TEXTURE_flags, TEXTURE_blend, TEXTURE_coords, TEXTURE_width, TEXTURE_height, TEXTURE_no_frames,
          TEXTURE_cube_face, TEXTURE_cube_mode},
         &MemberValue<TextureInt_, &Scene::TEXTURE>},
        {"TextureUInt_",
         TEXTURE_class,
         {TEXTURE_texture, TEXTURE_frames, TEXTURE_framebuffer},
         &MemberValue<TextureUInt_, &Scene::TEXTURE>},
        {"TextureFloat_",
         TEXTURE_class,
         {TEXTURE_u_scale, TEXTURE_v_scale, TEXTURE_u_pos, TEXTURE_v_pos, TEXTURE_angle},
         &MemberValue<TextureFloat_, &Scene::TEXTURE>},
        {"TextureString_",
         TEXTURE_class,
         {TEXTURE_file, TEXTURE_file_abs},
         &MemberValue<TextureString_, &Scene::TEXTURE>},
        // Lists and arrays of one object.
        {"EntityListSize_", ENTITY_class, {ENTITY_child_list}, &MemberSize<EntityListSize_, &Scene::ENTITY>},
        {"EntityIterList_", ENTITY_class, {ENTITY_child_list}, &MemberIter<EntityIterList_, &Scene::ENTITY>},
        {"MeshListSize_",
         MESH_class,
         {MESH_surf_list, MESH_anim_surf_list, MESH_bones},
         &MemberSize<MeshListSize_, &Scene::MESH>},
        {"MeshIterList_", MESH_class, {MESH_surf_list, MESH_anim_surf_list}, &MemberIter<MeshIterList_, &Scene::MESH>},
        {"MeshIterBones_", MESH_class, {MESH_bones}, &MemberIter<MeshIterBones_, &Scene::MESH>},
        {"MeshBoneVector_", MESH_class, {MESH_bones}, &MemberValue<MeshBoneVector_, &Scene::MESH>},
        {"TextureStaticList_",
         TEXTURE_class,
         {TEXTURE_tex_list, TEXTURE_tex_list_all},
         &MemberValue<TextureStaticList_, &Scene::TEXTURE>},
        // The rows that change what they are given come last; they work on a spare surface.
        {"MeshArrayResize_",
         MESH_class,
         {MESH_bones},
         [](Scene& s,
            int id) { return Answer{MeshArrayResize_(s.MESH, id, static_cast<unsigned>(s.MESH->bones.size()))}; }},
        {"SurfaceFloatArrayResize_", SURFACE_class, with(surface_floats, tangent_arrays),
         [](Scene& s, int id) { return Answer{SurfaceFloatArrayResize_(s.MESH->GetSurface(2), id, 3)}; }},
        {"SurfaceIntArrayResize_", SURFACE_class, bone_numbers,
         [](Scene& s, int id) { return Answer{SurfaceIntArrayResize_(s.MESH->GetSurface(2), id, 3)}; }},
        {"SurfaceArrayCopy_",
         SURFACE_class,
         {SURFACE_vert_coords, SURFACE_vert_norm, SURFACE_vert_tex_coords0, SURFACE_vert_tex_coords1, SURFACE_vert_col},
         [](Scene& s, int id) { return Answer{SurfaceArrayCopy_(s.MESH->GetSurface(2), id, s.SURFACE)}; }},
        {"AnimationKeysFloatArrayResize_", ANIMATIONKEYS_class, key_arrays,
         [](Scene& s, int id) { return Answer{AnimationKeysFloatArrayResize_(s.ANIMATIONKEYS, id, 3)}; }},
        {"AnimationKeysIntArrayResize_",
         ANIMATIONKEYS_class,
         {ANIMATIONKEYS_flags},
         [](Scene& s, int id) { return Answer{AnimationKeysIntArrayResize_(s.ANIMATIONKEYS, id, 3)}; }},
        {"TextureArrayNew_",
         TEXTURE_class,
         {TEXTURE_frames, TEXTURE_framebuffer},
         [](Scene& s, int id) { return Answer{TextureArrayNew_(s.TEXTURE, id, 2)}; }},
    };
    // Ensures the resizing rows act on the spare surface and not on s.SURFACE, whose arrays the
    // earlier rows compare.
    ASSERT_EQ(s.MESH->GetSurface(2), spare);

    // Rows run in table order, so the rows that change data run after every row that only reads.
    for (const Row& row : rows) {
        for (int member_id : IdsOf(row.class_id)) {
            // Whether this accessor must serve this id.
            const bool served = std::find(row.served.begin(), row.served.end(), member_id) != row.served.end();
            const MemberIdInfo* info = FindMemberId(row.class_id, member_id);
            SCOPED_TRACE(std::string(row.accessor) + " " + (info ? info->name : "id " + std::to_string(member_id)));
            // The call goes through the row's wrapper, which picks the scene object itself, so the
            // same loop serves value, size, iterator and changing rows.
            const Answer got = row.call(s, member_id);
            if (served) {
                // A served id passes with a pointer or a positive count.
                EXPECT_TRUE(got.ptr || got.size > 0);
            } else {
                // A refused id must give a null pointer, a zero count and an unmoved index.
                EXPECT_EQ(got.ptr, nullptr);
                EXPECT_EQ(got.size, 0);
                EXPECT_EQ(got.index, kStartIndex) << "a refused id leaves the index alone";
            }
        }
    }
    // Clears the material values set at the start, so they do not stay on the surface and terrain
    // after the test.
    s.SURFACE->ShaderMat = nullptr;
    s.TERRAIN->ShaderMat = nullptr;
}

} // namespace
