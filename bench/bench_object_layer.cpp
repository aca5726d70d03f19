// The object layer's cost over the engine: creating, parenting and freeing entities through their wrappers
// against the same through the engine alone (goal: at most 2x), and the upkeep of the mirrored lists, which
// must stay linear (goal: 100,000 entities at most 12x the cost of 10,000).
#include "engine/api/Functions.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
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
            for (int i = 1; i < kGroup; ++i)
                CreatePivot_(head);
        }
        for (Entity* head : heads)
            FreeEntity_(head);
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
            for (int i = 1; i < kGroup; ++i)
                TPivot::CreateObject(CreatePivot_(TEntity::GetInstance(head)));
        }
        for (auto& head : heads)
            head->FreeEntity();
    }
    state.SetItemsProcessed(state.iterations() * count);
    ResetTessaloomModule();
}
BENCHMARK(BM_ObjectLayerCreateParentFree)->Arg(10000)->Unit(benchmark::kMillisecond);

/// Rebuilding every mirror from the engine: the entity list, the root's child list and each entity's child list,
/// over count entities made through the object layer. Between sizes the engine entities are abandoned rather than
/// freed (the engine's free costs time quadratic in its list's length, which is not what this measures).
void BM_MirroredListUpkeep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    StartLayer();
    std::vector<std::shared_ptr<TPivot>> heads;
    for (int g = 0; g < count / kGroup; ++g) {
        auto head = TPivot::CreateObject(CreatePivot_(nullptr));
        heads.push_back(head);
        for (int i = 1; i < kGroup; ++i)
            TPivot::CreateObject(CreatePivot_(TEntity::GetInstance(head)));
    }
    const bool engine_walk_only = state.range(1) != 0;
    for (auto _ : state) {
        if (engine_walk_only) {
            // The reference: the same engine lists walked once with no wrapper work, same memory layout.
            size_t seen = StaticListEntities_(ENTITY_class, ENTITY_entity_list).size();
            seen += EntityListEntities_(TEntity::GetInstance(TGlobal::root_ent), ENTITY_child_list).size();
            for (const auto& head : heads)
                seen += EntityListEntities_(head->instance, ENTITY_child_list).size();
            benchmark::DoNotOptimize(seen);
            continue;
        }
        TGlobal::CopyList(TEntity::entity_list);
        TGlobal::root_ent->CopyList(TGlobal::root_ent->child_list);
        for (const auto& head : heads)
            head->CopyList(head->child_list);
        benchmark::DoNotOptimize(TEntity::entity_list.Count());
    }
    state.SetItemsProcessed(state.iterations() * count);
    heads.clear();
    ResetTessaloomModule();
    Entity::entity_list.clear();
    Global::root_ent->child_list.clear();
}
BENCHMARK(BM_MirroredListUpkeep)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"entities", "engine_walk_only"})
    ->Unit(benchmark::kMillisecond);

} // namespace
