// Time per frame and draw calls per frame for one camera drawing a lit scene of 1,000 meshes, from buffer
// objects and from client arrays. Runs off-screen: SDL_VIDEODRIVER defaults to offscreen here.
#include "BenchWindow.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "platform/GL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

/// 1,000 cubes in a 10 x 10 x 10 block in front of the camera, every one in view, each of its own colour.
void BuildScene() {
    Camera* cam = Camera::CreateCamera();
    cam->CameraClsColor(20, 20, 40);
    Light* sun = Light::CreateLight(1);
    sun->TurnEntity(30, 20, 0);
    for (int i = 0; i < 1000; ++i) {
        Mesh* cube = Mesh::CreateCube();
        cube->ScaleEntity(0.3f, 0.3f, 0.3f);
        cube->PositionEntity(float(i % 10) - 4.5f, float(i / 10 % 10) - 4.5f, 12.0f + float(i / 100));
        cube->EntityColor(float(i % 7) * 36, float(i % 5) * 60, float(i % 3) * 120);
    }
}

int DrawCallsOfLastFrame() {
    int calls = 0;
    for (Entity* e : Camera::render_list)
        if (auto* mesh = dynamic_cast<Mesh*>(e)) calls += static_cast<int>(mesh->surf_list.size());
    return calls;
}

void BM_RenderWorld1000Meshes(benchmark::State& state) {
    if (!SharedWindow("bench_render")) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool buffers = state.range(0) != 0;
    Global::vbo_min_tris = buffers ? 0 : 1 << 30;
    BuildScene();
    Global::RenderWorld(); // uploads the buffers once, outside the timing
    glFinish();
    for (auto _ : state) {
        Global::RenderWorld();
        glFinish();
    }
    state.counters["draw_calls_per_frame"] = DrawCallsOfLastFrame();
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(buffers ? "buffer objects" : "client arrays");
    Global::ClearWorld(1, 1, 1);
    Global::vbo_min_tris = 0;
}
BENCHMARK(BM_RenderWorld1000Meshes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
