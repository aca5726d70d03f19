// libFuzzer target for a map's files: the first byte gives the length of the map's command file, which follows
// the second; the rest is its model (a 3DS file), saved as data/maps/m.3ds, and when the second byte is odd also
// as the collision model c_m.3ds. Map::LoadMap then loads the map "m" with no window open, as the console's "map"
// command does: the models, the missing sky and thumbnail, and the command file. Afterwards the map's meshes must
// be there and no command file may still count as running. From the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && tests/fuzz/fuzz_game_map -max_total_time=300 corpus/map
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
#include "src/map.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
void Save(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TempDir folder(true);
    StartFuzzGameWorldOnce();
    if (size < 2) return 0;
    const std::size_t text = std::min<std::size_t>(data[0], size - 2);
    Save(folder / "data/bat/maps/m.txt", data + 2, text);
    Save(folder / "data/maps/m.3ds", data + 2 + text, size - 2 - text);
    std::filesystem::remove(folder / "data/maps/c_m.3ds");
    if (data[1] & 1) Save(folder / "data/maps/c_m.3ds", data + 2 + text, size - 2 - text);
    try {
        Map::LoadMap("m");
    } catch (const RuntimeError&) {
        // A run-time error the game shows on its crash screen.
    }
    if (!Map::MapMesh || !Map::CollisionMap || !Map::Skybox || Console::ExecDepth != 0 ||
        !Console::ExecRunning.empty()) {
        std::fprintf(stderr, "map left unsound: model %d, collision %d, sky %d, command file depth %d\n",
                     Map::MapMesh != nullptr, Map::CollisionMap != nullptr, Map::Skybox != nullptr, Console::ExecDepth);
        std::abort();
    }
    RestartFuzzGameWorld();
    return 0;
}
