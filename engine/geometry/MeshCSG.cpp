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
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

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

/// Records in list order. A record cut during a pass leaves an empty slot until the pass ends, so that slot
/// numbers stay valid for the pass's index; csg_count counts the records in use.
std::vector<std::unique_ptr<CSGTriangle>> csg_list;
size_t csg_count = 0;

void ClearRecords() {
    csg_list.clear();
    csg_count = 0;
}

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
        for (float& k : n)
            k /= len;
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
    ++csg_count;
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

/// The far side of a box along an axis: a box is at least 0.01 wide along every axis.
float BoxMax(const CSGTriangle& t, int k) {
    return std::max(t.max[k], t.min[k] + 0.01f);
}

bool BoxesOverlap(const CSGTriangle& a, const CSGTriangle& b) {
    for (int k = 0; k < 3; ++k)
        if (a.min[k] > BoxMax(b, k) || b.min[k] > BoxMax(a, k)) return false;
    return true;
}

bool CutTest(const CSGTriangle& t, const CSGTriangle& cutter) {
    bool crossed[3];
    Corner x[3];
    return Crossings(t, cutter, crossed, x) > 0;
}

/// A uniform grid of cells over the boxes of one mesh's records, each record listed in every cell its box
/// touches; a box query returns every record whose box could overlap it (never missing one), by slot. Cell
/// numbers grow with the coordinate, so two boxes that overlap share at least one cell. The records present
/// when the grid is built sit in one packed array; pieces made later go into per-cell lists beside it.
class CutGrid {
public:
    /// Lays the grid over the boxes of all records and lists those of mesh m; the rest are the cutters.
    void Build(Mesh* m) {
        // The grid spans the middle of the records' extent and its cells are as wide as a median box, so that
        // a few far-off or very large triangles do not make every cell huge; boxes beyond it fall into its
        // border cells.
        const size_t count = csg_list.size();
        const double records = static_cast<double>(count);
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, cell = 1;
        if (count > 0) {
            std::vector<float> values(count);
            auto quantile = [&](double q) {
                const auto at = values.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(count - 1));
                std::nth_element(values.begin(), at, values.end());
                return double(*at);
            };
            for (int k = 0; k < 3; ++k) {
                for (size_t i = 0; i < count; ++i)
                    values[i] = csg_list[i]->min[k];
                lo[k] = quantile(0.02);
                for (size_t i = 0; i < count; ++i)
                    values[i] = BoxMax(*csg_list[i], k);
                hi[k] = std::max(lo[k], quantile(0.98));
            }
            for (size_t i = 0; i < count; ++i) {
                const CSGTriangle& r = *csg_list[i];
                values[i] = std::max({BoxMax(r, 0) - r.min[0], BoxMax(r, 1) - r.min[1], BoxMax(r, 2) - r.min[2]});
            }
            cell = quantile(0.5);
        }
        for (int k = 0; k < 3; ++k)
            origin_[k] = lo[k];
        const double most_cells = records + 64;
        const size_t most_listed = 32 * csg_list.size() + 4096;
        if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
        bool sized = false;
        size_t cells = 1;
        for (int tries = 0; tries < 200 && !sized && std::isfinite(cell); ++tries) {
            double wanted = 1;
            for (int k = 0; k < 3; ++k)
                wanted *= std::floor((hi[k] - lo[k]) / cell) + 1;
            if (!(wanted <= most_cells)) {
                cell *= std::max(2.0, std::cbrt(wanted / most_cells));
                continue;
            }
            cells = 1;
            for (int k = 0; k < 3; ++k) {
                scale_[k] = 1 / cell;
                n_[k] = static_cast<int>(std::floor((hi[k] - lo[k]) * scale_[k]) + 1);
                cells *= static_cast<size_t>(n_[k]);
            }
            size_t listed = 0;
            for (const auto& r : csg_list) {
                int from[3], to[3];
                const long spanned = CellRange(*r, from, to);
                if (r->mesh == m && spanned <= kMostCellsPerRecord) listed += static_cast<size_t>(spanned);
            }
            sized = listed <= most_listed;
            if (!sized) cell *= 2;
        }
        if (!sized) {
            // One cell: every record is near every other.
            cells = 1;
            for (int k = 0; k < 3; ++k)
                scale_[k] = 0, n_[k] = 1;
        }
        wide_.clear();
        later_.clear();
        start_.assign(cells + 1, 0);
        // Count, then place: the packed array lists each cell's records in slot order.
        for (int step = 0; step < 2; ++step) {
            for (uint32_t slot = 0; slot < csg_list.size(); ++slot) {
                const CSGTriangle& r = *csg_list[slot];
                if (r.mesh != m) continue;
                int from[3], to[3];
                if (CellRange(r, from, to) > kMostCellsPerRecord) {
                    if (step == 0) wide_.push_back(slot);
                    continue;
                }
                ForCells(from, to, [&](size_t c) {
                    if (step == 0)
                        ++start_[c + 1];
                    else
                        packed_[fill_[c]++] = slot;
                });
            }
            if (step == 0) {
                for (size_t c = 0; c < cells; ++c)
                    start_[c + 1] += start_[c];
                packed_.resize(start_[cells]);
                fill_.assign(start_.begin(), start_.end() - 1);
            }
        }
    }

    /// Lists a piece made during the pass.
    void Insert(uint32_t slot, const CSGTriangle& r) {
        int from[3], to[3];
        if (CellRange(r, from, to) > kMostCellsPerRecord)
            wide_.push_back(slot);
        else
            ForCells(from, to, [&](size_t c) { later_[c].push_back(slot); });
    }

    /// The slots listed in the cells the box of r touches, each once, in ascending order.
    void Near(const CSGTriangle& r, std::vector<uint32_t>& out) const {
        out.assign(wide_.begin(), wide_.end());
        int from[3], to[3];
        CellRange(r, from, to);
        ForCells(from, to, [&](size_t c) {
            out.insert(out.end(), packed_.begin() + start_[c], packed_.begin() + start_[c + 1]);
            if (later_.empty()) return;
            const auto more = later_.find(c);
            if (more != later_.end()) out.insert(out.end(), more->second.begin(), more->second.end());
        });
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    /// Gives back the memory held between operations.
    void Release() { *this = CutGrid(); }

private:
    static constexpr long kMostCellsPerRecord = 4096;

    int CellOf(double v, int k) const {
        const double c = std::floor((v - origin_[k]) * scale_[k]);
        if (!(c > 0)) return 0;
        return c < n_[k] - 1 ? static_cast<int>(c) : n_[k] - 1;
    }
    long CellRange(const CSGTriangle& r, int from[3], int to[3]) const {
        long count = 1;
        for (int k = 0; k < 3; ++k) {
            from[k] = CellOf(r.min[k], k);
            to[k] = CellOf(BoxMax(r, k), k);
            count *= to[k] - from[k] + 1;
        }
        return count;
    }
    template <class F> void ForCells(const int from[3], const int to[3], F&& f) const {
        const size_t nx = static_cast<size_t>(n_[0]), ny = static_cast<size_t>(n_[1]);
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int x = from[0]; x <= to[0]; ++x)
                    f((static_cast<size_t>(z) * ny + static_cast<size_t>(y)) * nx + static_cast<size_t>(x));
    }

    double origin_[3] = {}, scale_[3] = {1, 1, 1};
    int n_[3] = {1, 1, 1};
    std::vector<size_t> start_, fill_;
    std::vector<uint32_t> packed_;
    std::unordered_map<size_t, std::vector<uint32_t>> later_;
    std::vector<uint32_t> wide_;
};

