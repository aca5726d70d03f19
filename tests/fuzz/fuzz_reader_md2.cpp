// libFuzzer target for the MD2 reader. Run from an empty folder, so texture names inside
// the inputs find nothing on disk; from the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_reader_md2 -close_fd_mask=1 -max_total_time=300 ../corpus/md2
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ReaderBytes.h"
#include "platform/DebugLog.h"
#include "support/EngineFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The frame store holds every frame's positions and normals one block after another (colours and coordinates
// once), so the shared model check (one block per surface) does not fit; this checks the same things for the
// MD2 layout.
const char* FrameStoreFault(const Mesh* m) {
    if (m->surf_list.size() != 1 || m->anim_surf_list.size() != 1) return "not one frame store and one pose";
    const Surface* s = m->surf_list[0];
    const Surface* a = m->anim_surf_list[0];
    const size_t n = static_cast<size_t>(s->no_verts);
    const size_t frames = a->vert_weight4.size();
    if (s->no_verts < 0 || a->no_verts != s->no_verts) return "vertex counts disagree";
    if (s->vert_coords.size() != 3 * n * frames || s->vert_norm.size() != 3 * n * frames ||
        s->vert_col.size() != 4 * n || s->vert_tex_coords1.size() != 2 * n || s->vert_tex_coords0.size() != 2 * n ||
        a->vert_coords.size() != 3 * n)
        return "arrays do not match the counts";
    if (s->tris.size() != 3 * static_cast<size_t>(s->no_tris)) return "triangle array does not match the count";
    for (unsigned short i : s->tris)
        if (i >= n) return "a triangle names a vertex past the end";
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::SetDebugLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (Mesh* mesh = LoadMD2Bytes(bytes, "fuzz.md2", nullptr)) {
        if (const char* fault = FrameStoreFault(mesh)) {
            std::fprintf(stderr, "unsound model: %s\n", fault);
            std::abort();
        }
    }
    ResetEngine();
    return 0;
}
