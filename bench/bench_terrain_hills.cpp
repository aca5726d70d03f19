// Collision steps and picks against steep terrain: hills rising up to 3 units a grid step (grids of 32 to 1024)
// and geospheres with bumpy heights. Steps just above the surface ask every version of the collision tree for the
// same contact; picks and flights above the ground meet nothing, and show what a query costs when the cull should
// drop almost all of the grid; picks under it meet only the walls between triangles of different depth. Ground is
// made through the engine alone or, as a game makes it, through the object layer, with or without its height array
// read (see Ground).
// The figures compare the tree's cost per query.
#include "engine/api/Binding.h"
#include "engine/api/Functions.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "inc/TGeosphere.h"
#include "inc/TGlobal.h"
#include "inc/TTerrain.h"
#include "inc/Tessaloom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>

namespace {
constexpr int kMoverType = 1, kGroundType = 2;
// Above every hill: the heights run 0.25 to 0.75 at a height scale of 30.
constexpr float kAboveHills = 25;

// How the ground is made: 0 through the engine alone, 1 through the object layer, 2 through the object layer with
// its height array read (handed out: every query then checks the heights it drops anything by).
enum Ground { kEngine = 0, kLayer = 1, kLayerHeightsRead = 2 };

// Each grid size with every Ground, in that order.
void EveryGround(benchmark::internal::Benchmark* b, std::initializer_list<int> sizes) {
    for (int n : sizes)
        for (int ground : {kEngine, kLayer, kLayerHeightsRead})
            b->Args({n, ground});
}
void EveryGroundAt256And1024(benchmark::internal::Benchmark* b) {
    EveryGround(b, {256, 1024});
}
void EveryGroundAt128To1024(benchmark::internal::Benchmark* b) {
    EveryGround(b, {128, 256, 1024});
}
void EveryGroundAt128And512(benchmark::internal::Benchmark* b) {
    EveryGround(b, {128, 512});
}
void EveryGroundAt512(benchmark::internal::Benchmark* b) {
    EveryGround(b, {512});
}

template <class Wrapper> Entity* Bound(const std::shared_ptr<Wrapper>& w, int ground) {
    if (ground == kLayerHeightsRead) {
        float* heights = w->height;
        benchmark::DoNotOptimize(heights);
    }
    return TEntity::GetInstance(w);
}

Terrain* NewTerrain(int n, int ground) {
    if (ground == kEngine) return Terrain::CreateTerrain(n);
    ResetTessaloomModule();
    InitTessaloomModule();
    TGlobal::InitGlobals();
    return static_cast<Terrain*>(Bound(TTerrain::CreateTerrain(n), ground));
}

Geosphere* NewGeosphere(int n, int ground) {
    if (ground == kEngine) return Geosphere::CreateGeosphere(n);
    ResetTessaloomModule();
    InitTessaloomModule();
    TGlobal::InitGlobals();
    return static_cast<Geosphere*>(Bound(TGeosphere::CreateGeosphere(n), ground));
}

Terrain* Hills(int n, int ground) {
    Terrain* t = NewTerrain(n, ground);
    for (int x = 0; x <= n; ++x)
        for (int z = 0; z <= n; ++z)
            t->ModifyTerrain(x, z, 0.5f + 0.25f * std::sin(0.4f * x) * std::cos(0.3f * z));
    return t;
}

float Bump(int x, int z) {
    return float((37 * x + 91 * z) % 17) / 16;
}

Geosphere* BumpyGeosphere(int n, int ground) {
    Geosphere* g = NewGeosphere(n, ground);
    const int q = static_cast<int>(g->quarter_size);
    for (int x = 0; x <= 4 * q; ++x)
        for (int z = 0; z <= 2 * q; ++z)
            g->ModifyGeosphere(x, z, Bump(x, z));
    return g;
}

void FreeAll() {
    // Wrappers go before the engine objects they name.
    ResetTessaloomModule();
    while (!Global::root_ent->child_list.empty())
        Global::root_ent->child_list.front()->FreeEntity();
    Global::ClearCollisions();
}

Pivot* Ball(Terrain* ground) {
    ground->EntityType(kGroundType);
    Global::Collisions(kMoverType, kGroundType, 2, 2);
    Pivot* ball = Pivot::CreatePivot();
    ball->EntityRadius(0.5f);
    ball->EntityType(kMoverType);
    return ball;
}

// Places the ball at (x, y, z), moves it by (dx, dy, dz) and runs one pass of the collision sweep.
bool Step(Pivot* ball, float x, float y, float z, float dx, float dy, float dz) {
    ball->PositionEntity(x, y, z);
    ball->old_x = ball->EntityX(true);
    ball->old_y = ball->EntityY(true);
    ball->old_z = ball->EntityZ(true);
    ball->TranslateEntity(dx, dy, dz);
    Global::UpdateCollisions();
    return ball->CountCollisions() > 0;
}

// A ball of radius 0.5 placed just above the surface at points along a loop over the grid, then moved a step
// down and across. Arguments: grid size, Ground.
void BM_HillBallStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Terrain* t = Hills(n, static_cast<int>(state.range(1)));
    Pivot* ball = Ball(t);
    int step = 0, contacts = 0;
    for (auto _ : state) {
        const float a = 0.37f * float(step++ % 1000);
        const float x = n * (0.5f + 0.4f * std::cos(a)), z = -n * (0.5f + 0.4f * std::sin(1.3f * a));
        contacts += Step(ball, x, t->TerrainY(x, 0, z) + 0.6f, z, 0.1f, -0.4f, 0.05f);
    }
    state.counters["contact_share"] = double(contacts) / double(state.iterations());
    state.counters["tree_triangles"] = Terrain::triangleindex;
    FreeAll();
}
BENCHMARK(BM_HillBallStep)->Args({32, 0})->Apply(EveryGroundAt256And1024)->Unit(benchmark::kMicrosecond);

