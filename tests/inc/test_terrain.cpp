// The terrain, geosphere and octree API types and their commands: wrapper types, the mirrored terrain list
// through creation, copies and every way of freeing, height edits and queries, octree blocks and meshes, and
// the error on a Null or freed receiver.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/collision/Terrain.h"
#include "inc/TGeosphere.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TOcTree.h"
#include "inc/TPivot.h"
#include "inc/TTerrain.h"
#include "inc/functions/ShaderTerrainCommands.h"

#include <functional>
#include <type_traits>
#include <vector>

namespace {

class TerrainTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }
};

std::vector<const TEntity*> Members(const TList<TEntity>& list) {
    std::vector<const TEntity*> members;
    for (const auto& p : list)
        members.push_back(p.get());
    return members;
}

std::shared_ptr<TMesh> Cube(const std::shared_ptr<TEntity>& parent = nullptr) {
    return std::static_pointer_cast<TMesh>(TEntity::CreateObject(CreateCube_(TEntity::GetInstance(parent))));
}

TEST_F(TerrainTest, EachKindGetsItsOwnWrapperTypeBoundToTheEngineTerrain) {
    auto terrain = CreateTerrain(8, nullptr);
    auto geo = CreateGeosphere(16, nullptr);
    auto octree = CreateOcTree(10, 10, 10, nullptr);
    ASSERT_TRUE(terrain && geo && octree);
    const TEntity* terrain_wrapper = terrain.get();
    EXPECT_EQ(typeid(*terrain_wrapper), typeid(TTerrain));
    EXPECT_EQ(TEntity::GetObject(TEntity::GetInstance(geo)), geo);
    const TEntity* octree_wrapper = TEntity::GetObject(TEntity::GetInstance(octree)).get();
    EXPECT_EQ(typeid(*octree_wrapper), typeid(TOcTree));

    auto* engine = static_cast<Terrain*>(TEntity::GetInstance(terrain));
    EXPECT_EQ(*terrain->size, 8.0f);
    EXPECT_EQ(*terrain->vsize, 30.0f);
    EXPECT_EQ(terrain->height, engine->height.data());
    EXPECT_EQ(terrain->level2dzsize, engine->level2dzsize);
    *terrain->vsize = 12;
    EXPECT_EQ(engine->vsize, 12.0f) << "fields write through to the engine";
    EXPECT_EQ(terrain->ShaderMat, nullptr);
    EXPECT_EQ(terrain->eyepoint, nullptr);

    EXPECT_EQ(Members(TTerrain::terrain_list), (std::vector<const TEntity*>{terrain.get(), geo.get(), octree.get()}));
    EXPECT_EQ(TTerrain::terrain_list_id, 3);
    EXPECT_EQ(CreateTerrain(0, nullptr), nullptr) << "a size the engine refuses gives Null";
    EXPECT_EQ(TTerrain::terrain_list.Count(), 3);
}

