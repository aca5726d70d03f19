#include "engine/geometry/Surface.h"
#include "engine/core/Global.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Brush.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

Surface::Surface() : ShaderMat(Global::ambient_shader), vbo_enabled(Global::vbo_enabled) {}

Surface::~Surface() {
    // Only a surface that was drawn from buffer objects has any; headless use never reaches GL here.
    if (vbo_id[0] != 0) glDeleteBuffers(SURFACE_VBO_MADE, vbo_id);
}

void Surface::FreeVBO() {
    if (vbo_id[0] == 0) return;
    glDeleteBuffers(SURFACE_VBO_MADE, vbo_id);
    for (unsigned int& id : vbo_id)
        id = 0;
}

bool Surface::CheckVertex(int vid, const char* operation) const {
    if (vid >= 0 && vid < no_verts) return true;
    PrintMessage("%s: vertex %d is outside 0 to %d, ignored", operation, vid, no_verts - 1);
    return false;
}

bool Surface::InArray(const std::vector<float>& array, int stride, int vid, const char* operation) const {
    if (!CheckVertex(vid, operation)) return false;
    if (vid < VertsIn(array, stride)) return true;
    PrintMessage("%s: this surface keeps no such values for vertex %d, ignored", operation, vid);
    return false;
}

bool Surface::CheckTriangle(int tri, const char* operation) const {
    if (tri >= 0 && tri < TrisHeld()) return true;
    PrintMessage("%s: triangle %d is outside 0 to %d, ignored", operation, tri, no_tris - 1);
    return false;
}

// ---------------------------------------------------------------- building

