// libFuzzer target for the object layer's MD2 reader (the same seeds as the engine's MD2 reader). From the
// build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_inc_md2 -close_fd_mask=1 -max_total_time=300 ../corpus/md2
#include "FuzzIncModel.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "inc/TMD2.h"

namespace {

// Every frame's positions and normals one block after another; colours and coordinates once.
std::string FrameStoreFault(const Mesh* m) {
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
    return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzIncModel(
        data, size, [](const platform::StreamPtr& s) { return TMD2::LoadMD2FromStream(s, "fuzz.md2", nullptr); },
        FrameStoreFault);
}
