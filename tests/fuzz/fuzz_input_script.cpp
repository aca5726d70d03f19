// libFuzzer target for the input script (GRELMOTH_INPUT_SCRIPT): the input is the script's text, parsed into
// the events the pump would feed, whole and then in pieces as a file is read. From the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && tests/fuzz/fuzz_input_script -max_total_time=300 corpus/inputscript
#include "platform/Automation.h"
#include "platform/DebugLog.h"
#include "platform/Input.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::SetDebugLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto problems = platform::LoadInputScript(text);
    // What is reported goes to a terminal: a few short lines (a line's number, its quote of about a hundred bytes
    // and its length, and a reason of a few words), no byte that controls it.
    if (problems.size() > 6) __builtin_trap();
    for (const std::string& line : problems) {
        if (line.size() > 256) __builtin_trap();
        for (const char c : line)
            if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7F) __builtin_trap();
    }
    platform::ResetInput();
    // Where a file's pieces end changes nothing: lines, comments and words cut anywhere read the same.
    platform::InputScriptReader reader;
    const size_t piece = size > 0 ? 1 + data[0] % 13 : 1;
    for (size_t at = 0; at < size; at += piece)
        reader.Add(std::string_view(text).substr(at, piece));
    if (reader.Finish() != problems) __builtin_trap();
    platform::ResetInput();
    return 0;
}