int Surface::AddVertex(float x, float y, float z, float u, float v, float) {
    if (no_verts >= SURFACE_MAX_VERTS) {
        PrintMessage("AddVertex: a surface holds at most %d vertices; vertex refused", SURFACE_MAX_VERTS);
        return -1;
    }
    vert_coords.insert(vert_coords.end(), {x, y, -z});
    vert_norm.insert(vert_norm.end(), {0.0f, 0.0f, 0.0f});
    vert_col.insert(vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
    vert_tex_coords0.insert(vert_tex_coords0.end(), {u, v});
    vert_tex_coords1.insert(vert_tex_coords1.end(), {0.0f, 0.0f});
#if GRELMOTH_EARLIER_REVISION
    // Tangent arrays, once filled, grow with the vertices: drawing uploads three floats for every vertex.
    for (std::vector<float>* array : {&vert_tan, &vert_bitan})
        if (!array->empty()) array->resize(3 * (static_cast<size_t>(no_verts) + 1), 0.0f);
#endif
    return no_verts++;
}

int Surface::AddTriangle(int a, int b, int c) {
    for (int corner : {a, b, c}) {
        if (corner < 0 || corner >= SURFACE_MAX_VERTS) {
            PrintMessage("AddTriangle: corner %d does not fit a 16-bit index; triangle refused", corner);
            return -1;
        }
    }
    tris.insert(tris.end(),
                {static_cast<unsigned short>(c), static_cast<unsigned short>(b), static_cast<unsigned short>(a)});
    Changed(SURF_CHANGED_COORDS | SURF_CHANGED_TEX_COORDS | SURF_CHANGED_TRIS);
    return ++no_tris;
}

void Surface::RemoveTri(int index) {
    if (index >= 0 && index < TrisHeld()) {
        tris.erase(tris.begin() + 3 * index, tris.begin() + 3 * index + 3);
        --no_tris;
    }
    tri_array_size = 1;
    reset_vbo = SURF_CHANGED_ALL;
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision forgets its tangents whenever the triangle list is rebuilt.
    has_tangents = 0;
#endif
}

void Surface::RemoveMarkedTris(const std::vector<char>& marked) {
    const size_t held = std::min(marked.size(), tris.size() / 3);
    unsigned short* corner = tris.data();
    size_t kept = 0;
    // Every triangle is copied down and only a kept one moves the count on, so the loop has no branch to guess
    // wrong where kept and removed triangles alternate; the write never passes the read.
    const char* mark = marked.data();
    for (size_t t = 0; t < held; ++t) {
        const unsigned short a = corner[3 * t], b = corner[3 * t + 1], c = corner[3 * t + 2];
        corner[3 * kept] = a;
        corner[3 * kept + 1] = b;
        corner[3 * kept + 2] = c;
        kept += mark[t] == 0;
    }
    const size_t rest = tris.size() / 3 - held;
    if (rest) std::memmove(corner + 3 * kept, corner + 3 * held, 3 * rest * sizeof(unsigned short));
    kept += rest;
    tris.resize(3 * kept);
    no_tris = static_cast<int>(kept);
    tri_array_size = 1;
    reset_vbo = SURF_CHANGED_ALL;
#if GRELMOTH_EARLIER_REVISION
    // As RemoveTri: the earlier revision forgets its tangents whenever the triangle list is rebuilt.
    has_tangents = 0;
#endif
}

void Surface::ClearSurface(int clear_verts, int clear_tris) {
    if (clear_verts == 1) {
        no_verts = 0;
        vert_coords.clear();
        vert_norm.clear();
        vert_col.clear();
        vert_tex_coords0.clear();
        vert_tex_coords1.clear();
#if GRELMOTH_EARLIER_REVISION
        // The earlier revision's tangents go with the vertices.
        vert_tan.clear();
        vert_bitan.clear();
#endif
        vert_array_size = 1;
    }
    if (clear_tris == 1) {
        no_tris = 0;
        tris.clear();
        tri_array_size = 1;
    }
    reset_vbo = SURF_CHANGED_ALL;
#if GRELMOTH_EARLIER_REVISION
    // Any clear forgets that tangents were set, even one that keeps the vertices.
    has_tangents = 0;
#endif
}

// ---------------------------------------------------------------- vertex setters

void Surface::VertexCoords(int vid, float x, float y, float z) {
    if (!InArray(vert_coords, 3, vid, "VertexCoords")) return;
    vert_coords[3 * vid] = x;
    vert_coords[3 * vid + 1] = y;
    vert_coords[3 * vid + 2] = -z;
    Changed(SURF_CHANGED_COORDS);
}

void Surface::VertexNormal(int vid, float nx, float ny, float nz) {
    if (!InArray(vert_norm, 3, vid, "VertexNormal")) return;
    vert_norm[3 * vid] = nx;
    vert_norm[3 * vid + 1] = ny;
    vert_norm[3 * vid + 2] = -nz;
    Changed(SURF_CHANGED_NORMALS);
}

void Surface::VertexColor(int vid, float r, float g, float b, float a) {
    if (!InArray(vert_col, 4, vid, "VertexColor")) return;
    vert_col[4 * vid] = r * COLOR_SCALE;
    vert_col[4 * vid + 1] = g * COLOR_SCALE;
    vert_col[4 * vid + 2] = b * COLOR_SCALE;
    vert_col[4 * vid + 3] = a;
    Changed(SURF_CHANGED_COLORS);
}

void Surface::VertexTexCoords(int vid, float u, float v, float w, int coord_set) {
    if (!CheckVertex(vid, "VertexTexCoords")) return;
    if (coord_set == 0 || coord_set == 1) {
        const std::vector<float>& set = coord_set == 0 ? vert_tex_coords0 : vert_tex_coords1;
        if (!InArray(set, 2, vid, "VertexTexCoords")) return;
    }
    if (coord_set == 0) {
        vert_tex_coords0[2 * vid] = u;
        vert_tex_coords0[2 * vid + 1] = v;
    } else if (coord_set == 1) {
        vert_tex_coords1[2 * vid] = u;
        vert_tex_coords1[2 * vid + 1] = v;
    } else {
        // Sets 2 and up read set 1 as three floats per vertex, which it holds only after UpdateTexCoords.
        if (3 * static_cast<size_t>(vid) + 2 >= vert_tex_coords1.size()) {
            PrintMessage("VertexTexCoords: set %d needs three coordinates per vertex; vertex %d ignored", coord_set,
                         vid);
            return;
        }
        vert_tex_coords1[3 * vid] = u;
        vert_tex_coords1[3 * vid + 1] = v;
        vert_tex_coords1[3 * vid + 2] = w;
    }
    Changed(SURF_CHANGED_TEX_COORDS);
}

// ---------------------------------------------------------------- getters

float Surface::VertexX(int vid) const {
    return InArray(vert_coords, 3, vid, "VertexX") ? vert_coords[3 * vid] : 0;
}
float Surface::VertexY(int vid) const {
    return InArray(vert_coords, 3, vid, "VertexY") ? vert_coords[3 * vid + 1] : 0;
}
float Surface::VertexZ(int vid) const {
    return InArray(vert_coords, 3, vid, "VertexZ") ? -vert_coords[3 * vid + 2] : 0;
}
float Surface::VertexNX(int vid) const {
    return InArray(vert_norm, 3, vid, "VertexNX") ? vert_norm[3 * vid] : 0;
}
float Surface::VertexNY(int vid) const {
    return InArray(vert_norm, 3, vid, "VertexNY") ? vert_norm[3 * vid + 1] : 0;
}
float Surface::VertexNZ(int vid) const {
    return InArray(vert_norm, 3, vid, "VertexNZ") ? -vert_norm[3 * vid + 2] : 0;
}
float Surface::VertexRed(int vid) const {
    return InArray(vert_col, 4, vid, "VertexRed") ? vert_col[4 * vid] * 255 : 0;
}
float Surface::VertexGreen(int vid) const {
    return InArray(vert_col, 4, vid, "VertexGreen") ? vert_col[4 * vid + 1] * 255 : 0;
}
float Surface::VertexBlue(int vid) const {
    return InArray(vert_col, 4, vid, "VertexBlue") ? vert_col[4 * vid + 2] * 255 : 0;
}
float Surface::VertexAlpha(int vid) const {
    return InArray(vert_col, 4, vid, "VertexAlpha") ? vert_col[4 * vid + 3] : 0;
}

namespace {
// Index of component k of vertex vid in the texture-coordinate array a set reads, or -1 when it holds none.
long TexIndex(const Surface& s, int vid, int coord_set, int k) {
    const size_t stride = coord_set == 0 || coord_set == 1 ? 2 : 3;
    const std::vector<float>& a = coord_set == 0 ? s.vert_tex_coords0 : s.vert_tex_coords1;
    const size_t i = stride * static_cast<size_t>(vid) + k;
    return i < a.size() ? static_cast<long>(i) : -1;
}

float TexValue(const Surface& s, int vid, int coord_set, int k, const char* operation) {
    if (!s.CheckVertex(vid, operation)) return 0;
    const long i = TexIndex(s, vid, coord_set, k);
    if (i < 0) return 0;
    return (coord_set == 0 ? s.vert_tex_coords0 : s.vert_tex_coords1)[i];
}
} // namespace

float Surface::VertexU(int vid, int coord_set) const {
    return TexValue(*this, vid, coord_set, 0, "VertexU");
}
float Surface::VertexV(int vid, int coord_set) const {
    return TexValue(*this, vid, coord_set, 1, "VertexV");
}
float Surface::VertexW(int vid, int coord_set) const {
    if (coord_set == 0 || coord_set == 1) return 0;
    return TexValue(*this, vid, coord_set, 2, "VertexW");
}

#if GRELMOTH_EARLIER_REVISION
// ---------------------------------------------------------------- tangents (earlier revision)

void Surface::SetTangent(std::vector<float>& array, int bit, int vid, float x, float y, float z,
                         const char* operation) {
    if (!CheckVertex(vid, operation)) return;
    // The first set sizes the array for every vertex; it also catches up with vertices that reached the other
    // arrays without AddVertex.
    const size_t needed = 3 * static_cast<size_t>(no_verts);
    if (array.size() < needed) array.resize(needed, 0.0f);
    array[3 * vid] = x;
    array[3 * vid + 1] = y;
    array[3 * vid + 2] = -z;
    Changed(SURF_CHANGED_TANGENTS);
    has_tangents |= bit;
}

float Surface::TangentValue(const std::vector<float>& array, int vid, int k, const char* operation) const {
    if (!CheckVertex(vid, operation)) return 0;
    const size_t i = 3 * static_cast<size_t>(vid) + k;
    return i < array.size() ? array[i] : 0;
}

void Surface::VertexTangent(int vid, float x, float y, float z) {
    SetTangent(vert_tan, SURF_HAS_TANGENTS, vid, x, y, z, "VertexTangent");
}
void Surface::VertexBitangent(int vid, float x, float y, float z) {
    SetTangent(vert_bitan, SURF_HAS_BITANGENTS, vid, x, y, z, "VertexBitangent");
}
float Surface::VertexTX(int vid) const {
    return TangentValue(vert_tan, vid, 0, "VertexTX");
}
float Surface::VertexTY(int vid) const {
    return TangentValue(vert_tan, vid, 1, "VertexTY");
}
float Surface::VertexTZ(int vid) const {
    return -TangentValue(vert_tan, vid, 2, "VertexTZ");
}
float Surface::VertexBX(int vid) const {
    return TangentValue(vert_bitan, vid, 0, "VertexBX");
}
float Surface::VertexBY(int vid) const {
    return TangentValue(vert_bitan, vid, 1, "VertexBY");
}
float Surface::VertexBZ(int vid) const {
    return -TangentValue(vert_bitan, vid, 2, "VertexBZ");
}

void Surface::CopyTangents(const Surface& other) {
    vert_tan = other.vert_tan;
    vert_bitan = other.vert_bitan;
    has_tangents = other.has_tangents;
}
#endif

int Surface::TriangleVertex(int tri, int corner) const {
    if (!CheckTriangle(tri, "TriangleVertex")) return 0;
    if (corner < 0 || corner > 2) {
        PrintMessage("TriangleVertex: corner %d is outside 0 to 2, ignored", corner);
        return 0;
    }
    return tris[3 * tri + 2 - corner];
}

void Surface::Position(int vid, float& x, float& y, float& z) const {
    x = vert_coords[3 * vid];
    y = vert_coords[3 * vid + 1];
    z = -vert_coords[3 * vid + 2];
}

void Surface::TriangleNormal(int tri, float& nx, float& ny, float& nz) const {
    nx = ny = nz = 0;
    if (!CheckTriangle(tri, "TriangleNormal")) return;
    float p[3][3];
    for (int corner = 0; corner < 3; ++corner) {
        const int vid = tris[3 * tri + 2 - corner];
        // A triangle may name vertices that were never added; its normal is then 0.
        if (vid >= VertsIn(vert_coords, 3)) return;
        Position(vid, p[corner][0], p[corner][1], p[corner][2]);
    }
    const float ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
    const float bx = p[2][0] - p[1][0], by = p[2][1] - p[1][1], bz = p[2][2] - p[1][2];
    nx = ay * bz - az * by;
    ny = az * bx - ax * bz;
    nz = ax * by - ay * bx;
}

float Surface::TriangleNX(int tri) const {
    float x, y, z;
    TriangleNormal(tri, x, y, z);
    return x;
}

float Surface::TriangleNY(int tri) const {
    float x, y, z;
    TriangleNormal(tri, x, y, z);
    return y;
}

float Surface::TriangleNZ(int tri) const {
    float x, y, z;
    TriangleNormal(tri, x, y, z);
    return z;
}

// ---------------------------------------------------------------- colour of every vertex

void Surface::SurfaceColor(float r, float g, float b, float a) {
    for (int i = 0, n = VertsIn(vert_col, 4); i < n; ++i) {
        vert_col[4 * i] = r * COLOR_SCALE;
        vert_col[4 * i + 1] = g * COLOR_SCALE;
        vert_col[4 * i + 2] = b * COLOR_SCALE;
        vert_col[4 * i + 3] = a;
    }
}

void Surface::SurfaceColor(float r, float g, float b) {
    for (int i = 0, n = VertsIn(vert_col, 4); i < n; ++i) {
        vert_col[4 * i] = r * COLOR_SCALE;
        vert_col[4 * i + 1] = g * COLOR_SCALE;
        vert_col[4 * i + 2] = b * COLOR_SCALE;
    }
}

void Surface::SurfaceRed(float r) {
    for (int i = 0, n = VertsIn(vert_col, 4); i < n; ++i)
        vert_col[4 * i] = r * COLOR_SCALE;
}

void Surface::SurfaceGreen(float g) {
    for (int i = 0, n = VertsIn(vert_col, 4); i < n; ++i)
        vert_col[4 * i + 1] = g * COLOR_SCALE;
}

void Surface::SurfaceBlue(float b) {
    for (int i = 0, n = VertsIn(vert_col, 4); i < n; ++i)
        vert_col[4 * i + 2] = b * COLOR_SCALE;
}

void Surface::SurfaceAlpha(float a) {
    for (int i = 0, n = VertsIn(vert_col, 4); i < n; ++i)
        vert_col[4 * i + 3] = a;
}

// ---------------------------------------------------------------- material and copies

void Surface::PaintSurface(const Brush* b) {
    if (!b) {
        PrintMessage("PaintSurface: no brush given, ignored");
        return;
    }
    brush->CopyFrom(*b);
}

Brush* Surface::GetSurfaceBrush() const {
    return brush->Copy();
}

Surface* Surface::Copy() const {
    Surface* s = new Surface();
    s->no_verts = no_verts;
    s->no_tris = no_tris;
    s->tris = tris;
    s->vert_coords = vert_coords;
    s->vert_tex_coords0 = vert_tex_coords0;
    s->vert_tex_coords1 = vert_tex_coords1;
    s->vert_norm = vert_norm;
    s->vert_col = vert_col;
    s->vert_bone1_no = vert_bone1_no;
    s->vert_bone2_no = vert_bone2_no;
    s->vert_bone3_no = vert_bone3_no;
    s->vert_bone4_no = vert_bone4_no;
    s->vert_weight1 = vert_weight1;
    s->vert_weight2 = vert_weight2;
    s->vert_weight3 = vert_weight3;
    s->vert_weight4 = vert_weight4;
    s->brush->CopyFrom(*brush);
    s->vert_array_size = vert_array_size;
    s->tri_array_size = tri_array_size;
    s->vmin = vmin;
    s->vmax = vmax;
    s->vbo_enabled = vbo_enabled;
    s->ShaderMat = ShaderMat;
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision's copy carries the tangents too.
    s->CopyTangents(*this);
#endif
    return s;
}

// ---------------------------------------------------------------- normals and planar coordinates

namespace {
// A welded position's sum of face normals. The fourth value pads it to one SSE register and stays 0 while the sums
// add up; once they are made normals it is 1 for a sum with no direction to give, whose three values are then 0.
struct alignas(16) Sum3 {
    float x = 0, y = 0, z = 0, pad = 0;
};

// Positions closer than this on every axis are one position when normals are smoothed.
constexpr float kWeldTolerance = 1e-6f;
// Side of the cells that decide which welded positions a vertex may join; ten times the tolerance, so a vertex
// only looks next door when it is near an edge.
constexpr double kWeldCell = 1e-5;
// A vertex with a coordinate this large, or not finite, is welded through the cells alone (see WeldFarPositions).
constexpr float kWeldFar = 1e9f;
// The coarse grid that finds candidates: cells of side 2e-5, small enough that a crowd of distinct positions in
// one cell stays as bounded as in the fine cells, and a shift that keeps round numbers off its edges. A coordinate's
// coarse cell is floor((v + shift) * kCoarsePerUnit) in single precision: every step rounds monotonically, so a
// position and anything within the tolerance of it land in cells between those of the position moved down and up
// by the reach, and no step can be fused with another, so every way of working it out gives the same cell.
constexpr float kCoarsePerUnit = 5e4f;
constexpr float kCoarseShift = 0.31830988f;
// The shifts of a welded position's reach: twice the tolerance either way, with room for the constants' rounding.
constexpr float kCoarseShiftDown = kCoarseShift - 2e-6f;
constexpr float kCoarseShiftUp = kCoarseShift + 2e-6f;

bool IsFar(const float* p) {
    return !(std::fabs(p[0]) < kWeldFar && std::fabs(p[1]) < kWeldFar && std::fabs(p[2]) < kWeldFar);
}

bool WithinTolerance(const float* p, const float* q) {
    return !(std::fabs(p[0] - q[0]) > kWeldTolerance) && !(std::fabs(p[1] - q[1]) > kWeldTolerance) &&
           !(std::fabs(p[2] - q[2]) > kWeldTolerance);
}

/// floor(x) as an integer, for |x| below 2^53 (inlined: the library call costs more than the rest here).
std::int64_t FloorOf(double x) {
    const auto i = static_cast<std::int64_t>(x);
    return i - (static_cast<double>(i) > x);
}

/// The cell of a coordinate, and where in the cell it lies (0 to 1).
std::int64_t CellOf(float v, double& frac) {
    const double q = double(v) / kWeldCell;
    if (std::fabs(q) < 1e15) {
        const std::int64_t c = FloorOf(q);
        frac = q - static_cast<double>(c);
        return c;
    }
    double c = std::floor(q);
    frac = q - c;
    // Far-off or non-finite coordinates share the outermost cells; the distance test still decides.
    if (!(c > -1e15)) c = -1e15;
    if (!(c < 1e15)) c = 1e15;
    return static_cast<std::int64_t>(c);
}

/// A vertex's cell and the neighbours it looks in: -1 or 0 below, 0 or 1 above, per axis.
struct CellReach {
    std::int64_t cell[3];
    int lo[3], hi[3];
    explicit CellReach(const float* p) {
        const double edge = kWeldTolerance / kWeldCell;
        for (int k = 0; k < 3; ++k) {
            double frac;
            cell[k] = CellOf(p[k], frac);
            lo[k] = frac < edge ? -1 : 0;
            hi[k] = frac > 1 - edge ? 1 : 0;
        }
    }
};

// The welding rule: a vertex joins a welded position within the tolerance on every axis, searched in its own cell
// and the neighbours it is near, lower neighbours first; within a cell the newest position wins. A vertex that
// finds none starts a position of its own. Vertices that are far off or not finite can only join each other;
// they are welded here, cell by cell, with numbers from base on.
int WeldFarPositions(const std::vector<float>& coords, int verts, std::vector<int>& group, int base) {
    std::map<std::array<std::int64_t, 3>, std::vector<int>> cells; // newest last
    std::vector<int> rep_vertex;
    for (int v = 0; v < verts; ++v) {
        const float* p = &coords[3 * static_cast<size_t>(v)];
        if (!IsFar(p)) continue;
        const CellReach at(p);
        int found = -1;
        for (int dx = at.lo[0]; dx <= at.hi[0] && found < 0; ++dx)
            for (int dy = at.lo[1]; dy <= at.hi[1] && found < 0; ++dy)
                for (int dz = at.lo[2]; dz <= at.hi[2] && found < 0; ++dz) {
                    const auto it = cells.find({at.cell[0] + dx, at.cell[1] + dy, at.cell[2] + dz});
                    if (it == cells.end()) continue;
                    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
                        if (WithinTolerance(p, &coords[3 * static_cast<size_t>(rep_vertex[*r])])) {
                            found = *r;
                            break;
                        }
                }
        if (found < 0) {
            found = static_cast<int>(rep_vertex.size());
            rep_vertex.push_back(v);
            cells[{at.cell[0], at.cell[1], at.cell[2]}].push_back(found);
        }
        group[static_cast<size_t>(v)] = base + found;
    }
    return static_cast<int>(rep_vertex.size());
}

// A slot of the table of welded positions, which is probed from a coarse cell's bucket to the first empty slot: the
// cell's full hash, so that slots of other cells are passed over without a look at their positions, and the vertex
// that started the position, stamped with the call's base (see NormalScratch).
struct WeldSlot {
    std::uint32_t hash;
    int stamped;
};

// Storage kept between calls: a model smooths many surfaces, and fresh pages cost more than the work on them. The
// table is not cleared between calls: each call stamps its slots with a base above every stamp before it, and a slot
// stamped below the base is empty.
struct NormalScratch {
    std::vector<int> group;
    std::vector<std::uint32_t> hash;
    std::vector<unsigned char> kind;
    std::vector<WeldSlot> table;
    int base = 0;
    std::vector<Sum3> sums;
};

NormalScratch& Scratch() {
    thread_local NormalScratch scratch;
    return scratch;
}

/// The coarse cell of one coordinate under the far limit, moved by the given shift (see kCoarsePerUnit).
std::int64_t CoarseCell(float v, float shift) {
    const float t = (v + shift) * kCoarsePerUnit;
    const auto i = static_cast<std::int64_t>(t); // |t| stays below 6e13
    // Past 2^23 t is a whole number and converts back exactly, so this is floor(t) throughout.
    return i - (static_cast<float>(i) > t);
}

// Coordinates below this size have coarse cells that fit 32 bits, which SSE works out four at a time.
constexpr float kCoarseNear = 4e4f;

/// The hash of a coarse cell: the cells' low 32 bits combined and mixed (xor-shift, then multiply), in 32-bit
/// arithmetic so that SSE can work out four at a time; its top bits are the cell's bucket. The xor-shift spreads the
/// regular keys of a grid of positions over the buckets, which the multiply alone leaves crowded. Coarse cells share
/// a hash or a bucket when their keys collide; that only adds candidates, which the rule sorts out.
constexpr std::uint32_t kAxisMix[3] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du};
constexpr std::uint32_t kBucketMix = 0x27D4EB2Fu;
std::uint32_t HashOf(std::int64_t x, std::int64_t y, std::int64_t z) {
    const std::uint32_t key = static_cast<std::uint32_t>(x) * kAxisMix[0] +
                              static_cast<std::uint32_t>(y) * kAxisMix[1] + static_cast<std::uint32_t>(z) * kAxisMix[2];
    return (key ^ (key >> 15)) * kBucketMix;
}

/// The hash of a position's coarse cell (not far or non-finite).
std::uint32_t HashOfPosition(const float* p) {
    return HashOf(CoarseCell(p[0], kCoarseShift), CoarseCell(p[1], kCoarseShift), CoarseCell(p[2], kCoarseShift));
}

// What the welding makes of a vertex: its reach crosses into other coarse cells, stays in its own, or it is far off
// or not finite.
enum WeldKind : unsigned char { kReachOut = 0, kReachInside = 1, kFar = 2 };

#if defined(__SSE2__)
/// The three floats at p in the first three lanes, 0 in the fourth. Vertex data is only 4-byte aligned, so the
/// first two are loaded as one unaligned 8-byte value.
__m128 Load3(const float* p) {
    return _mm_movelh_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))), _mm_load_ss(p + 2));
}

