// TGlobal: the settings' start values, InitGlobals' binding and defaults, the loader commands, CopyList and the
// API side of ClearWorld.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Sprite.h"
#include "inc/LoaderSettings.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMatrix.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "platform/BuildVariant.h"

#include <array>
#include <vector>

namespace {

using GlobalTest = IncTest;

// These expectations hold only while nothing in the test has yet called InitGlobals or a loader
// command, because the later tests show that both of those change the values.
TEST_F(GlobalTest, SettingsStartValues) {
    // Each row carries the setting's name, so a failed EXPECT_EQ in the loop reports which setting
    // differs.
    struct Row {
        const char* name;
        int value;
        int expected;
    };
    const Row rows[] = {
        {"Log_New", TGlobal::Log_New, 0},
        {"Log_Del", TGlobal::Log_Del, 0},
        {"Log_3DS", TGlobal::Log_3DS, 0},
        {"Log_B3D", TGlobal::Log_B3D, 0},
        {"Log_MD2", TGlobal::Log_MD2, 0},
        {"Log_Assimp", TGlobal::Log_Assimp, 0},
        {"Log_Mesh", TGlobal::Log_Mesh, 1},
        {"Log_Texture", TGlobal::Log_Texture, 1},
        {"Log_Shader", TGlobal::Log_Shader, 1},
        {"Texture_Loader", TGlobal::Texture_Loader, 1},
        {"Mesh_Loader", TGlobal::Mesh_Loader, 1},
        {"Mesh_Flags", TGlobal::Mesh_Flags, -1},
        {"Texture_Flags", TGlobal::Texture_Flags, 9},
#if !GRELMOTH_EARLIER_REVISION
        {"Loader_3DS2", TGlobal::Loader_3DS2, 0},
#endif
        {"Mesh_Transform", TGlobal::Mesh_Transform, 0},
        {"Anim_Mesh", TGlobal::Anim_Mesh, 0},
        {"txt_r", TGlobal::txt_r, 255},
        {"txt_g", TGlobal::txt_g, 255},
        {"txt_b", TGlobal::txt_b, 255},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.name;
    // Both cubemap tables start as twelve zeros; InitGlobals fills only their first six slots, as
    // the next test checks.
    EXPECT_EQ(TGlobal::Cubemap_Face, (std::array<int, 12>{}));
    EXPECT_EQ(TGlobal::Cubemap_Frame, (std::array<int, 12>{}));
    // The pointer settings are bound to engine storage only by InitGlobals, so here each must
    // still be null; the shared_ptr-held objects are compared through get().
    const void* pointers[] = {TGlobal::width,
                              TGlobal::height,
                              TGlobal::Mode,
                              TGlobal::depth,
                              TGlobal::rate,
                              TGlobal::ambient_red,
                              TGlobal::vbo_enabled,
                              TGlobal::anim_speed,
                              TGlobal::fog_enabled,
                              TGlobal::alpha_enable,
                              TGlobal::fx2,
                              TEntity::tformed_x,
                              TCamera::projected_x,
                              TLight::no_lights,
                              TGlobal::root_ent.get(),
                              TGlobal::Matrix_MD2.get(),
                              TGlobal::gfx.get(),
                              TGlobal::camera_in_use.get()};
    for (const void* p : pointers)
        EXPECT_EQ(p, nullptr);
}

// InitGlobals binds the wrapper settings to the engine's own globals, so a write through
// TGlobal::width is seen as Global::width, and a read of ambient_red sees the engine's stored
// ambient colour.
TEST_F(GlobalTest, InitGlobalsBindsTheEngineAndSetsTheLoaderDefaults) {
    TGlobal::InitGlobals();
    ASSERT_NE(TGlobal::width, nullptr);
    *TGlobal::width = 640;
    *TGlobal::height = 400;
    EXPECT_EQ(Global::width, 640);
    EXPECT_EQ(Global::height, 400);
    // AmbientLight_ takes 0–255 components and the engine stores them as fractions of 255, so 255
    // reads back as 1.0 and 51 reads back as 0.2.
    AmbientLight_(255, 0, 51);
    EXPECT_FLOAT_EQ(*TGlobal::ambient_red, 1.0f);
    EXPECT_FLOAT_EQ(*TGlobal::ambient_blue, 0.2f);
    EXPECT_EQ(TEntity::tformed_x, &Entity::tformed_x);
    EXPECT_EQ(*TLight::max_lights, 8);
    ASSERT_NE(TGlobal::root_ent, nullptr);
    // The root wrapper is registered under the engine's root entity, so looking that entity up
    // returns the very same shared_ptr.
    EXPECT_EQ(TEntity::GetObject(Global::root_ent), TGlobal::root_ent);

    EXPECT_EQ(TGlobal::Cubemap_Frame, (std::array<int, 12>{0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(TGlobal::Cubemap_Face,
              (std::array<int, 12>{0x8516, 0x8519, 0x8515, 0x851A, 0x8517, 0x8518, 0, 0, 0, 0, 0, 0}));
    using Grid = std::array<float, 16>;
    // grid copies a TMatrix's 16 floats into an array so that a whole matrix compares in one
    // EXPECT_EQ.
    auto grid = [](const std::shared_ptr<TMatrix>& m) {
        Grid g{};
        std::copy(m->grid, m->grid + 16, g.begin());
        return g;
    };
    const Grid identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The expected loader matrices depend on build::kEarlierRevision, and in both branches the B3D
    // matrix stays the identity.
    if constexpr (build::kEarlierRevision) {
        // This 3DS matrix swaps the second and third rows of the identity.
        EXPECT_EQ(grid(TGlobal::Matrix_3DS), (Grid{1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(grid(TGlobal::Matrix_B3D), identity);
        // This MD2 matrix swaps the same rows as the 3DS one and also negates entries 0, 6 and 9.
        EXPECT_EQ(grid(TGlobal::Matrix_MD2), (Grid{-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
    } else {
        EXPECT_EQ(grid(TGlobal::Matrix_3DS), identity);
        EXPECT_EQ(grid(TGlobal::Matrix_B3D), identity);
        // An MD2 vertex (x, y, z) becomes (x, z, -y).
        EXPECT_EQ(grid(TGlobal::Matrix_MD2), (Grid{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
    }
}

// A second InitGlobals must rebind without rebuilding anything: the root wrapper keeps its child
// and stays registered, and the MD2 matrix object keeps the scale that LoaderMatrix wrote into it,
// and the cubemap frame that TextureLoader set also survives.
TEST_F(GlobalTest, ASecondInitGlobalsKeepsTheRootWrapperAndTheSettings) {
    TGlobal::InitGlobals();
    auto root = TGlobal::root_ent;
    auto top = TPivot::CreateObject(CreatePivot_(nullptr));
    auto md2 = TGlobal::Matrix_MD2;
    // "frames" writes its arguments into Cubemap_Frame from slot 0 onwards, so slot 0 becomes 5.
    TextureLoader("frames", 5, 4, 3, 2, 1, 0);
    // This puts 2 on the MD2 matrix's diagonal; grid[0] is checked afterwards to show the value
    // survived.
    LoaderMatrix(".MD2", 2, 0, 0, 0, 2, 0, 0, 0, 2);
    TGlobal::InitGlobals();
    EXPECT_EQ(TGlobal::root_ent, root);
    EXPECT_EQ(TEntity::GetObject(Global::root_ent), root);
    EXPECT_EQ(root->child_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{top}));
    // The count is 1 for the one pivot, so the root itself is not held in entity_list.
    EXPECT_EQ(TEntity::entity_list.Count(), 1);
    EXPECT_EQ(TGlobal::Matrix_MD2, md2);
    EXPECT_EQ(md2->grid[0], 2.0f);
    EXPECT_EQ(TGlobal::Cubemap_Frame[0], 5);
}

// A word picks the setting to change: "CPP" sets Texture_Loader to 2, and "stream" sets it back to
// 1 while taking its first number as Texture_Flags.
TEST_F(GlobalTest, TextureLoaderWordsAndFaceIndexChecks) {
    TextureLoader("CPP");
    EXPECT_EQ(TGlobal::Texture_Loader, 2);
    TextureLoader("stream", 4);
    EXPECT_EQ(TGlobal::Texture_Loader, 1);
    EXPECT_EQ(TGlobal::Texture_Flags, 4);
    // The numbers given to "faces" are slot indices, so slots 6 to 11 receive the face values in
    // their fixed order, with slot 6 getting the first value and slot 11 the sixth.
    TextureLoader("faces", 6, 7, 8, 9, 10, 11);
    EXPECT_EQ(TGlobal::Cubemap_Face[6], 0x8516);
    EXPECT_EQ(TGlobal::Cubemap_Face[11], 0x8518);
    const std::array<int, 12> before = TGlobal::Cubemap_Face;
    // Indices outside 0–11 throw RuntimeError, and the table is compared afterwards to show that
    // the range check runs before any slot is written.
    EXPECT_THROW(TextureLoader("face", 0, 1, 2, 3, 4, 12), RuntimeError);
    EXPECT_THROW(TextureLoader("faces", -1, 1, 2, 3, 4, 5), RuntimeError);
    EXPECT_EQ(TGlobal::Cubemap_Face, before) << "a refused call changes no entry";
    // An unrecognised word is ignored without throwing, so Texture_Flags keeps its 4.
    TextureLoader("unknown", 99);
    EXPECT_EQ(TGlobal::Texture_Flags, 4);
}

// Only the low byte of ClearWorld's first argument clears entities: with 1 every scene wrapper is
// freed and unregistered, while the root wrapper stays with empty lists.
TEST_F(GlobalTest, ClearWorldDropsEveryWrapperOfTheScene) {
    TGlobal::InitGlobals();
    auto pivot = TPivot::CreateObject(CreatePivot_(nullptr));
    auto sprite = TSprite::CreateObject(CreateSprite_(TEntity::GetInstance(pivot)));
    auto camera = TCamera::CreateObject(CreateCamera_(nullptr));
    auto light = TLight::CreateObject(CreateLight_(1, nullptr));
    const std::vector<std::shared_ptr<TEntity>> scene{pivot, sprite, camera, light};
    // The engine addresses are saved first because, after the clear, lookups under those addresses
    // must find no wrapper.
    std::vector<Entity*> addresses;
    for (const auto& w : scene)
        addresses.push_back(w->instance);

    // Neither the brush flag nor a flag whose low byte is 0 touches the entity side.
    TGlobal::ClearWorld(0, 1, 0);
    TGlobal::ClearWorld(256, 0, 0);
    EXPECT_EQ(TEntity::entity_list.Count(), 4);
    EXPECT_EQ(TCamera::cam_list.Count(), 1);
    EXPECT_EQ(TLight::light_list.Count(), 1);
    EXPECT_EQ(Entity::entity_list.size(), 4u);

    TGlobal::ClearWorld(1, 0, 0);
    for (const auto& w : scene)
        EXPECT_EQ(w->exists, 0);
    for (Entity* address : addresses)
        EXPECT_EQ(TEntity::GetObject(address), nullptr);
    // ent_map keeps only the root's entry, and the root's child cursor is reset to 0 along with
    // its list.
    EXPECT_EQ(TEntity::ent_map.Count(), 1) << "only the root stays registered";
    EXPECT_TRUE(TEntity::entity_list.IsEmpty());
    EXPECT_TRUE(TCamera::cam_list.IsEmpty());
    EXPECT_TRUE(TLight::light_list.IsEmpty());
    EXPECT_TRUE(TGlobal::root_ent->child_list.IsEmpty());
    EXPECT_EQ(TGlobal::root_ent->child_list_id, 0);
    EXPECT_TRUE(Entity::entity_list.empty());
    // The world goes on: new entities are mirrored again from the start.
    auto next = TPivot::CreateObject(CreatePivot_(nullptr));
    EXPECT_EQ(TEntity::entity_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{next}));
    EXPECT_EQ(TGlobal::root_ent->child_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{next}));
}

// CopyList refills a mirror from the engine's list of the same kind; after both mirrors are
// emptied by hand it restores the camera and the light, and it sets the camera cursor to 1 for the
// one camera.
TEST_F(GlobalTest, CopyListRebuildsEachMirrorFromItsEngineList) {
    TGlobal::InitGlobals();
    auto camera = TCamera::CreateObject(CreateCamera_(nullptr));
    auto light = TLight::CreateObject(CreateLight_(1, nullptr));
    TCamera::cam_list.Clear();
    TLight::light_list.Clear();
    TGlobal::CopyList(TCamera::cam_list);
    TGlobal::CopyList(TLight::light_list);
    EXPECT_EQ(TCamera::cam_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{camera}));
    EXPECT_EQ(TLight::light_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{light}));
    EXPECT_EQ(TCamera::cam_list_id, 1);
}

} // namespace
