// libFuzzer target for the MD2 reader. Run from an empty folder, so texture names inside
// the inputs find nothing on disk; from the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_reader_md2 -close_fd_mask=1 -max_total_time=300 ../corpus/md2
#include "FuzzModel.h"
#include "engine/readers/ReaderBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzModel(
        data, size, [](const std::string& bytes) { return LoadMD2Bytes(bytes, "fuzz.md2", nullptr); },
        MD2FrameStoreFault);
}