/// floor of four floats below 2^31 in size.
__m128i FloorOf4(__m128 t) {
    const __m128i i = _mm_cvttps_epi32(t);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), t)));
}

/// The low 32 bits of four products with one constant.
__m128i MulLo4(__m128i a, std::uint32_t k) {
    const __m128i kk = _mm_set1_epi32(static_cast<int>(k));
    const __m128i even = _mm_mul_epu32(a, kk), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), kk);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

/// The hashes of the four positions at p (twelve floats), as HashOfPosition gives them, and whether the reach of each
/// stays inside its coarse cell, as ReachInside says; false, with nothing written, when one of them is not near (the
/// caller then takes them one by one).
bool HashesOfFour(const float* p, std::uint32_t* out, unsigned char* inside) {
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3
    const __m128 b2c1 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
    const __m128 x = _mm_shuffle_ps(a, b2c1, _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 a1b0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
    const __m128 b3c2 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
    const __m128 y = _mm_shuffle_ps(a1b0, b3c2, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 a2b1 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
    const __m128 z = _mm_shuffle_ps(a2b1, c, _MM_SHUFFLE(3, 0, 2, 0));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 near = _mm_set1_ps(kCoarseNear);
    // Not-a-number compares false, so such a position is never near.
    const __m128 all_near = _mm_and_ps(
        _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(x, magnitude), near), _mm_cmplt_ps(_mm_and_ps(y, magnitude), near)),
        _mm_cmplt_ps(_mm_and_ps(z, magnitude), near));
    if (_mm_movemask_ps(all_near) != 15) return false;
    const __m128 shifted = _mm_set1_ps(kCoarseShift), per_unit = _mm_set1_ps(kCoarsePerUnit);
    const __m128i cx = FloorOf4(_mm_mul_ps(_mm_add_ps(x, shifted), per_unit));
    const __m128i cy = FloorOf4(_mm_mul_ps(_mm_add_ps(y, shifted), per_unit));
    const __m128i cz = FloorOf4(_mm_mul_ps(_mm_add_ps(z, shifted), per_unit));
    const __m128i key =
        _mm_add_epi32(_mm_add_epi32(MulLo4(cx, kAxisMix[0]), MulLo4(cy, kAxisMix[1])), MulLo4(cz, kAxisMix[2]));
    const __m128i mixed = _mm_xor_si128(key, _mm_srli_epi32(key, 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), MulLo4(mixed, kBucketMix));
    // Lane for lane the steps of ReachInside.
    const __m128 down = _mm_set1_ps(kCoarseShiftDown), up = _mm_set1_ps(kCoarseShiftUp);
    const auto same = [&](__m128 v) {
        return _mm_cmpeq_epi32(FloorOf4(_mm_mul_ps(_mm_add_ps(v, down), per_unit)),
                               FloorOf4(_mm_mul_ps(_mm_add_ps(v, up), per_unit)));
    };
    const int in = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_and_si128(same(x), same(y)), same(z))));
    // Each bit of the mask becomes a byte of 0 or 1, the four stored at once.
    const std::uint32_t bytes = (static_cast<std::uint32_t>(in) * 0x00204081u) & 0x01010101u;
    std::memcpy(inside, &bytes, 4);
    return true;
}
#endif

