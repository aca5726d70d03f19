// libFuzzer target for the console and its command files: the input is up to four command files, split at each
// byte 0xFF and saved as a.txt to d.txt, and the line "exec a.txt" is entered as if typed; the files may run
// each other and themselves. The game's other parts are not wired, so their commands answer as unknown words;
// entities are real. Afterwards no file may still count as running, the scroll-back and history stay within
// their sizes and the lines run stay within the bound. From the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && tests/fuzz/fuzz_game_console -max_total_time=300 corpus/console
#include "FuzzGameWorld.h"
#include "engine/api/RuntimeError.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/Tessaloom.h"
#include "inc/functions.h"
#include "platform/DebugLog.h"
#include "src/console.h"
#include "src/game.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TempDir folder(true);
    StartFuzzGameWorldOnce();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (char name = 'a'; name <= 'd'; ++name) {
        const std::size_t end = std::min(bytes.find('\xff', start), bytes.size());
        std::ofstream(folder / (std::string(1, name) + ".txt"), std::ios::binary)
            .write(bytes.data() + start, std::streamsize(end - start));
        start = std::min(end + 1, bytes.size());
    }
    try {
        Console::CurrentLine = "exec a.txt";
        Console::Forward();
    } catch (const RuntimeError&) {
        // A run-time error the game shows on its crash screen; the console's own state must still be sound.
    }
    if (Console::ExecDepth != 0 || !Console::ExecRunning.empty() || Console::ExecLines > Console::MaxExecLines ||
        Console::StrHistorySize > Console::StrHistoryLength || Console::CmdHistorySize > Console::CmdHistoryLength ||
        !Console::CurrentLine.empty()) {
        std::fprintf(stderr, "console left unsound: depth %d, running %zu, lines %d, scroll-back %d\n",
                     Console::ExecDepth, Console::ExecRunning.size(), Console::ExecLines, Console::StrHistorySize);
        std::abort();
    }
    RestartFuzzGameWorld();
    return 0;
}
