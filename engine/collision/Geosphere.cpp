// Geosphere: creation, heightmap loading, map coordinates and normals, and its own level-of-detail passes.
#include "engine/collision/Geosphere.h"
#include "engine/collision/Collision.h"
#include "engine/core/Camera.h"
#include "engine/core/PrintMessage.h"
#include "platform/GL.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<float> Geosphere::vertex_data;

namespace {
// Map coordinates (u, v) of each vertex the collision recursion emits, in the order of mesh_info's vertices.
std::vector<float> col_uv;
} // namespace

namespace {
constexpr float kByteToUnit = 0.003921569f;
constexpr float kThresholdTable[20] = {1700000, 800000,   40000,    10000,    5000,      1000,     200,
                                       10,      1,        0.1f,     0.005f,   0.001f,    0.0005f,  0.0002f,
                                       0.0001f, 0.00005f, 0.00002f, 0.00001f, 0.000005f, 0.000002f};

// The eight faces of the octahedron, as records of Geosphere::Roots.
constexpr int kFaces[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {2, 1, 5}, {3, 2, 6}, {4, 3, 7}, {1, 4, 8}};

int FloorLog2(int n) {
    int k = -1;
    while (n > 0) {
        n >>= 1;
        ++k;
    }
    return k;
}

float Dist2(const GPoint& a, const GPoint& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

GPoint Mid(const GPoint& a, const GPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.u + b.u) / 2, (a.v + b.v) / 2};
}
} // namespace

void Geosphere::SplitThresholds(int n, float out[21]) {
    std::fill(out, out + 21, 0.0f);
    if (n < 1) return;
    const int k = FloorLog2(n) - 3;
    for (int i = 0; i <= std::min(k, 19); ++i)
        out[i] = kThresholdTable[i] * static_cast<float>(n);
}

int Geosphere::GridElement(int u, int v) const {
    const int s = static_cast<int>(size);
    return std::clamp(u, 0, s) * (s + 1) + std::clamp(v, 0, s);
}

float Geosphere::GeosphereHeight(int u, int v) const {
    return height.empty() ? 0.0f : height[GridElement(u, v)];
}

float Geosphere::Radius(int u, int v) const {
    return size * (vsize * GeosphereHeight(u, v) + 1);
}

void Geosphere::Roots(GPoint r[9]) const {
    const int s = static_cast<int>(size), q = static_cast<int>(quarter_size);
    // Direction, grid coordinates, and the grid point whose height raises it. The south pole takes one height
    // for all four of its records, and the record with v = 1 reads the point at v = 0 of its column.
    const struct {
        float x, y, z;
        int u, v, hu, hv;
    } rec[9] = {{0, 1, 0, q, q, q, q},  {1, 0, 0, s, q, s, q},  {0, 0, 1, q, s, q, s},
                {-1, 0, 0, 0, q, 0, q}, {0, 0, -1, q, 1, q, 0}, {0, -1, 0, s, s, s, s},
                {0, -1, 0, 0, s, s, s}, {0, -1, 0, 0, 1, s, s}, {0, -1, 0, s, 1, s, s}};
    for (int i = 0; i < 9; ++i) {
        const float rad = Radius(rec[i].hu, rec[i].hv);
        r[i] = {rec[i].x * rad, rec[i].y * rad, rec[i].z * rad, float(rec[i].u), float(rec[i].v)};
    }
}

// ---------------------------------------------------------------- creation and loading

Geosphere* Geosphere::CreateGeosphere(int n, Entity* parent) {
    if (n < 4 || n > kMaxGeosphereSize) {
        PrintMessage("CreateGeosphere: size %d must be 4 to %d", n, kMaxGeosphereSize);
        return nullptr;
    }
    auto* g = new Geosphere();
    g->class_name = "Geosphere";
    SplitThresholds(n, g->level2dzsize);
    g->InitTerrainPart(parent);
    g->vsize = 0.05f;
    g->size = static_cast<float>(n / 2);
    g->quarter_size = static_cast<float>(n / 4);
    const size_t points = size_t(n / 2 + 1) * size_t(n / 2 + 1);
    g->height.assign(points, 0.0f);
    g->grid_points.assign(points * 5, 0.0f);
    // Flat gradients: MapGrid turns them into normals along each grid point's direction.
    for (size_t e = 0; e < points; ++e)
        g->grid_points[e * 5 + 1] = 256;
    g->BuildGrid();
    g->MapGrid();
    return g;
}

