#include "engine/geometry/Mesh.h"
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/core/PrintMessage.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <utility>

namespace {
bool Contains(const std::vector<Surface*>& list, const Surface* s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Clears every record outside the meshes that still names one of the surfaces about to be destroyed; gone is
// sorted by address.
void ForgetSurfaces(const std::vector<Surface*>& gone) {
    if (gone.empty()) return;
    const auto in = [&gone](const Surface* s) {
        return std::binary_search(gone.begin(), gone.end(), s, std::less<>());
    };
    if (in(Pick::picked_surface)) Pick::picked_surface = nullptr;
    if (WorldHooks::forget_surfaces) WorldHooks::forget_surfaces(gone);
    for (Entity* e : Entity::entity_list)
        for (CollisionImpact* impact : e->collision)
            if (impact && impact->surf && in(impact->surf)) impact->surf = nullptr;
}

// Deleting many surfaces waits on memory: each surface and its arrays lie wherever the heap put them. These fetch
// what a delete reads ahead of it: the surface, then, once that is at hand, the start of each array and the heap's
// record just before it.
void FetchSurface(const Surface* s) {
    const char* at = reinterpret_cast<const char*>(s);
    for (size_t k = 0; k < sizeof(Surface); k += 64)
        __builtin_prefetch(at + k);
}
void FetchArrays(const Surface* s) {
    if (!s) return;
    for (const void* data :
         {static_cast<const void*>(s->vert_coords.data()), static_cast<const void*>(s->vert_norm.data()),
          static_cast<const void*>(s->vert_tex_coords0.data()), static_cast<const void*>(s->vert_tex_coords1.data()),
          static_cast<const void*>(s->vert_col.data()), static_cast<const void*>(s->tris.data())})
        if (data) __builtin_prefetch(static_cast<const char*>(data) - 16);
}
} // namespace

void Mesh::DestroySurfaces(std::vector<Surface*> gone) {
    std::vector<Surface*> sorted = gone;
    std::sort(sorted.begin(), sorted.end(), std::less<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    ForgetSurfaces(sorted);
    // Newest first, as the list gives them (a mesh lists its surfaces as they were made): each brush then leaves the
    // live list from its end, and the heap takes back its latest blocks first. A list that names a surface twice is
    // taken in address order instead, each once.
    const std::vector<Surface*>& order = sorted.size() == gone.size() ? gone : sorted;
    constexpr size_t kSurfaceAhead = 8, kArraysAhead = 4;
    for (size_t i = order.size(); i-- > 0;) {
        if (i >= kSurfaceAhead) FetchSurface(order[i - kSurfaceAhead]);
        if (i >= kArraysAhead) FetchArrays(order[i - kArraysAhead]);
        delete order[i];
    }
}

// ---------------------------------------------------------------- creation, copy, release

Mesh* Mesh::CreateMesh(Entity* parent) {
    Mesh* m = new Mesh();
    m->class_name = "Mesh";
    m->AddParent(parent);
    entity_list.push_back(m);
    m->UpdateMat(parent == nullptr);
    return m;
}

void Mesh::CopyMeshValues(const Mesh& source) {
    brush.CopyFrom(source.brush);
    anim_mode = source.anim_mode;
    anim_time = source.anim_time;
    anim_speed = source.anim_speed;
    anim_seq = source.anim_seq;
    anim_trans = source.anim_trans;
    anim_dir = source.anim_dir;
    anim_seqs_first = source.anim_seqs_first;
    anim_seqs_last = source.anim_seqs_last;
    no_seqs = source.no_seqs;
    anim_update = source.anim_update;
    baked_frame = source.baked_frame;
    min_x = source.min_x;
    min_y = source.min_y;
    min_z = source.min_z;
    max_x = source.max_x;
    max_y = source.max_y;
    max_z = source.max_z;
}

Entity* Mesh::CopyEntity(Entity* parent) {
    Mesh* m = new Mesh();
    m->CopyEntityPart(*this, parent);
    m->CopyMeshValues(*this);
    m->anim = anim;
    m->anim_render = anim_render;
    // The copy is on animate_list exactly when anim_update asks for it, and anim_list says so; a flag copied
    // without the list entry would keep a later Animate from ever adding the copy.
    if (anim_update != 0) {
        animate_list.push_back(m);
        m->anim_list = 1;
    }
    m->reset_bounds = reset_bounds;

    for (const Surface* s : surf_list) {
        Surface* c = new Surface();
        c->no_verts = s->no_verts;
        c->no_tris = s->no_tris;
        c->vert_coords = s->vert_coords;
        c->vert_norm = s->vert_norm;
        c->vert_tex_coords0 = s->vert_tex_coords0;
        c->vert_tex_coords1 = s->vert_tex_coords1;
        c->vert_col = s->vert_col;
        c->tris = s->tris;
        c->brush->CopyFrom(*s->brush);
        c->vert_array_size = s->vert_array_size;
        c->tri_array_size = s->tri_array_size;
        c->vmin = s->vmin;
        c->vmax = s->vmax;
        c->vbo_enabled = s->vbo_enabled;
#if GRELMOTH_EARLIER_REVISION
        // The earlier revision's copy carries the tangents too.
        c->CopyTangents(*s);
#endif
        m->surf_list.push_back(c);
    }
    // The copy owns every surface it was given, even when this mesh only shares its own.
    m->no_surfs = no_surfs >= 0 ? no_surfs : static_cast<int>(m->surf_list.size());

    for (const Surface* a : anim_surf_list) {
        Surface* c = new Surface();
        c->no_verts = a->no_verts;
        c->vert_coords = a->vert_coords;
        c->vert_bone1_no = a->vert_bone1_no;
        c->vert_bone2_no = a->vert_bone2_no;
        c->vert_bone3_no = a->vert_bone3_no;
        c->vert_bone4_no = a->vert_bone4_no;
        c->vert_weight1 = a->vert_weight1;
        c->vert_weight2 = a->vert_weight2;
        c->vert_weight3 = a->vert_weight3;
        c->vert_weight4 = a->vert_weight4;
        c->vert_array_size = a->vert_array_size;
        c->tri_array_size = a->tri_array_size;
        c->vmin = a->vmin;
        c->vmax = a->vmax;
        c->vbo_enabled = a->vbo_enabled;
        m->anim_surf_list.push_back(c);
    }

    CopyBonesList(m, m->bones);
    return m;
}

void Mesh::DestroyGeometry() {
    std::vector<Surface*> gone;
    if (repeat_of) {
        // A repeated mesh shares its source's surfaces; it destroys only what was added to it since.
        for (Surface* s : surf_list)
            if (!Contains(repeat_of->surf_list, s)) gone.push_back(s);
        for (Surface* s : anim_surf_list)
            if (!Contains(repeat_of->anim_surf_list, s)) gone.push_back(s);
    } else {
        // Without a source every listed surface is this mesh's own, whatever no_surfs says (an MD2 mesh
        // counts -1 for its culling).
        gone.insert(gone.end(), surf_list.begin(), surf_list.end());
        gone.insert(gone.end(), anim_surf_list.begin(), anim_surf_list.end());
        FreeColTree();
    }
    // The meshes repeated from this one lose what is destroyed instead of keeping pointers to it.
    if (!repeats.empty()) {
        const std::unordered_set<Surface*> lost(gone.begin(), gone.end());
        for (Mesh* r : repeats) {
            std::erase_if(r->surf_list, [&lost](Surface* s) { return lost.contains(s); });
            std::erase_if(r->anim_surf_list, [&lost](Surface* s) { return lost.contains(s); });
            if (!gone.empty()) {
                r->no_surfs = static_cast<int>(r->surf_list.size());
                r->c_col_tree = nullptr;
                r->GeometryChanged();
            }
            r->repeat_of = nullptr;
        }
        repeats.clear();
    }
    // Forgotten and deleted with the rest of the free's surfaces, once each: copies of a sprite freed together
    // list the same quad.
    freeing->surfaces.insert(freeing->surfaces.end(), gone.begin(), gone.end());
}

void Mesh::FreeEntity() {
    // The geometry goes inside the free, so that its surfaces are settled with the whole subtree's.
    const FreeScope scope(this);
    DestroyGeometry();
    if (repeat_of) {
        repeat_of->repeats.remove(this);
        repeat_of = nullptr;
        c_col_tree = nullptr;
    }
    surf_list.clear();
    anim_surf_list.clear();
    // The bones go with the children, and each takes itself off bones as it goes.
    Entity::FreeEntity();
    delete this;
}

void Surface::FreeSurface(Surface* surf) {
    if (!surf) return;
    for (Entity* e : Entity::entity_list) {
        Mesh* m = dynamic_cast<Mesh*>(e);
        if (!m) continue;
        const auto before = m->surf_list.size();
        std::erase(m->surf_list, surf);
        if (m->surf_list.size() != before) {
            if (m->no_surfs > 0) m->no_surfs = static_cast<int>(m->surf_list.size());
            m->reset_bounds = 1;
            m->reset_col_tree = 1;
        }
        std::erase(m->anim_surf_list, surf);
    }
    Mesh::DestroySurfaces({surf});
}

// ---------------------------------------------------------------- surfaces

Surface* Mesh::AppendSurface() {
    Surface* s = new Surface();
    surf_list.push_back(s);
    ++no_surfs;
    GeometryChanged();
    return s;
}

Surface* Mesh::CreateSurface(const Brush* b) {
    Surface* s = AppendSurface();
    if (b) s->brush->CopyFrom(*b);
    return s;
}

Surface* Mesh::GetSurface(int n) const {
    if (n < 1 || n > static_cast<int>(surf_list.size())) return nullptr;
    return surf_list[n - 1];
}

void Mesh::AddMesh(Mesh* source, Mesh* dest) {
    if (!source || !dest) {
        PrintMessage("AddMesh: a mesh is missing, nothing added");
        return;
    }
    // Counts are taken before anything is appended, so a mesh added to itself doubles once.
    const int surfaces = source->no_surfs;
    for (int i = 1; i <= surfaces; ++i) {
        const Surface* s = source->GetSurface(i);
        if (!s || (s->no_verts == 0 && s->no_tris == 0)) continue;

        Surface* d = nullptr;
        for (Surface* candidate : dest->surf_list)
            if (Brush::CompareBrushes(candidate->brush, s->brush)) {
                d = candidate;
                break;
            }
        const bool fresh = d == nullptr;
        if (fresh) {
            d = new Surface();
            dest->surf_list.push_back(d);
            ++dest->no_surfs;
            dest->GeometryChanged();
        }

        const int n = d->no_verts;
        const int nv = std::min({s->VertsIn(s->vert_coords, 3), s->VertsIn(s->vert_norm, 3), s->VertsIn(s->vert_col, 4),
                                 s->VertsIn(s->vert_tex_coords0, 2)});
        const int nt = s->TrisHeld();
        const int room = std::min(nv, SURFACE_MAX_VERTS - n);
        if (room < nv)
            PrintMessage("AddMesh: a surface holds at most %d vertices; %d vertices and their triangles dropped",
                         SURFACE_MAX_VERTS, nv - room);
        else if (nv < s->no_verts)
            PrintMessage("AddMesh: only %d of %d vertices are whole; the triangles of the others are dropped", nv,
                         s->no_verts);
        for (int v = 0; v < room; ++v) {
            const float x = s->vert_coords[3 * v], y = s->vert_coords[3 * v + 1], z = -s->vert_coords[3 * v + 2];
            const float r = s->vert_col[4 * v] * 255, g = s->vert_col[4 * v + 1] * 255;
            const float b = s->vert_col[4 * v + 2] * 255, a = s->vert_col[4 * v + 3];
            const float nx = s->vert_norm[3 * v], ny = s->vert_norm[3 * v + 1], nz = -s->vert_norm[3 * v + 2];
            const float u0 = s->vert_tex_coords0[2 * v], v0 = s->vert_tex_coords0[2 * v + 1];
            const float u1 = s->VertexU(v, 1), v1 = s->VertexV(v, 1);
            const int vid = d->AddVertex(x, y, z);
            d->VertexColor(vid, r, g, b, a);
            d->VertexNormal(vid, nx, ny, nz);
            d->VertexTexCoords(vid, u0, v0, 0, 0);
            d->VertexTexCoords(vid, u1, v1, 0, 1);
#if GRELMOTH_EARLIER_REVISION
            // The earlier revision carries over the tangents the source has set.
            if (s->has_tangents & SURF_HAS_TANGENTS)
                d->VertexTangent(vid, s->VertexTX(v), s->VertexTY(v), s->VertexTZ(v));
            if (s->has_tangents & SURF_HAS_BITANGENTS)
                d->VertexBitangent(vid, s->VertexBX(v), s->VertexBY(v), s->VertexBZ(v));
#endif
        }
        for (int t = 0; t < nt; ++t) {
            const int a = s->tris[3 * t + 2], b = s->tris[3 * t + 1], c = s->tris[3 * t];
            // A triangle naming a vertex that was not carried over would index past the new arrays.
            if (a >= room || b >= room || c >= room) continue;
            d->AddTriangle(a + n, b + n, c + n);
        }
        if (fresh) d->brush->CopyFrom(*s->brush);
        d->reset_vbo = SURF_CHANGED_ALL;
    }
    dest->GeometryChanged();
}

Mesh* Mesh::CopyMesh(Entity* parent) {
    Mesh* m = CreateMesh(parent);
    AddMesh(this, m);
    return m;
}

// ---------------------------------------------------------------- material and colour

void Mesh::PaintMesh(const Brush* b) {
    if (!b) {
        PrintMessage("PaintMesh: no brush given, ignored");
        return;
    }
    for (Surface* s : surf_list)
        s->brush->CopyFrom(*b);
}

void Mesh::ShadeMesh(Shader* shader) {
    for (Surface* s : surf_list)
        s->ShaderMat = shader;
}

void Mesh::MeshColor(float r, float g, float b, float a) {
    for (Surface* s : surf_list)
        s->SurfaceColor(r, g, b, a);
}

void Mesh::MeshColor(float r, float g, float b) {
    for (Surface* s : surf_list)
        s->SurfaceColor(r, g, b);
}

void Mesh::MeshRed(float r) {
    for (Surface* s : surf_list)
        s->SurfaceRed(r);
}

void Mesh::MeshGreen(float g) {
    for (Surface* s : surf_list)
        s->SurfaceGreen(g);
}

void Mesh::MeshBlue(float b) {
    for (Surface* s : surf_list)
        s->SurfaceBlue(b);
}

void Mesh::MeshAlpha(float a) {
    for (Surface* s : surf_list)
        s->SurfaceAlpha(a);
}

// ---------------------------------------------------------------- geometry

void Mesh::ScaleMesh(float x, float y, float z) {
    for (Surface* s : surf_list) {
        float* p = s->vert_coords.data();
        for (int v = 0, n = s->VertsIn(s->vert_coords, 3); v < n; ++v, p += 3) {
            p[0] *= x;
            p[1] *= y;
            p[2] *= z;
        }
        s->reset_vbo |= SURF_CHANGED_COORDS;
    }
    GeometryChanged();
}

namespace {
// out = the 3x3 part of m times (x, y, z), plus the translation when point is true.
inline void Apply3(const Matrix& m, float* p, bool point) {
    const float x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 3; ++j) {
        float r = m.grid[0][j] * x + m.grid[1][j] * y + m.grid[2][j] * z;
        if (point) r += m.grid[3][j];
        p[j] = r;
    }
}

#if GRELMOTH_EARLIER_REVISION
// The earlier revision turns the tangents and bitangents a surface has set together with its normals; the
// caller marks the change as it does for the normals.
void TurnTangents(Surface* s, const Matrix& m) {
    for (auto [bit, array] :
         {std::pair{SURF_HAS_TANGENTS, &s->vert_tan}, std::pair{SURF_HAS_BITANGENTS, &s->vert_bitan}}) {
        if (!(s->has_tangents & bit)) continue;
        for (int v = 0, n = s->VertsIn(*array, 3); v < n; ++v)
            Apply3(m, &(*array)[3 * v], false);
    }
}
#endif
} // namespace

void Mesh::RotateMesh(float pitch, float yaw, float roll) {
    Matrix r;
    r.Rotate(pitch, yaw, roll);
    for (Surface* s : surf_list) {
        for (int v = 0, n = s->VertsIn(s->vert_coords, 3); v < n; ++v)
            Apply3(r, &s->vert_coords[3 * v], false);
        for (int v = 0, n = s->VertsIn(s->vert_norm, 3); v < n; ++v)
            Apply3(r, &s->vert_norm[3 * v], false);
        s->reset_vbo |= SURF_CHANGED_COORDS | SURF_CHANGED_NORMALS;
#if GRELMOTH_EARLIER_REVISION
        // The earlier revision turns tangents with the normals.
        TurnTangents(s, r);
        if (s->has_tangents != 0) s->reset_vbo |= SURF_CHANGED_TANGENTS;
#endif
    }
    GeometryChanged();
}

void Mesh::PositionMesh(float x, float y, float z) {
    for (Surface* s : surf_list) {
        float* p = s->vert_coords.data();
        for (int v = 0, n = s->VertsIn(s->vert_coords, 3); v < n; ++v, p += 3) {
            p[0] += x;
            p[1] += y;
            p[2] -= z;
        }
        s->reset_vbo |= SURF_CHANGED_COORDS;
    }
    GeometryChanged();
}

void Mesh::TransformMesh(const Matrix& m) {
    for (Surface* s : surf_list) {
        for (int v = 0, n = s->VertsIn(s->vert_coords, 3); v < n; ++v)
            Apply3(m, &s->vert_coords[3 * v], true);
        for (int v = 0, n = s->VertsIn(s->vert_norm, 3); v < n; ++v)
            Apply3(m, &s->vert_norm[3 * v], false);
#if GRELMOTH_EARLIER_REVISION
        // The earlier revision turns tangents with the normals.
        TurnTangents(s, m);
#endif
    }
}

void Mesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
    if (uniform == 1) {
        const float mw = MeshWidth(), mh = MeshHeight(), md = MeshDepth();
        const float rw = mw / width, rh = mh / height, rd = md / depth;
        if (rw >= rh && rw >= rd) {
            y += (height - mh / rw) / 2;
            z += (depth - md / rw) / 2;
            height = mh / rw;
            depth = md / rw;
        } else if (rh > rd) {
            x += (width - mw / rh) / 2;
            z += (depth - md / rh) / 2;
            width = mw / rh;
            depth = md / rh;
        } else {
            x += (width - mw / rd) / 2;
            y += (height - mh / rd) / 2;
            width = mw / rd;
            height = mh / rd;
        }
    }
    const float fx = MeshWidth() / width, fy = MeshHeight() / height, fz = MeshDepth() / depth;

    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Surface* s : surf_list)
        for (int v = 0, n = s->VertsIn(s->vert_coords, 3); v < n; ++v) {
            const float p[3] = {s->vert_coords[3 * v], s->vert_coords[3 * v + 1], -s->vert_coords[3 * v + 2]};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
    const float target[3] = {x, y, z};
    const float size[3] = {width, height, depth};
    const float factor[3] = {fx, fy, fz};
    float scale[3];
    bool flat[3];
    for (int k = 0; k < 3; ++k) {
        const float extent = hi[k] - lo[k];
        flat[k] = extent > -0.0001f && extent < 0.0001f;
        scale[k] = flat[k] ? 0 : size[k] / extent;
    }
    for (Surface* s : surf_list) {
        for (int v = 0, n = s->VertsIn(s->vert_coords, 3); v < n; ++v) {
            float* p = &s->vert_coords[3 * v];
            const float api[3] = {p[0], p[1], -p[2]};
            float out[3];
            for (int k = 0; k < 3; ++k)
                out[k] = flat[k] ? target[k] : target[k] + (api[k] - lo[k]) * scale[k];
            p[0] = out[0];
            p[1] = out[1];
            p[2] = -out[2];
        }
        // Normals scale with the fit, in API space (the z sign cancels), and are not normalised again.
        for (int v = 0, n = s->VertsIn(s->vert_norm, 3); v < n; ++v)
            for (int k = 0; k < 3; ++k)
                s->vert_norm[3 * v + k] *= factor[k];
        s->reset_vbo |= SURF_CHANGED_COORDS | SURF_CHANGED_NORMALS;
    }
    GeometryChanged();
}

