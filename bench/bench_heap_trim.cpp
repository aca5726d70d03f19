// Time per frame of one 100,000-triangle mesh with the C library's default heap trim threshold and with the
// platform's raised one. With the default, the software GL driver's large per-frame buffers go back to the
// system at the end of each frame and are faulted in again on the next. Runs off-screen.
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "platform/Automation.h"
#include "platform/GL.h"
#include "BenchWindow.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

/// A 225 x 225 vertex grid facing the camera: 100,352 triangles in one surface.
void BuildGrid() {
    Camera::CreateCamera();
    Mesh* mesh = Mesh::CreateMesh();
    Surface* surf = mesh->CreateSurface();
    const int n = 225;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) surf->AddVertex(float(x) / (n - 1) * 8 - 4, float(y) / (n - 1) * 6 - 3, 0);
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int v = y * n + x;
            surf->AddTriangle(v, v + 1, v + n);
            surf->AddTriangle(v + 1, v + n + 1, v + n);
        }
    mesh->PositionEntity(0, 0, 5);
}

void BM_FrameOf100kTriangles(benchmark::State& state) {
    platform::Window* window = SharedWindow("bench_heap_trim");
    if (!window) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool raised = state.range(0) != 0;
    if (raised) {
        platform::RaiseHeapTrimThreshold();
    } else {
        // The C library's defaults (fixed, as they become once set).
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    }
    // Client arrays: the vertex data passes through the driver's per-frame buffers every frame.
    Global::vbo_min_tris = 1 << 30;
    BuildGrid();
    Global::RenderWorld();
    window->Swap();
    for (auto _ : state) {
        Global::RenderWorld();
        glFinish();
        window->Swap();
    }
    state.SetLabel(raised ? "raised trim threshold" : "default trim threshold");
    Global::ClearWorld(1, 1, 1);
    Global::vbo_min_tris = 0;
}
BENCHMARK(BM_FrameOf100kTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