Geosphere* Geosphere::LoadGeosphere(const std::string& file, Entity* parent) {
    std::vector<unsigned char> grey;
    int w = 0, h = 0;
    std::string error;
    if (!ReadHeightmap(file, grey, w, h, error)) {
        PrintMessage("LoadGeosphere: '%s' gives no heightmap (%s); a smooth sphere of size 256 is made", file.c_str(),
                     error.c_str());
        return CreateGeosphere(256, parent);
    }
    const long long count = static_cast<long long>(w) * h;
    // Every read is bounded by the picture: pixel numbers past either end take the nearest pixel.
    auto pixel = [&](long long k) { return int(grey[size_t(std::clamp(k, 0LL, count - 1))]); };

    Geosphere* g = CreateGeosphere(std::clamp(w, 4, kMaxGeosphereSize), parent);
    const int s = static_cast<int>(g->size);
    for (int j = 0; j <= s; ++j) {
        for (int i = 0; i <= s; ++i) {
            float* gp = &g->grid_points[size_t(g->GridElement(j, i)) * 5];
            long long k = static_cast<long long>(gp[4]) * w + static_cast<long long>(2 * gp[3]);
            k = std::clamp(k, 0LL, count - 1);
            g->height[g->GridElement(j, i)] = pixel(k) * kByteToUnit;
            // The gradient at pixel k, neighbours by pixel number (a row's ends reach into the next rows).
            gp[0] = static_cast<float>(pixel(k - 1) - pixel(k + 1));
            gp[1] = 256;
            gp[2] = static_cast<float>(pixel(k - w) - pixel(k + w));
        }
    }
    g->MapGrid();
    g->HeightsChanged();
    return g;
}

// ---------------------------------------------------------------- map coordinates and normals

void Geosphere::BuildGrid() {
    const int d = FloorLog2(static_cast<int>(quarter_size));
    GPoint r[9];
    Roots(r);
    for (GPoint& p : r) {
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 0) {
            p.x /= len;
            p.y /= len;
            p.z /= len;
        }
    }
    for (const auto& f : kFaces)
        BuildGridSub(d, r[f[0]], r[f[1]], r[f[2]]);
}

void Geosphere::BuildGridSub(int depth, const GPoint& a, const GPoint& b, const GPoint& c) {
    if (depth >= 1) {
        auto unit = [](GPoint m) {
            const float len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
            if (len > 0) {
                m.x /= len;
                m.y /= len;
                m.z /= len;
            }
            return m;
        };
        const GPoint m1 = unit(Mid(c, b)), m2 = unit(Mid(b, a)), m3 = unit(Mid(c, a));
        BuildGridSub(depth - 1, c, m3, m1);
        BuildGridSub(depth - 1, b, m1, m2);
        BuildGridSub(depth - 1, a, m2, m3);
        BuildGridSub(depth - 1, m3, m2, m1);
        return;
    }
    const float s = size;
    const double pi = std::numbers::pi;
    for (const GPoint* p : {&c, &b, &a}) {
        float* gp = &grid_points[size_t(GridElement(int(p->u), int(p->v))) * 5];
        gp[3] = static_cast<float>(s * (std::atan2(p->z, -p->x) / pi - 1) / 2);
        gp[4] = static_cast<float>(s * std::atan2(std::sqrt(std::max(0.0f, 1 - p->y * p->y)), p->y) / pi);
    }
}

void Geosphere::MapGrid() {
    const int s = static_cast<int>(size);
    const double q = quarter_size, pi = std::numbers::pi;
    for (int j = 0; j <= s; ++j) {
        for (int i = 0; i <= s; ++i) {
            float* gp = &grid_points[size_t(GridElement(j, i)) * 5];
            const double lon = -2 * pi * (gp[3] - q) / s, lat = pi * gp[4] / s;
            const double a = -std::sin(lat) * std::cos(lon), b = -std::sin(lat) * std::sin(lon), c = std::cos(lat);
            const double x0 = gp[0], y0 = gp[1], z0 = gp[2];
            gp[0] = static_cast<float>(x0 * b + y0 * a);
            gp[1] = static_cast<float>(y0 * c + z0);
            gp[2] = static_cast<float>(y0 * b - x0 * a);
        }
    }
}