TEST_F(TerrainTest, TheTerrainListFollowsCopiesRebuildsAndEveryWayOfFreeing) {
    auto pivot = TPivot::CreatePivot();
    auto first = CreateTerrain(4, nullptr);
    auto child = CreateTerrain(4, pivot);
    auto geo = CreateGeosphere(8, nullptr);

    TTerrain::CopyList_(TTerrain::terrain_list);
    EXPECT_EQ(Members(TTerrain::terrain_list), (std::vector<const TEntity*>{first.get(), child.get(), geo.get()}));
    EXPECT_EQ(TTerrain::terrain_list_id, 3);

    // A copy has its own kind and its own heights, and joins the list.
    auto geo_copy = geo->CopyEntity();
    auto copy = first->CopyEntity(pivot);
    const TEntity* geo_copied = geo_copy.get();
    EXPECT_EQ(typeid(*geo_copied), typeid(TGeosphere));
    auto octree_copy = TOcTree::CreateOcTree(1, 1, 1)->CopyEntity();
    const TEntity* octree_copied = octree_copy.get();
    EXPECT_EQ(typeid(*octree_copied), typeid(TOcTree));
    first->ModifyTerrain(1, 1, 0.75f);
    EXPECT_EQ(copy->TerrainHeight(1, 1), 0.0f);
    EXPECT_EQ(TTerrain::terrain_list.Count(), 7);
    EXPECT_EQ(TTerrain::terrain_list_id, 7);

    // Freed on its own, twice, and with its parent.
    first->FreeEntity();
    first->FreeEntity();
    EXPECT_EQ(TTerrain::terrain_list.Count(), 6);
    EXPECT_EQ(TTerrain::terrain_list_id, 6);
    pivot->FreeEntity();
    EXPECT_FALSE(TTerrain::terrain_list.Contains(child.get()));
    EXPECT_FALSE(TTerrain::terrain_list.Contains(copy.get()));
    EXPECT_EQ(TTerrain::terrain_list_id, 4);

    // The mirror stays in step: a new terrain after the frees is mirrored once, at the end.
    auto late = CreateTerrain(2, nullptr);
    EXPECT_EQ(TTerrain::terrain_list.ToVector().back(), late);
    EXPECT_EQ(TTerrain::terrain_list_id, 5);

    TGlobal::ClearWorld(1, 0, 0);
    EXPECT_TRUE(TTerrain::terrain_list.IsEmpty());
    EXPECT_EQ(TTerrain::terrain_list_id, 0);
    EXPECT_EQ(late->exists, 0);
}

TEST_F(TerrainTest, HeightEditsAndQueriesReachTheEngineUnchanged) {
    constexpr int N = 8;
    auto terrain = CreateTerrain(N, nullptr);
    struct Row {
        int x, z;
        float h;
    };
    const Row rows[] = {{0, 0, 0.25f}, {N, N, 1.0f}, {3, 5, 0.5f}, {5, 3, 0.125f}, {0, N, 2.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.z);
        ModifyTerrain(terrain, r.x, r.z, r.h);
        EXPECT_EQ(TerrainHeight(terrain, r.x, r.z), r.h);
        EXPECT_EQ(terrain->height[r.x * (N + 1) + r.z], r.h) << "the bound grid sees the edit";
    }
    EXPECT_EQ(TerrainHeight(terrain, 5, 3), 0.125f) << "x and z are not swapped";

    // A raised cell: the height under any point of it is the stored height times the vertical scale.
    for (int x = 1; x <= 2; ++x)
        for (int z = 1; z <= 2; ++z)
            ModifyTerrain(terrain, x, z, 0.5f);
    EXPECT_FLOAT_EQ(TerrainY(terrain, 1.5f, 0, -1.5f), 15.0f);
    EXPECT_FLOAT_EQ(TerrainX(terrain, 1.5f, 0, -1.5f), 1.5f);

    // Grid points outside 0..N are refused, never written or read past the grid.
    for (const auto& [x, z] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {N + 1, 0}, {0, N + 1}}) {
        EXPECT_THROW(ModifyTerrain(terrain, x, z, 1), RuntimeError) << x << "," << z;
        EXPECT_THROW(TerrainHeight(terrain, x, z), RuntimeError) << x << "," << z;
    }
}

TEST_F(TerrainTest, HeightsLeaveTheEngineOnlyWhenTheFieldIsRead) {
    // Heights handed out make every query over the ground check them: a terrain whose field nobody reads must not
    // pay for that.
    auto terrain = CreateTerrain(8, nullptr);
    auto geo = CreateGeosphere(16, nullptr);
    auto* engine_terrain = static_cast<Terrain*>(TEntity::GetInstance(terrain));
    auto* engine_geo = static_cast<Terrain*>(TEntity::GetInstance(geo));
    EXPECT_FALSE(engine_terrain->HeightsAreHandedOut());
    EXPECT_FALSE(engine_geo->HeightsAreHandedOut());

    float* heights = terrain->height;
    EXPECT_EQ(heights, engine_terrain->height.data());
    EXPECT_TRUE(engine_terrain->HeightsAreHandedOut());
    EXPECT_FALSE(engine_geo->HeightsAreHandedOut()) << "each terrain hands out its own";
    geo->height[3] = 0.75f;
    EXPECT_EQ(engine_geo->height[3], 0.75f) << "a write through the field reaches the engine";
    EXPECT_TRUE(engine_geo->HeightsAreHandedOut());

    terrain->FreeEntity();
    EXPECT_EQ(static_cast<float*>(terrain->height), nullptr) << "a freed terrain hands out nothing";
}

