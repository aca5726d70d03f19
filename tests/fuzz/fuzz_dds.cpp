// Feeds arbitrary bytes to the DDS parser, with and without the vertical flip, and walks every level it
// accepts so that any pixel pointer outside the file's bytes is read and caught.
// Run from an empty folder, so texture names inside the inputs find nothing on disk; from the build
// folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_dds -max_total_time=300 ../corpus/dds
#include "engine/geometry/DDS.h"

#include <cstddef>
#include <cstdint>

namespace {
unsigned Touch(const DDSSurface& s) {
    unsigned sum = 0;
    if (s.pixels && s.size > 0) sum += s.pixels[0] + s.pixels[s.size - 1];
    for (const DDSSurface& level : s.levels)
        sum += Touch(level);
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (bool flip : {false, true}) {
        std::unique_ptr<DDSSurface> image = ParseDDS(std::vector<unsigned char>(data, data + size), flip);
        if (!image) continue;
        volatile unsigned sink = Touch(*image);
        (void)sink;
        image->Release();
    }
    return 0;
}