CutGrid cut_grid;

/// One pass: every triangle of m is cut by every triangle of the other mesh that it crosses. Each cutter
/// looks only at the records of m whose boxes overlap its own, in list order, as a walk of the whole list
/// would meet them.
void CutPass(Mesh* m) {
    for (auto& r : csg_list)
        r->gen = 0;
    // The cutters are the records present at the start that are not m's; only m's records are replaced.
    std::vector<CSGTriangle*> cutters;
    for (auto& r : csg_list)
        if (r->mesh != m) cutters.push_back(r.get());
    CutGrid& grid = cut_grid;
    grid.Build(m);
    int g = 0;
    std::vector<uint32_t> near;
    for (CSGTriangle* c : cutters) {
        ++g;
        grid.Near(*c, near);
        for (uint32_t slot : near) {
            const CSGTriangle* t = csg_list[slot].get();
            if (!t || t->gen >= g || csg_count >= kMaxRecords || !BoxesOverlap(*t, *c) || !CutTest(*t, *c) ||
                !CutTest(*c, *t))
                continue;
            const size_t first_piece = csg_list.size();
            Cut(*t, *c, g);
            for (size_t p = first_piece; p < csg_list.size(); ++p)
                grid.Insert(static_cast<uint32_t>(p), *csg_list[p]);
            csg_list[slot].reset();
            --csg_count;
        }
    }
    std::erase(csg_list, nullptr);
}

