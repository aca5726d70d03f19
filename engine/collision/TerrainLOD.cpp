// Terrain level of detail: the split recursion for drawing (around the camera) and for collision (around a
// moving line), and the fixed-function and material drawing shared by terrains and geospheres.
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/DrawState.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureLayers.h"
#include "platform/GL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {
float Dist2(const TPoint& a, const TPoint& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool Same(const Vector& a, const Vector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The highest and lowest of some numbers, passing over NaN: a broken height keeps no other from counting.
template <class... F> float Highest(F... values) {
    float top = -INFINITY;
    ((top = values > top ? values : top), ...);
    return top;
}

template <class... F> float Lowest(F... values) {
    float bottom = INFINITY;
    ((bottom = values < bottom ? values : bottom), ...);
    return bottom;
}

// Narrows the times t0..t1 of segment s to those where its coordinate a lies within lo..hi; false when none do.
inline bool Clip(const Terrain::CullSegment& s, int a, float lo, float hi, float& t0, float& t1) {
    if (s.d[a] == 0) return s.o[a] >= lo && s.o[a] <= hi;
    float ta = (lo - s.o[a]) * s.inv[a], tb = (hi - s.o[a]) * s.inv[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
}

// The slab of axis a of box lo..hi widened for segment s as the tree's own query widens it, with ten times
// its allowance for rounding (the tree works the segment out by the same steps), so that whatever the tree
// would test is always kept. Multiplying by 1 / d instead of dividing moves t by a part in 10^7 of the box's
// span from the segment's start, far inside the allowance's tenfold margin.
inline bool SegmentSlab(const Terrain::CullSegment& s, int a, float lo, float hi, float& t0, float& t1) {
    if (!(lo <= hi)) return false; // an empty or broken box
    const float size = std::max({std::fabs(lo), std::fabs(hi), std::fabs(s.o[a]), std::fabs(s.o[a] + s.d[a])});
    const float pad = s.reach[a] * 1.0001f + size * 1e-4f + 1e-30f;
    return Clip(s, a, lo - pad, hi + pad, t0, t1);
}

// The same across the grid, for boxes within it: the allowance is worked out once for the whole grid.
inline bool GridSlab(const Terrain::CullSegment& s, int a, float lo, float hi, float& t0, float& t1) {
    return Clip(s, a, lo - s.pad[a], hi + s.pad[a], t0, t1);
}

// SegmentSlab for heights, with the parts that depend on the segment alone worked out once a query: the same
// allowance to the bit. Multiplying by 1 / d instead of dividing moves t by a part in 10^7 of the box's span
// from the segment's start, far inside the allowance's tenfold margin.
inline bool HeightSlab(const Terrain::CullSegment& s, float lo, float hi, float t0, float t1) {
    if (!(lo <= hi)) return false; // an empty or broken box
    const float size = std::max({-lo, hi, s.y_size});
    const float pad = s.y_reach + size * 1e-4f + 1e-30f;
    return Clip(s, 1, lo - pad, hi + pad, t0, t1);
}

// Whether segment s comes within its reach of the box lo..hi (grid space), measured as the query's space measures
// it: on axes weighted by s.w, which never make a distance longer than it is there. The box is widened by a part in
// 10^5 of its coordinates for rounding, and the reach by ten times the side tolerance of the face test,
// which grows with the farthest corner (a wall hung to a height of -1e10 is met 0.3 past its end). The distance
// is the least of a sum of squares over the pieces between the times the segment crosses the box's faces, each
// a quadratic in time, taken in order until it stops falling. Anything broken keeps the box.
inline bool NearBox(const Terrain::CullSegment& s, const float lo[3], const float hi[3]) {
    if (!s.near_test) return true;
    // A segment that meets the box grown by less than reach / sqrt(3) on each weighted axis comes within reach of
    // it: most boxes near the segment are settled so, in floats, without a sum (rounding here only keeps more).
    {
        float t0 = 0, t1 = 1;
        bool meets = true;
        for (int a = 0; a < 3 && meets; ++a)
            meets = Clip(s, a, lo[a] - s.settled[a], hi[a] + s.settled[a], t0, t1);
        if (meets) return true;
    }
    double l[3], h[3], corner = 0;
    for (int a = 0; a < 3; ++a) {
        const float far = std::max(std::fabs(lo[a]), std::fabs(hi[a]));
        corner = std::max(corner, double(far));
        const double pad = std::max(far, s.line_size[a]) * 1e-5 + 1e-30;
        l[a] = s.w[a] * (lo[a] - pad);
        h[a] = s.w[a] * (hi[a] + pad);
    }
    const double* o = s.wo;
    const double* d = s.wd;
    const double reach = s.near_reach + 1e-11 * (s.near_size + s.spread * corner), reach2 = reach * reach;
    double ts[8] = {0};
    int count = 1;
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0) continue;
        for (const double face : {l[a], h[a]}) {
            const double t = (face - o[a]) * s.w_inv[a];
            if (!(t > 0 && t < 1)) continue;
            int at = count++;
            for (; ts[at - 1] > t; --at)
                ts[at] = ts[at - 1];
            ts[at] = t;
        }
    }
    ts[count++] = 1;
    for (int k = 0; k + 1 < count; ++k) {
        const double ta = ts[k], tb = ts[k + 1], tm = (ta + tb) / 2;
        // Over the piece each axis lies below the box, within it or above it throughout.
        double qa = 0, qb = 0, qc = 0;
        for (int a = 0; a < 3; ++a) {
            const double x = o[a] + tm * d[a];
            const double face = x < l[a] ? l[a] : x > h[a] ? h[a] : NAN;
            if (face != face) continue;
            const double e = o[a] - face;
            qa += d[a] * d[a];
            qb += d[a] * e;
            qc += e * e;
        }
        const double t = qa > 0 ? std::clamp(-qb / qa, ta, tb) : ta;
        if (!((qa * t + 2 * qb) * t + qc > reach2)) return true;
        // The sum is convex in time: once its least on a piece lies before the piece's end, it only grows after.
        if (t < tb) return false;
    }
    return false;
}

// The points a and b of a placing's space in grid space (the placing's inverse, z the other way round), in double
// precision; false when the placing has no inverse.
bool ExactlyInGrid(const Transform& placing, const Vector& a, const Vector& b, double out_a[3], double out_b[3]) {
    InverseRows inverse;
    if (!inverse.Of(placing.m)) return false;
    for (const Vector* p : {&a, &b}) {
        const double q[3] = {double(p->x) - placing.v.x, double(p->y) - placing.v.y, double(p->z) - placing.v.z};
        double* out = p == &a ? out_a : out_b;
        inverse.Apply(q, out);
        out[2] = -out[2];
    }
    return true;
}

// The largest c for which |m v|^2 >= c (|m i|^2 v.x^2 + |m j|^2 v.y^2 + |m k|^2 v.z^2) for every v: the least
// eigenvalue of the Gram matrix of m's axes scaled to a unit diagonal, a little less for rounding. 1 for axes at
// right angles, whatever their lengths; 0 for a matrix that flattens a direction or holds anything not finite.
double SquareShare(const MMatrix& m) {
    const Vector axis[3] = {m.i, m.j, m.k};
    double g[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            g[a][b] = double(axis[a].x) * axis[b].x + double(axis[a].y) * axis[b].y + double(axis[a].z) * axis[b].z;
    for (int a = 0; a < 3; ++a)
        if (!(g[a][a] > 0) || !std::isfinite(g[a][a])) return 0;
    const double p = g[0][1] / std::sqrt(g[0][0] * g[1][1]), q = g[0][2] / std::sqrt(g[0][0] * g[2][2]),
                 r = g[1][2] / std::sqrt(g[1][1] * g[2][2]);
    const double sum = p * p + q * q + r * r;
    if (!std::isfinite(sum)) return 0;
    if (sum == 0) return 1 - 1e-9;
    // The off-diagonal part's eigenvalues are the roots of x^3 - sum x - 2pqr = 0, all real: 2k cos(phi / 3 +
    // 2 pi j / 3) with k = sqrt(sum / 3) and cos(phi) = pqr / k^3. The least is j = 1.
    const double k = std::sqrt(sum / 3), phi = std::acos(std::clamp(p * q * r / (k * k * k), -1.0, 1.0));
    const double least = 1 + 2 * k * std::cos(phi / 3 + 2 * std::numbers::pi / 3);
    return std::max(least * (1 - 1e-6) - 1e-9, 0.0);
}
} // namespace

void UnsharedEdges(const MeshInfo& mesh, std::vector<OpenEdge>& out) {
    // Neighbours that meet along a whole edge work its corners out alike, so they store the same two points.
    // Every edge goes into an open table by a hash of the bits of its corners that does not depend on their order;
    // one that finds an equal edge there marks both shared. The rest are given in the order of their hashes. Edge
    // 3t + k runs from corner k of triangle t to the next.
    static std::vector<uint64_t> hashes;
    static std::vector<uint32_t> table; // edge + 1, 0 for a free slot
    static std::vector<char> shared;
    struct Keyed {
        uint64_t hash;
        uint32_t edge;
        bool operator<(const Keyed& other) const {
            return hash != other.hash ? hash < other.hash : edge < other.edge;
        }
    };
    static std::vector<Keyed> open;
    auto point_hash = [](const Vector& v) {
        // Adding 0 turns -0 into 0, which compares equal to it.
        const float f[3] = {v.x + 0.0f, v.y + 0.0f, v.z + 0.0f};
        uint32_t b[3];
        std::memcpy(b, f, sizeof b);
        uint64_t h = (uint64_t(b[0]) << 32 | b[1]) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
        h = (h + b[2]) * 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 32);
    };
    const std::vector<ColTriangle>& tris = mesh.triangles;
    const std::vector<Vector>& points = mesh.vertices;
    // The soup's corner k of triangle t, k taken round.
    auto corner = [&](size_t t, int k) {
        const ColTriangle& c = tris[t];
        return k % 3 == 0 ? c.a : k % 3 == 1 ? c.b : c.c;
    };
    const size_t edges = 3 * tris.size();
    hashes.resize(edges);
    for (size_t t = 0; t < tris.size(); ++t) {
        const ColTriangle& c = tris[t];
        const uint64_t ha = point_hash(points[c.a]), hb = point_hash(points[c.b]), hc = point_hash(points[c.c]);
        hashes[3 * t] = ha + hb;
        hashes[3 * t + 1] = hb + hc;
        hashes[3 * t + 2] = hc + ha;
    }
    int bits = 6;
    while ((size_t(1) << bits) < edges + edges / 2)
        ++bits;
    const size_t size = size_t(1) << bits, mask = size - 1;
    table.assign(size, 0);
    shared.assign(edges, 0);
    auto same = [&](size_t e, size_t f) {
        const Vector &p = points[corner(e / 3, int(e % 3))], &q = points[corner(e / 3, int(e % 3) + 1)];
        const Vector &fp = points[corner(f / 3, int(f % 3))], &fq = points[corner(f / 3, int(f % 3) + 1)];
        return (Same(p, fp) && Same(q, fq)) || (Same(p, fq) && Same(q, fp));
    };
    for (size_t e = 0; e < edges; ++e) {
        const uint64_t h = hashes[e];
        // The slot from the top bits of a product, which every bit of the hash reaches.
        size_t at = static_cast<size_t>((h * 0x9e3779b97f4a7c15ull) >> (64 - bits));
        for (;; at = (at + 1) & mask) {
            const uint32_t f = table[at];
            if (f == 0) {
                table[at] = static_cast<uint32_t>(e + 1);
                break;
            }
            if (hashes[f - 1] == h && same(f - 1, e)) {
                shared[f - 1] = shared[e] = 1;
                break;
            }
        }
    }
    open.clear();
    for (size_t e = 0; e < edges; ++e)
        if (!shared[e]) open.push_back({hashes[e], static_cast<uint32_t>(e)});
    std::sort(open.begin(), open.end());
    out.clear();
    for (const Keyed& k : open) {
        const size_t t = k.edge / 3;
        const int c = int(k.edge % 3);
        const int p = corner(t, c), q = corner(t, c + 1), r = corner(t, c + 2);
        out.push_back({points[p], points[q], points[r], p, q});
    }
}

