#include "engine/core/WorldHooks.h"
#include "inc/TCamera.h"
#include "inc/TTexture.h"
#include "inc/Tessaloom.h"
#include "inc/functions.h"
#include "src/console.h"
#include "src/game.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <memory>

TEST(GameState, ResetGivesTheStartValues) {
    Game::EnableWorld = 0;
    Game::VirtualHeight = 360;
    Game::ScreenColour = {255, 255, 255};
    DEFS::ScanlineThickness = 0.5f;
    ResetGameState();
    EXPECT_EQ(Game::EnableWorld, 1);
    EXPECT_EQ(Game::VirtualHeight, 480);
    EXPECT_EQ(Game::ScreenColour, (std::array<int, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(DEFS::ScanlineThickness, 0.25f);
    EXPECT_EQ(DEFS::STR_BatDir + "autoexec.txt", "data\\bat\\autoexec.txt");
}

TEST(GameState, ScreenColourIsClampedComponentByComponent) {
    struct Row {
        std::array<int, 3> before, after;
    } rows[] = {
        {{255, 255, 255}, {255, 255, 255}},
        {{-20, 300, 128}, {0, 255, 128}},
        {{256, -1, 0}, {255, 0, 0}},
    };
    for (const Row& r : rows) {
        Game::ScreenColour = r.before;
        Game::RepairScreenColor();
        EXPECT_EQ(Game::ScreenColour, r.after);
    }
    ResetGameState();
}

namespace {

/// Engine textures released since the count was started, through the engine's own forget hook.
int released_textures = 0;
void (*engine_forget_texture)(Texture*) = nullptr;

/// Counts every engine texture released from here on (until the engine's hooks are restored).
void CountReleasedTextures() {
    engine_forget_texture = WorldHooks::forget_texture;
    WorldHooks::forget_texture = [](Texture* t) {
        ++released_textures;
        engine_forget_texture(t);
    };
}

/// A fresh engine, object layer and game with a camera, the count of released textures at 0.
void StartCountedWorld() {
    ResetGameState();
    ResetTessaloomModule();
    ResetEngine();
    InitTessaloomModule();
    ResetGameState();
    released_textures = 0;
    CountReleasedTextures();
    Game::Camera = CreateCamera(nullptr);
}

void EndCountedWorld() {
    ResetGameState();
    ResetTessaloomModule();
    ResetEngine();
}

} // namespace

// The frame texture is made by CreateTexture, which no engine list holds and clearing the world leaves: the reset
// must free it, as the command file found by fuzzing showed.
TEST(GameState, ResetFreesTheFrameTextureAVirtualSizeMade) {
    StartCountedWorld();
    Console::Execute(GRELMOTH_HOSTILE_DIR "/console-set-virtualwidth-leak.txt");
    Console::CurrentLine = "set gfx.virtualheight 32";
    Console::Forward();
    const std::shared_ptr<TTexture> frame = Game::BackBufferTex;
    ASSERT_TRUE(frame && frame->exists);
    EXPECT_EQ(TextureWidth(frame), 64);
    EXPECT_EQ(TextureHeight(frame), 32);
    EXPECT_EQ(released_textures, 1); // the first one, replaced by the second "set"
    ResetGameState();
    EXPECT_EQ(released_textures, 2);
    EXPECT_FALSE(frame->exists);
    EXPECT_FALSE(Game::BackBufferTex);
    EndCountedWorld();
}

// Whatever freed the frame texture first, the reset never frees it again nor hands the engine a texture it has
// already deleted.
TEST(GameState, ResetLeavesAFrameTextureThatIsAlreadyGone) {
    struct Row {
        const char* what;
        void (*before)();
        int released;
    } rows[] = {
        {"freed by the game", [] { FreeTexture(Game::BackBufferTex); }, 1},
        {"listed and cleared with the world's textures",
         [] {
             Game::BackBufferTex->TextureListAdd(TTexture::tex_list);
             ClearWorld(0, 0, 1);
         },
         1},
        // An engine reset deletes listed textures without a word to the object layer; the layer's reset before it
        // has dropped the game's wrapper, which then must not reach the engine.
        {"listed, then the object layer and the engine reset",
         [] {
             Game::BackBufferTex->TextureListAdd(TTexture::tex_list);
             ResetTessaloomModule();
             ResetEngine();
             InitTessaloomModule();
             CountReleasedTextures();
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StartCountedWorld();
        Game::BackBufferTex = CreateTexture(64, 32, 2, 1);
        row.before();
        ResetGameState();
        ResetGameState();
        EXPECT_EQ(released_textures, row.released);
        EndCountedWorld();
    }
}