// The same ball flying level above every hill, as a jump or a flyer does: it meets nothing.
void BM_HillFlyStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Terrain* t = Hills(n, static_cast<int>(state.range(1)));
    Pivot* ball = Ball(t);
    int step = 0, contacts = 0;
    for (auto _ : state) {
        const float a = 0.37f * float(step++ % 1000);
        const float x = n * (0.5f + 0.4f * std::cos(a)), z = -n * (0.5f + 0.4f * std::sin(1.3f * a));
        contacts += Step(ball, x, kAboveHills, z, 0.3f, 0.05f, -0.2f);
    }
    state.counters["contact_share"] = double(contacts) / double(state.iterations());
    FreeAll();
}
BENCHMARK(BM_HillFlyStep)->Apply(EveryGroundAt256And1024)->Unit(benchmark::kMicrosecond);

/// Times pick(t, n, k), the k-th line pick over hills of grid n made as the arguments say; the counter is the share
/// of picks that met the ground.
template <class Pick> void TimeHillPicks(benchmark::State& state, Pick pick) {
    const int n = static_cast<int>(state.range(0));
    Terrain* t = Hills(n, static_cast<int>(state.range(1)));
    t->EntityPickMode(2);
    int k = 0, hits = 0;
    for (auto _ : state)
        hits += pick(t, n, k++) != nullptr;
    state.counters["hit_share"] = double(hits) / double(state.iterations());
    FreeAll();
}

// Picks 4 units long straight down from 2 above the grid points of the hills, just beside each point: each
// meets the ground at once.
void BM_HillPick(benchmark::State& state) {
    TimeHillPicks(state, [](Terrain* t, int n, int k) {
        const int x = 1 + k % (n - 1), z = 1 + (k / (n - 1)) % (n - 1);
        const float y = 30 * t->TerrainHeight(x, z);
        return LinePick_(x + 0.001f, y + 2, -z - 0.0013f, 0, -4, 0, 0);
    });
}
BENCHMARK(BM_HillPick)->Args({32, 0})->Apply(EveryGroundAt128To1024)->Unit(benchmark::kMicrosecond);

// Level picks 8 units long above every hill, from points spread over the grid: none meets anything.
void BM_HillLevelPick(benchmark::State& state) {
    TimeHillPicks(state, [](Terrain*, int n, int k) {
        const float a = 0.37f * float(k % 1000);
        const float x = n * (0.5f + 0.4f * std::cos(a)), z = -n * (0.5f + 0.4f * std::sin(1.3f * a));
        return LinePick_(x, kAboveHills, z, 6.4f * std::cos(3 * a), 0, 6.4f * std::sin(3 * a), 0);
    });
}
BENCHMARK(BM_HillLevelPick)->Apply(EveryGroundAt128To1024)->Unit(benchmark::kMicrosecond);

