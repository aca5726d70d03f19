// libFuzzer target for the DirectX text reader. Run from the build folder, for example:
//   mkdir -p corpus/x && tests/fuzz/fuzz_seeds corpus
//   tests/fuzz/fuzz_reader_x -close_fd_mask=1 -max_total_time=300 corpus/x
#include "FuzzModel.h"
#include "engine/readers/ReaderBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzModel(data, size, [](const std::string& bytes) { return LoadXBytes(bytes, "fuzz.x", nullptr); });
}
