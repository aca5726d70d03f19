// Time per frame of one 100,000-triangle mesh with the C library's default heap trim threshold and with the
// platform's raised one. With the default, the software GL driver's large per-frame buffers go back to the
// system at the end of each frame and are faulted in again on the next; the page-fault counter shows whether
// that happens. Runs off-screen in a 1280x720 window; BENCH_CLIENT_ARRAYS=1 draws from client arrays instead of
// buffer objects. Run each case in a fresh process too (--benchmark_filter=/0, /1): the setting is process-wide.
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "platform/Automation.h"
#include "platform/GL.h"
#include "platform/Window.h"

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

/// Minor page faults of the process so far.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/// A lit 225 x 225 vertex grid with normals and colours facing the camera: 100,352 triangles in one surface.
void BuildGrid() {
    Camera::CreateCamera();
    Light::CreateLight(1)->TurnEntity(30, 20, 0);
    Mesh* mesh = Mesh::CreateMesh();
    Surface* surf = mesh->CreateSurface();
    const int n = 225;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int v = surf->AddVertex(float(x) / (n - 1) * 8 - 4, float(y) / (n - 1) * 6 - 3, 0);
            surf->VertexNormal(v, 0, 0, -1);
            surf->VertexColor(v, float(x), float(y), 128);
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int v = y * n + x;
            surf->AddTriangle(v, v + 1, v + n);
            surf->AddTriangle(v + 1, v + n + 1, v + n);
        }
    mesh->PositionEntity(0, 0, 5);
}

/// The game's window size: the driver's per-frame buffers grow with it.
platform::Window* GameSizedWindow() {
    static std::unique_ptr<platform::Window> window = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        platform::WindowSettings settings;
        settings.width = 1280;
        settings.height = 720;
        settings.title = "bench_heap_trim";
        settings.hidden = true;
        auto w = platform::Window::Open(settings);
        if (w) {
            Global::width = w->Width();
            Global::height = w->Height();
            Global::Graphics3D();
        }
        return w;
    }();
    return window.get();
}

void BM_FrameOf100kTriangles(benchmark::State& state) {
    platform::Window* window = GameSizedWindow();
    if (!window) {
        state.SkipWithError("no GL context");
        return;
    }
    // A raised threshold cannot be lowered back to the C library's self-adjusting default, so the default case
    // is registered first and runs before anything in this program has called mallopt.
    const bool raised = state.range(0) != 0;
    if (raised) platform::RaiseHeapTrimThreshold();
    const bool clientArrays = getenv("BENCH_CLIENT_ARRAYS") != nullptr;
    if (clientArrays) Global::vbo_min_tris = 1 << 30;
    BuildGrid();
    Global::RenderWorld();
    window->Swap();
    const long faultsBefore = PageFaults();
    for (auto _ : state) {
        Global::RenderWorld();
        glFinish();
        window->Swap();
    }
    // Pages the driver's buffers take again every frame when their memory went back to the system.
    state.counters["page_faults_per_frame"] = double(PageFaults() - faultsBefore) / double(state.iterations());
    state.SetLabel(raised ? "raised trim threshold" : "default trim threshold");
    Global::ClearWorld(1, 1, 1);
    Global::vbo_min_tris = 0;
}
BENCHMARK(BM_FrameOf100kTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
