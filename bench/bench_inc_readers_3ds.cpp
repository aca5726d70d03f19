// The object layer's two 3DS readers against the engine's own on the same model of about 100,000 triangles, from
// bytes in memory (goal: each at most 2x the engine's time). Flat loads (one mesh, surfaces by material) and
// hierarchy loads (a mesh per object) are both timed; every figure includes the normals the format needs.
#include "engine/core/Entity.h"
#include "engine/geometry/Mesh.h"
#include "engine/readers/ReaderBytes.h"
#include "inc/T3DS.h"
#include "inc/T3DS2.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/Tessaloom.h"
#include "platform/BuildVariant.h"
#include "platform/Stream.h"
#include "tests/support/ModelWriters.h"

#include "WarmHeap.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTriangles = 100000;

const std::string& Model() {
    static const std::string bytes = MakeGrid3DS(kTriangles);
    return bytes;
}

void Report(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(Model().size()) * int64_t(state.iterations()));
}

void BM_Engine3DS(benchmark::State& state) {
    for (auto _ : state) {
        Mesh* mesh = Load3DSBytes(Model(), "bench.3ds", nullptr);
        benchmark::DoNotOptimize(mesh);
        mesh->FreeEntity();
    }
    Report(state);
}
BENCHMARK(BM_Engine3DS)->Unit(benchmark::kMillisecond);

template <class Load> void RunObjectLayer(benchmark::State& state, int anim, Load load) {
    (void)kWarmHeap;
    ResetTessaloomModule();
    InitTessaloomModule();
    std::string held = Model();
    for (auto _ : state) {
        TGlobal::Anim_Mesh = anim;
        platform::StreamPtr stream = platform::CreateRamStream(held.data(), int64_t(held.size()), true, false);
        std::shared_ptr<TMesh> mesh = load(stream);
        if (!mesh) {
            state.SkipWithError("the model was not read");
            break;
        }
        mesh->FreeEntity();
    }
    Report(state);
    ResetTessaloomModule();
}

#if !GRELMOTH_EARLIER_REVISION
void BM_Inc3DS(benchmark::State& state) {
    RunObjectLayer(state, int(state.range(0)), [](const platform::StreamPtr& s) {
        return std::make_shared<T3DS>()->Load3DSFromStream(s, "bench.3ds", nullptr);
    });
}
BENCHMARK(BM_Inc3DS)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

void BM_Inc3DS2(benchmark::State& state) {
    RunObjectLayer(state, int(state.range(0)), [](const platform::StreamPtr& s) {
        return std::make_shared<GRELMOTH_T3DS_KEYFRAME_READER>()->LoadAnim3DSFromStream(s, "bench.3ds", nullptr);
    });
}
BENCHMARK(BM_Inc3DS2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