void AddWallTriangle(MeshInfo& mesh, int& index, const Vector& a, Vector b, Vector c, const Vector& inside) {
    const Vector n = Cross(b - a, c - a);
    if (!(Dot(n, n) > 0)) return;
    // The front faces away from the triangle the wall hangs from, towards the neighbour across the edge.
    if (Dot(n, inside - a) > 0) std::swap(b, c);
    // Stored like the recursion's triangles: corners 3t + 2, 3t + 1, 3t, the last added first.
    const int base = static_cast<int>(mesh.vertices.size());
    mesh.AddVertex(c.x, c.y, c.z);
    mesh.AddVertex(b.x, b.y, b.z);
    mesh.AddVertex(a.x, a.y, a.z);
    mesh.AddTriangle(index++, base + 2, base + 1, base, 0);
}

void Terrain::FillRoots(TPoint& a, TPoint& b, TPoint& c, TPoint& d) const {
    const float n = size;
    a = {0, vsize * H(0, n), n};
    b = {n, vsize * H(n, n), n};
    c = {n, vsize * H(n, 0), 0};
    d = {0, vsize * H(0, 0), 0};
}

void Terrain::EyeToGrid() {
    TFormPoint(eyepoint->EntityX(true), eyepoint->EntityY(true), eyepoint->EntityZ(true), nullptr, this);
    eye_x = tformed_x;
    eye_y = tformed_y;
    eye_z = -tformed_z;
}

