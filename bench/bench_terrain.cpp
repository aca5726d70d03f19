// Terrain costs: one frame of a 1024-grid terrain (level-of-detail recursion and the draw from client memory), the
// level-of-detail recursion alone for a camera near the ground of grids 32 to 1024, an ellipsoid sliding over
// terrains of grid 256 and 2048, one step of balls of radius 100 and 500 resting on flat and hilly terrains of grids
// 256 and 1024, a long grazing move and a long pick, and making terrains of grid 2048: created with their normals,
// and loaded from a heightmap of a few rows (a file of a few kilobytes asks for all of it). The collision tree is
// built only around the ground the swept shape can meet, so the 2048 slide should cost about what the 256 one does
// and a large body about what the ground within its reach asks.
#include "BenchWindow.h"
#include "WarmHeap.h"
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "platform/GL.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
constexpr int kMoverType = 1, kGroundType = 2;

Terrain* Hills(int n) {
    Terrain* t = Terrain::CreateTerrain(n);
    for (int x = 0; x <= n; ++x)
        for (int z = 0; z <= n; ++z)
            t->ModifyTerrain(x, z, 0.3f + 0.2f * std::sin(x * 0.05f) * std::cos(z * 0.07f));
    t->UpdateNormals();
    return t;
}

void BM_TerrainFrame1024(benchmark::State& state) {
    if (!SharedWindow("bench_terrain")) {
        state.SkipWithError("no GL window");
        return;
    }
    Terrain* t = Hills(1024);
    Camera* cam = Camera::CreateCamera();
    cam->CameraRange(1, 5000);
    cam->PositionEntity(512, 40, -300);
    cam->RotateEntity(20, 0, 0);
    for (auto _ : state) {
        cam->TurnEntity(0, 0.5f, 0);
        Global::RenderWorld();
        glFinish();
    }
    state.counters["triangles"] = Terrain::triangleindex;
    cam->FreeEntity();
    t->FreeEntity();
}
BENCHMARK(BM_TerrainFrame1024)->Unit(benchmark::kMillisecond);

// The drawing split alone for a camera 3 units over hills of grid n, every way round it (a frustum that keeps
// everything): on grids the halving does not divide evenly, and on those whose thresholds reach below the grid's
// own triangles, the split stops at triangles a cell across.
void BM_TerrainSplitForCamera(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Terrain* t = Hills(n);
    Camera* cam = Camera::CreateCamera();
    const float c = 0.37f * n + 0.21f;
    cam->PositionEntity(c, t->TerrainY(c, 0, -c) + 3, -c);
    for (auto& plane : cam->frustum) {
        plane[0] = plane[1] = plane[2] = 0;
        plane[3] = 1;
    }
    t->eyepoint = cam;
    for (auto _ : state) {
        t->RecreateROAM();
        benchmark::DoNotOptimize(Terrain::vertex_data.data());
    }
    state.counters["triangles"] = Terrain::triangleindex;
    t->eyepoint = nullptr;
    cam->FreeEntity();
    t->FreeEntity();
}
BENCHMARK(BM_TerrainSplitForCamera)->Arg(32)->Arg(100)->Arg(513)->Arg(1000)->Arg(1024)->Unit(benchmark::kMicrosecond);

// One step per iteration of a ball walking in a circle over the middle of the terrain.
void BM_TerrainSlide(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Terrain* t = Hills(n);
    t->EntityType(kGroundType);
    Global::Collisions(kMoverType, kGroundType, 2, 2);
    Pivot* ball = Pivot::CreatePivot();
    ball->EntityRadius(0.5f, 1);
    ball->EntityType(kMoverType);
    const float c = n / 2.0f;
    ball->PositionEntity(c, 40, -c);
    float angle = 0;
    for (auto _ : state) {
        ball->old_x = ball->EntityX(true);
        ball->old_y = ball->EntityY(true);
        ball->old_z = ball->EntityZ(true);
        angle += 0.01f;
        ball->TranslateEntity(0.3f * std::cos(angle), -0.5f, 0.3f * std::sin(angle));
        Global::UpdateCollisions();
    }
    state.counters["tree_triangles"] = Terrain::triangleindex;
    Global::ClearCollisions();
    ball->FreeEntity();
    t->FreeEntity();
}
BENCHMARK(BM_TerrainSlide)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The triangles of the tree the first test of a move of ball from `from` to `to` builds around its line.
size_t FirstTreeTriangles(Terrain* t, const Pivot* ball, const Vector& from, const Vector& to) {
    CollisionInfo info(to, from, {ball->radius_x, ball->radius_y, ball->radius_x});
    t->TreeCheck(info);
    return t->c_col_tree->triangles.size();
}

