// The object layer's cost over the engine: creating, parenting and freeing entities through their wrappers
// against the same through the engine alone (goal: at most 2x), and the upkeep of the mirrored lists, which
// must stay linear (goal: 100,000 entities at most 12x the cost of 10,000).
#include "engine/api/Functions.h"
#include "engine/core/Entity.h"
#include "engine/core/Pivot.h"
#include "inc/TGlobal.h"
#include "inc/TPivot.h"
#include "inc/Tessaloom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kGroup = 100; // each group: one pivot under the root with 99 children

void StartLayer() {
    ResetTessaloomModule();
    InitTessaloomModule();
    TGlobal::InitGlobals();
}

void BM_EngineCreateParentFree(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<Entity*> heads;
    for (auto _ : state) {
        heads.clear();
        for (int g = 0; g < count / kGroup; ++g) {
            Pivot* head = CreatePivot_(nullptr);
            heads.push_back(head);
            for (int i = 1; i < kGroup; ++i) CreatePivot_(head);
        }
        for (Entity* head : heads) FreeEntity_(head);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EngineCreateParentFree)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ObjectLayerCreateParentFree(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    StartLayer();
    std::vector<std::shared_ptr<TPivot>> heads;
    for (auto _ : state) {
        heads.clear();
        for (int g = 0; g < count / kGroup; ++g) {
            auto head = TPivot::CreateObject(CreatePivot_(nullptr));
            heads.push_back(head);
            for (int i = 1; i < kGroup; ++i) TPivot::CreateObject(CreatePivot_(TEntity::GetInstance(head)));
        }
        for (auto& head : heads) head->FreeEntity();
    }
    state.SetItemsProcessed(state.iterations() * count);
    ResetTessaloomModule();
}
BENCHMARK(BM_ObjectLayerCreateParentFree)->Arg(10000)->Unit(benchmark::kMillisecond);

/// Engine entities made once and kept: freeing them costs the engine time quadratic in the list's length,
/// which is not what this measures.
void EnsureEngineEntities(int count) {
    static std::vector<Entity*> made;
    while (static_cast<int>(made.size()) < count) {
        Pivot* head = CreatePivot_(nullptr);
        made.push_back(head);
        for (int i = 1; i < kGroup; ++i) made.push_back(CreatePivot_(head));
    }
}

/// Wrapping every engine entity that already exists (mirror steps and the one rebuild of each queued parent),
/// then rebuilding the entity list and the root's child list from the engine.
void BM_MirroredListUpkeep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    EnsureEngineEntities(count);
    for (auto _ : state) {
        state.PauseTiming();
        StartLayer();
        state.ResumeTiming();
        for (Entity* entity : Entity::entity_list) TEntity::CreateObject(entity);
        TGlobal::CopyList(TEntity::entity_list);
        TGlobal::root_ent->CopyList(TGlobal::root_ent->child_list);
        benchmark::DoNotOptimize(TEntity::entity_list.Count());
        state.PauseTiming();
        ResetTessaloomModule();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MirroredListUpkeep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