/// Whether a position's reach (the tolerance and some) stays in its own coarse cell.
bool ReachInside(const float* p) {
#if defined(__SSE2__)
    const __m128 at = Load3(p);
    const __m128 magnitude = _mm_and_ps(at, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    if ((_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(kCoarseNear))) & 7) == 7) {
        const __m128 per_unit = _mm_set1_ps(kCoarsePerUnit);
        const __m128i down = FloorOf4(_mm_mul_ps(_mm_add_ps(at, _mm_set1_ps(kCoarseShiftDown)), per_unit));
        const __m128i up = FloorOf4(_mm_mul_ps(_mm_add_ps(at, _mm_set1_ps(kCoarseShiftUp)), per_unit));
        return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(down, up))) & 7) == 7;
    }
#endif
    for (int k = 0; k < 3; ++k)
        if (CoarseCell(p[k], kCoarseShiftDown) != CoarseCell(p[k], kCoarseShiftUp)) return false;
    return true;
}

// How many vertices ahead a bucket is fetched, so that its cache miss overlaps the work on the vertices between.
constexpr size_t kAhead = 8;

/// The rank of a position q within the tolerance of p but not equal to it: which of the cells p looks in holds q, in
/// search order, or -1 when p does not look in q's cell. Both cells are worked out here: they are needed only where
/// positions are this close, so the usual lookup carries none of it.
[[gnu::noinline]] int NeighbourRank(const float* p, const float* q) {
    const CellReach reach(p), there(q);
    int rank = 0;
    bool looked_at = true;
    for (int k = 0; k < 3; ++k) {
        const std::int64_t d = there.cell[k] - reach.cell[k];
        looked_at = looked_at && d >= reach.lo[k] && d <= reach.hi[k];
        rank = rank * 3 + static_cast<int>(d + 1);
    }
    return looked_at ? rank : -1;
}