void Terrain::RecreateROAM() {
    triangleindex = 0;
    vertex_data.clear();
    // A terrain no camera has drawn yet has no eye to split around: it gives no triangles.
    if (!eyepoint || !GridHeld()) return;
    EyeToGrid();
    TPoint a, b, c, d;
    FillRoots(a, b, c, d);
    max_scale = GlobalMaxScale();
    drawsub(0, a, b, c);
    drawsub(0, c, d, a);
}

void Terrain::EmitTriangle(const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    const size_t side = size_t(size) + 1;
    float v[24];
    float* out = v;
    for (const TPoint* p : {&p1, &p2, &p3}) {
        // The normal of the grid point at or below p, which lies within the grid.
        const float* nr = &normals[(size_t(static_cast<int>(p->x)) * side + size_t(static_cast<int>(p->z))) * 3];
        *out++ = p->x;
        *out++ = p->y;
        *out++ = p->z;
        *out++ = nr[0];
        *out++ = nr[1];
        *out++ = nr[2];
        *out++ = p->x;
        *out++ = p->z;
    }
    vertex_data.insert(vertex_data.end(), v, v + 24);
}

bool Terrain::OutsideEyeFrustum(float x, float y, float z, float r) const {
    const auto& g = mat.grid;
    const float wx = g[0][0] * x + g[1][0] * y + g[2][0] * z + g[3][0];
    const float wy = g[0][1] * x + g[1][1] * y + g[2][1] * z + g[3][1];
    const float wz = g[0][2] * x + g[1][2] * y + g[2][2] * z + g[3][2];
    for (const auto& pl : eyepoint->frustum)
        if (pl[0] * wx + pl[1] * wy + pl[2] * wz + pl[3] <= -r) return true;
    return false;
}