void Mesh::FlipMesh() {
    for (Surface* s : surf_list) {
        for (int t = 0, n = s->TrisHeld(); t < n; ++t)
            std::swap(s->tris[3 * t], s->tris[3 * t + 2]);
        for (float& n : s->vert_norm)
            n = -n;
        s->reset_vbo |= SURF_CHANGED_NORMALS | SURF_CHANGED_TRIS;
#if GRELMOTH_EARLIER_REVISION
        // The earlier revision flips the tangents it has set with the normals.
        if (s->has_tangents & SURF_HAS_TANGENTS)
            for (float& t : s->vert_tan)
                t = -t;
        if (s->has_tangents & SURF_HAS_BITANGENTS)
            for (float& t : s->vert_bitan)
                t = -t;
        if (s->has_tangents != 0) s->reset_vbo |= SURF_CHANGED_TANGENTS;
#endif
    }
    reset_col_tree = 1;
}

void Mesh::UpdateNormals() {
    for (Surface* s : surf_list)
        s->UpdateNormals();
}

// ---------------------------------------------------------------- bounds

void Mesh::RecalcBounds() {
    reset_bounds = 0;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    // Surfaces are counted by no_surfs, so a mesh that shares its surfaces (-1) measures none.
    const int count = std::min(no_surfs, static_cast<int>(surf_list.size()));
    for (int i = 0; i < count; ++i) {
        const Surface* s = surf_list[i];
        for (int v = 0, n = s->VertsIn(s->vert_coords, 3); v < n; ++v) {
            const float p[3] = {s->vert_coords[3 * v], s->vert_coords[3 * v + 1], -s->vert_coords[3 * v + 2]};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
    }
    min_x = lo[0];
    min_y = lo[1];
    min_z = lo[2];
    max_x = hi[0];
    max_y = hi[1];
    max_z = hi[2];
    if (cull_radius >= 0) {
        const float w = max_x - min_x, h = max_y - min_y, d = max_z - min_z;
        float e;
        if (w >= h && w >= d)
            e = w;
        else if (h >= d)
            e = h;
        else
            e = d;
        // The half extent's diagonal; squaring keeps it positive for a mesh with no vertices.
        const float r = e / 2;
        cull_radius = std::sqrt(r * r + r * r + r * r);
    }
}

void Mesh::GetBounds() {
    if (reset_bounds == 1) RecalcBounds();
}

float Mesh::MeshWidth() {
    GetBounds();
    return max_x - min_x;
}

float Mesh::MeshHeight() {
    GetBounds();
    return max_y - min_y;
}

float Mesh::MeshDepth() {
    GetBounds();
    return max_z - min_z;
}

void Mesh::MeshCullRadius(Entity* ent, float radius) {
    if (!ent) return;
    ent->cull_radius = -radius;
}

// ---------------------------------------------------------------- animation data, lighting, blending

void Mesh::SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3, float weight3,
                    int bone4, float weight4) {
    if (anim_surf_list.empty()) {
        PrintMessage("SkinMesh: the mesh has no animation surfaces, ignored");
        return;
    }
    Surface* a = anim_surf_list.back();
    if (surf_no >= 1 && surf_no <= static_cast<int>(anim_surf_list.size())) a = anim_surf_list[surf_no - 1];
    std::vector<int>* ids[4] = {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no};
    std::vector<float>* weights[4] = {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4};
    for (int k = 0; k < 4; ++k) {
        if (vid < 0 || vid >= static_cast<int>(ids[k]->size()) || vid >= static_cast<int>(weights[k]->size())) {
            PrintMessage("SkinMesh: vertex %d has no bone slot, ignored", vid);
            return;
        }
    }
    const int bone[4] = {bone1, bone2, bone3, bone4};
    const float weight[4] = {weight1, weight2, weight3, weight4};
    for (int k = 0; k < 4; ++k) {
        (*ids[k])[vid] = bone[k];
        (*weights[k])[vid] = weight[k];
    }
}

