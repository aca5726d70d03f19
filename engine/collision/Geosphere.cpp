// Geosphere: creation, heightmap loading, map coordinates and normals, and its own level-of-detail passes.
#include "engine/collision/Geosphere.h"
#include "engine/collision/Collision.h"
#include "engine/core/Camera.h"
#include "engine/core/PrintMessage.h"
#include "platform/GL.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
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

float Geosphere::RadiusOf(float h) const {
    return size * (vsize * h + 1);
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
        const float rad = RadiusOf(GeosphereHeight(rec[i].hu, rec[i].hv));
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
    const float k = RadiusOf(GeosphereHeight(int(m.u), int(m.v))) / len;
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
        // The radii of the whole grid bound every subtree before its own heights are read. A height handed out
        // may have changed anywhere, and one point below radius 0 or far out reaches everywhere: they are read
        // afresh.
        float lo, hi;
        GridHeightBounds(lo, hi);
        grid_radii = lo <= hi;
        grid_r_lo = std::min(RadiusOf(lo), RadiusOf(hi));
        grid_r_hi = std::max(RadiusOf(lo), RadiusOf(hi));
        GPoint r[9];
        Roots(r);
        for (const auto& f : kFaces)
            col_tree_sub(0, r[f[0]], r[f[1]], r[f[2]]);
        CloseCracks();
    }
    TakeMeshInfo();
}

namespace {
double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The cone from the centre through three corners (recursion space), ready to bound the part of it that lies
// between two distances from the centre. Every such point at distance r lies beyond the plane square to the
// corners' mean direction at r times the cosine of the widest corner's angle from it, and within the one at r;
// everything in the cone between two such planes is the hull of the corner rays' points on them.
struct Cone {
    /// Whether the corners have directions within a quarter turn of their mean.
    bool ok = false;
    /// The cosine of the widest corner's angle from the mean direction.
    double widest = 1;
    /// On each axis, the lowest and highest coordinate of the corner rays' points on the plane at distance 1.
    double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};

    Cone(const double (*p)[3], const double radius[3]) {
        double mean[3] = {0, 0, 0}, inv_radius[3];
        for (int k = 0; k < 3; ++k) {
            if (!(radius[k] > 0) || !(radius[k] < INFINITY)) return;
            inv_radius[k] = 1 / radius[k];
            for (int i = 0; i < 3; ++i)
                mean[i] += p[k][i] * inv_radius[k];
        }
        const double len = std::sqrt(Dot(mean, mean));
        if (!(len > 0)) return;
        for (int k = 0; k < 3; ++k) {
            // The corner's distance along the mean direction; the ray meets the plane at 1 at p / along.
            const double along = Dot(p[k], mean) / len;
            widest = std::min(widest, along * inv_radius[k]);
            if (!(along > 0)) return;
            const double to_plane = 1 / along;
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], p[k][i] * to_plane);
                high[i] = std::max(high[i], p[k][i] * to_plane);
            }
        }
        ok = widest > 1e-3;
    }

    /// The box of the part of the cone between near and far (0 <= near <= far) from the centre, which lies
    /// within far of the centre on every axis too.
    void Box(double near, double far, float lo[3], float hi[3]) const {
        const double inner = near * widest;
        for (int i = 0; i < 3; ++i) {
            lo[i] = static_cast<float>(std::max(-far, low[i] * (low[i] < 0 ? far : inner)));
            hi[i] = static_cast<float>(std::min(far, high[i] * (high[i] > 0 ? far : inner)));
        }
    }
};

// The box of the points whose coordinates all lie within top of the centre.
void CubeBox(double top, float lo[3], float hi[3]) {
    for (int i = 0; i < 3; ++i) {
        hi[i] = static_cast<float>(top);
        lo[i] = -hi[i];
    }
}
} // namespace

