// Constructive solid geometry on triangle soups: each mesh's triangles are cut by the planes of the other's
// that they cross, every piece is classed inside or outside the other mesh by a ray, and the wanted pieces
// are merged into a new mesh.
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <list>
#include <memory>

namespace {

/// Cut passes run in pairs until a pair changes nothing; inexact arithmetic could otherwise keep cutting.
constexpr int kMaxPassPairs = 16;
/// No further cuts once this many pieces exist, so hostile meshes cannot exhaust memory.
constexpr size_t kMaxRecords = 2000000;

struct Corner {
    float x, y, z, u, v;
};

/// One triangle being processed: corners in the entity convention, unit normal, plane constant and the
/// number of the cutter that made it.
struct CSGTriangle {
    Mesh* mesh;
    Surface* surf;
    Corner c[3];
    float nx = 0, ny = 0, nz = 0;
    float d = 0;
    int gen = 0;
    float min[3], max[3];
};

std::list<std::unique_ptr<CSGTriangle>> csg_list;

float Dist2(const Corner& a, const Corner& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

/// Height over edge 0->1 and the smallest squared side, the two measures that make a piece too thin.
void Thinness(const Corner c[3], float& height, float& min_side2) {
    const float s0 = Dist2(c[0], c[1]), s1 = Dist2(c[1], c[2]), s2 = Dist2(c[2], c[0]);
    min_side2 = std::min({s0, s1, s2});
    const double a = std::sqrt(double(s0)), b = std::sqrt(double(s1)), e = std::sqrt(double(s2));
    const double p = (a + b + e) / 2;
    const double area = std::sqrt(std::max(0.0, p * (p - a) * (p - b) * (p - e)));
    height = a > 0 ? static_cast<float>(2 * area / a) : 0;
}

/// Appends a record for the triangle, unless it is too thin to keep.
void MakeRecord(Mesh* mesh, Surface* surf, const Corner& a, const Corner& b, const Corner& c, int gen) {
    const Corner corners[3] = {a, b, c};
    float height, min_side2;
    Thinness(corners, height, min_side2);
    if (!(height >= 0.01f) || !(min_side2 >= 0.0001f)) return;
    auto t = std::make_unique<CSGTriangle>();
    t->mesh = mesh;
    t->surf = surf;
    std::copy(corners, corners + 3, t->c);
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float e2[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len != 0)
        for (float& k : n) k /= len;
    t->nx = n[0], t->ny = n[1], t->nz = n[2];
    t->d = -(a.x * n[0] + a.y * n[1] + a.z * n[2]);
    t->gen = gen;
    for (int k = 0; k < 3; ++k) {
        const float v[3] = {corners[0].x, corners[1].x, corners[2].x};
        const float w[3] = {corners[0].y, corners[1].y, corners[2].y};
        const float z[3] = {corners[0].z, corners[1].z, corners[2].z};
        const float* axis = k == 0 ? v : k == 1 ? w : z;
        t->min[k] = std::min({axis[0], axis[1], axis[2]});
        t->max[k] = std::max({axis[0], axis[1], axis[2]});
    }
    csg_list.push_back(std::move(t));
}

/// A copy of m with every vertex moved into world space.
Mesh* WorldCopy(Mesh* m) {
    Mesh* w = m->CopyMesh(nullptr);
    for (Surface* s : w->surf_list) {
        for (int v = 0; v < s->no_verts; ++v) {
            Entity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), m, nullptr);
            s->VertexCoords(v, Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
            Entity::TFormNormal(s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v), m, nullptr);
            s->VertexNormal(v, Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
        }
        s->reset_vbo |= SURF_CHANGED_COORDS;
    }
    w->reset_col_tree = 1;
    w->reset_bounds = 1;
    return w;
}

Corner VertexCorner(const Surface* s, int v) {
    return {s->VertexX(v), s->VertexY(v), s->VertexZ(v), s->VertexU(v, 0), s->VertexV(v, 0)};
}

void ReadTriangles(Mesh* w) {
    for (Surface* s : w->surf_list)
        for (int t = 0, n = s->TrisHeld(); t < n; ++t)
            MakeRecord(w, s, VertexCorner(s, s->TriangleVertex(t, 0)), VertexCorner(s, s->TriangleVertex(t, 1)),
                       VertexCorner(s, s->TriangleVertex(t, 2)), 0);
}

/// The crossings of t's edges 0->1, 1->2, 2->0 with the plane of cutter; returns how many edges are crossed.
int Crossings(const CSGTriangle& t, const CSGTriangle& cutter, bool crossed[3], Corner x[3]) {
    int count = 0;
    for (int e = 0; e < 3; ++e) {
        const Corner& p = t.c[e];
        const Corner& q = t.c[(e + 1) % 3];
        crossed[e] = false;
        const float denom = cutter.nx * (q.x - p.x) + cutter.ny * (q.y - p.y) + cutter.nz * (q.z - p.z);
        if (!(std::fabs(denom) >= 0.0001f)) continue;
        const float s = -(cutter.d + cutter.nx * p.x + cutter.ny * p.y + cutter.nz * p.z) / denom;
        if (!(s >= 0 && s <= 1)) continue;
        Corner& c = x[e];
        c.x = p.x + s * (q.x - p.x);
        c.y = p.y + s * (q.y - p.y);
        c.z = p.z + s * (q.z - p.z);
        const float to_p = std::sqrt(Dist2(p, c)), to_q = std::sqrt(Dist2(c, q));
        const float f = to_p + to_q != 0 ? to_p / (to_p + to_q) : 0;
        c.u = p.u + (q.u - p.u) * f;
        c.v = p.v + (q.v - p.v) * f;
        crossed[e] = true;
        ++count;
    }
    return count;
}

/// Cuts t by the cutter's plane into pieces appended to csg_list, each keeping t's winding.
void Cut(const CSGTriangle& t, const CSGTriangle& cutter, int gen) {
    bool crossed[3];
    Corner x[3];
    if (Crossings(t, cutter, crossed, x) == 0) return;
    const Corner* v = t.c;
    auto make = [&](const Corner& a, const Corner& b, const Corner& c) { MakeRecord(t.mesh, t.surf, a, b, c, gen); };
    if (crossed[0] && crossed[1] && crossed[2]) {
        // The plane runs through a corner: the crossing farthest from every corner is the real one, and the
        // triangle splits along the line from the opposite corner to it.
        int far_edge = 0;
        float farthest = -1;
        for (int e = 0; e < 3; ++e) {
            const float near = std::min(Dist2(x[e], v[e]), Dist2(x[e], v[(e + 1) % 3]));
            if (near > farthest) farthest = near, far_edge = e;
        }
        const int k = (far_edge + 2) % 3;
        make(v[k], v[(k + 1) % 3], x[far_edge]);
        make(v[k], x[far_edge], v[(k + 2) % 3]);
        return;
    }
    if (crossed[0] && crossed[1]) {
        make(v[0], x[0], x[1]), make(v[0], x[1], v[2]), make(x[0], v[1], x[1]);
    } else if (crossed[1] && crossed[2]) {
        make(v[0], v[1], x[2]), make(x[2], v[1], x[1]), make(x[2], x[1], v[2]);
    } else if (crossed[0] && crossed[2]) {
        make(v[0], x[0], x[2]), make(x[0], v[1], x[2]), make(x[2], v[1], v[2]);
    } else if (crossed[0]) {
        make(v[0], x[0], v[2]), make(x[0], v[1], v[2]);
    } else if (crossed[1]) {
        make(v[1], x[1], v[0]), make(x[1], v[2], v[0]);
    } else {
        make(v[2], x[2], v[1]), make(x[2], v[0], v[1]);
    }
}

bool BoxesOverlap(const CSGTriangle& a, const CSGTriangle& b) {
    for (int k = 0; k < 3; ++k) {
        const float a_max = std::max(a.max[k], a.min[k] + 0.01f);
        const float b_max = std::max(b.max[k], b.min[k] + 0.01f);
        if (a.min[k] > b_max || b.min[k] > a_max) return false;
    }
    return true;
}

bool CutTest(const CSGTriangle& t, const CSGTriangle& cutter) {
    bool crossed[3];
    Corner x[3];
    return Crossings(t, cutter, crossed, x) > 0;
}

/// One pass: every triangle of m is cut by every triangle of the other mesh that it crosses.
void CutPass(Mesh* m) {
    for (auto& r : csg_list) r->gen = 0;
    int g = 0;
    // The cutters are the records present at the start that are not m's; only m's records are replaced.
    std::vector<CSGTriangle*> cutters;
    for (auto& r : csg_list)
        if (r->mesh != m) cutters.push_back(r.get());
    for (CSGTriangle* c : cutters) {
        ++g;
        for (auto it = csg_list.begin(); it != csg_list.end();) {
            CSGTriangle& t = **it;
            if (t.mesh == m && t.gen < g && csg_list.size() < kMaxRecords && BoxesOverlap(t, *c) &&
                CutTest(t, *c) && CutTest(*c, t)) {
                Cut(t, *c, g);
                it = csg_list.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void CutUntilSettled(Mesh* m) {
    for (int pair = 0; pair < kMaxPassPairs; ++pair) {
        const size_t before = csg_list.size();
        CutPass(m);
        CutPass(m);
        if (csg_list.size() == before) return;
    }
}

struct RayTri {
    float a[3], b[3], c[3];
};

/// The ray-triangle test from the edge vectors, one-sided: a hit needs the ray to meet the triangle's front as its corners run. The
/// distance along the ray, or a negative number for no hit.
float RayHit(const float o[3], const float dir[3], const float* a, const float* b, const float* c) {
    const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float p[3] = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2],
                        dir[0] * e2[1] - dir[1] * e2[0]};
    const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (!(det < 0) || std::fabs(det) < 0.00001f) return -1;
    const float s[3] = {o[0] - a[0], o[1] - a[1], o[2] - a[2]};
    const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    if (u < 0 || u > 1) return -1;
    const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const float v = (dir[0] * q[0] + dir[1] * q[1] + dir[2] * q[2]) / det;
    if (v < 0 || u + v > 1) return -1;
    const float t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    return t < 0 ? -1 : t;
}

/// A new surface painted like full, placed right after it in w, for the pieces that no longer fit in full.
Surface* FurtherSurface(Mesh* w, Surface* full) {
    Surface* further = w->CreateSurface(full->brush);
    std::vector<Surface*>& list = w->surf_list;
    list.pop_back();
    list.insert(std::find(list.begin(), list.end(), full) + 1, further);
    return further;
}

/// Whether every surface of from fits, whole, in the surface Mesh::AddMesh would append it to.
bool AddMeshFits(const Mesh* from, const Mesh* into) {
    std::vector<std::pair<const Brush*, int>> dest;
    for (const Surface* s : into->surf_list) dest.emplace_back(s->brush, s->no_verts);
    for (const Surface* s : from->surf_list) {
        if (s->no_verts == 0 && s->no_tris == 0) continue;
        auto d = std::find_if(dest.begin(), dest.end(),
                              [&](const auto& e) { return Brush::CompareBrushes(e.first, s->brush); });
        if (d == dest.end()) dest.emplace_back(s->brush, s->no_verts);
        else if ((d->second += s->no_verts) > SURFACE_MAX_VERTS) return false;
    }
    return true;
}

/// Merges from's surfaces into into, as Mesh::AddMesh does; when some surface would overfill the one it
/// merges with, every surface of from goes over whole as a further surface of into, so no piece is lost.
void Merge(Mesh* from, Mesh* into) {
    if (AddMeshFits(from, into)) {
        Mesh::AddMesh(from, into);
        return;
    }
    for (Surface* s : from->surf_list) {
        if (s->no_verts == 0 && s->no_tris == 0) {
            delete s;
            continue;
        }
        into->surf_list.push_back(s);
        ++into->no_surfs;
    }
    from->surf_list.clear();
    from->no_surfs = 0;
    into->reset_bounds = 1;
    into->reset_col_tree = 1;
}

/// Rebuilds w's surfaces from its records that the ray rule keeps against the other mesh.
void Classify(Mesh* w, Mesh* other, bool a, bool b) {
    std::vector<RayTri> tris;
    Mesh* o = WorldCopy(other);
    for (const Surface* s : o->surf_list)
        for (int t = 0, n = s->TrisHeld(); t < n; ++t) {
            RayTri r;
            float* dst[3] = {r.a, r.b, r.c};
            for (int k = 0; k < 3; ++k) {
                const int v = s->TriangleVertex(t, k);
                dst[k][0] = s->VertexX(v), dst[k][1] = s->VertexY(v), dst[k][2] = s->VertexZ(v);
            }
            tris.push_back(r);
        }
    o->FreeEntity();

    const std::vector<Surface*> surfaces = w->surf_list;
    for (Surface* s : surfaces) {
        s->ClearSurface(1, 1);
        Surface* fill = s;
        for (const auto& r : csg_list) {
            if (r->surf != s) continue;
            float height, min_side2;
            Thinness(r->c, height, min_side2);
            if (height < 0.0001f || min_side2 < 9.999999e-9f) continue;
            const float centre[3] = {(r->c[0].x + r->c[1].x + r->c[2].x) * 0.33333334f,
                                     (r->c[0].y + r->c[1].y + r->c[2].y) * 0.33333334f,
                                     (r->c[0].z + r->c[1].z + r->c[2].z) * 0.33333334f};
            const float dir[3] = {-r->nx, -r->ny, -r->nz};
            float front = 65536, back = 65536;
            for (const RayTri& t : tris) {
                const float hf = RayHit(centre, dir, t.a, t.b, t.c);
                if (hf >= 0) front = std::min(front, hf);
                const float hb = RayHit(centre, dir, t.c, t.b, t.a);
                if (hb >= 0) back = std::min(back, hb);
            }
            bool keep = a ? back < front : front <= back;
            // On a face of the other mesh that points the same way.
            if (front <= back && front < 0.001f) keep = b;
            if (!keep) continue;
            if (fill->no_verts + 3 > SURFACE_MAX_VERTS) fill = FurtherSurface(w, fill);
            int ids[3];
            for (int k = 0; k < 3; ++k) {
                ids[k] = fill->AddVertex(r->c[k].x, r->c[k].y, r->c[k].z, r->c[k].u, r->c[k].v);
                fill->VertexNormal(ids[k], r->nx, r->ny, r->nz);
            }
            fill->AddTriangle(ids[0], ids[1], ids[2]);
        }
    }
    w->reset_bounds = 1;
    w->reset_col_tree = 1;
}

} // namespace

Mesh* Mesh::MeshCSG(Mesh* a, Mesh* b, int method) {
    if (!a || !b) {
        PrintMessage("MeshCSG: a mesh is missing, nothing made");
        return nullptr;
    }
    csg_list.clear();
    Mesh* wa = WorldCopy(a);
    Mesh* wb = WorldCopy(b);
    ReadTriangles(wa);
    ReadTriangles(wb);
    CutUntilSettled(wa);
    Classify(wa, b, method == 2, false);
    csg_list.clear();

    Mesh* r = WorldCopy(a);
    ReadTriangles(r);
    ReadTriangles(wb);
    CutUntilSettled(wb);
    // A face shared by both solids and facing the same way bounds a union and an intersection alike: B's copy
    // of it stays in both, or an intersection would be left open there.
    Classify(wb, a, method != 1, method == 1 || method == 2);
    r->FreeEntity();
    csg_list.clear();

    if (method == 0) wb->FlipMesh();
    Merge(wb, wa);
    wb->FreeEntity();
    return wa;
}