#if !GRELMOTH_EARLIER_REVISION
void Mesh::LightMesh(float red, float green, float blue, float range, float light_x, float light_y, float light_z) {
    for (Surface* s : surf_list) {
        const int n =
            std::min({s->VertsIn(s->vert_coords, 3), s->VertsIn(s->vert_norm, 3), s->VertsIn(s->vert_col, 4)});
        for (int v = 0; v < n; ++v) {
            float add = 1;
            if (range != 0) {
                const float lx = light_x - s->VertexX(v), ly = light_y - s->VertexY(v), lz = light_z - s->VertexZ(v);
                const float nx = s->VertexNX(v), ny = s->VertexNY(v), nz = s->VertexNZ(v);
                const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
                const float c = (lx * nx + ly * ny + lz * nz) / std::sqrt(nx * nx + ny * ny + nz * nz);
                if (!(c > 0)) continue;
                add = (range / d) * (c / d);
            }
            s->VertexColor(v, s->VertexRed(v) + red * add, s->VertexGreen(v) + green * add,
                           s->VertexBlue(v) + blue * add, s->VertexAlpha(v));
        }
    }
}
#endif

namespace {
bool NeedsBlending(const Brush& b) {
    const bool see_through = b.alpha < 1 || b.blend == 2 || b.blend == 3 || (b.fx & 32) != 0;
    return see_through && (b.tex[0] == nullptr || b.tex[0]->blend != 0);
}
} // namespace

int Mesh::Alpha() {
    int result = NeedsBlending(brush) ? 1 : 0;
    // Once one surface needs blending, every later one is drawn blended too.
    for (Surface* s : surf_list) {
        s->alpha_enable = 0;
        if (NeedsBlending(*s->brush) || result == 1) {
            s->alpha_enable = 1;
            result = 1;
        }
    }
    return result;
}

// ---------------------------------------------------------------- collision tree

void Mesh::TreeCheck() {
    if (repeat_of) {
        repeat_of->TreeCheck();
        c_col_tree = repeat_of->c_col_tree;
        return;
    }
    RebuildColTree();
    for (Mesh* r : repeats)
        r->c_col_tree = c_col_tree;
}
