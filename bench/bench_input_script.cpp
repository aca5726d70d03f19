// Loading an input script of 100,000 and 1,000,000 lines into the event queue, with the frames in descending
// order, ascending order and all on one frame; and a script of lines that are all bad, whose problems are
// reported. Loading happens before the window opens, so its time is time the user waits for nothing.
#include "platform/DebugLog.h"
#include "platform/Input.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

enum Order { kDescending, kAscending, kOneFrame, kAllBad };

std::string Script(int lines, int order) {
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 20);
    for (int i = 0; i < lines; ++i) {
        const int frame = order == kDescending ? lines - i : order == kAscending ? i : 1;
        text += std::to_string(frame);
        text += order == kAllBad ? " keydwn 87\n" : " keydown 87\n";
    }
    return text;
}

void BM_LoadInputScript(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = Script(lines, static_cast<int>(state.range(1)));
    platform::SetDebugLogSink([](const std::string&) {}); // the debug variant would log to the terminal
    for (auto _ : state) {
        state.PauseTiming();
        platform::ResetInput();
        state.ResumeTiming();
        benchmark::DoNotOptimize(platform::LoadInputScript(text));
    }
    platform::ResetInput();
    platform::SetDebugLogSink({});
    state.SetItemsProcessed(state.iterations() * lines);
}

} // namespace

// Second argument: 0 descending frames, 1 ascending, 2 all one frame, 3 every line bad.
BENCHMARK(BM_LoadInputScript)
    ->ArgsProduct({{100000, 1000000}, {kDescending, kAscending, kOneFrame, kAllBad}})
    ->Unit(benchmark::kMillisecond);