bool Geosphere::SubtreeReached(const GPoint& a, const GPoint& b, const GPoint& c, bool splits) {
    // Every corner the subtree adds is a pushed midpoint of two of its corners: along a direction between
    // theirs, at the radius of a grid point of a cell their map coordinates' box touches. While none of those
    // radii is below 0, all of it lies in the cone from the centre through the corners, between the lowest and
    // highest of them and of the corners' own, and so do the walls CloseCracks hangs from its edges towards the
    // centre, which reach no lower (but for a seam of the map, whose walls reach the centre). A point below radius 0
    // turns through the centre, and the midpoints pushed from it may then stand anywhere within the farthest
    // radius. The tree's query tests a triangle whenever its line meets the triangle's box, and contacts with a
    // long thin triangle are found well off it, so the cull tests the box of all that, not the cone.
    const float s = size;
    const float u_lo = std::min({a.u, b.u, c.u}), u_hi = std::max({a.u, b.u, c.u});
    const float v_lo = std::min({a.v, b.v, c.v}), v_hi = std::max({a.v, b.v, c.v});
    // The grid points of the cells the map coordinates' box touches: those the pushed midpoints read, and those
    // the walls from its edges reach down to.
    int u0, u1, v0, v1;
    CellsTouching(u_lo, u_hi, v_lo, v_hi, u0, u1, v0, v1);
    const bool seam = !(u_lo > 0) || u_hi >= s || !(v_lo > 1) || v_hi >= s;
    const double p[3][3] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}};
    double radius[3], near = INFINITY, far = 0;
    for (int k = 0; k < 3; ++k) {
        radius[k] = std::sqrt(Dot(p[k], p[k]));
        near = std::min(near, radius[k]);
        far = std::max(far, radius[k]);
    }
    const Cone cone(p, radius);
    // Whether the query can reach what the subtree emits when the grid points it reads lie within radii r_lo
    // to r_hi.
    auto reached = [&](double r_lo, double r_hi) {
        float lo[3], hi[3];
        if (cone.ok && r_lo >= 0 && r_hi < INFINITY) {
            cone.Box(seam ? 0 : std::min(r_lo, near), std::max(r_hi, far), lo, hi);
        } else {
            const double top = std::max({std::fabs(r_lo), std::fabs(r_hi), far});
            if (!(top < INFINITY)) return true;
            CubeBox(top, lo, hi);
        }
        return CullBoxReached(lo, hi);
    };
    // The radii of the whole grid first, which need no more heights: most subtrees lie off the line there.
    if (grid_radii && !reached(grid_r_lo, grid_r_hi)) return false;
    if (KeptUnchecked(std::max(u1 - u0, v1 - v0), splits)) return true;
    return BoundsReached(u0, u1, v0, v1, [&](float lo, float hi) {
        // With no height but NaN, every point the subtree adds is NaN, which no query meets.
        if (!(lo <= hi)) return reached(near, far);
        return reached(std::min(RadiusOf(lo), RadiusOf(hi)), std::max(RadiusOf(lo), RadiusOf(hi)));
    });
}

void Geosphere::CloseCracks() {
    // Neighbours split to different depths, and the southern seams of the map whose two sides read their
    // heights from different grid points, leave gaps between triangles: one side's edge stands above the
    // other's and something sliding from the lower side would pass under it. A wall from every edge no other
    // triangle shares, hung towards the centre, covers every such gap; elsewhere it lies inside the planet.
    // Between neighbours of different depth both edges take their radii from the grid points of the cells
    // beside them, so the wall reaches down to the lowest of those, read as they stand; a seam's two
    // sides read grid points far apart on the map, so a wall along the map's border reaches the centre. A wall
    // whose box the query cannot reach is left out (the tree's query would pass it by): that is every wall
    // along a neighbour the cull dropped, as the wall lies in the box of that neighbour's subtree.
    static std::vector<OpenEdge> open;
    UnsharedEdges(*mesh_info, open);
    const Vector centre(0, 0, 0);
    const float s = size;
    // Whether the query can reach the box of the points (the tree's space).
    auto reached = [](std::initializer_list<Vector> points) {
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (const Vector& v : points) {
            // Recursion space: the tree's z the other way round.
            const float at[3] = {v.x, v.y, -v.z};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], at[i]);
                hi[i] = std::max(hi[i], at[i]);
            }
        }
        return CullBoxReached(lo, hi);
    };
    for (const OpenEdge& e : open) {
        // The wall lies between the edge and the centre.
        if (collision_cull && !reached({e.p, e.q, centre})) continue;
        const double rp = std::sqrt(double(e.p.x) * e.p.x + double(e.p.y) * e.p.y + double(e.p.z) * e.p.z);
        const double rq = std::sqrt(double(e.q.x) * e.q.x + double(e.q.y) * e.q.y + double(e.q.z) * e.q.z);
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
                HeightsAsTheyStand(a0, a1, b0, b1, lo, hi);
                bottom = lo <= hi ? std::min({double(RadiusOf(lo)), double(RadiusOf(hi)), rp, rq}) : std::min(rp, rq);
            }
        }
        if (!(bottom > 0)) {
            AddWallTriangle(*mesh_info, triangleindex, e.p, e.q, centre, e.r);
            continue;
        }
        const float kp = static_cast<float>(bottom / rp), kq = static_cast<float>(bottom / rq);
        const Vector pf = e.p * kp, qf = e.q * kq;
        if (collision_cull && !reached({e.p, e.q, pf, qf})) continue;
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