// One step of a large body: a ball of radius r whose lowest point stands 0.01 above the highest ground of a flat
// terrain or the hills of grid n, over the middle, moved (0.3, -0.5, 0.2) with the slide response. Its tree holds
// the ground within r of the swept centre: on flat ground a disc about 22 units across for r = 500, whatever the
// grid, not the ball's whole footprint.
void BM_TerrainBodyStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const float r = static_cast<float>(state.range(1));
    Terrain* t = state.range(2) ? Hills(n) : Terrain::CreateTerrain(n);
    t->UpdateNormals();
    t->EntityType(kGroundType);
    Global::Collisions(kMoverType, kGroundType, 2, 2);
    float top = -INFINITY;
    for (float h : t->height)
        top = std::max(top, t->vsize * h);
    Pivot* ball = Pivot::CreatePivot();
    ball->EntityRadius(r);
    ball->EntityType(kMoverType);
    const float c = n / 2.0f, y = top + r + 0.01f;
    for (auto _ : state) {
        ball->PositionEntity(c, y, -c);
        ball->old_x = c;
        ball->old_y = y;
        ball->old_z = -c;
        ball->TranslateEntity(0.3f, -0.5f, 0.2f);
        Global::UpdateCollisions();
    }
    state.counters["tree_triangles"] =
        static_cast<double>(FirstTreeTriangles(t, ball, {c, y, -c}, {c + 0.3f, y - 0.5f, -c + 0.2f}));
    Global::ClearCollisions();
    ball->FreeEntity();
    t->FreeEntity();
}
BENCHMARK(BM_TerrainBodyStep)
    ->ArgNames({"grid", "radius", "hills"})
    ->Args({256, 100, 0})
    ->Args({256, 500, 0})
    ->Args({256, 100, 1})
    ->Args({256, 500, 1})
    ->Args({1024, 100, 0})
    ->Args({1024, 500, 0})
    ->Args({1024, 100, 1})
    ->Args({1024, 500, 1})
    ->Unit(benchmark::kMillisecond);

// A ball of radius 1 resting on a flat terrain of grid 1024 (its centre 1.001 above the ground, as a slide leaves
// it) moved along the whole diagonal and down by 0.5: it grazes the ground all the way, and its tree follows the
// cells along its path.
void BM_TerrainGrazingMove(benchmark::State& state) {
    Terrain* t = Terrain::CreateTerrain(1024);
    t->UpdateNormals();
    t->EntityType(kGroundType);
    Global::Collisions(kMoverType, kGroundType, 2, 2);
    Pivot* ball = Pivot::CreatePivot();
    ball->EntityRadius(1);
    ball->EntityType(kMoverType);
    for (auto _ : state) {
        ball->PositionEntity(1, 1.001f, -1);
        ball->old_x = 1;
        ball->old_y = 1.001f;
        ball->old_z = -1;
        ball->PositionEntity(1023, 0.501f, -1023);
        Global::UpdateCollisions();
    }
    state.counters["tree_triangles"] =
        static_cast<double>(FirstTreeTriangles(t, ball, {1, 1.001f, -1}, {1023, 0.501f, -1023}));
    Global::ClearCollisions();
    ball->FreeEntity();
    t->FreeEntity();
}
BENCHMARK(BM_TerrainGrazingMove)->Unit(benchmark::kMillisecond);

// A pick of radius 1 along the whole diagonal of a flat terrain of grid 1024, 0.8 above the ground: every cell
// along it lies within its reach.
void BM_TerrainLongPick(benchmark::State& state) {
    Terrain* t = Terrain::CreateTerrain(1024);
    t->UpdateNormals();
    t->EntityPickMode(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(Pick::LinePick(0.5f, 0.8f, -0.5f, 1023, 0, -1023, 1));
    state.counters["tree_triangles"] = static_cast<double>(t->c_col_tree->triangles.size());
    t->FreeEntity();
}
BENCHMARK(BM_TerrainLongPick)->Unit(benchmark::kMillisecond);

// Creating a terrain of grid 2048 and working out its normals. A first terrain made and freed before timing
// leaves the heap holding its 67 MB of pages, so the figure is the work and not the virtual machine's first touch.
void BM_TerrainCreate2048(benchmark::State& state) {
    Terrain::CreateTerrain(2048)->FreeEntity();
    for (auto _ : state) {
        Terrain* t = Terrain::CreateTerrain(2048);
        t->UpdateNormals();
        benchmark::DoNotOptimize(t->normals.data());
        t->FreeEntity();
    }
}
BENCHMARK(BM_TerrainCreate2048)->Unit(benchmark::kMillisecond);

// Loading a grey picture 2048 wide and 7 rows high as a heightmap: a grid of 2048 with its normals.
void BM_TerrainLoadWideHeightmap(benchmark::State& state) {
    const std::string path = "/tmp/bench_terrain_" + std::to_string(getpid()) + ".pgm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P5\n2048 7\n255\n");
        for (int i = 0; i < 2048 * 7; ++i)
            std::fputc((i * 7) & 255, f);
        std::fclose(f);
    }
    Terrain::CreateTerrain(2048)->FreeEntity();
    for (auto _ : state) {
        Terrain* t = Terrain::LoadTerrain(path);
        if (t->size != 2048) state.SkipWithError("the heightmap did not load");
        t->FreeEntity();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_TerrainLoadWideHeightmap)->Unit(benchmark::kMillisecond);
} // namespace