/// The number of the welded position that the near vertex v at p joins by the rule, or -1 when there is none, looking
/// through the table's slots of hash from its bucket on (mask: the table's size less one); empty is set to the
/// first empty slot. plain is cleared where a position within the tolerance is not equal to p.
int FindWelded(const std::vector<float>& coords, const std::vector<int>& group, const WeldSlot* table, size_t mask,
               int base, std::uint32_t hash, int shift, const float* p, size_t& empty, bool& plain) {
    // The position found and its rank: which neighbour it lies in (in search order), then the newest.
    int found = -1, found_rank = 0;
    size_t slot = hash >> shift;
#if defined(__SSE2__)
    // The usual case without a branch a slot: the bucket and the three slots after it are looked at together, and
    // where none of the taken ones before the first empty one holds the hash, there is nothing to find.
    static_assert(sizeof(WeldSlot) == 8 && offsetof(WeldSlot, stamped) == 4);
    if (slot + 4 <= mask + 1) {
        const __m128 lo = _mm_loadu_ps(reinterpret_cast<const float*>(&table[slot]));
        const __m128 hi = _mm_loadu_ps(reinterpret_cast<const float*>(&table[slot + 2]));
        const __m128i hashes = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i stamps = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
        const int taken = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(stamps, _mm_set1_epi32(base - 1))));
        const int same =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(hashes, _mm_set1_epi32(static_cast<int>(hash)))));
        const int free_slots = ~taken & 15;
        if (free_slots != 0) {
            const int first = __builtin_ctz(static_cast<unsigned>(free_slots));
            if ((same & ((1 << first) - 1)) == 0) {
                empty = slot + static_cast<size_t>(first);
                return -1;
            }
        }
    }