// Level picks 8 units long 5 under the lowest hill, from points spread over the grid: they meet only the walls
// that close the cracks between triangles of different depth, each read from the heights beside it.
void BM_HillUnderPick(benchmark::State& state) {
    TimeHillPicks(state, [](Terrain*, int n, int k) {
        const float a = 0.37f * float(k % 1000);
        const float x = n * (0.5f + 0.4f * std::cos(a)), z = -n * (0.5f + 0.4f * std::sin(1.3f * a));
        return LinePick_(x, 30 * 0.25f - 5, z, 6.4f * std::cos(3 * a), 0, 6.4f * std::sin(3 * a), 0);
    });
}
BENCHMARK(BM_HillUnderPick)->Apply(EveryGroundAt128To1024)->Unit(benchmark::kMicrosecond);

// Long slanted picks, as a gun or a camera's line of sight: from 40 above a point near the middle, 200 units
// across the grid and 40 down, ending a little above the ground, so most of the line runs high above it.
void BM_HillSlantPick(benchmark::State& state) {
    TimeHillPicks(state, [](Terrain*, int n, int k) {
        const float reach = std::min(200.0f, 0.4f * float(n));
        const float a = 0.37f * float(k % 1000);
        const float x = n * (0.5f + 0.08f * std::cos(a)), z = -n * (0.5f + 0.08f * std::sin(1.3f * a));
        const float dx = reach * std::cos(3 * a), dz = reach * std::sin(3 * a);
        return LinePick_(x, 40 + kAboveHills, z, dx, -40, dz, 0);
    });
}
BENCHMARK(BM_HillSlantPick)->Apply(EveryGroundAt256And1024)->Unit(benchmark::kMicrosecond);

// Directions spread over the sphere by the golden angle.
Vector Direction(int step) {
    const float i = float(step % 997) + 0.5f, c = 1 - 2 * i / 997, s = std::sqrt(1 - c * c);
    return Vector(s * std::cos(2.39996f * i), c, s * std::sin(2.39996f * i));
}

// A ball placed just outside a bumpy geosphere and moved a step towards its centre. Arguments: creation size,
// Ground.
void BM_GeosphereBallStep(benchmark::State& state) {
    Geosphere* g = BumpyGeosphere(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Pivot* ball = Ball(g);
    const float outside = g->size * (1 + g->vsize) + 0.6f;
    int step = 0, contacts = 0;
    for (auto _ : state) {
        const Vector d = Direction(step++);
        contacts += Step(ball, d.x * outside, d.y * outside, d.z * outside, -2.5f * d.x, -2.5f * d.y, -2.5f * d.z);
    }
    state.counters["contact_share"] = double(contacts) / double(state.iterations());
    state.counters["tree_triangles"] = Terrain::triangleindex;
    FreeAll();
}
BENCHMARK(BM_GeosphereBallStep)->Args({64, 0})->Apply(EveryGroundAt128And512)->Unit(benchmark::kMicrosecond);

// The ball flying round the geosphere 2 units above its highest ground: it meets nothing.
void BM_GeosphereFlyStep(benchmark::State& state) {
    Geosphere* g = BumpyGeosphere(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Pivot* ball = Ball(g);
    const float outside = g->size * (1 + g->vsize) + 2;
    int step = 0, contacts = 0;
    for (auto _ : state) {
        const Vector d = Direction(step++), across = Normalized(Cross(d, Vector(0.3f, 0.8f, 0.5f)));
        contacts += Step(ball, d.x * outside, d.y * outside, d.z * outside, across.x, across.y, across.z);
    }
    state.counters["contact_share"] = double(contacts) / double(state.iterations());
    FreeAll();
}
BENCHMARK(BM_GeosphereFlyStep)->Apply(EveryGroundAt512)->Unit(benchmark::kMicrosecond);

// Picks 2 units long towards the centre from 1 unit above the geosphere's highest ground.
void BM_GeospherePick(benchmark::State& state) {
    Geosphere* g = BumpyGeosphere(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    g->EntityPickMode(2);
    const float outside = g->size * (1 + g->vsize) + 1;
    int step = 0, hits = 0;
    for (auto _ : state) {
        const Vector d = Direction(step++);
        hits += LinePick_(d.x * outside, d.y * outside, d.z * outside, -2 * d.x, -2 * d.y, -2 * d.z, 0) != nullptr;
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
    FreeAll();
}
BENCHMARK(BM_GeospherePick)->Apply(EveryGroundAt128And512)->Unit(benchmark::kMicrosecond);
} // namespace
