// libFuzzer target for the B3D reader. Run from an empty folder, so texture names inside
// the inputs find nothing on disk; from the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_reader_b3d -close_fd_mask=1 -max_total_time=300 ../corpus/b3d
#include "FuzzModel.h"
#include "engine/readers/ReaderBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzModel(data, size, [](const std::string& bytes) { return LoadB3DBytes(bytes, "fuzz.b3d", nullptr); });
}