#endif
    for (;; slot = (slot + 1) & mask) {
        const WeldSlot& at = table[slot];
        if (at.stamped < base) break;
        if (at.hash != hash) continue;
        const int vertex = at.stamped - base;
        const float* q = &coords[3 * static_cast<size_t>(vertex)];
        if (!WithinTolerance(p, q)) continue;
        const int r = group[static_cast<size_t>(vertex)];
        int rank = 13; // the vertex's own cell
        if (q[0] != p[0] || q[1] != p[1] || q[2] != p[2]) {
            plain = false;
            rank = NeighbourRank(p, q);
            if (rank < 0) continue;
        }
        if (found < 0 || rank < found_rank || (rank == found_rank && r > found)) {
            found = r;
            found_rank = rank;
        }
    }
    empty = slot;
    return found;
}

/// Enters the slot (hash, stamped) in the table from hash's bucket on.
void EnterWelded(WeldSlot* table, size_t mask, int base, std::uint32_t hash, int shift, int stamped) {
    size_t slot = hash >> shift;
    while (table[slot].stamped >= base)
        slot = (slot + 1) & mask;
    table[slot] = WeldSlot{hash, stamped};
}

// Gives every vertex the number of its welded position (the rule above). Each position is entered in the cells of
// a coarse grid that its reach overlaps (nearly always one), so a vertex finds every position within the
// tolerance among the entries of its own coarse cell with one look, and the rule then picks among those. The entries
// are slots of a table at most half full, probed from the cell's bucket; as the rule picks by rank and number alone,
// the order in which a vertex meets them does not matter, nor does meeting an entry of another bucket.
// plain is cleared when some vertex is far off or lies within the tolerance of a different position: only then can
// the welding differ from plain equality of positions.
int WeldPositions(const std::vector<float>& coords, int verts, NormalScratch& scratch, bool& plain) {
    const size_t count = static_cast<size_t>(verts);
    std::vector<int>& group = scratch.group;
    group.resize(count); // every vertex is given its number below
    // Every vertex's hash, worked out four at a time in one pass before the lookups, so that each bucket can be
    // fetched kAhead vertices before its lookup; and what kind of vertex it is. How many entries the positions can
    // need at most comes with it: one, or up to eight where the reach crosses cells.
    std::vector<std::uint32_t>& hash = scratch.hash;
    std::vector<unsigned char>& kind = scratch.kind;
    if (hash.size() < count) hash.resize(count);
    if (kind.size() < count) kind.resize(count);
    size_t need = 0;
    for (size_t first = 0; first < count; first += 4) {
        std::uint32_t* out = &hash[first];
        unsigned char* is = &kind[first];
#if defined(__SSE2__)
        if (first + 4 <= count && HashesOfFour(&coords[3 * first], out, is)) {
            std::uint32_t four;
            std::memcpy(&four, is, 4);
            need += 32 - 7 * static_cast<size_t>((four * 0x01010101u) >> 24); // the bytes' sum

            continue;
        }
#endif
        for (size_t u = first; u < std::min(first + 4, count); ++u) {
            const float* p = &coords[3 * u];
            if (IsFar(p)) {
                is[u - first] = kFar;
                continue;
            }
            out[u - first] = HashOfPosition(p);
            is[u - first] = ReachInside(p) ? kReachInside : kReachOut;
            need += is[u - first] == kReachInside ? 1 : 8;
        }
    }
    int bucket_bits = 4;
    while ((size_t{1} << bucket_bits) < 2 * need && bucket_bits < 30)
        ++bucket_bits;
    const int shift = 32 - bucket_bits;
    const size_t mask = (size_t{1} << bucket_bits) - 1;
    std::vector<WeldSlot>& table = scratch.table;
    if (table.size() <= mask) table.resize(mask + 1, WeldSlot{0, INT_MIN});
    if (scratch.base > INT_MAX - verts) {
        std::fill(table.begin(), table.end(), WeldSlot{0, INT_MIN});
        scratch.base = 0;
    }
    const int base = scratch.base;
    scratch.base += verts;
    WeldSlot* slots = table.data();
    int positions = 0;
    bool far = false;
    for (size_t v = 0; v < count; ++v) {
        if (v + kAhead < count && kind[v + kAhead] != kFar) __builtin_prefetch(&slots[hash[v + kAhead] >> shift]);
        if (kind[v] == kFar) {
            far = true;
            continue;
        }
        const float* p = &coords[3 * v];
        size_t empty;
        int found = FindWelded(coords, group, slots, mask, base, hash[v], shift, p, empty, plain);
        if (found < 0) {
            found = positions++;
            const int stamped = base + static_cast<int>(v);
            if (kind[v] == kReachInside) {
                // The usual case: the reach is the vertex's own coarse cell, whose probe ended at an empty slot.
                slots[empty] = WeldSlot{hash[v], stamped};
            } else {
                std::int64_t lo[3], hi[3];
                for (int k = 0; k < 3; ++k) {
                    lo[k] = CoarseCell(p[k], kCoarseShiftDown);
                    hi[k] = CoarseCell(p[k], kCoarseShiftUp);
                }
                for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
                    for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
                        for (std::int64_t z = lo[2]; z <= hi[2]; ++z)
                            EnterWelded(slots, mask, base, HashOf(x, y, z), shift, stamped);
            }
        }
        group[v] = found;
    }
    int groups = positions;
    if (far) {
        plain = false;
        groups += WeldFarPositions(coords, verts, group, groups);
    }
    return groups;
}
} // namespace

namespace {
#if defined(__SSE2__)
/// The length of a vector in the first three lanes, summed in the order x, y, z as the scalar code does.
__m128 Length(__m128 n) {
    const __m128 sq = _mm_mul_ps(n, n);
    const __m128 xy = _mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1));
    return _mm_sqrt_ss(_mm_add_ss(xy, _mm_movehl_ps(sq, sq)));
}
#endif