bool Terrain::SplitsFurther(int depth, const TPoint& p1, const TPoint& p3) const {
    // A triangle whose long side is no longer than a cell's diagonal is one of the grid's own (or, on a grid the
    // halving does not divide evenly, as small): splitting it would only add points between grid points, which
    // give the ground no more shape.
    const float hx = p1.x - p3.x, hz = p1.z - p3.z;
    return depth <= 19 && hx * hx + hz * hz > 2 && level2dzsize[depth] > 0;
}

float Terrain::SplitPointHeight(float x, float z) const {
    // A grid point keeps its stored height to the bit; a point between grid points (a grid the halving does not
    // divide evenly) lies on the ground of its cell, where H would give it the height of the grid point below.
    // Into the grid first, as H and SurfaceHeight both take it (a NaN reads as 0): the casts below are exact.
    x = x > 0 ? std::min(x, size) : 0.0f;
    z = z > 0 ? std::min(z, size) : 0.0f;
    const int ix = static_cast<int>(x), iz = static_cast<int>(z);
    if (x != static_cast<float>(ix) || z != static_cast<float>(iz)) return vsize * SurfaceHeight(x, z);
    if (height.empty()) return 0;
    return vsize * height[size_t(ix) * (size_t(static_cast<int>(size)) + 1) + size_t(iz)];
}

float Terrain::GroundY(float gx, float gz) const {
    if (size < 1 || height.empty()) return 0;
    // Into the grid; a NaN coordinate reads as 0.
    gx = gx > 0 ? std::min(gx, size) : 0.0f;
    gz = gz > 0 ? std::min(gz, size) : 0.0f;
    // Down the split from the root holding the point to the finest triangle the split makes there, by the
    // rules both recursions split by: the children of (p1, p2, p3) meet along p2 to the midpoint m.
    const float n = size;
    const TPoint a{0, SplitPointHeight(0, n), n}, c{n, SplitPointHeight(n, 0), 0};
    TPoint p1 = a, p2, p3 = c;
    if (gx + gz >= n) {
        p2 = {n, SplitPointHeight(n, n), n};
    } else {
        p1 = c;
        p2 = {0, SplitPointHeight(0, 0), 0};
        p3 = a;
    }
    auto cross = [](const TPoint& o, const TPoint& u, double x, double z) {
        return (double(u.x) - o.x) * (z - o.z) - (double(u.z) - o.z) * (x - o.x);
    };
    for (int depth = 0; SplitsFurther(depth, p1, p3); ++depth) {
        TPoint m{(p1.x + p3.x) / 2, 0, (p1.z + p3.z) / 2};
        m.y = SplitPointHeight(m.x, m.z);
        // The child (p2, m, p1) when the point lies on p1's side of the line from p2 to m (or on it, where both
        // children give the same height), else (p3, m, p2).
        const double side = cross(p2, m, gx, gz), side_p1 = cross(p2, m, p1.x, p1.z);
        if (side == 0 || (side > 0) == (side_p1 > 0)) {
            p3 = p1;
            p1 = p2;
        } else {
            p1 = p3;
            p3 = p2;
        }
        p2 = m;
    }
    // The plane through the triangle's corners at the point.
    const double x1 = double(p2.x) - p1.x, z1 = double(p2.z) - p1.z, x2 = double(p3.x) - p1.x, z2 = double(p3.z) - p1.z,
                 det = x1 * z2 - x2 * z1;
    if (det == 0) return p1.y;
    const double u = ((gx - double(p1.x)) * z2 - x2 * (gz - double(p1.z))) / det,
                 w = (x1 * (gz - double(p1.z)) - (gx - double(p1.x)) * z1) / det;
    return static_cast<float>(p1.y + u * (double(p2.y) - p1.y) + w * (double(p3.y) - p1.y));
}

