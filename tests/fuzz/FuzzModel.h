#pragma once
// Shared body of the model reader fuzz targets: read the input as a model file, check that what came back is
// safe to draw (ModelFault unless a reader's layout asks for its own check), then clear the world so the next
// input starts from nothing.
#include "engine/core/Entity.h"
#include "platform/DebugLog.h"
#include "support/EngineFixture.h"
#include "support/ModelChecks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

template <class Reader, class Check = std::string (*)(const Entity*)>
int FuzzModel(const uint8_t* data, size_t size, Reader read, Check check = ModelFault) {
    // The readers' complaints about every broken input would drown the fuzzer's own output.
    static const bool quiet = [] {
        platform::SetDebugLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (Mesh* mesh = read(bytes)) {
        const std::string fault = check(mesh);
        if (!fault.empty()) {
            std::fprintf(stderr, "unsound model: %s\n", fault.c_str());
            std::abort();
        }
    }
    ResetEngine();
    return 0;
}
