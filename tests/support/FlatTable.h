#pragma once
// One row of a flat-function table: the call made and the engine state checked after it. Each row runs on a
// freshly reset engine.
#include "support/EngineFixture.h"

#include <functional>
#include <vector>

struct FlatRow {
    const char* call;
    std::function<void()> run;
};

/// Runs every row from the start-up state, naming the row in each failure.
inline void RunRows(const std::vector<FlatRow>& rows) {
    for (const FlatRow& row : rows) {
        SCOPED_TRACE(row.call);
        ResetEngine();
        row.run();
    }
}