void Terrain::drawsub(int depth, const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    if (depth <= 19) {
        TPoint m{(p1.x + p3.x) / 2, 0, (p1.z + p3.z) / 2};
        m.y = InnerPointHeight(m.x, m.z);
        const float r = max_scale * std::sqrt(std::max({Dist2(p1, m), Dist2(p2, m), Dist2(p3, m), 0.0f}));
        if (OutsideEyeFrustum(m.x, m.y, m.z, r)) return;
        // The collision's split rule: near the camera the drawn ground is the ground things rest on and picks
        // meet.
        const TPoint eye{eye_x, eye_y, eye_z};
        if (level2dzsize[depth] > 3e-9 * Dist2(m, eye) && SplitsFurther(depth, p1, p3)) {
            drawsub(depth + 1, p2, m, p1);
            drawsub(depth + 1, p3, m, p2);
            return;
        }
    }
    EmitTriangle(p1, p2, p3);
    ++triangleindex;
}

void Terrain::SetCullSegments(const CollisionInfo& info) {
    // The frames the tree's query may bring the line into: none for the moving-destination stage, whose line
    // is already local; otherwise the entity's placing now and, for a moving entity, at the start of the frame
    // (the sweep tests it there, picks where it is).
    Transform frames[2];
    int count = 0;
    if (info.line_local) {
        frames[count++] = Transform();
    } else {
        frames[count++] = Transform::FromGLMatrix(mat.data());
        if (dynamic == 1 && !std::equal(mat.data(), mat.data() + 16, old_mat.data()))
            frames[count++] = Transform::FromGLMatrix(old_mat.data());
    }
    cull_segs = 0;
    const Vector end = info.coll_line.o + info.coll_line.d;
    // The sphere's reach as the tree's query takes it: a move far out meets a face at no less than the rounding
    // of its positions.
    const float r = std::max(info.FaceReach(), 0.0f);
    for (int k = 0; k < count; ++k) {
        // The same steps as the tree's query: the y scaling of an ellipsoid move, the inverse, and the reach of
        // the moving sphere along each axis of the tree's space.
        const Transform dest = info.y_scale != 1 ? info.y_tform * frames[k] : frames[k];
        Transform inverse;
        if (!dest.Inverse(inverse)) continue; // the tree's query finds nothing either
        const Vector o = inverse * info.coll_line.o, d = inverse * end - o;
        const MMatrix& im = inverse.m;
        CullSegment& seg = cull_seg[cull_segs++];
        // Grid space: the tree's z the other way round.
        seg.o[0] = o.x;
        seg.o[1] = o.y;
        seg.o[2] = -o.z;
        seg.d[0] = d.x;
        seg.d[1] = d.y;
        seg.d[2] = -d.z;
        const float rows[3] = {im.i.x * im.i.x + im.j.x * im.j.x + im.k.x * im.k.x,
                               im.i.y * im.i.y + im.j.y * im.j.y + im.k.y * im.k.y,
                               im.i.z * im.i.z + im.j.z * im.j.z + im.k.z * im.k.z};
        // The tree's query also reaches past the sphere by the rounding of the triangles' corners, which are
        // placed in floats: four float steps of the sums that place a corner near the line.
        const float widest_row = std::sqrt(std::max({rows[0], rows[1], rows[2]}));
        const float near_line = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z), std::fabs(o.x + d.x),
                                          std::fabs(o.y + d.y), std::fabs(o.z + d.z)}) +
                                r * widest_row;
        const float placed = PlacementRounding(dest, near_line, info.coll_line.o, end);
        for (int a = 0; a < 3; ++a)
            seg.reach[a] = (r + placed) * std::sqrt(rows[a]);
        // The ground the swept sphere can meet lies within its reach of the segment in the query's space. There a
        // step v of grid space is at least as long as the grid axes' steps weighted by how long dest makes each
        // axis, times the share of that its axes' slant leaves (all of it for axes at right angles): a box
        // farther than the reach by that measure holds nothing the query meets.
        double near_reach = double(r) + placed;
        if (info.line_local) {
            // A destination carrying its sources along keeps one tree for every slide of the move; each slide
            // starts on the path so far and is no longer than what is left of it, so all stay within the
            // move's length of its start.
            const float reach = std::sqrt(Dot(d, d));
            for (float& a : seg.reach)
                a += reach;
            near_reach += Length(info.coll_line.d);
        }
        double share = SquareShare(dest.m);
        const Vector axes[3] = {dest.m.i, dest.m.j, dest.m.k};
        for (int a = 0; a < 3; ++a)
            seg.w[a] = std::sqrt(share * Dot(axes[a], axes[a]));
        seg.near_reach = near_reach * 1.0001;
        // The measured distance takes the line into grid space in double precision, as the tree's query does, so
        // that the segment is where the query has it to a part in 10^15 however far out the placing is.
        double line_o[3] = {}, line_e[3] = {};
        if (!ExactlyInGrid(dest, info.coll_line.o, end, line_o, line_e)) share = 0;
        for (int a = 0; a < 3; ++a) {
            seg.line_size[a] = static_cast<float>(std::max(std::fabs(line_o[a]), std::fabs(line_e[a])));
            seg.wo[a] = seg.w[a] * line_o[a];
            seg.wd[a] = seg.w[a] * (line_e[a] - line_o[a]);
            seg.w_inv[a] = seg.wd[a] != 0 ? 1 / seg.wd[a] : 0;
            seg.settled[a] = static_cast<float>(0.577 * seg.near_reach / seg.w[a] * (1 - 1e-6));
        }
        // The face test's side tolerance follows the corners' coordinates in the query's space, which a grid-space
        // coordinate c brings to no more than the placing's offset and spread times c.
        seg.near_size = std::max({std::fabs(info.coll_line.o.x), std::fabs(info.coll_line.o.y),
                                  std::fabs(info.coll_line.o.z), std::fabs(end.x), std::fabs(end.y), std::fabs(end.z),
                                  std::fabs(dest.v.x), std::fabs(dest.v.y), std::fabs(dest.v.z)}) +
                        near_reach;
        seg.spread = std::max({std::fabs(dest.m.i.x) + std::fabs(dest.m.j.x) + std::fabs(dest.m.k.x),
                               std::fabs(dest.m.i.y) + std::fabs(dest.m.j.y) + std::fabs(dest.m.k.y),
                               std::fabs(dest.m.i.z) + std::fabs(dest.m.j.z) + std::fabs(dest.m.k.z)});
        seg.near_test = share > 0 && std::isfinite(seg.near_reach) && std::isfinite(seg.near_size) &&
                        std::isfinite(seg.spread) && std::isfinite(seg.w[0]) && std::isfinite(seg.w[1]) &&
                        std::isfinite(seg.w[2]);
        seg.y_reach = seg.reach[1] * 1.0001f;
        seg.y_size = std::max(std::fabs(seg.o[1]), std::fabs(seg.o[1] + seg.d[1]));
        seg.inv[1] = seg.d[1] != 0 ? 1 / seg.d[1] : 0;
        for (int a : {0, 2}) {
            // Every box across the grid lies within 0 to size; the allowance is SegmentSlab's for the widest.
            const float widest = std::max({size, std::fabs(seg.o[a]), std::fabs(seg.o[a] + seg.d[a])});
            seg.pad[a] = seg.reach[a] * 1.0001f + widest * 1e-4f + 1e-30f;
            seg.inv[a] = seg.d[a] != 0 ? 1 / seg.d[a] : 0;
        }
    }
}