void Geosphere::ModifyGeosphere(int x, int z, float h) {
    const int q = static_cast<int>(quarter_size);
    if (q < 1 || x < 0 || x > 4 * q || z < 0 || z > 2 * q) {
        PrintMessage("ModifyGeosphere: map point (%d, %d) lies outside 0 to %d by 0 to %d, ignored", x, z, 4 * q,
                     2 * q);
        return;
    }
    const int r = x % q;
    const double f = std::sqrt(double(q - r) * (q - r) + double(r) * r) / q;
    int t;
    if (z <= q)
        t = static_cast<int>(double(q) * z / (z + f * (q - z)));
    else
        t = static_cast<int>(2 * q + double(q) * (z - 2 * q) / (f * (z - q) + 2 * q - z));
    int g, row;
    const bool north = z <= q;
    if (x < q) {
        const int k = x;
        g = north ? int(double(k * t) / q) : int(t - q + double(k * (2 * q - t)) / q);
        row = t - g;
    } else if (x < 2 * q) {
        const int k = 2 * q - x;
        g = north ? int(double(k * t) / q) : int(t - q + double(k * (2 * q - t)) / q);
        row = g - t;
    } else if (x < 3 * q) {
        const int k = x - 2 * q;
        g = north ? int(double(-k * t) / q) : int(q - t + double(k * (t - 2 * q)) / q);
        row = -t - g;
    } else {
        const int k = 4 * q - x;
        g = north ? int(double(-k * t) / q) : int(q - t + double(k * (t - 2 * q)) / q);
        row = t + g;
    }
    height[GridElement(q + row, q + g)] = h;
    height_range.Update(height, static_cast<int>(size) + 1, q + row, q + g);
}

// ---------------------------------------------------------------- copy and free

Entity* Geosphere::CopyEntity(Entity* parent) {
    auto* g = new Geosphere();
    g->CopyTerrainPart(*this, parent);
    g->quarter_size = quarter_size;
    g->height = height;
    g->grid_points = grid_points;
    return g;
}

void Geosphere::FreeEntity() {
    height.clear();
    grid_points.clear();
    FreeTerrainPart();
    delete this;
}

// ---------------------------------------------------------------- level of detail

void Geosphere::Push(GPoint& m) const {
    const float len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    if (len <= 0) return;
    const float k = Radius(int(m.u), int(m.v)) / len;
    m.x *= k;
    m.y *= k;
    m.z *= k;
}

void Geosphere::Emit(const GPoint& p) {
    const float* gp = &grid_points[size_t(GridElement(int(p.u), int(p.v))) * 5];
    vertex_data.insert(vertex_data.end(), {p.x, p.y, p.z, gp[0], gp[1], gp[2], gp[3], gp[4]});
}

void Geosphere::RecreateROAM() {
    triangleindex = 0;
    vertex_data.clear();
    if (!eyepoint || size < 1) return;
    EyeToGrid();
    GPoint r[9];
    Roots(r);
    max_scale = GlobalMaxScale();
    for (const auto& f : kFaces)
        drawsub(0, r[f[0]], r[f[1]], r[f[2]]);
}

