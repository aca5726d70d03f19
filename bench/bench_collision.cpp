// Collision and pick cost against ground meshes of 5,000, 50,000 and 500,000 triangles. The triangles keep
// one size, so a bigger mesh is more world around the same patch: with a good tree a query costs nearly the
// same whatever the mesh's size. Picks across the whole ground grow with its width at most, and the tree's
// first build in a fresh process (run BM_TreeBuild alone to see that) costs about what a warm rebuild does.
#include "engine/collision/Pick.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {
constexpr int kMovers = 100;
constexpr int kPicks = 10000;
constexpr float kPatch = 40; // movers and picks stay within this square around the origin
constexpr int kMoverType = 1, kGroundType = 2;
// Counters shown as seconds per item.
const auto kPerEach = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;

float GroundHeight(float x, float z) {
    return 0.6f * std::sin(x * 0.3f) * std::cos(z * 0.25f);
}

// A square grid of unit cells, two triangles each, centred on the origin, split into surfaces by bands of rows.
Mesh* Ground(int triangles, bool build_tree = true) {
    const int cells = static_cast<int>(std::lround(std::sqrt(triangles / 2.0)));
    const float half = cells * 0.5f;
    const int band = SURFACE_MAX_VERTS / (cells + 1) - 1;
    Mesh* m = Mesh::CreateMesh();
    for (int j0 = 0; j0 < cells; j0 += band) {
        const int rows = std::min(band, cells - j0);
        Surface* s = m->CreateSurface();
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cells; ++i) {
                const float x = i - half, z = j0 + j - half;
                s->AddVertex(x, GroundHeight(x, z), z);
            }
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cells; ++i) {
                const int a = j * (cells + 1) + i, b = a + cells + 1;
                s->AddTriangle(a, b, b + 1);
                s->AddTriangle(a, b + 1, a + 1);
            }
    }
    m->EntityType(kGroundType);
    m->EntityPickMode(2);
    if (build_tree) m->TreeCheck();
    return m;
}

struct Mover {
    Pivot* ent;
    float vx, vz;
};

std::vector<Mover> Movers() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> place(-kPatch / 2, kPatch / 2), speed(-0.2f, 0.2f);
    std::vector<Mover> movers(kMovers);
    for (Mover& m : movers) {
        m.ent = Pivot::CreatePivot();
        const float x = place(rng), z = place(rng);
        m.ent->PositionEntity(x, GroundHeight(x, z) + 1.5f, z);
        m.ent->EntityRadius(0.4f, 0.9f);
        m.ent->EntityType(kMoverType);
        m.vx = speed(rng);
        m.vz = speed(rng);
    }
    return movers;
}

// One frame: every mover falls and walks, the collision pass slides them over the ground, and each next move
// starts where this one ended (as the render walk would record).
void Frame(std::vector<Mover>& movers) {
    for (Mover& m : movers) {
        if (std::fabs(m.ent->px + m.vx) > kPatch / 2) m.vx = -m.vx;
        if (std::fabs(m.ent->pz + m.vz) > kPatch / 2) m.vz = -m.vz;
        m.ent->TranslateEntity(m.vx, -0.25f, m.vz);
    }
    Global::UpdateCollisions();
    for (Mover& m : movers)
        m.ent->ResetEntity();
}

void FreeAll() {
    while (!Global::root_ent->child_list.empty())
        Global::root_ent->child_list.front()->FreeEntity();
    Global::ClearCollisions();
}

void BM_SlideUpdate(benchmark::State& state) {
    Mesh* ground = Ground(static_cast<int>(state.range(0)));
    Global::Collisions(kMoverType, kGroundType, 2, 2);
    auto movers = Movers();
    for (int warm = 0; warm < 10; ++warm)
        Frame(movers);
    for (auto _ : state)
        Frame(movers);
    int triangles = 0;
    for (Surface* s : ground->surf_list)
        triangles += s->CountTriangles();
    state.counters["triangles"] = triangles;
    state.counters["per_update"] = benchmark::Counter(1, kPerEach);
    state.counters["per_query"] = benchmark::Counter(kMovers, kPerEach);
    FreeAll();
}

void BM_LinePick(benchmark::State& state) {
    Ground(static_cast<int>(state.range(0)));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> place(-kPatch / 2, kPatch / 2), lean(-3, 3);
    struct Ray {
        float x, z, dx, dz;
    };
    std::vector<Ray> rays(kPicks);
    for (Ray& r : rays)
        r = {place(rng), place(rng), lean(rng), lean(rng)};
    int hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays)
            hits += Pick::LinePick(r.x, 8, r.z, r.dx, -16, r.dz) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kPicks);
    state.counters["per_pick"] = benchmark::Counter(kPicks, kPerEach);
    FreeAll();
}
// Four picks along the ground's diagonals, each from one corner to the opposite one, sinking through it midway.
void BM_DiagonalPicks(benchmark::State& state) {
    Ground(static_cast<int>(state.range(0)));
    const float half = std::lround(std::sqrt(state.range(0) / 2.0)) * 0.5f - 0.25f;
    int hits = 0;
    for (auto _ : state) {
        for (const float sx : {-1.0f, 1.0f})
            for (const float sz : {-1.0f, 1.0f})
                hits += Pick::LinePick(sx * half, 2, sz * half, -2 * sx * half, -4, -2 * sz * half) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["per_4_picks"] = benchmark::Counter(1, kPerEach);
    FreeAll();
}

double TimeTreeCheck(Mesh* m) {
    const auto start = std::chrono::steady_clock::now();
    m->TreeCheck();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The tree's first build: meant to be the first thing a process does (--benchmark_filter=BM_TreeBuild).
void BM_TreeBuildFirst(benchmark::State& state) {
    Mesh* m = Ground(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        state.SetIterationTime(TimeTreeCheck(m));
    FreeAll();
}

void BM_TreeBuildWarm(benchmark::State& state) {
    Mesh* m = Ground(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        m->reset_col_tree = 1;
        state.SetIterationTime(TimeTreeCheck(m));
    }
    FreeAll();
}
} // namespace

BENCHMARK(BM_TreeBuildFirst)->Arg(500000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBuildWarm)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagonalPicks)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlideUpdate)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePick)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
