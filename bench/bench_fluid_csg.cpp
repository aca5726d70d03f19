// Polygonising a fluid of 10 moving blobs once per update, the CSG of two spheres of about 2,000 triangles
// each, and the union of two unit spheres of 2,400 to 39,600 triangles overlapping by half. Figures:
// microseconds per update or milliseconds per operation, and the triangles produced.
#include "engine/core/Global.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

/// Six planes (GL axes) of a 90-degree view from API (0, 0, -distance) towards +z.
void ViewFromFront(float distance, float planes[6][4]) {
    const float k = 1 / std::sqrt(2.0f);
    const float rows[6][4] = {{k, 0, -k, distance * k},  {-k, 0, -k, distance * k},  {0, k, -k, distance * k},
                              {0, -k, -k, distance * k}, {0, 0, 1, 1000 - distance}, {0, 0, -1, distance - 1}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            planes[i][j] = rows[i][j];
}

void BM_FluidTenMovingBlobs(benchmark::State& state) {
    Fluid* f = Fluid::CreateFluid();
    std::vector<Blob*> blobs;
    for (int i = 0; i < 10; ++i)
        blobs.push_back(Blob::CreateBlob(f, 0.5f, nullptr));
    float planes[6][4];
    ViewFromFront(12, planes);
    float t = 0;
    long long triangles = 0;
    for (auto _ : state) {
        t += 0.05f;
        for (int i = 0; i < 10; ++i) {
            const float a = t + 0.628f * static_cast<float>(i);
            blobs[i]->PositionEntity(2.5f * std::sin(a), 1.5f * std::cos(1.3f * a), std::sin(0.7f * a));
        }
        f->Polygonise(0, 0, -12, 1000, planes);
        triangles += f->surf_list.front()->no_verts / 3;
    }
    state.counters["triangles"] = static_cast<double>(triangles) / static_cast<double>(state.iterations());
    Global::ClearWorld(1, 1, 0);
}
BENCHMARK(BM_FluidTenMovingBlobs)->Unit(benchmark::kMicrosecond);

int CountTriangles(const Mesh* m) {
    int n = 0;
    for (const Surface* s : m->surf_list)
        n += s->no_tris;
    return n;
}

void BM_CSGTwoSpheres(benchmark::State& state) {
    const int method = static_cast<int>(state.range(0));
    // 23 segments give 2,024 triangles a sphere.
    Mesh* a = Mesh::CreateSphere(23);
    Mesh* b = Mesh::CreateSphere(23);
    b->PositionEntity(0.7f, 0.3f, 0.2f);
    int out = 0;
    for (auto _ : state) {
        Mesh* r = Mesh::MeshCSG(a, b, method);
        out = CountTriangles(r);
        r->FreeEntity();
    }
    state.counters["input_triangles"] = CountTriangles(a);
    state.counters["result_triangles"] = out;
    Global::ClearWorld(1, 1, 0);
}
BENCHMARK(BM_CSGTwoSpheres)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/// A unit UV sphere of r rings and 2 r segments in one surface, vertices shared: 4 r (r - 1) triangles, one
/// per segment at each pole and two elsewhere, so that even 39,600 triangles fit in one surface.
Mesh* UVSphere(int r) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    const int segs = 2 * r;
    const float pi = 3.14159265f;
    for (int i = 0; i <= r; ++i) {
        const float lat = pi * static_cast<float>(i) / static_cast<float>(r);
        for (int j = 0; j <= segs; ++j) {
            const float lon = 2 * pi * static_cast<float>(j) / static_cast<float>(segs);
            const float u = static_cast<float>(j) / static_cast<float>(segs);
            const float v = static_cast<float>(i) / static_cast<float>(r);
            s->AddVertex(std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon), u, v);
        }
    }
    const int row = segs + 1;
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < segs; ++j) {
            const int a = i * row + j, b = a + 1, c = a + row, d = c + 1;
            if (i > 0) s->AddTriangle(a, b, d);
            if (i < r - 1) s->AddTriangle(a, d, c);
        }
    return m;
}

void BM_CSGSpheresHalfOverlap(benchmark::State& state) {
    // 25 rings give 2,400 triangles, 36 5,040, 50 9,800, 71 19,880 and 100 39,600.
    const int rings = static_cast<int>(state.range(0));
    Mesh* a = UVSphere(rings);
    Mesh* b = UVSphere(rings);
    b->PositionEntity(1, 0, 0);
    int out = 0;
    for (auto _ : state) {
        Mesh* r = Mesh::MeshCSG(a, b, 1);
        out = CountTriangles(r);
        r->FreeEntity();
    }
    state.counters["input_triangles"] = CountTriangles(a);
    state.counters["result_triangles"] = out;
    Global::ClearWorld(1, 1, 0);
}
BENCHMARK(BM_CSGSpheresHalfOverlap)->Arg(25)->Arg(36)->Arg(50)->Arg(71)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