void CutUntilSettled(Mesh* m) {
    for (int pair = 0; pair < kMaxPassPairs; ++pair) {
        const size_t before = csg_count;
        CutPass(m);
        CutPass(m);
        if (csg_count == before) return;
    }
}

struct RayTri {
    float a[3], b[3], c[3];
};

/// The ray-triangle test from the edge vectors, one-sided: a hit needs the ray to meet the triangle's front as its
/// corners run. The distance along the ray, or a negative number for no hit.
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

/// A bounding-volume tree over the other mesh's triangles for the classification rays. A ray looks only at
/// the triangles whose boxes it passes through; each box is widened by more than the rounding of the ray
/// test can move a hit, so every triangle the test would report a hit on is still looked at, and the nearest
/// distances found are those of a test against every triangle.
class RayTree {
public:
    /// origins: the largest coordinate magnitude of any ray origin.
    RayTree(std::vector<RayTri> tris, double origins) : tris_(std::move(tris)) {
        std::vector<uint32_t> order;
        std::vector<Box> boxes(tris_.size());
        std::vector<std::array<double, 3>> centres(tris_.size());
        for (uint32_t i = 0; i < tris_.size(); ++i) {
            if (!Widened(tris_[i], origins, boxes[i])) {
                always_.push_back(i);
                continue;
            }
            for (int k = 0; k < 3; ++k)
                centres[i][k] = (boxes[i].lo[k] + boxes[i].hi[k]) / 2;
            order.push_back(i);
        }
        if (!order.empty()) {
            // A median split leaves at most 2 n / leaf size + 1 leaves, and one inner node fewer.
            nodes_.reserve(4 * order.size() / kLeafSize + 4);
            nodes_.resize(1);
            Build(0, order, 0, order.size(), boxes, centres);
        }
        tri_order_ = std::move(order);
    }

    /// The nearest distances along the ray to a triangle facing it and to one facing away; 65536 for none.
    void Nearest(const float o[3], const float dir[3], float& front, float& back) const {
        front = 65536, back = 65536;
        auto test = [&](const RayTri& t) {
            const float hf = RayHit(o, dir, t.a, t.b, t.c);
            if (hf >= 0) front = std::min(front, hf);
            const float hb = RayHit(o, dir, t.c, t.b, t.a);
            if (hb >= 0) back = std::min(back, hb);
        };
        for (uint32_t i : always_)
            test(tris_[i]);
        if (nodes_.empty()) return;
        uint32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes_[stack[--top]];
            if (!Crosses(n.box, o, dir)) continue;
            if (n.count > 0) {
                for (uint32_t i = n.first; i < n.first + n.count; ++i)
                    test(tris_[tri_order_[i]]);
            } else {
                stack[top++] = n.first;
                stack[top++] = n.first + 1;
            }
        }
    }

