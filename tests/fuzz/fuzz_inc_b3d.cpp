// libFuzzer target for the object layer's B3D reader (the same seeds as the engine's B3D reader). Run from an
// empty folder, so texture names inside the inputs find nothing on disk; from the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_inc_b3d -close_fd_mask=1 -max_total_time=300 ../corpus/b3d
#include "FuzzIncModel.h"
#include "inc/TB3D.h"
#include "support/ModelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzIncModel(
        data, size, [](const platform::StreamPtr& s) { return TB3D::LoadAnimB3DFromStream(s, "fuzz.b3d", nullptr); },
        [](Mesh* mesh) { return ModelFault(mesh); });
}
