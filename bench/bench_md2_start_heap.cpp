// The MD2 loads of bench_readers (400 frames of 256, 512 and 1,024 vertices: 1x, 2x, 4x) in a program that
// keeps the heap settings it starts with: no WarmHeap here, so big blocks freed by one load may go back to the
// system and come back as fresh pages in the next, as in any program that has not raised the thresholds. The
// time should grow in proportion to the size. The three sizes run in one process, smallest first, as a program
// that loads growing models would.
#include "engine/geometry/Mesh.h"
#include "engine/readers/ReaderBytes.h"
#include "tests/support/MD2Writer.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LoadMD2BytesStartHeap(benchmark::State& state) {
    const int scale = int(state.range(0));
    const std::string bytes = MakeStripMD2(256 * scale, 400);
    for (auto _ : state) {
        Mesh* m = LoadMD2Bytes(bytes, "bench", nullptr);
        if (!m) {
            state.SkipWithError("the model did not load");
            break;
        }
        m->FreeEntity();
    }
    state.SetBytesProcessed(int64_t(bytes.size()) * int64_t(state.iterations()));
}

BENCHMARK(BM_LoadMD2BytesStartHeap)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