// A copy of the field would outlive its terrain and wrapper and read freed memory: only the array may be taken.
static_assert(!std::is_copy_constructible_v<TerrainHeights> && !std::is_move_constructible_v<TerrainHeights>);
static_assert(!std::is_copy_assignable_v<TerrainHeights> && !std::is_move_assignable_v<TerrainHeights>);
static_assert(std::is_convertible_v<const TerrainHeights&, float*>);

TEST_F(TerrainTest, GeosphereEditsAndHeightScale) {
    auto geo = CreateGeosphere(16, nullptr);
    GeosphereHeight(geo, 7);
    EXPECT_EQ(*geo->vsize, 7.0f);
    EXPECT_NO_THROW(ModifyGeosphere(geo, 16, 8, 0.5f));
    EXPECT_THROW(ModifyGeosphere(geo, 17, 0, 0.5f), RuntimeError);
}

TEST_F(TerrainTest, OctreeBlocksLeaveTheSceneAndMeshesMoveUnderTheOctree) {
    auto octree = CreateOcTree(100, 100, 100, nullptr);
    auto pivot = TPivot::CreatePivot();
    auto block = Cube(pivot);
    auto cell_mesh = Cube();

    OctreeBlock(octree, block, 1, 10, 10, 10, 0, 50);
    EXPECT_EQ(pivot->CountChildren(), 0);
    EXPECT_TRUE(pivot->child_list.IsEmpty()) << "the child mirror follows the engine";
    EXPECT_EQ(block->parent.lock(), nullptr);

    OctreeMesh(octree, cell_mesh, 1, -10, -10, -10, 0, 50);
    EXPECT_EQ(Members(octree->child_list), (std::vector<const TEntity*>{cell_mesh.get()}));
    EXPECT_FALSE(TGlobal::root_ent->child_list.Contains(cell_mesh.get()));
    EXPECT_EQ(cell_mesh->parent.lock(), octree);

    // The world clearing frees the block, which no parent reaches: its wrapper goes first.
    Entity* block_inst = TEntity::GetInstance(block);
    TGlobal::ClearWorld(1, 0, 0);
    EXPECT_EQ(block->exists, 0);
    EXPECT_EQ(TEntity::GetObject(block_inst), nullptr);
}

TEST_F(TerrainTest, NullOrFreedReceiversStopBeforeTheEngine) {
    auto terrain = CreateTerrain(4, nullptr);
    auto geo = CreateGeosphere(8, nullptr);
    auto octree = CreateOcTree(1, 1, 1, nullptr);
    auto mesh = Cube();
    terrain->FreeEntity();
    geo->FreeEntity();
    const std::vector<std::function<void()>> calls = {
        [] { ModifyTerrain(nullptr, 0, 0, 1); },
        [] { TerrainHeight(nullptr, 0, 0); },
        [] { TerrainY(nullptr, 0, 0, 0); },
        [&] { TerrainY(terrain, 0, 0, 0); },
        [&] { ModifyTerrain(terrain, 0, 0, 1); },
        [] { GeosphereHeight(nullptr, 1); },
        [&] { GeosphereHeight(geo, 1); },
        [] { ModifyGeosphere(nullptr, 0, 0, 1); },
        [&] { OctreeBlock(nullptr, mesh, 0, 0, 0, 0, 0, 1); },
        [&] { OctreeMesh(octree, nullptr, 0, 0, 0, 0, 0, 1); },
        [&] { terrain->CopyEntity(); },
        [&] { CreateTerrain(4, terrain); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_THROW(calls[i](), RuntimeError) << "call " << i;
}

} // namespace
