// libFuzzer target for the input script (GRELMOTH_INPUT_SCRIPT): the input is the script's text, parsed into
// the events the pump would feed. From the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && tests/fuzz/fuzz_input_script -max_total_time=300 corpus/inputscript
#include "platform/DebugLog.h"
#include "platform/Input.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::SetDebugLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const auto problems = platform::LoadInputScript(std::string(reinterpret_cast<const char*>(data), size));
    // What is reported goes to a terminal: a few short lines, no byte that controls it.
    if (problems.size() > 6) __builtin_trap();
    for (const std::string& line : problems) {
        if (line.size() > 200) __builtin_trap();
        for (const char c : line)
            if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7F) __builtin_trap();
    }
    platform::ResetInput();
    return 0;
}
