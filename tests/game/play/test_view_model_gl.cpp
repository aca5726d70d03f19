// The view model as the frame loop draws it: after the 2D pass has ended, the world pass, then the weapon pass,
// on the test map with and without its sky model.
#include "game/play/PlayFrames.h"
#include "platform/GL.h"
#include "src/map.h"
#include "support/TempDir.h"

#include <array>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

class ViewModelTest : public FrameTest {
protected:
    /// The window's pixels, RGB, rows bottom-up.
    static std::vector<unsigned char> Window() {
        const int w = platform::GraphicsWidth(), h = platform::GraphicsHeight();
        std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    /// The weapon alone on black, drawn in the frame loop's order: the 2D pass ends, the world pass runs, then
    /// the view-model pass over a cleared picture.
    static std::vector<unsigned char> WeaponPass() {
        Begin2D(1);
        // The 2D pass runs with GL's own colour-material setting, off.
        glDisable(GL_COLOR_MATERIAL);
        End2D(1);
        ShowEntity(Map::Skybox);
        ShowEntity(Map::MapMesh);
        ShowEntity(Game::World);
        HideEntity(Game::InFront);
        RenderWorld();
        HideEntity(Game::World);
        HideEntity(Map::MapMesh);
        HideEntity(Map::Skybox);
        ShowEntity(Game::InFront);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderWorld();
        std::vector<unsigned char> picture = Window();
        ShowEntity(Game::World);
        HideEntity(Game::InFront);
        return picture;
    }
};

TEST_F(ViewModelTest, TheWeaponIsShadedByItsVertexColoursWithOrWithoutTheSkyModel) {
    TempDir dir;
    fs::copy(fs::path(QUORVEL_DATA_ROOT) / "data", dir / "data", fs::copy_options::recursive);
    fs::remove(dir / "data/models/skybox.b3d");
    ASSERT_TRUE(platform::ChangeDir(dir.path()));
    AmbientLight(192, 192, 192);
    CreateLight(1, nullptr);
    Map::LoadMap("test");
    ASSERT_EQ(CountSurfaces(Map::Skybox), 0) << "an empty stand-in for the missing model";
    Spawn(0, 20, 0);
    ASSERT_TRUE(OBJ_Player::V_Mesh);
    if (TFlensk2D::SavedStates() == 0) End2D(1);
    const std::vector<unsigned char> without = WeaponPass();

    // The same frame with the sky model in place, set up as the map's load sets it.
    FreeEntity(Map::Skybox);
    Map::Skybox = LoadAnimMesh((fs::path(QUORVEL_DATA_ROOT) / "data/models/skybox.b3d").string(), nullptr);
    ASSERT_TRUE(Map::Skybox);
    EntityFX(Map::Skybox, 1);
    EntityOrder(Map::Skybox, 2);
    ScaleEntity(Map::Skybox, 4, 4, 4, 0);
    const std::vector<unsigned char> with = WeaponPass();
    if (TFlensk2D::SavedStates()) Begin2D(1);

    for (const auto* picture : {&with, &without}) {
        std::set<std::array<int, 3>> shades;
        for (size_t i = 0; i + 2 < picture->size(); i += 3)
            shades.insert({(*picture)[i], (*picture)[i + 1], (*picture)[i + 2]});
        shades.erase({0, 0, 0});
        EXPECT_GT(shades.size(), 2u) << "the weapon's faces are shaded apart, not one flat colour";
    }
    // The weapon's pass does not depend on what the world pass drew before it.
    ASSERT_EQ(with.size(), without.size());
    int differing = 0;
    for (size_t i = 0; i < with.size(); ++i)
        if (std::abs(with[i] - without[i]) > 3) ++differing;
    EXPECT_EQ(differing, 0) << "of " << with.size() << " channel values";
}

} // namespace