/// Adds the unit normal of the triangle of the stored corners s0, s1, s2 to the sums of their welded positions, in
/// the order s2, s1, s0. A triangle without area has no direction to give; it must not spoil its neighbours with NaN.
/// Lane for lane the SSE path makes the same roundings as the scalar one, so both give the same bits.
inline void AddFaceNormal(const float* coords, int s0, int s1, int s2, const int* group, Sum3* sums) {
    const float* p0 = coords + 3 * static_cast<size_t>(s0);
    const float* p1 = coords + 3 * static_cast<size_t>(s1);
    const float* p2 = coords + 3 * static_cast<size_t>(s2);
#if defined(__SSE2__)
    const __m128 q0 = Load3(p0), q1 = Load3(p1), q2 = Load3(p2);
    const __m128 a = _mm_sub_ps(q1, q0), b = _mm_sub_ps(q2, q1);
    // (ay bz - az by, az bx - ax bz, ax by - ay bx)
    const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 a_zxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b_zxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    __m128 n = _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx));
    const __m128 len = Length(n);
    const float l = _mm_cvtss_f32(len);
    if (!(l > 0) || !std::isfinite(l)) return;
    n = _mm_div_ps(n, _mm_shuffle_ps(len, len, 0));
    for (int s : {s2, s1, s0}) {
        float* sum = &sums[static_cast<size_t>(group[s])].x;
        _mm_store_ps(sum, _mm_add_ps(_mm_load_ps(sum), n));
    }
#else
    const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
    const float bx = p2[0] - p1[0], by = p2[1] - p1[1], bz = p2[2] - p1[2];
    float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0) || !std::isfinite(len)) return;
    nx /= len;
    ny /= len;
    nz /= len;
    for (int s : {s2, s1, s0}) {
        Sum3& sum = sums[static_cast<size_t>(group[s])];
        sum.x += nx;
        sum.y += ny;
        sum.z += nz;
    }
#endif
}

/// Adds the unit normals of every triangle to the sums of its corners' welded positions (AddFaceNormal), in
/// triangle order; four triangles' normals are worked out at once where SSE is at hand, with the same roundings.
void AddFaceNormals(const std::vector<float>& coords, const std::vector<unsigned short>& tris, int count, int verts,
                    const int* group, Sum3* sums) {
    int t = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), largest = _mm_set1_ps(FLT_MAX);
    // The twelve corners of four triangles are checked at once: a corner above the last vertex's number leaves
    // something after the saturating subtraction.
    const __m128i last = _mm_set1_epi16(static_cast<short>(std::clamp(verts, 1, 65536) - 1));
    for (; t + 4 <= count; t += 4) {
        const unsigned short* corner = &tris[3 * static_cast<size_t>(t)];
        const __m128i over =
            _mm_or_si128(_mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(corner)), last),
                         _mm_subs_epu16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(corner + 8)), last));
        const bool inside = verts > 0 && _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) == 0xFFFF;
        if (!inside) {
            for (int i = 0; i < 4; ++i, corner += 3)
                if (corner[0] < verts && corner[1] < verts && corner[2] < verts)
                    AddFaceNormal(coords.data(), corner[0], corner[1], corner[2], group, sums);
            continue;
        }
        __m128 a[4], b[4];
        const float* at = coords.data();
        const auto edges = [&](int i) {
            const __m128 q0 = Load3(at + 3 * static_cast<size_t>(corner[3 * i]));
            const __m128 q1 = Load3(at + 3 * static_cast<size_t>(corner[3 * i + 1]));
            const __m128 q2 = Load3(at + 3 * static_cast<size_t>(corner[3 * i + 2]));
            a[i] = _mm_sub_ps(q1, q0);
            b[i] = _mm_sub_ps(q2, q1);
        };
        edges(0);
        edges(1);
        edges(2);
        edges(3);
        _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]); // x, y, z and 0 of the four triangles
        _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]);
        __m128 nx = _mm_sub_ps(_mm_mul_ps(a[1], b[2]), _mm_mul_ps(a[2], b[1]));
        __m128 ny = _mm_sub_ps(_mm_mul_ps(a[2], b[0]), _mm_mul_ps(a[0], b[2]));
        __m128 nz = _mm_sub_ps(_mm_mul_ps(a[0], b[1]), _mm_mul_ps(a[1], b[0]));
        const __m128 len =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
        const int has = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(len, zero), _mm_cmple_ps(len, largest)));
        nx = _mm_div_ps(nx, len);
        ny = _mm_div_ps(ny, len);
        nz = _mm_div_ps(nz, len);
        __m128 pad = zero;
        _MM_TRANSPOSE4_PS(nx, ny, nz, pad); // back to one normal per register
        // Written out for each triangle, so that the normals stay in registers.
        const auto add = [&](int i, __m128 normal) {
            if (!(has >> i & 1)) return; // no area
            const unsigned short* c = corner + 3 * i;
            float* sum = &sums[static_cast<size_t>(group[c[2]])].x;
            _mm_store_ps(sum, _mm_add_ps(_mm_load_ps(sum), normal));
            sum = &sums[static_cast<size_t>(group[c[1]])].x;
            _mm_store_ps(sum, _mm_add_ps(_mm_load_ps(sum), normal));
            sum = &sums[static_cast<size_t>(group[c[0]])].x;
            _mm_store_ps(sum, _mm_add_ps(_mm_load_ps(sum), normal));
        };
        add(0, nx);
        add(1, ny);
        add(2, nz);
        add(3, pad);
    }
#endif
    for (; t < count; ++t) {
        const int s0 = tris[3 * t], s1 = tris[3 * t + 1], s2 = tris[3 * t + 2];
        if (s0 < verts && s1 < verts && s2 < verts) AddFaceNormal(coords.data(), s0, s1, s2, group, sums);
    }
}

/// Makes every sum a unit normal, or marks it (fourth value 1, the others 0) when it has no direction to give: no
/// face, or faces that cancel out. Four at a time where SSE is at hand, with the same roundings as one at a time.
void NormaliseAll(std::vector<Sum3>& sums);

/// Makes a sum a unit normal; false when it has no direction.
inline bool Normalise(Sum3& sum) {
#if defined(__SSE2__)
    const __m128 n = _mm_load_ps(&sum.x);
    const __m128 len = Length(n);
    const float l = _mm_cvtss_f32(len);
    if (!(l > 0) || !std::isfinite(l)) return false;
    _mm_store_ps(&sum.x, _mm_div_ps(n, _mm_shuffle_ps(len, len, 0)));
#else
    const float len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (!(len > 0) || !std::isfinite(len)) return false;
    sum = Sum3{sum.x / len, sum.y / len, sum.z / len};
#endif
    return true;
}