void Geosphere::drawsub(int depth, const GPoint& a, const GPoint& b, const GPoint& c) {
    if (depth <= 19) {
        const float third = 0.33333334f;
        const GPoint g{(a.x + b.x + c.x) * third, (a.y + b.y + c.y) * third, (a.z + b.z + c.z) * third, 0, 0};
        const float r = max_scale * std::sqrt(std::max({Dist2(c, g), Dist2(b, g), Dist2(a, g), 0.0f}));
        if (OutsideEyeFrustum(g.x, g.y, g.z, r)) return;
        const GPoint eye{eye_x, eye_y, eye_z, 0, 0};
        GPoint m1 = Mid(c, b), m2 = Mid(b, a), m3 = Mid(c, a);
        const float limit = level2dzsize[depth];
        if (limit > std::min({Dist2(m1, eye), Dist2(m2, eye), Dist2(m3, eye)})) {
            // Midpoints far from the eye stay on the chord: they are not split again.
            for (GPoint* p : {&m1, &m2, &m3})
                if (Dist2(*p, eye) < limit) Push(*p);
            drawsub(depth + 1, c, m3, m1);
            drawsub(depth + 1, b, m1, m2);
            drawsub(depth + 1, a, m2, m3);
            drawsub(depth + 1, m3, m2, m1);
            return;
        }
    }
    Emit(c);
    Emit(b);
    Emit(a);
    ++triangleindex;
}

void Geosphere::UpdateTerrain() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    RecreateROAM();
    DrawVertexData(vertex_data, triangleindex);
}

void Geosphere::TreeCheck(CollisionInfo& info) {
    StartMeshInfo();
    NewHeightStamp();
    col_uv.clear();
    if (SetCollisionLine(info)) {
        GPoint r[9];
        Roots(r);
        for (const auto& f : kFaces)
            col_tree_sub(0, r[f[0]], r[f[1]], r[f[2]]);
        CloseCracks();
    }
    TakeMeshInfo();
}

namespace {
void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A convex bound in recursion space: the points x with n[k] . x >= c[k] for every k.
struct Bound {
    double n[6][3], c[6], len[6];
    int count = 0;

    void Add(const double (&v)[3], double offset) {
        std::copy(v, v + 3, n[count]);
        len[count] = std::sqrt(Dot(v, v));
        c[count++] = offset;
    }
    // The cube of half-width r round the centre.
    void Cube(double r) {
        count = 0;
        for (int i = 0; i < 3; ++i)
            for (double sign : {1.0, -1.0}) {
                double v[3] = {0, 0, 0};
                v[i] = sign;
                Add(v, -r);
            }
    }
};

// The sides of the cone from the centre through the corners p (recursion space): every point it holds is a sum of
// the corners times numbers of 0 and up. Two corners give the flat fan between them. False, with no sides, for a
// cone that is flat or spans a hemisphere or more.
bool ConeSides(const double (*p)[3], int count, Bound& b) {
    b.count = 0;
    bool ok = true;
    double side[3];
    if (count == 3) {
        // Each side through two corners faces the third.
        for (int k = 0; k < 3 && ok; ++k) {
            Cross(p[k], p[(k + 1) % 3], side);
            const double turn = Dot(side, p[(k + 2) % 3]);
            ok = turn != 0 && std::isfinite(turn);
            if (turn < 0)
                for (double& v : side)
                    v = -v;
            b.Add(side, 0);
        }
    } else {
        // The plane through the two corners, from both sides, and the side through each facing the other.
        Cross(p[0], p[1], side);
        ok = Dot(side, side) > 0;
        b.Add(side, 0);
        double back[3] = {-side[0], -side[1], -side[2]};
        b.Add(back, 0);
        for (int k = 0; k < 2 && ok; ++k) {
            double through[3];
            Cross(side, p[k], through);
            if (Dot(through, p[1 - k]) < 0)
                for (double& v : through)
                    v = -v;
            b.Add(through, 0);
        }
    }
    // The direction of the corners' sum lies inside the cone unless it spans a hemisphere or more.
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 3; ++i)
            sum[i] += p[k][i];
    for (int k = 0; k < b.count && ok; ++k)
        ok = Dot(b.n[k], sum) > 0 || (count == 2 && k < 2);
    if (!ok) b.count = 0;
    return ok;
}

// The cone of sides (ConeSides of the corners p) cut off where it leaves the sphere of radius top: nothing in it is
// farther than top from the centre, so nothing is farther than top along the direction of the corners' sum.
Bound Capped(Bound sides, const double (*p)[3], int count, double top) {
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 3; ++i)
            sum[i] += p[k][i];
    const double away[3] = {-sum[0], -sum[1], -sum[2]};
    sides.Add(away, -top * std::sqrt(Dot(sum, sum)));
    return sides;
}

