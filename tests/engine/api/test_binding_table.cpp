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

#include <list>
#include <string>
#include <type_traits>
#include <vector>

namespace {

/// What an accessor gave for one id: a pointer, and for lists also the count.
struct Fetched {
    const void* ptr = nullptr;
    int size = -1;
};

template <class C> struct IsContainer : std::false_type {};
template <class T> struct IsContainer<std::vector<T>> : std::true_type {};
template <class T> struct IsContainer<std::list<T>> : std::true_type {};

/// What the id's member should give: its address, its data, its characters, the object it holds, or for lists
/// the count and the first element.
template <MemberKind K, class M> Fetched Expected(M& m) {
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

template <class E> Fetched List(int size, E* first) {
    return {first, size};
}

/// A live object of every class with instance members, each member of interest holding something.
struct Scene {
    Pivot* pivot = Pivot::CreatePivot();
    Mesh* MESH = Mesh::CreateCube(pivot);
    Entity* ENTITY = MESH;
    Camera* CAMERA = Camera::CreateCamera();
    Light* LIGHT = Light::CreateLight(2);
    Sprite* SPRITE = Sprite::CreateSprite();
    Bone* BONE = MESH->CreateBone(MESH);
    Surface* SURFACE = MESH->GetSurface(1);
    Brush* BRUSH = Brush::CreateBrush(255, 128, 0);
    Texture* TEXTURE = new Texture();
    Action* ACTION = Action::CreateAction(MESH, ACT_MOVEBY, pivot, 1, 2, 3, 0.5f);
    ShadowObject* SHADOWOBJECT = ShadowObject::CreateShadow(MESH, 0);
    AnimationKeys* ANIMATIONKEYS = BONE->keys;
    Matrix matrix;
    Matrix* MATRIX = &matrix;
    Quaternion quaternion;
    Quaternion* QUATERNION = &quaternion;
    Terrain* TERRAIN = Terrain::CreateTerrain(4, pivot);

    Scene() {
        MESH->NameEntity("walker");
        MESH->EntityPickMode(2);
        Entity::animate_list.push_back(MESH);
        for (std::vector<int>* a :
             {&SURFACE->vert_bone1_no, &SURFACE->vert_bone2_no, &SURFACE->vert_bone3_no, &SURFACE->vert_bone4_no})
            a->resize(SURFACE->no_verts);
        for (std::vector<float>* a :
             {&SURFACE->vert_weight1, &SURFACE->vert_weight2, &SURFACE->vert_weight3, &SURFACE->vert_weight4})
            a->resize(SURFACE->no_verts);
        ANIMATIONKEYS->Resize(3);
        BRUSH->name = "paint";
        BRUSH->tex[0] = TEXTURE;
        TEXTURE->file = "a.png";
        TEXTURE->file_abs = "/x/a.png";
        TEXTURE->frames = {7, 8};
        TEXTURE->framebuffer = {9};
        Texture::tex_list.push_back(TEXTURE);
        Texture::tex_list_all.push_back(TEXTURE);
        Global::camera_in_use = CAMERA;
        Pick::picked_ent = MESH;
        Pick::picked_surface = SURFACE;
        TERRAIN->eyepoint = CAMERA;
        Terrain::triangleindex = 5;
    }
    ~Scene() {
        BRUSH->FreeBrush();
        Global::camera_in_use = nullptr;
        Pick::picked_ent = nullptr;
        Pick::picked_surface = nullptr;
    }
};

// --- the accessors of each class, by kind ---

Fetched FetchStatic(int class_id, MemberKind kind, int id) {
    int index = 0;
    switch (kind) {
    case MemberKind::Int:
        return {StaticInt_(class_id, id)};
    case MemberKind::Float:
        return {StaticFloat_(class_id, id)};
    case MemberKind::Byte:
        return {StaticByte_(class_id, id)};
    case MemberKind::Object:
        if (class_id == GLOBAL_class)
            return {id == GLOBAL_root_ent ? static_cast<const void*>(StaticPivot_(class_id, id))
                                          : StaticCamera_(class_id, id)};
        return {id == PICK_picked_ent ? static_cast<const void*>(StaticEntity_(class_id, id))
                                      : StaticSurface_(class_id, id)};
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
        break;
    }
    default:
        break;
    }
    ADD_FAILURE() << "no static accessor for class id " << class_id << " member id " << id;
    return {};
}

Fetched Fetch(Scene& s, int class_id, MemberKind kind, int id) {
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
        if (kind == K::List && id == MESH_bones)
            return List(MeshListSize_(s.MESH, id), MeshIterBones_(s.MESH, id, index));
        if (kind == K::List) {
            const int size = MeshListSize_(s.MESH, id);
            return List(size, size ? MeshIterList_(s.MESH, id, index) : nullptr);
        }
        break;
    case QUATERNION_class:
        if (kind == K::Float) return {QuaternionFloat_(s.QUATERNION, id)};
        break;
    case SHADOWOBJECT_class:
        if (kind == K::Byte) return {ShadowObjectByte_(s.SHADOWOBJECT, id)};
        if (kind == K::Int) return {ShadowObjectInt_(s.SHADOWOBJECT, id)};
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
        if (kind == K::Object && id == SURFACE_brush) return {SurfaceBrush_(s.SURFACE, id)};
        if (kind == K::Object) return {SurfaceMaterial_(s.SURFACE, id)};
        break;
    case TERRAIN_class:
        if (kind == K::Float) return {TerrainFloat_(s.TERRAIN, id)};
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
    ADD_FAILURE() << "no accessor for class id " << class_id << " kind " << static_cast<int>(kind);
    return {};
}

using BindingTable = EngineTest;

TEST_F(BindingTable, EveryServedIdGivesTheMemberItNames) {
    Scene s;
    ASSERT_NE(s.LIGHT, nullptr);
    ASSERT_NE(s.SHADOWOBJECT, nullptr);
    int checked = 0;
    auto check = [&](const char* name, Fetched got, Fetched want) {
        SCOPED_TRACE(name);
        EXPECT_EQ(got.ptr, want.ptr);
        if (want.size >= 0) {
            EXPECT_EQ(got.size, want.size);
        }
        ++checked;
    };
#define GRELMOTH_WALK(WORD, TYPE, MEM, NUM, KIND, WHERE, SERVE) GRELMOTH_WALK_##WHERE##_##SERVE(WORD, TYPE, MEM, KIND)
#define GRELMOTH_WALK_Instance_Served(WORD, TYPE, MEM, KIND)                                                           \
    check(#WORD "_" #MEM, Fetch(s, WORD##_class, MemberKind::KIND, WORD##_##MEM),                                      \
          Expected<MemberKind::KIND>(s.WORD->MEM));
#define GRELMOTH_WALK_Static_Served(WORD, TYPE, MEM, KIND)                                                             \
    check(#WORD "_" #MEM, FetchStatic(WORD##_class, MemberKind::KIND, WORD##_##MEM),                                   \
          Expected<MemberKind::KIND>(TYPE::MEM));
#define GRELMOTH_WALK_Instance_Unserved(WORD, TYPE, MEM, KIND)
#define GRELMOTH_WALK_Static_Unserved(WORD, TYPE, MEM, KIND)
#define GRELMOTH_WALK_CLASS(WORD) GRELMOTH_##WORD##_MEMBERS(GRELMOTH_WALK)
    GRELMOTH_MEMBER_TABLES(GRELMOTH_WALK_CLASS)

    int served = 0;
    for (const MemberIdInfo& row : kMemberIds)
        served += row.serve == MemberServe::Served;
    EXPECT_EQ(checked, served);
    // The earlier revision also serves its three tangent rows.
    EXPECT_EQ(served, 322 - 24 + (build::kEarlierRevision ? 3 : 0));
    EXPECT_TRUE(log_lines.empty()) << log_lines.front();
}

TEST_F(BindingTable, ValuesReadThroughTheAccessorsAreTheMembers) {
    // A few rows read as values rather than addresses, so a wrong pointer of the right kind shows too.
    Scene s;
    EXPECT_STREQ(EntityString_(s.MESH, ENTITY_name), "walker");
    EXPECT_EQ(EntityEntity_(s.MESH, ENTITY_parent), s.pivot);
    EXPECT_EQ(StaticPivot_(GLOBAL_class, GLOBAL_root_ent), Global::root_ent);
    EXPECT_EQ(BrushTextureField_(s.BRUSH, BRUSH_tex, 0), s.TEXTURE);
    EXPECT_EQ(TextureUInt_(s.TEXTURE, TEXTURE_frames)[1], 8u);
    EXPECT_FLOAT_EQ(BrushFloat_(s.BRUSH, BRUSH_green)[0], 128 / 255.0f);
    EXPECT_EQ(CameraFloat_(s.CAMERA, CAMERA_proj_mat), &s.CAMERA->proj_mat.grid[0][0]);
    EXPECT_EQ(StaticInt_(LIGHT_class, LIGHT_gl_light)[1], static_cast<int>(Light::gl_light[1]));
    // A terrain of size 4 holds 5 x 5 heights; grid point (1, 2) is element 1 * 5 + 2.
    s.TERRAIN->ModifyTerrain(1, 2, 0.25f);
    EXPECT_FLOAT_EQ(TerrainFloat_(s.TERRAIN, TERRAIN_height)[7], 0.25f);
    EXPECT_FLOAT_EQ(*TerrainFloat_(s.TERRAIN, TERRAIN_size), 4);
    EXPECT_FLOAT_EQ(TerrainFloat_(s.TERRAIN, TERRAIN_level2dzsize)[20], s.TERRAIN->level2dzsize[20]);
    EXPECT_EQ(TerrainEntity_(s.TERRAIN, TERRAIN_eyepoint), s.CAMERA);
    EXPECT_EQ(*StaticInt_(TERRAIN_class, TERRAIN_triangleindex), 5);
}

} // namespace
