// Building and transforming a mesh of about 100,000 triangles: a 224 x 224 grid (100,352 triangles over 50,625
// vertices, one surface). Each benchmark reports triangles per second so runs can be compared across commits.
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
// Each benchmark times one Mesh operation on the grid that BuildGrid makes, and Report turns the
// triangle count into a rate: triangles times iterations, per second. Build and copy runs make a
// fresh mesh each iteration and free it with timing paused. The transform runs reuse one mesh for
// every iteration, so each change builds on the last.
constexpr int kCells = 224;

Mesh* BuildGrid() {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            const float x = float(i), z = float(j);
            // The height is sin(0.1x)·cos(0.1z), a smooth surface. The texture coordinates run
            // from 0 to 1: at i = 224, u = 224 / 224 = 1.
            s->AddVertex(x, std::sin(x * 0.1f) * std::cos(z * 0.1f), z, x / kCells, z / kCells);
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            // Vertices are row-major with kCells + 1 per row. For example, at j = 1, i = 0: a =
            // 225, b = 226, c = 450, d = 451. Each cell is split into two triangles along a–d.
            const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
            s->AddTriangle(a, c, d);
            s->AddTriangle(a, d, b);
        }
    return m;
}

int Triangles(Mesh* m) {
    return m->GetSurface(1)->CountTriangles();
}

void Report(benchmark::State& state, int triangles) {
    state.counters["triangles"] = triangles;
    state.counters["tris_per_s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BuildGrid(benchmark::State& state) {
    int tris = 0;
    for (auto _ : state) {
        Mesh* m = BuildGrid();
        // Every iteration builds the same grid, so keeping the last count is enough for Report.
        tris = Triangles(m);
        // Freeing is kept out of the timing, so only construction is measured.
        state.PauseTiming();
        m->FreeEntity();
        state.ResumeTiming();
    }
    Report(state, tris);
}
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);

void BM_UpdateNormals(benchmark::State& state) {
    Mesh* m = BuildGrid();
    for (auto _ : state)
        m->UpdateNormals();
    Report(state, Triangles(m));
    m->FreeEntity();
}
BENCHMARK(BM_UpdateNormals)->Unit(benchmark::kMillisecond);

void BM_RotateMesh(benchmark::State& state) {
    Mesh* m = BuildGrid();
    for (auto _ : state)
        m->RotateMesh(1, 2, 3);
    Report(state, Triangles(m));
    m->FreeEntity();
}
BENCHMARK(BM_RotateMesh)->Unit(benchmark::kMillisecond);

void BM_ScaleMoveAndMeasure(benchmark::State& state) {
    Mesh* m = BuildGrid();
    float width = 0;
    for (auto _ : state) {
        // The factors are close to 1 and the moves are tiny, so the geometry drifts only slowly
        // over many iterations.
        m->ScaleMesh(1.0001f, 1, 0.9999f);
        m->PositionMesh(0.01f, 0, -0.01f);
        width = m->MeshWidth();
    }
    // This keeps the width measurement from being optimised away.
    benchmark::DoNotOptimize(width);
    Report(state, Triangles(m));
    m->FreeEntity();
}
BENCHMARK(BM_ScaleMoveAndMeasure)->Unit(benchmark::kMillisecond);

void BM_TransformMesh(benchmark::State& state) {
    Mesh* m = BuildGrid();
    Matrix t;
    t.Translate(1, 2, 3);
    // The matrix is built once, outside the loop, so only TransformMesh is timed.
    t.Rotate(10, 20, 30);
    for (auto _ : state)
        m->TransformMesh(t);
    Report(state, Triangles(m));
    m->FreeEntity();
}
BENCHMARK(BM_TransformMesh)->Unit(benchmark::kMillisecond);

void BM_CopyMesh(benchmark::State& state) {
    Mesh* m = BuildGrid();
    for (auto _ : state) {
        Mesh* c = m->CopyMesh();
        state.PauseTiming();
        c->FreeEntity();
        state.ResumeTiming();
    }
    Report(state, Triangles(m));
    m->FreeEntity();
}
BENCHMARK(BM_CopyMesh)->Unit(benchmark::kMillisecond);
} // namespace
