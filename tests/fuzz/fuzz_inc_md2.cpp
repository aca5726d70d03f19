// libFuzzer target for the object layer's MD2 reader (the same seeds as the engine's MD2 reader). From the
// build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_inc_md2 -close_fd_mask=1 -max_total_time=300 ../corpus/md2
#include "FuzzIncModel.h"
#include "inc/TMD2.h"
#include "support/ModelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzIncModel(
        data, size, [](const platform::StreamPtr& s) { return TMD2::LoadMD2FromStream(s, "fuzz.md2", nullptr); },
        MD2FrameStoreFault);
}
