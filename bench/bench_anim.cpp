// The animation pass over a crowd: 100 skinned meshes of 2,000 vertices, each with a chain of 30 bones keyed every
// 10 frames over 60, looping. One iteration is one world update's animation step for every mesh; the figure to
// compare is the time per update (and vertices skinned per second).
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int kMeshes = 100;
constexpr int kVertsAcross = 40;
constexpr int kVertsUp = 50; // 2,000 vertices
constexpr int kBones = 30;
constexpr int kFrames = 60;

Mesh* BuildSkinnedMesh(int seed) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    for (int j = 0; j < kVertsUp; ++j)
        for (int i = 0; i < kVertsAcross; ++i)
            s->AddVertex(float(i) * 0.1f, float(j) * 0.3f, 0);
    for (int j = 0; j + 1 < kVertsUp; ++j)
        for (int i = 0; i + 1 < kVertsAcross; ++i) {
            const int a = j * kVertsAcross + i;
            s->AddTriangle(a, a + kVertsAcross, a + 1);
        }

    Entity* parent = m;
    for (int b = 0; b < kBones; ++b) {
        Bone* bone = m->CreateBone(parent);
        bone->n_qw = 1;
        parent = bone;
    }
    m->AddAnimSeq(kFrames);
    const float height = 0.3f * kVertsUp / kBones;
    for (int b = 0; b < kBones; ++b) {
        Bone* bone = m->bones[b];
        // A bone's inverse rest matrix undoes its place in the chain.
        bone->inv_mat.SetTranslate(0, -height * b, 0);
        AnimationKeys& k = *bone->keys;
        for (int f = 0; f <= kFrames; f += 10) {
            const double angle = std::sin((f + seed + b) * 0.1) * 10 * DEG_TO_RAD / 2;
            k.flags[f] = 1 | 4;
            k.py[f] = b == 0 ? 0 : height;
            k.qw[f] = static_cast<float>(-std::cos(angle));
            k.qz[f] = static_cast<float>(std::sin(angle));
        }
    }
    for (int v = 0; v < kVertsAcross * kVertsUp; ++v) {
        const int b = std::min(kBones - 1, (v / kVertsAcross) * kBones / kVertsUp);
        const int next = std::min(kBones - 1, b + 1);
        m->SkinMesh(1, v, b + 1, 0.5f, next + 1, 0.5f, 0, 0, 0, 0);
    }
    m->Animate(1, 0.7f, 0, 0);
    m->anim_time = float(seed % kFrames);
    return m;
}

void BM_AnimateCrowd(benchmark::State& state) {
    std::vector<Mesh*> crowd;
    for (int i = 0; i < kMeshes; ++i)
        crowd.push_back(BuildSkinnedMesh(i));
    for (auto _ : state) {
        for (Entity* e : Entity::animate_list)
            Global::UpdateAnimatedEntity(e);
        benchmark::ClobberMemory();
    }
    const double verts = double(kMeshes) * kVertsAcross * kVertsUp;
    state.counters["verts_per_s"] = benchmark::Counter(verts * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["updates_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (Mesh* m : crowd)
        m->FreeEntity();
}
BENCHMARK(BM_AnimateCrowd)->Unit(benchmark::kMillisecond);

// Building and freeing the crowd: freeing a bone looks for the mesh that lists it.
void BM_BuildAndFreeCrowd(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Mesh*> crowd;
        for (int i = 0; i < kMeshes; ++i)
            crowd.push_back(BuildSkinnedMesh(i));
        for (Mesh* m : crowd)
            m->FreeEntity();
    }
}
BENCHMARK(BM_BuildAndFreeCrowd)->Unit(benchmark::kMillisecond);

} // namespace
