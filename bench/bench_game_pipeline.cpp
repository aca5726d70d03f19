// The game's low-resolution pipeline at 1280 x 720: the world pass at 640 x 360, the view-model pass, the upscale
// through the frame's texture and the 2D pass with its scan lines, as one frame of the frame loop draws them.
#include "Glimmerack/Glimmerack.h"
#include "inc/TFlensk2D.h"
#include "inc/functions.h"
#include "platform/GL.h"
#include "platform/Platform.h"
#include "src/game.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

namespace {

bool OpenOnce() {
    static const bool opened = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        if (chdir(QUORVEL_DATA_ROOT) != 0) return false;
        InitGlimmerackModule();
        if (!Graphics3D(1280, 720, 32, 2, 60, 2, 0)) return false;
        // As the game's start-up: the display's catch-all filter would make the frame's texture mipmapped.
        ClearTextureFilters();
        ResetGameState();
        Game::Init();
        // A small lit scene: a floor and a ring of cubes before the camera.
        CreateLight(1, nullptr);
        auto floor = CreateCube(Game::World);
        ScaleEntity(floor, 40, 0.5f, 40, 0);
        PositionEntity(floor, 0, -4, 20, 0);
        for (int i = 0; i < 24; ++i) {
            auto cube = CreateCube(Game::World);
            PositionEntity(cube, static_cast<float>(i % 6) * 6 - 15, static_cast<float>(i / 6) * 3 - 2, 30, 0);
            EntityColor(cube, 40.0f * (i % 6), 200, 255 - 10.0f * i);
        }
        return true;
    }();
    return opened;
}

void BM_PipelineFrame(benchmark::State& state) {
    if (!OpenOnce()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        Game::LowResRenderWorld();
        Begin2D(1);
        platform::SetVirtualResolution(1280, 720);
        Game::RenderScanlines();
        End2D(1);
        glFinish();
    }
    state.SetLabel("1280x720 window, 640x360 world");
}
BENCHMARK(BM_PipelineFrame)->Unit(benchmark::kMillisecond);

/// The parts of a frame on their own: the three render passes, and the scan lines.
void BM_RenderPasses(benchmark::State& state) {
    if (!OpenOnce()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        Game::LowResRenderWorld();
        glFinish();
    }
}
BENCHMARK(BM_RenderPasses)->Unit(benchmark::kMillisecond);

void BM_Scanlines(benchmark::State& state) {
    if (!OpenOnce()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        Begin2D(1);
        platform::SetVirtualResolution(1280, 720);
        Game::RenderScanlines();
        End2D(1);
        glFinish();
    }
}
BENCHMARK(BM_Scanlines)->Unit(benchmark::kMillisecond);

} // namespace