// The cone through the corners p cut off at radius top. A cone that is flat or spans a hemisphere is bounded by a
// cube.
Bound ConeBound(const double (*p)[3], int count, double top) {
    Bound b;
    if (!(top < INFINITY) || !ConeSides(p, count, b)) {
        b.Cube(top);
        return b;
    }
    return Capped(b, p, count, top);
}

// Whether the query of the latest TreeCheck may report something in bound, whose points lie no farther than
// size from the centre. The tree's query reports only what the moving shape touches at some point o + t d
// with t up to 1 (it may be found touching a little before the start, never after the end), so only a bound
// within the shape's reach of that ray can hold it.
bool BoundReached(const Bound& b, double size) {
    for (int k = 0; k < Terrain::cull_segs; ++k) {
        const Terrain::CullSegment& seg = Terrain::cull_seg[k];
        const double o[3] = {seg.o[0], seg.o[1], seg.o[2]}, d[3] = {seg.d[0], seg.d[1], seg.d[2]};
        double scale = size;
        for (int i = 0; i < 3; ++i)
            scale = std::max({scale, std::fabs(o[i]), std::fabs(o[i] + d[i])});
        // The points the recursion makes carry the rounding of floats: the reach is widened by far more.
        const double pad = seg.ball * 1.0001 + scale * 1e-4 + 1e-30;
        double t0 = -INFINITY, t1 = 1;
        bool meets = true;
        for (int j = 0; j < b.count && meets; ++j) {
            // n . (o + t d) >= c - pad |n|
            const double at = Dot(b.n[j], o) - b.c[j] + pad * b.len[j], along = Dot(b.n[j], d);
            if (along > 0)
                t0 = std::max(t0, -at / along);
            else if (along < 0)
                t1 = std::min(t1, -at / along);
            else
                meets = at >= 0;
            meets = meets && t0 <= t1;
        }
        if (meets) return true;
    }
    return false;
}
} // namespace

bool Geosphere::SubtreeReached(const GPoint& a, const GPoint& b, const GPoint& c, bool splits) {
    // Every corner the subtree adds is a pushed midpoint of two of its corners: along a direction between
    // theirs, at the radius of a grid point of the box of their map coordinates. Together with the walls that
    // CloseCracks hangs from the subtree's edges towards the centre, all of it lies in the cone from the centre
    // through the corners, out to the highest of those radii and of the corners' own.
    const float s = size;
    auto grid = [s](float v) { return !(v > 0) ? 0 : v >= s ? static_cast<int>(s) : static_cast<int>(v); };
    const int u0 = grid(std::min({a.u, b.u, c.u})), u1 = grid(std::max({a.u, b.u, c.u}));
    const int v0 = grid(std::min({a.v, b.v, c.v})), v1 = grid(std::max({a.v, b.v, c.v}));
    const double p[3][3] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}};
    double corners = 0;
    for (const auto& q : p)
        corners = std::max(corners, std::sqrt(Dot(q, q)));
    // The cone's sides alone first, which need no heights: most subtrees lie off the line there. Like the test
    // across a terrain's grid, its allowance for rounding takes the planet's size and the corners for the scale
    // of what it bounds.
    Bound sides;
    const bool coned = ConeSides(p, 3, sides);
    if (coned && !BoundReached(sides, std::max(double(size), corners))) return false;
    return BoundsReached(u0, u1, v0, v1, splits, [&](float lo, float hi) {
        const double r_lo = size * (vsize * lo + 1), r_hi = size * (vsize * hi + 1);
        const double top = std::max({std::fabs(r_lo), std::fabs(r_hi), corners});
        // A midpoint pushed to a radius below 0 turns through the centre, out of the cone; a cone that is flat or
        // spans a hemisphere is bounded by a cube, as ConeBound does.
        Bound bound;
        if (r_lo >= 0 && r_hi >= 0 && top < INFINITY && coned)
            bound = Capped(sides, p, 3, top);
        else
            bound.Cube(top);
        return BoundReached(bound, top);
    });
}

