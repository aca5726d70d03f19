// One collision step and one short pick against steep terrain: hills rising up to 3 units a grid step (grids of
// 32 to 256) and a geosphere with bumpy heights. Each step starts just above the surface, so every version of
// the collision tree is asked for the same contact and the figures compare the tree's cost per query.
#include "engine/api/Binding.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
constexpr int kMoverType = 1, kGroundType = 2;

Terrain* Hills(int n) {
    Terrain* t = Terrain::CreateTerrain(n);
    for (int x = 0; x <= n; ++x)
        for (int z = 0; z <= n; ++z)
            t->ModifyTerrain(x, z, 0.5f + 0.25f * std::sin(0.4f * x) * std::cos(0.3f * z));
    return t;
}

float Bump(int x, int z) {
    return float((37 * x + 91 * z) % 17) / 16;
}

void FreeAll() {
    while (!Global::root_ent->child_list.empty())
        Global::root_ent->child_list.front()->FreeEntity();
    Global::ClearCollisions();
}

// A ball of radius 0.5 placed just above the surface at points along a loop over the grid, then moved a step
// down and across: one pass of the collision sweep per iteration.
void BM_HillBallStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Terrain* t = Hills(n);
    t->EntityType(kGroundType);
    Global::Collisions(kMoverType, kGroundType, 2, 2);
    Pivot* ball = Pivot::CreatePivot();
    ball->EntityRadius(0.5f);
    ball->EntityType(kMoverType);
    int step = 0, contacts = 0;
    for (auto _ : state) {
        const float a = 0.37f * float(step++ % 1000);
        const float x = n * (0.5f + 0.4f * std::cos(a)), z = -n * (0.5f + 0.4f * std::sin(1.3f * a));
        ball->PositionEntity(x, t->TerrainY(x, 0, z) + 0.6f, z);
        ball->old_x = ball->EntityX(true);
        ball->old_y = ball->EntityY(true);
        ball->old_z = ball->EntityZ(true);
        ball->TranslateEntity(0.1f, -0.4f, 0.05f);
        Global::UpdateCollisions();
        contacts += ball->CountCollisions() > 0;
    }
    state.counters["contact_share"] = double(contacts) / double(state.iterations());
    state.counters["tree_triangles"] = Terrain::triangleindex;
    FreeAll();
}
BENCHMARK(BM_HillBallStep)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);

// Picks 4 units long straight down from 2 above the grid points of the hills, just beside each point. The
// second argument hands the height array's address out first, as the object layer does for every terrain:
// each pick then checks the height bounds it drops anything by.
void BM_HillPick(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Terrain* t = Hills(n);
    if (state.range(1)) TerrainFloat_(t, TERRAIN_height);
    t->EntityPickMode(2);
    int k = 0, hits = 0;
    for (auto _ : state) {
        const int x = 1 + k % (n - 1), z = 1 + (k / (n - 1)) % (n - 1);
        ++k;
        const float y = 30 * t->TerrainHeight(x, z);
        hits += Pick::LinePick(x + 0.001f, y + 2, -z - 0.0013f, 0, -4, 0, 0) != nullptr;
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
    FreeAll();
}
BENCHMARK(BM_HillPick)->Args({32, 0})->Args({128, 0})->Args({256, 0})->Args({128, 1})->Unit(benchmark::kMicrosecond);

// A ball placed just outside a bumpy geosphere of creation size 64 and moved a step towards its centre.
void BM_GeosphereBallStep(benchmark::State& state) {
    Geosphere* g = Geosphere::CreateGeosphere(64);
    const int q = static_cast<int>(g->quarter_size);
    for (int x = 0; x <= 4 * q; ++x)
        for (int z = 0; z <= 2 * q; ++z)
            g->ModifyGeosphere(x, z, Bump(x, z));
    g->EntityType(kGroundType);
    Global::Collisions(kMoverType, kGroundType, 2, 2);
    Pivot* ball = Pivot::CreatePivot();
    ball->EntityRadius(0.5f);
    ball->EntityType(kMoverType);
    const float outside = g->size * (1 + g->vsize) + 0.6f;
    int step = 0, contacts = 0;
    for (auto _ : state) {
        // Directions spread over the sphere by the golden angle.
        const float i = float(step++ % 997) + 0.5f, c = 1 - 2 * i / 997, s = std::sqrt(1 - c * c);
        const float dx = s * std::cos(2.39996f * i), dy = c, dz = s * std::sin(2.39996f * i);
        ball->PositionEntity(dx * outside, dy * outside, dz * outside);
        ball->old_x = ball->EntityX(true);
        ball->old_y = ball->EntityY(true);
        ball->old_z = ball->EntityZ(true);
        ball->TranslateEntity(-2.5f * dx, -2.5f * dy, -2.5f * dz);
        Global::UpdateCollisions();
        contacts += ball->CountCollisions() > 0;
    }
    state.counters["contact_share"] = double(contacts) / double(state.iterations());
    state.counters["tree_triangles"] = Terrain::triangleindex;
    FreeAll();
}
BENCHMARK(BM_GeosphereBallStep)->Unit(benchmark::kMicrosecond);
} // namespace
