// The object layer's own B3D and MD2 readers beside the engine's, on models of about 100,000 triangles made by
// the test writers, both from bytes already in memory. Each run reports the triangles read per second; the
// object layer's figure should stay within twice the engine's.
#include "engine/core/Entity.h"
#include "engine/geometry/Mesh.h"
#include "engine/readers/ReaderBytes.h"
#include "inc/TB3D.h"
#include "inc/TGlobal.h"
#include "inc/TMD2.h"
#include "inc/TMesh.h"
#include "inc/Tessaloom.h"
#include "platform/DebugLog.h"
#include "tests/support/MD2Writer.h"
#include "tests/support/ModelWriters.h"

#include "WarmHeap.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTriangles = 100000;

/// A grid of about kTriangles triangles, one frame, one coordinate per vertex.
std::string MakeGridMD2() {
    int side = 1;
    while (2 * side * side < kTriangles)
        ++side;
    MD2Writer w;
    w.verts = (side + 1) * (side + 1);
    MD2Writer::Frame f;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            f.verts.push_back({uint8_t(x), uint8_t(y), 0, 5});
            w.tex_coords.push_back({int16_t(x), int16_t(y)});
        }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int16_t a = int16_t(y * (side + 1) + x), b = int16_t(a + 1), c = int16_t(a + side + 1),
                          d = int16_t(c + 1);
            w.tris.push_back({a, c, b, a, c, b});
            w.tris.push_back({b, c, d, b, c, d});
        }
    w.frames.push_back(f);
    return w.Bytes();
}

void Start() {
    platform::SetDebugLogSink([](const std::string&) {});
    ResetTessaloomModule();
    InitTessaloomModule();
    TGlobal::InitGlobals();
}

void Report(benchmark::State& state, int triangles) {
    state.counters["tris_per_s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EngineB3D(benchmark::State& state) {
    Start();
    const std::string bytes = MakeGridB3D(kTriangles);
    for (auto _ : state) {
        Mesh* m = LoadB3DBytes(bytes, "grid.b3d", nullptr);
        benchmark::DoNotOptimize(m);
        m->FreeEntity();
    }
    Report(state, kTriangles);
}
BENCHMARK(BM_EngineB3D)->Unit(benchmark::kMillisecond);

void BM_ObjectLayerB3D(benchmark::State& state) {
    Start();
    std::string bytes = MakeGridB3D(kTriangles);
    for (auto _ : state) {
        platform::StreamPtr s = platform::CreateRamStream(bytes.data(), int64_t(bytes.size()), true, false);
        std::shared_ptr<TMesh> m = TB3D::LoadAnimB3DFromStream(s, "grid.b3d", nullptr);
        benchmark::DoNotOptimize(m.get());
        m->FreeEntity();
    }
    Report(state, kTriangles);
}
BENCHMARK(BM_ObjectLayerB3D)->Unit(benchmark::kMillisecond);

void BM_EngineMD2(benchmark::State& state) {
    Start();
    const std::string bytes = MakeGridMD2();
    for (auto _ : state) {
        Mesh* m = LoadMD2Bytes(bytes, "grid.md2", nullptr);
        benchmark::DoNotOptimize(m);
        m->FreeEntity();
    }
    Report(state, kTriangles);
}
BENCHMARK(BM_EngineMD2)->Unit(benchmark::kMillisecond);

void BM_ObjectLayerMD2(benchmark::State& state) {
    Start();
    std::string bytes = MakeGridMD2();
    for (auto _ : state) {
        platform::StreamPtr s = platform::CreateRamStream(bytes.data(), int64_t(bytes.size()), true, false);
        std::shared_ptr<TMesh> m = TMD2::LoadMD2FromStream(s, "grid.md2", nullptr);
        benchmark::DoNotOptimize(m.get());
        m->FreeEntity();
    }
    Report(state, kTriangles);
}
BENCHMARK(BM_ObjectLayerMD2)->Unit(benchmark::kMillisecond);

} // namespace

// The loader chain's own cost: small models loaded by path through LoadAnimMesh with the engine's readers
// selected (as the game does), beside the engine reader called straight on the same path. The difference is
// what the chain adds to a load.
#include "engine/api/FunctionsMesh.h"
#include "inc/functions/LoaderCommands.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

/// A small model file of the given kind in a folder of its own below the working folder, removed at exit. Looking
/// the MD2 file up by name (as its reader does) reads each folder on the path that changed lately: the shared
/// temporary folder changes all the time, which would time its listing instead of the loads.
const std::string& SmallModel(const std::string& ext) {
    static struct Files {
        std::filesystem::path folder = "bench_chain_" + std::to_string(getpid());
        std::map<std::string, std::string> paths;
        ~Files() { std::filesystem::remove_all(folder); }
    } files;
    auto [it, fresh] = files.paths.try_emplace(ext);
    if (fresh) {
        const std::string bytes = ext == "md2" ? MD2Triangle().Bytes() : MakeGridB3D(2);
        std::filesystem::create_directories(files.folder);
        it->second = (files.folder / ("model." + ext)).string();
        std::ofstream(it->second, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    return it->second;
}

const char* kKinds[] = {"md2", "b3d"};

void BM_ChainLoadSmall(benchmark::State& state) {
    Start();
    MeshLoader("cpp", 0);
    const std::string& path = SmallModel(kKinds[state.range(0)]);
    for (auto _ : state) {
        std::shared_ptr<TMesh> m = LoadAnimMesh(path, nullptr);
        if (!m) {
            state.SkipWithError("the model did not load");
            break;
        }
        m->FreeEntity();
    }
}

void BM_EngineLoadSmall(benchmark::State& state) {
    Start();
    const std::string& path = SmallModel(kKinds[state.range(0)]);
    for (auto _ : state) {
        Entity* m = LoadAnimMesh_(path.c_str(), nullptr);
        if (!m) {
            state.SkipWithError("the model did not load");
            break;
        }
        m->FreeEntity();
    }
}

// /0 MD2, /1 B3D.
BENCHMARK(BM_EngineLoadSmall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainLoadSmall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
