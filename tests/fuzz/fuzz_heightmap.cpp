// libFuzzer target for heightmaps: the bytes are written to a file and loaded as a terrain and as a geosphere,
// whose arrays must then match their grids. Run from the build folder, for example:
//   mkdir -p corpus && tests/fuzz/fuzz_seeds corpus
//   tests/fuzz/fuzz_heightmap -max_total_time=300 corpus/image
#include "engine/collision/Geosphere.h"
#include "engine/collision/Terrain.h"
#include "engine/geometry/TextureImage.h"
#include "platform/DebugLog.h"
#include "support/EngineFixture.h"

#include <stb/stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        platform::SetDebugLogSink([](const std::string&) {});
        return "/tmp/fuzz_heightmap_" + std::to_string(getpid()) + ".img";
    }();
    // Pictures wider than this are loaded and refused by the unit tests; here they would only spend the run's
    // time on trigonometry for millions of grid points. The header is only read where the loaders would read it.
    int w = 0, h = 0, comp = 0;
    std::string why;
    if (DecoderCanTake(data, size, why) && stbi_info_from_memory(data, int(size), &w, &h, &comp) && w > 1024) return 0;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Terrain* t = Terrain::LoadTerrain(path);
    const size_t side = t ? size_t(t->size) + 1 : 0;
    if (!t || t->height.size() != side * side || t->normals.size() != 3 * side * side) std::abort();
    Geosphere* g = Geosphere::LoadGeosphere(path);
    const size_t gside = g ? size_t(g->size) + 1 : 0;
    if (!g || g->height.size() != gside * gside || g->grid_points.size() != 5 * gside * gside) std::abort();
    ResetEngine();
    return 0;
}
