// Collision and pick cost against ground meshes of 5,000, 50,000 and 500,000 triangles. The triangles keep
// one size, so a bigger mesh is more world around the same patch: a good tree keeps each query's cost nearly
// flat as the mesh grows.
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kMovers = 100;
constexpr int kPicks = 10000;
constexpr float kPatch = 40; // movers and picks stay within this square around the origin
// Counters shown as seconds per item.
const auto kPerEach = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;

float GroundHeight(float x, float z) {
    return 0.6f * std::sin(x * 0.3f) * std::cos(z * 0.25f);
}

// A square grid of unit cells, two triangles each, centred on the origin.
std::unique_ptr<MeshCollider> Ground(int triangles) {
    const int cells = static_cast<int>(std::lround(std::sqrt(triangles / 2.0)));
    const float half = cells * 0.5f;
    MeshInfo info;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float x = i - half, z = j - half;
            info.AddVertex(x, GroundHeight(x, z), z);
        }
    int index = 0;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int a = j * (cells + 1) + i, b = a + cells + 1;
            info.AddTriangle(index++, a, b, b + 1, 1);
            info.AddTriangle(index++, a, b + 1, a + 1, 1);
        }
    return std::unique_ptr<MeshCollider>(MeshCollider::CreateColTree(info));
}

struct Mover {
    Vector pos, vel;
};

std::vector<Mover> Movers() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> place(-kPatch / 2, kPatch / 2), speed(-0.2f, 0.2f);
    std::vector<Mover> movers(kMovers);
    for (Mover& m : movers) {
        m.pos = Vector(place(rng), 0, place(rng));
        m.pos.y = GroundHeight(m.pos.x, m.pos.z) + 1.5f;
        m.vel = Vector(speed(rng), -0.25f, speed(rng));
    }
    return movers;
}

// One frame: every mover falls and walks, sliding over the ground.
void UpdateMovers(const MeshCollider& ground, std::vector<Mover>& movers) {
    const Vector radii(0.4f, 0.9f, 0.4f);
    const Transform place;
    for (Mover& m : movers) {
        Vector to = m.pos + m.vel;
        if (std::fabs(to.x) > kPatch / 2) m.vel.x = -m.vel.x;
        if (std::fabs(to.z) > kPatch / 2) m.vel.z = -m.vel.z;
        CollisionInfo info(to, m.pos, radii);
        for (;;) {
            Collision collision;
            if (!info.HitTest(collision, place, const_cast<MeshCollider*>(&ground), COLLISION_METHOD_POLYGON)) break;
            if (!info.CollisionResponse(collision, COLLISION_RESPONSE_SLIDE)) break;
        }
        if (info.CollisionFinal()) to = Vector(CollisionFinalX(), CollisionFinalY(), CollisionFinalZ());
        m.pos = to;
    }
}

void BM_SlideUpdate(benchmark::State& state) {
    auto ground = Ground(static_cast<int>(state.range(0)));
    auto movers = Movers();
    for (int warm = 0; warm < 10; ++warm)
        UpdateMovers(*ground, movers);
    for (auto _ : state) {
        UpdateMovers(*ground, movers);
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = static_cast<double>(ground->triangles.size());
    state.counters["per_update"] = benchmark::Counter(1, kPerEach);
    state.counters["per_query"] = benchmark::Counter(kMovers, kPerEach);
}

void BM_LinePick(benchmark::State& state) {
    auto ground = Ground(static_cast<int>(state.range(0)));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> place(-kPatch / 2, kPatch / 2), lean(-3, 3);
    std::vector<Line> lines(kPicks);
    for (Line& l : lines)
        l = Line(Vector(place(rng), 8, place(rng)), Vector(lean(rng), -16, lean(rng)));
    const Transform identity;
    CollisionInfo info;
    int hits = 0;
    for (auto _ : state) {
        for (const Line& l : lines) {
            Collision collision;
            hits += info.PickTest(l, 0, collision, identity, ground.get(), COLLISION_METHOD_POLYGON);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["triangles"] = static_cast<double>(ground->triangles.size());
    state.counters["per_pick"] = benchmark::Counter(kPicks, kPerEach);
}
} // namespace

BENCHMARK(BM_SlideUpdate)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePick)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
