// Loading and freeing one B3D model of many small parts: a root mesh of n/4 surfaces (one brush each), n/4
// child meshes of one surface and n/2 animated bones under the root. Runs of 5k, 10k and 20k nodes show whether
// load and teardown grow in proportion; BM_FreeManyNodes times the teardown alone.
//
// BM_FreeMeshesFromBigWorld and BM_FreeStrayBonesFromBigWorld free a subtree of k meshes, or of k bones that a
// mesh outside it lists, from a world of m meshes that stay: the cost should grow with k + m, not k x m.
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ReaderBytes.h"
#include "tests/support/ModelWriters.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

std::string MakeManyNodesB3D(int nodes) {
    const int surfaces = nodes / 4, meshes = nodes / 4, bones = nodes / 2;
    B3DWriter w;
    w.Header();
    std::vector<B3DWriter::Brus> brushes(size_t(surfaces) + 1);
    for (size_t i = 0; i < brushes.size(); ++i) {
        brushes[i].name = "b" + std::to_string(i);
        brushes[i].r = float(i % 7) / 7.0f;
    }
    w.Brushes(brushes);
    std::vector<B3DWriter::Vertex> tri(3);
    tri[1].x = 1;
    tri[2].z = 1;
    w.Node("root");
    w.Mesh(-1);
    w.Vrts(0, 0, 0, tri);
    for (int s = 0; s < surfaces; ++s)
        w.Tris(s, {0, 1, 2});
    w.End(); // MESH
    for (int m = 0; m < meshes; ++m) {
        w.Node("part" + std::to_string(m), float(m));
        w.Mesh(-1);
        w.Vrts(0, 0, 0, tri);
        w.Tris(surfaces, {0, 1, 2});
        w.End(); // MESH
        w.End(); // NODE
    }
    for (int b = 0; b < bones; ++b) {
        w.Node("bone" + std::to_string(b), 0, float(b));
        w.Bone({{b % 3, 1.0f}});
        B3DWriter::Key k0, k1;
        k1.frame = 1;
        k1.p[1] = 1;
        w.Keys(1, {k0, k1});
        w.End(); // NODE
    }
    w.Anim(2);
    w.EndAll();
    return w.bytes;
}

const std::string& Model(int nodes) {
    static std::map<int, std::string> made;
    auto [it, fresh] = made.try_emplace(nodes);
    if (fresh) it->second = MakeManyNodesB3D(nodes);
    return it->second;
}

/// Loads and frees the model of state.range(0) nodes; with timed_load false only the freeing is timed.
template <bool timed_load> void LoadAndFree(benchmark::State& state) {
    const std::string& bytes = Model(int(state.range(0)));
    for (auto _ : state) {
        if (!timed_load) state.PauseTiming();
        Mesh* m = LoadB3DBytes(bytes, "bench", nullptr);
        if (!timed_load) state.ResumeTiming();
        if (!m) {
            state.SkipWithError("the model did not load");
            break;
        }
        m->FreeEntity();
    }
    state.counters["nodes_per_s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadFreeManyNodes(benchmark::State& state) {
    LoadAndFree<true>(state);
}

void BM_FreeManyNodes(benchmark::State& state) {
    LoadAndFree<false>(state);
}

// A mesh of one triangle under parent.
Mesh* OneTriangle(Entity* parent) {
    Mesh* m = Mesh::CreateMesh(parent);
    Surface* s = m->CreateSurface();
    s->AddVertex(0, 0, 0);
    s->AddVertex(0, 1, 0);
    s->AddVertex(1, 0, 0);
    s->AddTriangle(0, 1, 2);
    return m;
}

// m meshes that stay while the benchmark frees subtrees beside them; one pivot holds them, so that taking the
// world down afterwards is one free.
struct BigWorld {
    Pivot* holder = Pivot::CreatePivot();
    explicit BigWorld(int meshes) {
        for (int i = 0; i < meshes; ++i)
            OneTriangle(holder);
    }
    ~BigWorld() { holder->FreeEntity(); }
};

void BM_FreeMeshesFromBigWorld(benchmark::State& state) {
    const int k = int(state.range(0));
    BigWorld world(int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        Pivot* doomed = Pivot::CreatePivot();
        for (int i = 0; i < k; ++i)
            OneTriangle(doomed);
        state.ResumeTiming();
        doomed->FreeEntity();
    }
    state.counters["meshes_per_s"] =
        benchmark::Counter(double(k) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FreeStrayBonesFromBigWorld(benchmark::State& state) {
    const int k = int(state.range(0));
    BigWorld world(int(state.range(1)));
    Mesh* skin = OneTriangle(world.holder);
    for (auto _ : state) {
        state.PauseTiming();
        // The bones hang under a pivot beside their mesh, so no mesh above them lists them.
        Pivot* doomed = Pivot::CreatePivot();
        for (int i = 0; i < k; ++i)
            skin->CreateBone(doomed);
        state.ResumeTiming();
        doomed->FreeEntity();
    }
    if (!skin->bones.empty()) state.SkipWithError("freed bones stayed on their mesh's list");
    state.counters["bones_per_s"] =
        benchmark::Counter(double(k) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LoadFreeManyNodes)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeManyNodes)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeMeshesFromBigWorld)->ArgsProduct({{250, 1000}, {5000, 20000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeStrayBonesFromBigWorld)->ArgsProduct({{250, 1000}, {5000, 20000}})->Unit(benchmark::kMillisecond);
