// The resource caches over the generated models, textures and sounds.
#include "engine/api/FunctionsInner.h"
#include "engine/api/RuntimeError.h"
#include "engine/geometry/Texture.h"
#include "game/play/PlayFixture.h"
#include "src/resources.h"
#include "support/TempDir.h"

#include <filesystem>

namespace {

using ResourcesTest = PlayTest;

/// The message of the error that call raises, "" when it raises none.
template <class F> std::string ErrorOf(F call) {
    // Only RuntimeError is caught, so any other exception still fails the test. When the call
    // raises nothing, the empty result makes a comparison against a message fail.
    try {
        call();
    } catch (const RuntimeError& e) {
        return e.what();
    }
    return "";
}

// Each StoreMesh call returns a new copy, so a and b differ. A null parent puts the copy under
// Game::World. The cached master stays without a parent and hidden, while every copy is shown.
TEST_F(ResourcesTest, MeshCopiesAreNewAndVisibleUnderTheirParentsWhileTheMasterHides) {
    auto parent = CreatePivot(nullptr);
    auto a = StoreMesh(Resources::MDL_Pistol, parent);
    auto b = StoreMesh(Resources::MDL_Pistol, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(GetParent(a), parent);
    EXPECT_EQ(GetParent(b), Game::World);
    const auto& master = Resources::Models[Resources::MDL_Pistol];
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(GetParent(master), nullptr);
    EXPECT_TRUE(Hidden_(TEntity::GetInstance(master)));
    EXPECT_FALSE(Hidden_(TEntity::GetInstance(a)));
    EXPECT_FALSE(Hidden_(TEntity::GetInstance(b)));
}

// Model 1 is copied into a temporary data/models folder, and the working directory is moved there
// so the relative model path resolves to the copy. Deleting the file after the first load and
// still getting a mesh shows that the second request for id 1 is served from the cache.
TEST_F(ResourcesTest, ACachedIdDoesNotLookAtTheDiskAgain) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data/models");
    std::filesystem::copy_file(std::filesystem::path(QUORVEL_DATA_ROOT) / "data" / "models" / "1.b3d",
                               dir / "data/models/1.b3d");
    ASSERT_TRUE(platform::ChangeDir(dir.path()));
    ASSERT_NE(StoreMesh(1, nullptr), nullptr);
    std::filesystem::remove(dir / "data/models/1.b3d");
    EXPECT_NE(StoreMesh(1, nullptr), nullptr);
}

// The texture keeps the flags of its first request plus 256: 3 + 256 = 259. The later request with
// 2 returns the same texture and leaves it at 259. A texture first asked for with 2 ends at 258.
TEST_F(ResourcesTest, TexturesLoadOnceWithTheFirstRequestsFlagsPlus256) {
    auto first = StoreTexture(Resources::Tex_BulletHole, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StoreTexture(Resources::Tex_BulletHole, 2), first);
    EXPECT_EQ(TTexture::GetInstance(first)->flags, 259);
    EXPECT_EQ(TTexture::GetInstance(StoreTexture(Resources::Tex_Light, 2))->flags, 258);
}

// The second request returns the same sound object even though it asks for loop 0, and the loop
// flag set by the first request stays on.
TEST_F(ResourcesTest, SoundsAreSharedAndKeepTheirFirstLoopFlag) {
    auto step = StoreSound(Resources::SND_Step, 1);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(StoreSound(Resources::SND_Step, 0), step);
    EXPECT_TRUE(step->loop);
}

// A missing file raises an error that names the backslash path it tried. The failed mesh load
// leaves its slot empty. Ids 255 and -1 fall outside each cache's range and get their own message.
TEST_F(ResourcesTest, MissingFilesAndIdsOutsideTheCacheAreRefused) {
    EXPECT_EQ(ErrorOf([] { StoreMesh(7, nullptr); }), "Attempted to load a missing mesh 'data\\models\\7.b3d'");
    EXPECT_EQ(ErrorOf([] { StoreTexture(9, 0); }), "Attempted to load a missing texture 'data\\textures\\9.png'");
    EXPECT_EQ(ErrorOf([] { StoreAnimTexture(9, 0, 8, 8, 1); }),
              "Attempted to load a missing texture 'data\\textures\\9.png'");
    EXPECT_EQ(ErrorOf([] { StoreSound(9, 0); }), "Attempted to load a missing ogg 'data\\sounds\\9.ogg'");
    EXPECT_EQ(Resources::Models[7], nullptr);
    EXPECT_NE(ErrorOf([] { StoreMesh(255, nullptr); }).find("outside the cache"), std::string::npos);
    EXPECT_NE(ErrorOf([] { StoreTexture(255, 0); }).find("outside the cache"), std::string::npos);
    EXPECT_NE(ErrorOf([] { StoreSound(-1, 0); }).find("outside the cache"), std::string::npos);
}

} // namespace
