// libFuzzer target for the object layer's two 3DS readers: every input goes through both, in flat or hierarchy
// mode and with or without the local-axes transform (picked by the input's size), and what comes back must be
// safe to draw. Run from an empty folder, as the engine reader's target is:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_reader_3ds_inc -close_fd_mask=1 -max_total_time=300 ../corpus/3ds
#include "inc/T3DS.h"
#include "inc/T3DS2.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/Tessaloom.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"
#include "support/EngineFixture.h"
#include "support/ModelChecks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(const std::shared_ptr<TMesh>& mesh) {
    if (!mesh) return;
    const std::string fault = ModelFault(mesh->instance);
    if (!fault.empty()) {
        std::fprintf(stderr, "unsound model: %s\n", fault.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        platform::SetDebugLogSink([](const std::string&) {});
        InitTessaloomModule();
        return true;
    }();
    (void)ready;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TGlobal::Anim_Mesh = static_cast<int>(size & 1);
    TGlobal::Mesh_Transform = static_cast<int>((size >> 1) & 1);
#if !GRELMOTH_EARLIER_REVISION
    Check(std::make_shared<T3DS>()->Load3DSFromStream(
        platform::CreateRamStream(bytes.data(), int64_t(size), true, false), "fuzz.3ds", nullptr));
#endif
    Check(std::make_shared<GRELMOTH_T3DS_KEYFRAME_READER>()->LoadAnim3DSFromStream(
        platform::CreateRamStream(bytes.data(), int64_t(size), true, false), "fuzz.3ds", nullptr));
    ResetTessaloomModule();
    ResetEngine();
    InitTessaloomModule();
    return 0;
}