bool Terrain::CullBoxReached(const float lo[3], const float hi[3]) {
    for (int k = 0; k < cull_segs; ++k) {
        float t0 = 0, t1 = 1;
        if (SegmentSlab(cull_seg[k], 0, lo[0], hi[0], t0, t1) && SegmentSlab(cull_seg[k], 1, lo[1], hi[1], t0, t1) &&
            SegmentSlab(cull_seg[k], 2, lo[2], hi[2], t0, t1) && NearBox(cull_seg[k], lo, hi))
            return true;
    }
    return false;
}

void CellsTouching(float x0, float x1, float z0, float z1, int& a0, int& a1, int& b0, int& b1) {
    a0 = static_cast<int>(std::ceil(x0)) - 1;
    a1 = static_cast<int>(std::floor(x1)) + 1;
    b0 = static_cast<int>(std::ceil(z0)) - 1;
    b1 = static_cast<int>(std::floor(z1)) + 1;
}

inline bool Terrain::SubtreeReached(const TPoint& p1, const TPoint& p2, const TPoint& p3, bool splits) {
    const float box[4] = {std::min(std::min(p1.x, p2.x), p3.x), std::max(std::max(p1.x, p2.x), p3.x),
                          std::min(std::min(p1.z, p2.z), p3.z), std::max(std::max(p1.z, p2.z), p3.z)};
    // Across the grid first: most subtrees are off the line there, and need no heights.
    CullSpan span{{0, 0}, {1, 1}, 0, {box[0], box[2]}, {box[1], box[3]}};
    for (int k = 0; k < cull_segs; ++k)
        if (GridSlab(cull_seg[k], 0, box[0], box[1], span.t0[k], span.t1[k]) &&
            GridSlab(cull_seg[k], 2, box[2], box[3], span.t0[k], span.t1[k]))
            span.across |= 1u << k;
    if (!span.across) return false;
    // Every corner the subtree adds lies in the triangle at vsize times a height within those of the corners of
    // the cell holding it, a cell the triangle's box touches; the walls CloseCracks hangs from its edges reach down to
    // the lowest point of the cells beside them, which the triangle's box touches too. The box from the lowest
    // to the highest of those cells holds all, and the tree's query tests nothing whose box it does not meet.
    int a0, a1, b0, b1;
    CellsTouching(box[0], box[1], box[2], box[3], a0, a1, b0, b1);
    if (KeptUnchecked(std::max(a1 - a0, b1 - b0), splits)) return true;
    return HeightsReached(p1, p2, p3, a0, a1, b0, b1, span);
}

