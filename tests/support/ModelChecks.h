#pragma once
// Checks that a loaded model is safe to draw and collide: every triangle names a vertex of its surface and every
// array holds what the counts say. Used by the reader tests and the fuzz targets.
#include "engine/core/Entity.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <string>

/// The first fault found in one surface, or an empty string.
inline std::string SurfaceFault(const Surface* s) {
    const size_t n = static_cast<size_t>(s->no_verts);
    if (s->no_verts < 0 || s->no_tris < 0) return "negative count";
    if (s->vert_coords.size() != 3 * n || s->vert_norm.size() != 3 * n || s->vert_col.size() != 4 * n ||
        s->vert_tex_coords0.size() != 2 * n || s->vert_tex_coords1.size() < 2 * n)
        return "vertex arrays do not match the vertex count";
    if (s->tris.size() != 3 * static_cast<size_t>(s->no_tris)) return "triangle array does not match the count";
    for (unsigned short i : s->tris)
        if (i >= n) return "a triangle names a vertex past the end";
    return {};
}

/// The first fault found in a mesh hierarchy, or an empty string.
inline std::string ModelFault(const Entity* e) {
    if (const Mesh* m = dynamic_cast<const Mesh*>(e)) {
        if (m->no_surfs != static_cast<int>(m->surf_list.size())) return "no_surfs does not match surf_list";
        for (const Surface* s : m->surf_list)
            if (std::string f = SurfaceFault(s); !f.empty()) return f;
        for (const Surface* a : m->anim_surf_list) {
            const size_t n = static_cast<size_t>(a->no_verts);
            if (a->vert_coords.size() != 3 * n || a->vert_weight1.size() < n || a->vert_bone4_no.size() < n)
                return "animation surface arrays do not match";
        }
    }
    for (const Entity* c : e->child_list)
        if (std::string f = ModelFault(c); !f.empty()) return f;
    return {};
}

/// The first fault found in an MD2 mesh, or an empty string. Its frame store holds every frame's positions and
/// normals one block after another (colours and coordinates once), so ModelFault (one block per surface) does
/// not fit; this checks the same things for that layout.
inline std::string MD2FrameStoreFault(const Mesh* m) {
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
    return {};
}
