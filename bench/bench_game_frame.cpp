// One frame of the game on the generated test map with the player walking a circle through the hall: the
// world half (player, bullets, world update with its collision passes) and the render half timed apart.
// Runs off-screen: SDL_VIDEODRIVER defaults to offscreen here.
#include "Glimmerack/Glimmerack.h"
#include "inc/TCamera.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/functions.h"
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Stream.h"
#include "src/console.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/map.h"
#include "src/obj_bullet.h"
#include "src/obj_player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

/// The display, the data folder, the map and a walking player, made once for the program.
bool Scene() {
    static const bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        InitGlimmerackModule();
        if (!Graphics3D(640, 360, 32, 2, 60, 2, 0)) return false;
        if (!platform::ChangeDir(QUORVEL_DATA_ROOT)) return false;
        ClearTextureFilters();
        MeshLoader("cpp", -1);
        ResetGameState();
        platform::SetFixedClock(true);
        Game::World = CreatePivot(nullptr);
        Game::InFront = CreatePivot(nullptr);
        Game::Camera = CreateCamera(nullptr);
        Game::SpawnBoi = CreateSphere(4, Game::World);
        HideEntity(Game::SpawnBoi);
        Console::WireTargets();
        // The map's command file places the spawn marker and makes the player.
        Map::LoadMap("test");
        if (!OBJ_Player::Player) OBJ_Player::CreatePlayer(0, 20, 0, 0);
        platform::LoadInputScript(std::to_string(platform::FrameCount()) + " keydown 87");
        platform::PollSystem();
        return true;
    }();
    return ready;
}

/// The world half of the frame loop; the player turns a degree a frame, so W walks it round in the hall.
void WorldHalf() {
    platform::CountFrame();
    platform::AdvanceFixedClock();
    platform::PollSystem();
    OBJ_Player::Yaw += 1;
    OBJ_Player::Update();
    OBJ_Bullet::Update();
    UpdateWorld(FrameRate::SpeedFactor);
    OBJ_Player::UpdatePositions();
}

void BM_GameFrameUpdate(benchmark::State& state) {
    if (!Scene()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        WorldHalf();
        state.PauseTiming();
        RenderWorld();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameFrameUpdate)->Unit(benchmark::kMicrosecond);

void BM_GameFrameRender(benchmark::State& state) {
    if (!Scene()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        WorldHalf();
        state.ResumeTiming();
        RenderWorld();
    }
}
BENCHMARK(BM_GameFrameRender)->Unit(benchmark::kMicrosecond);

} // namespace