bool Terrain::HeightsReached(const TPoint& p1, const TPoint& p2, const TPoint& p3, int a0, int a1, int b0, int b1,
                             const CullSpan& span) {
    // A segment that meets the box of the corners alone meets the larger one below.
    auto reached = [&](float bottom, float top) {
        const float lo[3] = {span.lo[0], bottom, span.lo[1]}, hi[3] = {span.hi[0], top, span.hi[1]};
        for (int k = 0; k < cull_segs; ++k)
            if ((span.across >> k & 1) && HeightSlab(cull_seg[k], bottom, top, span.t0[k], span.t1[k]) &&
                NearBox(cull_seg[k], lo, hi))
                return true;
        return false;
    };
    const float corner_lo = Lowest(p1.y, p2.y, p3.y), corner_hi = Highest(p1.y, p2.y, p3.y);
    if (reached(corner_lo, corner_hi)) return true;
    return BoundsReached(a0, a1, b0, b1, [&](float lo, float hi) {
        return reached(Lowest(vsize * lo, vsize * hi, corner_lo), Highest(vsize * lo, vsize * hi, corner_hi));
    });
}

bool Terrain::SetCollisionLine(const CollisionInfo& info) {
    float o[3], d[3], pad = 0;
    if (!LocalLine(info, o, d, pad) || size < 1) return false;
    SetCullSegments(info);
    col_x = o[0];
    col_y = o[1];
    col_z = -o[2];
    col_dx = d[0];
    col_dy = d[1];
    col_dz = -d[2];
    eye_x = col_x;
    eye_y = col_y;
    eye_z = col_z;
    col_pad = pad;
    return true;
}

void Terrain::TreeCheck(CollisionInfo& info) {
    StartMeshInfo();
    NewHeightStamp();
    if (SetCollisionLine(info) && GridHeld()) {
        TPoint a, b, c, e;
        FillRoots(a, b, c, e);
        col_tree_sub(0, a, b, c);
        col_tree_sub(0, c, e, a);
        CloseCracks();
    }
    TakeMeshInfo();
}

void Terrain::col_tree_sub(int depth, const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    // Everything the query may reach is split as finely as the split ever goes, whatever its distance from the
    // line's start: the ground under a body is then the same for every move that reaches it, and a body resting
    // on it after one move is not found below it by the next. What the query cannot reach is not split (nothing
    // it can emit lies where the tree's query looks; the sphere through the corners would not do, as the corners
    // the subtree adds stick out of it), and the cull drops it. A triangle past depth 19 is kept without a test.
    const bool splits = SplitsFurther(depth, p1, p3);
    if (depth <= 19 && !SubtreeReached(p1, p2, p3, splits)) {
        if (!collision_cull) AddColTriangle(p1, p2, p3);
        return;
    }
    if (splits) {
        TPoint m{(p1.x + p3.x) / 2, 0, (p1.z + p3.z) / 2};
        m.y = InnerPointHeight(m.x, m.z);
        col_tree_sub(depth + 1, p2, m, p1);
        col_tree_sub(depth + 1, p3, m, p2);
        return;
    }
    AddColTriangle(p1, p2, p3);
}