void NormaliseAll(std::vector<Sum3>& sums) {
    size_t g = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), largest = _mm_set1_ps(FLT_MAX), one = _mm_set1_ps(1.0f);
    for (; g + 4 <= sums.size(); g += 4) {
        float* at = &sums[g].x;
        __m128 x = _mm_load_ps(at), y = _mm_load_ps(at + 4), z = _mm_load_ps(at + 8), mark = _mm_load_ps(at + 12);
        _MM_TRANSPOSE4_PS(x, y, z, mark);
        const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        // A length that is not above 0 or not finite (not-a-number compares false) gives no normal.
        const __m128 has = _mm_and_ps(_mm_cmpgt_ps(len, zero), _mm_cmple_ps(len, largest));
        x = _mm_and_ps(_mm_div_ps(x, len), has);
        y = _mm_and_ps(_mm_div_ps(y, len), has);
        z = _mm_and_ps(_mm_div_ps(z, len), has);
        mark = _mm_andnot_ps(has, one);
        _MM_TRANSPOSE4_PS(x, y, z, mark);
        _mm_store_ps(at, x);
        _mm_store_ps(at + 4, y);
        _mm_store_ps(at + 8, z);
        _mm_store_ps(at + 12, mark);
    }
#endif
    for (; g < sums.size(); ++g)
        if (!Normalise(sums[g])) sums[g] = Sum3{0, 0, 0, 1};
}
} // namespace

void Surface::UpdateNormals() {
    NormalScratch& scratch = Scratch();
    bool plain = true;
    const int groups = WeldPositions(vert_coords, VertsIn(vert_coords, 3), scratch, plain);
    SmoothWelded(scratch.group.data(), groups);
}

int Surface::NumberPlainPositions(const std::vector<float>& coords, int verts, std::vector<int>& number) {
    verts = std::clamp(verts, 0, static_cast<int>(coords.size() / 3));
    NormalScratch& scratch = Scratch();
    bool plain = true;
    const int groups = WeldPositions(coords, verts, scratch, plain);
    if (!plain) return -1;
    // The numbers are handed over rather than copied; the scratch keeps the caller's old room for next time.
    number.swap(scratch.group);
    number.resize(static_cast<size_t>(verts));
    return groups;
}

bool Surface::NumbersCover(const std::vector<int>& number, int count) const {
    const int verts = VertsIn(vert_coords, 3);
    const unsigned limit = static_cast<unsigned>(std::max(count, 0)); // a negative number is above it
    return number.size() >= static_cast<size_t>(verts) &&
           std::all_of(number.begin(), number.begin() + verts,
                       [limit](int n) { return static_cast<unsigned>(n) < limit; });
}

void Surface::UpdateNormals(const std::vector<int>& number, int count) {
    if (!NumbersCover(number, count)) {
        PrintMessage("UpdateNormals: the position numbers given do not cover the vertices; welded afresh");
        UpdateNormals();
        return;
    }
    SmoothWelded(number.data(), count);
}

void Surface::UpdateNewNormals(const std::vector<int>& number, int count) {
    const size_t want = 3 * static_cast<size_t>(std::max(no_verts, 0));
    // Only whole missing vertices are grown in the pass; anything else takes the plain way.
    if (vert_norm.size() >= want || vert_norm.size() % 3 != 0 || !NumbersCover(number, count)) {
        vert_norm.resize(want);
        UpdateNormals(number, count);
        return;
    }
    SmoothWelded(number.data(), count, true);
}

void Surface::SmoothWelded(const int* group, int groups, bool grow) {
    const int verts = VertsIn(vert_coords, 3);
    std::vector<Sum3>& sums = Scratch().sums;
    // Cleared as plain floats, which the compiler turns into one fill; a loop over the sums stores one at a time.
    sums.resize(static_cast<size_t>(groups));
    if (!sums.empty()) std::fill_n(&sums[0].x, 4 * sums.size(), 0.0f);
    AddFaceNormals(vert_coords, tris, TrisHeld(), verts, group, sums.data());
    // Each welded position's sum becomes its unit normal once; its vertices copy that. A vertex no triangle uses
    // (or whose faces cancel out) keeps the normal it had.
    NormaliseAll(sums);
    // The mark is exactly 0 or 1, so its bits are compared; through plain pointers, which the copies cannot move.
    const Sum3* sum = sums.data();
    const int held = VertsIn(vert_norm, 3);
    float* normal = vert_norm.data();
    for (int v = 0, n = std::min(verts, held); v < n; ++v, normal += 3) {
        const Sum3& s = sum[group[v]];
        std::uint32_t mark;
        std::memcpy(&mark, &s.pad, sizeof mark);
        if (mark == 0) std::memcpy(normal, &s.x, 3 * sizeof(float));
    }
    if (!grow) return;
    // The new normals are put together a block at a time and appended, so their room is written once.
    constexpr int kBlock = 256;
    float block[3 * kBlock + 1]; // room for the fourth value of the last vertex's sum
    vert_norm.reserve(3 * static_cast<size_t>(no_verts));
    for (int v = held; v < no_verts;) {
        const int n = std::min(kBlock, no_verts - v), end = v + n;
        float* to = block;
        // A sum with no direction holds 0 as its normal; a vertex past the positions gets 0 as well.
#if defined(__SSE2__)
        // Each store's fourth value is overwritten by the next vertex.
        for (; v < std::min(end, verts); ++v, to += 3)
            _mm_storeu_ps(to, _mm_load_ps(&sum[group[v]].x));
#endif
        for (; v < end; ++v, to += 3) {
            if (v < verts)
                std::memcpy(to, &sum[group[v]].x, 3 * sizeof(float));
            else
                to[0] = to[1] = to[2] = 0;
        }
        vert_norm.insert(vert_norm.end(), block, block + 3 * n);
    }
}

void Surface::UpdateTexCoords() {
    vert_tex_coords1.clear();
    const int verts = VertsIn(vert_coords, 3);
    if (verts == 0) return;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int v = 0; v < verts; ++v) {
        float p[3];
        Position(v, p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    vert_tex_coords1.reserve(3 * static_cast<size_t>(verts));
    for (int v = 0; v < verts; ++v) {
        float p[3];
        Position(v, p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            const float extent = hi[k] - lo[k];
            // A surface flat along an axis maps it to 0 rather than dividing by nothing.
            vert_tex_coords1.push_back(extent > 0 ? (p[k] - lo[k]) / extent : 0.0f);
        }
    }
}
