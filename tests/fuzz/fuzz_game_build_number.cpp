// libFuzzer target for the build-number file: the input is the file; it is raised by one, and the number the
// new file declares must be the old one plus one (an unreadable first line counts as 0). From the build folder:
//   tests/fuzz/fuzz_seeds corpus && tests/fuzz/fuzz_game_build_number -max_total_time=300 corpus/buildnumber
#include "platform/DebugLog.h"
#include "src/version.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TempDir folder;
    static const std::string path = folder / "versionnum.qnl";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // The first line as the platform reads it: up to a line feed or a zero byte, carriage returns dropped.
    std::string line;
    for (std::size_t i = 0; i < size && data[i] != '\n' && data[i] != 0; ++i)
        if (data[i] != '\r') line.push_back(static_cast<char>(data[i]));
    const std::uint32_t before = line.empty() ? 0u : static_cast<std::uint32_t>(BuildNumberInLine(line));
    if (!IncrementAutoBuildNumber(path)) std::abort();
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string expected =
        "Global AutoBuildNumber$ = \"" + std::to_string(static_cast<int>(before + 1u)) + "\"\r\n";
    if (written != expected) {
        std::fprintf(stderr, "wrote '%s', expected '%s'\n", written.c_str(), expected.c_str());
        std::abort();
    }
    return 0;
}
