#pragma once
// Shared body of the object layer's reader fuzz targets: read the input from a memory stream, check what came
// back, then reset the object layer and the engine so the next input starts from nothing.
#include "engine/geometry/Mesh.h"
#include "inc/TMesh.h"
#include "inc/Tessaloom.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"
#include "support/EngineFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

template <class Reader, class Check> int FuzzIncModel(const uint8_t* data, size_t size, Reader read, Check fault) {
    static const bool ready = [] {
        // The readers' complaints about every broken input would drown the fuzzer's own output.
        platform::SetDebugLogSink([](const std::string&) {});
        InitTessaloomModule();
        return true;
    }();
    (void)ready;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    platform::StreamPtr stream =
        platform::CreateRamStream(bytes.data(), static_cast<int64_t>(bytes.size()), true, false);
    if (std::shared_ptr<TMesh> mesh = read(stream)) {
        if (const std::string why = fault(static_cast<Mesh*>(mesh->instance)); !why.empty()) {
            std::fprintf(stderr, "unsound model: %s\n", why.c_str());
            std::abort();
        }
    }
    ResetTessaloomModule();
    ResetEngine();
    InitTessaloomModule();
    return 0;
}
