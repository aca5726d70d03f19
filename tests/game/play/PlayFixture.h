#pragma once
// The game's world on the generated data set, in the off-screen window that main opens once: every test starts
// from a fresh engine and the game's start values, with the world and front-layer pivots and the camera made as
// the game's set-up makes them, on a fixed clock.
#include "engine/core/Global.h"
#include "inc/TCamera.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/Tessaloom.h"
#include "inc/functions.h"
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Stream.h"
#include "src/console.h"
#include "src/game.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

/// Set by main once the display is open.
inline bool play_display_open = false;

class PlayTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(play_display_open) << "no display: run with SDL_VIDEODRIVER=offscreen";
        Global::width = platform::GraphicsWidth();
        Global::height = platform::GraphicsHeight();
        Global::Graphics3D();
        ResetTessaloomModule();
        InitTessaloomModule();
        TGlobal::InitGlobals();
        TFlensk2D::DisplayOpened();
        // As the game's start-up sets the loaders up.
        ClearTextureFilters();
        MeshLoader("cpp", -1);
        old_dir_ = platform::CurrentDir();
        ASSERT_TRUE(platform::ChangeDir(QUORVEL_DATA_ROOT));
        ResetGameState();
        platform::ResetInput();
        platform::SetFixedClock(true);
        platform::MoveMouse(platform::GraphicsWidth() / 2, platform::GraphicsHeight() / 2);
        Game::World = CreatePivot(nullptr);
        Game::InFront = CreatePivot(nullptr);
        Game::Camera = CreateCamera(nullptr);
        Game::SpawnBoi = CreateSphere(4, Game::World);
        HideEntity(Game::SpawnBoi);
        Console::WireTargets();
    }
    /// The console's scroll-back, oldest first.
    static std::vector<std::string> ConsoleLines() {
        return {Console::StrHistory.begin(), Console::StrHistory.begin() + Console::StrHistorySize};
    }
    void TearDown() override {
        ResetGameState();
        platform::ResetInput();
        platform::SetFixedClock(false);
        platform::ChangeDir(old_dir_);
        if (TFlensk2D::SavedStates()) TFlensk2D::RestoreState();
        TFlensk2D::ForgetSavedState();
        ResetTessaloomModule();
        EngineTest::TearDown();
    }

private:
    std::string old_dir_;
};