void Geosphere::CloseCracks() {
    // Neighbours split to different depths, and the southern seams of the map whose two sides read their
    // heights from different grid points, leave gaps between triangles: one side's edge stands above the
    // other's and something sliding from the lower side would pass under it. A wall from every edge no other
    // triangle shares, hung towards the centre, covers every such gap; elsewhere it lies inside the planet.
    // Between neighbours of different depth both edges take their radii from the grid points of the cells
    // beside them, so the wall reaches down to the lowest of those; a seam's two sides read grid points far
    // apart on the map, so a wall along the map's border reaches the centre. A wall the query cannot reach is
    // left out (the tree's query would pass it by): that is every wall along a neighbour the cull dropped, as
    // the wall lies in the cone of that neighbour's subtree.
    static std::vector<OpenEdge> open;
    UnsharedEdges(*mesh_info, open);
    const Vector centre(0, 0, 0);
    const float s = size;
    for (const OpenEdge& e : open) {
        // Recursion space: the tree's z the other way round.
        const double p[2][3] = {{e.p.x, e.p.y, -e.p.z}, {e.q.x, e.q.y, -e.q.z}};
        const double rp = std::sqrt(Dot(p[0], p[0])), rq = std::sqrt(Dot(p[1], p[1]));
        const double top = std::max(rp, rq);
        if (collision_cull && !BoundReached(ConeBound(p, 2, top), top)) continue;
        double bottom = 0;
        if (size_t(std::max(e.ip, e.iq)) * 2 + 1 < col_uv.size()) {
            const float pu = col_uv[size_t(e.ip) * 2], pv = col_uv[size_t(e.ip) * 2 + 1];
            const float qu = col_uv[size_t(e.iq) * 2], qv = col_uv[size_t(e.iq) * 2 + 1];
            const bool seam =
                (pu <= 0 && qu <= 0) || (pu >= s && qu >= s) || (pv <= 1 && qv <= 1) || (pv >= s && qv >= s);
            if (!seam) {
                int a0, a1, b0, b1;
                CellsTouching(std::min(pu, qu), std::max(pu, qu), std::min(pv, qv), std::max(pv, qv), a0, a1, b0, b1);
                float lo, hi;
                HeightBounds(a0, a1, b0, b1, lo, hi, true);
                bottom = std::min({double(size) * (vsize * lo + 1), double(size) * (vsize * hi + 1), rp, rq});
            }
        }
        if (!(bottom > 0)) {
            AddWallTriangle(*mesh_info, triangleindex, e.p, e.q, centre, e.r);
            continue;
        }
        const float kp = static_cast<float>(bottom / rp), kq = static_cast<float>(bottom / rq);
        const Vector pf = e.p * kp, qf = e.q * kq;
        AddWallTriangle(*mesh_info, triangleindex, e.p, e.q, qf, e.r);
        AddWallTriangle(*mesh_info, triangleindex, e.p, qf, pf, e.r);
    }
}

void Geosphere::col_tree_sub(int depth, const GPoint& a, const GPoint& b, const GPoint& c) {
    if (depth <= 19) {
        // A subtree is dropped only when nothing it can emit lies where the tree's query looks. (The sphere
        // through the corners would not do: pushed midpoints stand out of it.)
        const float third = 0.33333334f;
        const GPoint g{(a.x + b.x + c.x) * third, (a.y + b.y + c.y) * third, (a.z + b.z + c.z) * third, 0, 0};
        const GPoint eye{eye_x, eye_y, eye_z, 0, 0};
        const bool splits = level2dzsize[depth] > Dist2(g, eye);
        if (collision_cull && !SubtreeReached(a, b, c, splits)) return;
        if (splits) {
            GPoint m1 = Mid(c, b), m2 = Mid(b, a), m3 = Mid(c, a);
            Push(m1);
            Push(m2);
            Push(m3);
            col_tree_sub(depth + 1, c, m3, m1);
            col_tree_sub(depth + 1, b, m1, m2);
            col_tree_sub(depth + 1, a, m2, m3);
            col_tree_sub(depth + 1, m3, m2, m1);
            return;
        }
    }
    AddColTriangle({c.x, c.y, c.z}, {b.x, b.y, b.z}, {a.x, a.y, a.z});
    col_uv.insert(col_uv.end(), {c.u, c.v, b.u, b.v, a.u, a.v});
}
