// Polygonising a fluid of 10 moving blobs once per update, and the CSG of two spheres of about 2,000 triangles
// each. Figures: microseconds per update or operation, and the triangles produced.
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
    const float rows[6][4] = {{k, 0, -k, distance * k},  {-k, 0, -k, distance * k}, {0, k, -k, distance * k},
                              {0, -k, -k, distance * k}, {0, 0, 1, 1000 - distance}, {0, 0, -1, distance - 1}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) planes[i][j] = rows[i][j];
}

void BM_FluidTenMovingBlobs(benchmark::State& state) {
    Fluid* f = Fluid::CreateFluid();
    std::vector<Blob*> blobs;
    for (int i = 0; i < 10; ++i) blobs.push_back(Blob::CreateBlob(f, 0.5f, nullptr));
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
    for (const Surface* s : m->surf_list) n += s->no_tris;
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

} // namespace