void Terrain::CloseCracks() {
    // Where a triangle meets a neighbour split to another depth, the two share the ends of the edge between
    // them but not the points on it, so one side's edge passes above the other's and something sliding from
    // the lower side would pass under it. Every edge no other triangle shares gets an upright wall, facing
    // away from its triangle, down to the lowest point of the cells beside it: every point either side's edge
    // passes through stands no lower than the lowest of them, so where this side is the higher the wall closes the
    // gap, and elsewhere it stands under the surface. Those heights are read as they stand, never from the
    // wider blocks of the bounds, so that a wall is the same whatever the bounds have seen before.
    static std::vector<OpenEdge> open;
    UnsharedEdges(*mesh_info, open);
    const float n = size;
    auto bottom = [&](const OpenEdge& e, float lo, float hi) {
        return lo <= hi ? Lowest(vsize * lo, vsize * hi, e.p.y, e.q.y) : Lowest(e.p.y, e.q.y);
    };
    for (const OpenEdge& e : open) {
        // Edges along the grid's border have no neighbour.
        if ((e.p.x == 0 && e.q.x == 0) || (e.p.x == n && e.q.x == n) || (e.p.z == 0 && e.q.z == 0) ||
            (e.p.z == -n && e.q.z == -n))
            continue;
        const float top = std::max(e.p.y, e.q.y);
        float lo[3] = {std::min(e.p.x, e.q.x), 0, -std::max(e.p.z, e.q.z)};
        const float hi[3] = {std::max(e.p.x, e.q.x), top, -std::min(e.p.z, e.q.z)};
        int a0, a1, b0, b1;
        CellsTouching(lo[0], hi[0], lo[2], hi[2], a0, a1, b0, b1);
        float h_lo, h_hi;
        if (collision_cull) {
            // A wall the query cannot reach is left out (the tree's query would pass it by): that is every wall
            // along a neighbour the cull dropped, as the wall lies in the box of that neighbour's subtree. The
            // bounds of those cells hold them: a box they leave unreached needs no heights read one by one.
            HeightBounds(a0, a1, b0, b1, h_lo, h_hi, true);
            lo[1] = bottom(e, h_lo, h_hi);
            if (!(lo[1] < top) || !CullBoxReached(lo, hi)) continue;
        }
        HeightsAsTheyStand(a0, a1, b0, b1, h_lo, h_hi);
        const float y = bottom(e, h_lo, h_hi);
        if (!(y < top)) continue;
        const Vector pf(e.p.x, y, e.p.z), qf(e.q.x, y, e.q.z);
        AddWallTriangle(*mesh_info, triangleindex, e.p, e.q, qf, e.r);
        AddWallTriangle(*mesh_info, triangleindex, e.p, qf, pf, e.r);
    }
}

void Terrain::AddColTriangle(const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    const int t = triangleindex;
    mesh_info->AddVertex(p1.x, p1.y, -p1.z);
    mesh_info->AddVertex(p2.x, p2.y, -p2.z);
    mesh_info->AddVertex(p3.x, p3.y, -p3.z);
    mesh_info->AddTriangle(t, 3 * t + 2, 3 * t + 1, 3 * t, 0);
    triangleindex = t + 1;
}

void Terrain::UpdateTerrain() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    RecreateROAM();
    DrawVertexData(vertex_data, triangleindex);
}

void Terrain::DrawVertexData(const std::vector<float>& data, int triangles) {
    SetDepthForOrder(order);
    SetBlendFunc(brush.blend);
    const int fx = brush.fx;
    SetFullBright(fx & 1);
    SetVertexColours(false);
    glShadeModel((fx & 4) ? GL_FLAT : GL_SMOOTH);
    const bool no_fog = SuspendFog(fx);
    SetCulling(fx);
    SetAmbientLight(fx & 1);
    const float colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
    // Terrains light their front faces only.
    SetMaterialColour(GL_FRONT, colour, brush.shine);
    glEnableClientState(GL_VERTEX_ARRAY);

    const float* base = data.empty() ? nullptr : data.data();
    auto draw = [&] {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(mat.data());
        glVertexPointer(3, GL_FLOAT, 32, base);
        glNormalPointer(GL_FLOAT, 32, base ? base + 3 : nullptr);
        if (base && triangles > 0) glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);
        glPopMatrix();
    };

    if (ShaderMat) {
        ShaderMat->TurnOn(mat.data(), nullptr, base, &brush);
        draw();
    } else {
        bool tex_gen = false;
        const int layers = std::clamp(brush.no_texs, 0, 8);
        for (int i = 0; i < layers; ++i) {
            const Texture* tex = brush.tex[i];
            if (!tex) continue;
            const GLuint name = brush.cache_frame[i];
            SetFlatTextureLayer(*tex, name, i);
            if (SetCoordinateGeneration(*tex, name, tex_gen)) tex_gen = true;
            SetTextureEnvMode(tex->blend, true);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 32, base ? base + 6 : nullptr);
            SetTextureMatrix(*tex);
        }
        draw();
        // Only the last unit's coordinate array goes off, after this.
        ResetTextureLayers(layers, tex_gen, false);
        // Mesh drawing expects the model-view matrix to be current.
        glMatrixMode(GL_MODELVIEW);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (no_fog) glEnable(GL_FOG);
    if (ShaderMat) ShaderMat->TurnOff();
}
