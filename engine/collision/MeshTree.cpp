// A mesh's collision tree, built from its surfaces when it is stale, and the exact overlap of two meshes.
#include "engine/collision/MeshCollider.h"
#include "engine/collision/TriTri.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <array>

void Mesh::RebuildColTree() {
    if (reset_col_tree == 1) {
        FreeColTree();
        reset_col_tree = 0;
    } else if (c_col_tree) {
        return;
    }

    // The whole soup's size is reserved once, so gathering a mesh of many surfaces copies nothing.
    std::size_t all_tris = 0, all_verts = 0;
    for (const Surface* s : surf_list) {
        const int verts = std::min(s->no_verts, static_cast<int>(s->vert_coords.size() / 3));
        const int count = std::min(s->no_tris, static_cast<int>(s->tris.size() / 3));
        if (verts <= 0 || count <= 0) continue;
        all_tris += count;
        all_verts += verts;
    }
    MeshInfo info;
    info.triangles.reserve(all_tris);
    info.vertices.reserve(all_verts);
    std::vector<int> tris;
    int surface_no = 0;
    for (const Surface* s : surf_list) {
        ++surface_no; // skipped surfaces still use up their number
        const int verts = std::min(s->no_verts, static_cast<int>(s->vert_coords.size() / 3));
        const int count = std::min(s->no_tris, static_cast<int>(s->tris.size() / 3));
        if (verts <= 0 || count <= 0) continue;
        // Offsets are added in full ints, so meshes past 65536 vertices in all keep their triangles.
        const int base = static_cast<int>(info.vertices.size());
        tris.resize(3 * static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            // Surfaces store corners in reverse order; the tree sees them as the API reports them.
            tris[3 * k] = s->tris[3 * k + 2] + base;
            tris[3 * k + 1] = s->tris[3 * k + 1] + base;
            tris[3 * k + 2] = s->tris[3 * k] + base;
        }
        for (int k = 0; k < count; ++k)
            info.AddTriangle(k, tris[3 * k], tris[3 * k + 1], tris[3 * k + 2], surface_no);
        for (int v = 0; v < verts; ++v)
            info.AddVertex(s->vert_coords[3 * v], s->vert_coords[3 * v + 1], -s->vert_coords[3 * v + 2]);
    }
    c_col_tree = MeshCollider::CreateColTree(info);
}

void Mesh::FreeColTree() {
    // Meshes repeated from this one share the tree: none of them may keep it once it is gone.
    for (Mesh* r : repeats)
        if (r->c_col_tree == c_col_tree) r->c_col_tree = nullptr;
    MeshCollider::FreeColTree(c_col_tree);
    c_col_tree = nullptr;
}

namespace {
using WorldTri = std::array<Vector, 3>;

// Every triangle of a mesh in world space, corners as the API reports them.
std::vector<WorldTri> WorldTriangles(const Mesh* mesh) {
    std::vector<WorldTri> out;
    for (const Surface* s : mesh->surf_list) {
        if (s->no_verts == 0 && s->no_tris == 0) continue;
        for (int t = 0; t < s->no_tris; ++t) {
            WorldTri tri;
            for (int c = 0; c < 3; ++c) {
                const int v = s->TriangleVertex(t, c);
                Entity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), mesh, nullptr);
                tri[c] = Vector(Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
            }
            out.push_back(tri);
        }
    }
    return out;
}
} // namespace

bool Mesh::MeshesIntersect(Mesh* mesh_a, Mesh* mesh_b) {
    if (!mesh_a || !mesh_b) return false;
    const std::vector<WorldTri> a = WorldTriangles(mesh_a);
    if (a.empty()) return false;
    const std::vector<WorldTri> b = WorldTriangles(mesh_b);
    for (const WorldTri& p : a)
        for (const WorldTri& q : b)
            if (TriTriIntersect(p[0], p[1], p[2], q[0], q[1], q[2]) ||
                TriTriIntersect(q[2], q[1], q[0], p[2], p[1], p[0]))
                return true;
    return false;
}