private:
    struct Box {
        double lo[3], hi[3];
    };
    struct Node {
        Box box;
        uint32_t first; // leaf: first entry of tri_order_; inner: the first of its two children in nodes_
        uint32_t count; // triangles of a leaf, 0 for an inner node
    };
    static constexpr size_t kLeafSize = 4;

    /// The triangle's box, widened by a bound on how far the float ray test can misplace a hit: errors in its
    /// barycentric coordinates and distance grow with the distance from the ray origin and the edge lengths
    /// over the smallest determinant it accepts. False for corners that are not finite numbers.
    static bool Widened(const RayTri& t, double origins, Box& box) {
        const float* c[3] = {t.a, t.b, t.c};
        double longest2 = 0, reach = origins;
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = std::min({double(t.a[k]), double(t.b[k]), double(t.c[k])});
            box.hi[k] = std::max({double(t.a[k]), double(t.b[k]), double(t.c[k])});
            reach = std::max({reach, std::fabs(box.lo[k]) + origins, std::fabs(box.hi[k]) + origins});
            double e2 = 0;
            for (int j = 0; j < 3; ++j) {
                const double d = double(c[(k + 1) % 3][j]) - c[k][j];
                e2 += d * d;
            }
            longest2 = std::max(longest2, e2);
        }
        // reach bounds the distance from any ray origin to any corner.
        reach *= 2;
        const double eps = 1.2e-7;
        const double pad = 4 * (6 * eps * reach * longest2 / 0.00001 + 8 * eps * reach) + 1e-6;
        if (!std::isfinite(pad)) return false;
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(box.lo[k]) || !std::isfinite(box.hi[k])) return false;
            box.lo[k] -= pad, box.hi[k] += pad;
        }
        return true;
    }

    /// Whether the ray from o along dir (t >= 0) meets the box, edges included.
    static bool Crosses(const Box& b, const float o[3], const float dir[3]) {
        double near = 0, far = 1e300;
        for (int k = 0; k < 3; ++k) {
            if (dir[k] == 0) {
                if (o[k] < b.lo[k] || o[k] > b.hi[k]) return false;
                continue;
            }
            const double inv = 1.0 / dir[k];
            double t0 = (b.lo[k] - o[k]) * inv, t1 = (b.hi[k] - o[k]) * inv;
            if (t0 > t1) std::swap(t0, t1);
            near = std::max(near, t0);
            far = std::min(far, t1);
            if (!(near <= far)) return false;
        }
        return true;
    }

    /// Fills node at with the triangles order[from, to), splitting at the median centre along the widest axis.
    void Build(uint32_t at, std::vector<uint32_t>& order, size_t from, size_t to, const std::vector<Box>& boxes,
               const std::vector<std::array<double, 3>>& centres) {
        Box box = boxes[order[from]];
        double clo[3] = {1e300, 1e300, 1e300}, chi[3] = {-1e300, -1e300, -1e300};
        for (size_t i = from; i < to; ++i)
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = std::min(box.lo[k], boxes[order[i]].lo[k]);
                box.hi[k] = std::max(box.hi[k], boxes[order[i]].hi[k]);
                clo[k] = std::min(clo[k], centres[order[i]][k]);
                chi[k] = std::max(chi[k], centres[order[i]][k]);
            }
        nodes_[at].box = box;
        if (to - from <= kLeafSize) {
            nodes_[at].first = static_cast<uint32_t>(from);
            nodes_[at].count = static_cast<uint32_t>(to - from);
            return;
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
        const size_t mid = from + (to - from) / 2;
        const auto begin = order.begin();
        std::nth_element(begin + static_cast<std::ptrdiff_t>(from), begin + static_cast<std::ptrdiff_t>(mid),
                         begin + static_cast<std::ptrdiff_t>(to),
                         [&](uint32_t x, uint32_t y) { return centres[x][axis] < centres[y][axis]; });
        // Children sit side by side, so an inner node names only the first.
        const uint32_t children = static_cast<uint32_t>(nodes_.size());
        nodes_.resize(nodes_.size() + 2);
        nodes_[at].first = children;
        nodes_[at].count = 0;
        Build(children, order, from, mid, boxes, centres);
        Build(children + 1, order, mid, to, boxes, centres);
    }

    std::vector<RayTri> tris_;
    std::vector<uint32_t> tri_order_;
    std::vector<uint32_t> always_;
    std::vector<Node> nodes_;
};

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
    for (const Surface* s : into->surf_list)
        dest.emplace_back(s->brush, s->no_verts);
    for (const Surface* s : from->surf_list) {
        if (s->no_verts == 0 && s->no_tris == 0) continue;
        auto d = std::find_if(dest.begin(), dest.end(),
                              [&](const auto& e) { return Brush::CompareBrushes(e.first, s->brush); });
        if (d == dest.end())
            dest.emplace_back(s->brush, s->no_verts);
        else if ((d->second += s->no_verts) > SURFACE_MAX_VERTS)
            return false;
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
    // Ray origins are the centres of w's pieces, inside their boxes.
    double origins = 0;
    for (const auto& r : csg_list)
        if (r->mesh == w)
            for (int k = 0; k < 3; ++k)
                origins = std::max({origins, double(std::fabs(r->min[k])), double(std::fabs(r->max[k]))});
    const RayTree tree(std::move(tris), origins);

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
            float front, back;
            tree.Nearest(centre, dir, front, back);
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
    ClearRecords();
    Mesh* wa = WorldCopy(a);
    Mesh* wb = WorldCopy(b);
    ReadTriangles(wa);
    ReadTriangles(wb);
    CutUntilSettled(wa);
    Classify(wa, b, method == 2, false);
    ClearRecords();

    Mesh* r = WorldCopy(a);
    ReadTriangles(r);
    ReadTriangles(wb);
    CutUntilSettled(wb);
    // A face shared by both solids and facing the same way bounds a union and an intersection alike: B's copy
    // of it stays in both, or an intersection would be left open there.
    Classify(wb, a, method != 1, method == 1 || method == 2);
    r->FreeEntity();
    ClearRecords();
    cut_grid.Release();

    if (method == 0) wb->FlipMesh();
    Merge(wb, wa);
    wb->FreeEntity();
    return wa;
}
