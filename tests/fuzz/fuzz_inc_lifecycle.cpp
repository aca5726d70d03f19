// libFuzzer target for the object layer's lifecycle: every three input bytes are one create / copy / parent /
// load / free / ClearWorld step, and after each step every registry, mirror, child mirror, parent link and cursor
// must agree with the engine's lists. From the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && tests/fuzz/fuzz_inc_lifecycle -max_total_time=300 corpus/lifecycle
// and LIFECYCLE_TRACE=1 tests/fuzz/fuzz_inc_lifecycle <saved input> lists the steps of a failing input.
#include "inc/Tessaloom.h"
#include "platform/DebugLog.h"
#include "support/EngineFixture.h"
#include "support/LifecycleDriver.h"
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempDir folder;
    static const bool ready = [] {
        // The readers' complaints would drown the fuzzer's own output.
        platform::SetDebugLogSink([](const std::string&) {});
        InitTessaloomModule();
        TGlobal::InitGlobals();
        return true;
    }();
    (void)ready;
    // LIFECYCLE_TRACE=1 prints every step, for reading a saved input back.
    static const bool trace = std::getenv("LIFECYCLE_TRACE") != nullptr;
    {
        LifecycleDriver life(folder.path());
        for (size_t at = 0; at + 3 <= size; at += 3) {
            life.Step(data[at], data[at + 1], data[at + 2]);
            if (trace) std::fprintf(stderr, "%s\n", life.Last().c_str());
            if (const std::string why = life.Fault(); !why.empty()) {
                std::fprintf(stderr, "after %s: %s\n", life.Last().c_str(), why.c_str());
                std::abort();
            }
        }
    }
    // The next input starts from an empty world.
    ResetTessaloomModule();
    ResetEngine();
    InitTessaloomModule();
    TGlobal::InitGlobals();
    return 0;
}
