// Map loading on the generated test map, and on copies of its files in a folder of the test's own.
#include "engine/core/Entity.h"
#include "game/play/PlayFixture.h"
#include "src/map.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class MapTest : public PlayTest {
protected:
    /// A data folder with only the given files of the generated set.
    static void CopyData(const TempDir& dir, std::initializer_list<const char*> files) {
        for (const char* rel : files) {
            fs::create_directories(fs::path(dir / rel).parent_path());
            fs::copy_file(fs::path(QUORVEL_DATA_ROOT) / rel, dir / rel);
        }
    }
};

TEST_F(MapTest, TheTestMapIsTurnedPaintedAndCollidable) {
    Map::LoadMap("test");
    ASSERT_NE(Map::MapMesh, nullptr);
    ASSERT_NE(Map::CollisionMap, nullptr);
    EXPECT_NE(Map::CollisionMap, Map::MapMesh);
    ASSERT_NE(Map::Skybox, nullptr);
    EXPECT_NE(Map::SkyboxTexture, nullptr);
    EXPECT_EQ(Map::MapName, "test");
    EXPECT_FLOAT_EQ(Map::ThumbnailFade, 1.0f);
    EXPECT_EQ(GetEntityType(Map::CollisionMap), DEFS::Collision_Map);
    EXPECT_EQ(GetEntityType(Map::MapMesh), 0);
    for (int s = 1; s <= CountSurfaces(Map::MapMesh); ++s) {
        auto surf = GetSurface(Map::MapMesh, s);
        for (int v = 0; v < CountVertices(surf); ++v) {
            ASSERT_FLOAT_EQ(VertexRed(surf, v), 255);
            ASSERT_FLOAT_EQ(VertexBlue(surf, v), 255);
            ASSERT_FLOAT_EQ(VertexAlpha(surf, v), 1);
        }
    }
    // A line dropped onto the hall floor meets it at y 0: the map is turned z-up to y-up, 16 to the unit.
    ASSERT_NE(LinePick(0, 50, 0, 0, -100, 0, 0), nullptr);
    EXPECT_NEAR(PickedY(), 0, 1e-3);
    EXPECT_NEAR(PickedNY(), 1, 1e-3);
}

TEST_F(MapTest, LoadingTheSameMapTwiceKeepsTheEntityCount) {
    TempDir dir;
    CopyData(dir, {"data/maps/test.3ds", "data/maps/c_test.3ds", "data/maps/floor.png", "data/maps/wall.png",
                   "data/maps/skies/test.png", "data/models/skybox.b3d"});
    ASSERT_TRUE(platform::ChangeDir(dir.path()));
    Map::LoadMap("test");
    const size_t count = Entity::entity_list.size();
    auto first = Map::MapMesh;
    Map::LoadMap("test");
    EXPECT_EQ(Entity::entity_list.size(), count);
    EXPECT_EQ(first->exists, 0);
}

TEST_F(MapTest, AMapWithNoFilesGivesItsMessagesInOrderAndACubeToCollideWith) {
    TempDir dir;
    ASSERT_TRUE(platform::ChangeDir(dir.path()));
    Map::LoadMap("nowhere");
    const std::vector<std::string> expected = {
        "Error: Map doesn't exist! Map = CreateCube", "Warning: C_Map doesn't exist! Just using Map as C_Map",
        "Error: Sky texture is missing!", "Error: Can't read BAT 'data\\bat\\maps\\nowhere.txt'"};
    EXPECT_EQ(ConsoleLines(), expected);
    ASSERT_NE(Map::MapMesh, nullptr);
    EXPECT_EQ(Map::CollisionMap, Map::MapMesh);
    EXPECT_EQ(GetParent(Map::MapMesh), Game::World);
    EXPECT_EQ(GetEntityType(Map::MapMesh), DEFS::Collision_Map);
    // No sky box file: an empty stand-in, so the render passes never meet a null sky.
    ASSERT_NE(Map::Skybox, nullptr);
    EXPECT_EQ(CountSurfaces(Map::Skybox), 0);
    EXPECT_EQ(Map::SkyboxTexture, nullptr);

    // The second load frees the shared entity once.
    auto cube = Map::MapMesh;
    Map::LoadMap("nowhere");
    EXPECT_EQ(cube->exists, 0);
    EXPECT_NE(Map::MapMesh, cube);
}

TEST_F(MapTest, FilesThatDoNotLoadAreSkippedAsIfMissing) {
    TempDir dir;
    for (const char* rel : {"data/maps/broken.3ds", "data/maps/c_broken.3ds", "data/models/skybox.b3d",
                            "data/maps/skies/broken.png", "data/maps/thumb/broken.png"}) {
        fs::create_directories(fs::path(dir / rel).parent_path());
        std::ofstream(dir / rel) << "not a model";
    }
    ASSERT_TRUE(platform::ChangeDir(dir.path()));
    Map::LoadMap("broken");
    ASSERT_NE(Map::MapMesh, nullptr);
    EXPECT_EQ(CountSurfaces(Map::MapMesh), 1) << "the cube stands in";
    EXPECT_EQ(Map::CollisionMap, Map::MapMesh);
    ASSERT_NE(Map::Skybox, nullptr);
    EXPECT_EQ(Map::MapName, "broken");
}

} // namespace
