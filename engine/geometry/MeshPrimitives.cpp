// The primitives built in code. Vertex and triangle orders are fixed: vertex numbers, texture placement and the
// welding of smoothed normals all depend on them.
#include "engine/core/Maths.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

namespace {
// Accepts 3 to 100 segments inclusive, so 2 and 101 are both turned away; each primitive that
// takes segments returns null before making any mesh when this fails.
bool SegmentsInRange(int segments, const char* operation) {
    if (segments >= 3 && segments <= 100) return true;
    PrintMessage("%s: segments %d is outside 3 to 100, no mesh made", operation, segments);
    return false;
}

// A vertex with (u, v) in both coordinate sets.
int AddVertex2(Surface* s, float x, float y, float z, float u, float v) {
    // A negative id means the surface took no vertex, so the second set is written only for a
    // vertex that exists, and the negative id is passed back for the caller to test.
    const int vid = s->AddVertex(x, y, z, u, v);
    if (vid >= 0) s->VertexTexCoords(vid, u, v, 0, 1);
    return vid;
}

struct RingPoint {
    float x, z;
};

// Point j of a ring of s segments, starting at angle 90 and turning by 360/s.
RingPoint Ring(int j, int segments) {
    // With s = 4, j = 0 is angle 90, giving (x, z) = (0, 1), and j = 1 is angle 180, giving (1,
    // 0); j = s comes back to the point of j = 0.
    const double a = 90.0 + j * (360.0 / segments);
    return {static_cast<float>(-CosDeg(a)), static_cast<float>(SinDeg(a))};
}
} // namespace

Mesh* Mesh::CreateCube(Entity* parent) {
    struct CubeVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    // Four vertices per face, each with that face's normal and its own texture corners, so no
    // corner shares a normal. Vertices 0 to 7 are the two z faces, 8 to 15 mix the two y faces,
    // and 16 to 23 are the two x faces.
    static const CubeVertex verts[24] = {
        {-1, -1, -1, 0, 0, -1, 0, 1}, {-1, 1, -1, 0, 0, -1, 0, 0}, {1, 1, -1, 0, 0, -1, 1, 0},
        {1, -1, -1, 0, 0, -1, 1, 1},  {-1, -1, 1, 0, 0, 1, 1, 1},  {-1, 1, 1, 0, 0, 1, 1, 0},
        {1, 1, 1, 0, 0, 1, 0, 0},     {1, -1, 1, 0, 0, 1, 0, 1},   {-1, -1, 1, 0, -1, 0, 0, 1},
        {-1, 1, 1, 0, 1, 0, 0, 0},    {1, 1, 1, 0, 1, 0, 1, 0},    {1, -1, 1, 0, -1, 0, 1, 1},
        {-1, -1, -1, 0, -1, 0, 0, 0}, {-1, 1, -1, 0, 1, 0, 0, 1},  {1, 1, -1, 0, 1, 0, 1, 1},
        {1, -1, -1, 0, -1, 0, 1, 0},  {-1, -1, 1, -1, 0, 0, 0, 1}, {-1, 1, 1, -1, 0, 0, 0, 0},
        {1, 1, 1, 1, 0, 0, 1, 0},     {1, -1, 1, 1, 0, 0, 1, 1},   {-1, -1, -1, -1, 0, 0, 1, 1},
        {-1, 1, -1, -1, 0, 0, 1, 0},  {1, 1, -1, 1, 0, 0, 0, 0},   {1, -1, -1, 1, 0, 0, 0, 1},
    };
    // The indices refer to the order of verts above; for example (0, 1, 2) and (0, 2, 3) make the
    // face at z = -1.
    static const int tris[12][3] = {{0, 1, 2},   {0, 2, 3},   {6, 5, 4},    {7, 6, 4},    {14, 13, 9},  {10, 14, 9},
                                    {8, 12, 15}, {8, 15, 11}, {22, 18, 19}, {23, 22, 19}, {16, 17, 21}, {16, 21, 20}};
    Mesh* m = CreateMesh(parent);
    Surface* s = m->AppendSurface();
    for (const CubeVertex& v : verts)
        s->AddVertex(v.x, v.y, v.z);
    // Normals and both coordinate sets are set by index i, which matches the order in which the
    // vertices were added just above.
    for (int i = 0; i < 24; ++i)
        s->VertexNormal(i, verts[i].nx, verts[i].ny, verts[i].nz);
    for (int i = 0; i < 24; ++i)
        s->VertexTexCoords(i, verts[i].u, verts[i].v, 0, 0);
    for (int i = 0; i < 24; ++i)
        s->VertexTexCoords(i, verts[i].u, verts[i].v, 0, 1);
    for (const auto& t : tris)
        s->AddTriangle(t[0], t[1], t[2]);
    return m;
}

Mesh* Mesh::CreateSphere(int segments, Entity* parent) {
    if (!SegmentsInRange(segments, "CreateSphere")) return nullptr;
    const int s = segments;
    // d is both the step from the top pole (theta 0, y = 1) to the bottom pole (theta 180) and the
    // step around the sphere; 2s steps of d make the full 360, so 8 segments gives d = 22.5 and 16
    // columns.
    const double d = 180.0 / s;
    auto point = [&](int k, int j, float& x, float& y, float& z) {
        const double theta = k * d, a = 90.0 + j * d;
        x = static_cast<float>(-SinDeg(theta) * CosDeg(a));
        y = static_cast<float>(CosDeg(theta));
        z = static_cast<float>(SinDeg(theta) * SinDeg(a));
    };
    // u runs from 1 at j = 0 down to 0 at j = 2s; v runs from 0 at the top row to 1 at the bottom.
    auto u = [&](int j) { return static_cast<float>(1.0 - j / (2.0 * s)); };
    auto v = [&](int k) { return static_cast<float>(static_cast<double>(k) / s); };

    Mesh* m = CreateMesh(parent);
    Surface* surf = m->AppendSurface();
    // From 91 segments on, a sphere needs more vertices than one surface can index: it stops at the limit, with
    // every triangle it did add complete.
    bool full = false;
    // Any failed vertex sets full, which the loops test before they add triangles.
    auto add = [&](int k, int j, float tu, float tv, bool both_sets) {
        float x, y, z;
        point(k, j, x, y, z);
        const int vid = both_sets ? AddVertex2(surf, x, y, z, tu, tv) : surf->AddVertex(x, y, z, tu, tv);
        if (vid < 0) full = true;
        return vid;
    };
    // A column is 1/(2s) wide in u, so taking away 1/(4s) puts each pole vertex half-way across
    // its column.
    const float quarter = static_cast<float>(1.0 / (4.0 * s));
    // Each column gets its own pair of pole vertices and one fan triangle at each pole, using the
    // rows k = 1 and k = s - 1.
    for (int j = 0; j < 2 * s && !full; ++j) {
        const int top = surf->AddVertex(0, 1, 0, u(j) - quarter, 0);
        const int bottom = surf->AddVertex(0, -1, 0, u(j) - quarter, 1);
        const int a = add(1, j, u(j), v(1), false);
        const int b = add(s - 1, j, u(j), v(s - 1), false);
        const int c = add(1, j + 1, u(j + 1), v(1), false);
        const int e = add(s - 1, j + 1, u(j + 1), v(s - 1), false);
        // Stops before a triangle could name a negative vertex id.
        if (top < 0 || bottom < 0 || full) {
            full = true;
            break;
        }
        surf->AddTriangle(top, a, c);
        surf->AddTriangle(e, b, bottom);
    }
    // The bands between rows 1 and s - 1 use four new vertices per quad and two triangles; with 3
    // segments there is just one band, k = 1.
    for (int j = 0; j < 2 * s && !full; ++j) {
        for (int k = 1; k <= s - 2 && !full; ++k) {
            const int q0 = add(k, j, u(j), v(k), true);
            const int q1 = add(k + 1, j, u(j), v(k + 1), true);
            const int q2 = add(k, j + 1, u(j + 1), v(k), true);
            const int q3 = add(k + 1, j + 1, u(j + 1), v(k + 1), true);
            if (full) break;
            surf->AddTriangle(q2, q0, q1);
            surf->AddTriangle(q3, q2, q1);
        }
    }
    if (full) PrintMessage("CreateSphere: %d segments need more vertices than one surface holds; sphere cut short", s);
    surf->UpdateNormals();
    return m;
}

Mesh* Mesh::CreateCylinder(int segments, int solid, Entity* parent) {
    if (!SegmentsInRange(segments, "CreateCylinder")) return nullptr;
    const int s = segments;
    Mesh* m = CreateMesh(parent);
    Surface* tube = m->AppendSurface();
    // The top ring is vertices 0 to s and the bottom ring is s + 1 to 2s + 1; the last vertex of
    // each ring repeats the first point with u 0 instead of 1, so the texture wraps without a
    // jump.
    for (int j = 0; j <= s; ++j) {
        const RingPoint p = Ring(j, s);
        AddVertex2(tube, p.x, 1, p.z, static_cast<float>(1.0 - static_cast<double>(j) / s), 0);
    }
    for (int j = 0; j <= s; ++j) {
        const RingPoint p = Ring(j, s);
        AddVertex2(tube, p.x, -1, p.z, static_cast<float>(1.0 - static_cast<double>(j) / s), 1);
    }
    auto top = [](int j) { return j; };
    auto bottom = [s](int j) { return s + 1 + j; };
    for (int j = 0; j < s; ++j) {
        tube->AddTriangle(top(j + 1), top(j), bottom(j));
        tube->AddTriangle(bottom(j + 1), top(j + 1), bottom(j));
    }
    tube->UpdateNormals();

    // Any value of solid other than 1 leaves the tube open.
    if (solid == 1) {
        // The caps are a surface of their own, so their edges stay sharp.
        Surface* caps = m->AppendSurface();
        // Top and bottom cap vertices alternate, top at 2j and bottom at 2j + 1. Each cap is
        // fanned from its first vertex; the bottom fan is wound the other way. With 3 segments,
        // each cap is one triangle.
        for (int j = 0; j < s; ++j) {
            const RingPoint p = Ring(j, s);
            // Maps ring x and z, which lie in -1 to 1, onto 0 to 1, so the texture lies flat
            // across the cap.
            const float tu = p.x / 2 + 0.5f, tv = p.z / 2 + 0.5f;
            AddVertex2(caps, p.x, 1, p.z, tu, tv);
            AddVertex2(caps, p.x, -1, p.z, tu, tv);
            if (j >= 2) {
                caps->AddTriangle(0, 2 * (j - 1), 2 * j);
                caps->AddTriangle(2 * j + 1, 2 * (j - 1) + 1, 1);
            }
        }
        caps->UpdateNormals();
    }
    return m;
}

Mesh* Mesh::CreateCone(int segments, int solid, Entity* parent) {
    if (!SegmentsInRange(segments, "CreateCone")) return nullptr;
    const int s = segments;
    const double step = 1.0 / s;
    Mesh* m = CreateMesh(parent);
    Surface* side = m->AppendSurface();
    // One apex vertex per segment, each with its u half-way across the segment.
    const RingPoint r0 = Ring(0, s), r1 = Ring(1, s);
    // The first segment is built before the loop because both of its ring points are new; after
    // that each segment adds one apex and one ring point and reuses prev.
    const int a0 = AddVertex2(side, 0, 1, 0, static_cast<float>(1.0 - step / 2), 0);
    const int b0 = AddVertex2(side, r0.x, -1, r0.z, 1, 1);
    int prev = AddVertex2(side, r1.x, -1, r1.z, static_cast<float>(1.0 - step), 1);
    side->AddTriangle(prev, a0, b0);
    // The last segment ends on ring point s, at the same place as ring point 0 but with u 0
    // instead of 1.
    for (int j = 1; j < s; ++j) {
        const RingPoint p = Ring(j + 1, s);
        const int apex = AddVertex2(side, 0, 1, 0, static_cast<float>(1.0 - j * step - step / 2), 0);
        const int next = AddVertex2(side, p.x, -1, p.z, static_cast<float>(1.0 - (j + 1) * step), 1);
        side->AddTriangle(next, apex, prev);
        prev = next;
    }
    side->UpdateNormals();

    if (solid == 1) {
        Surface* base = m->AppendSurface();
        // Triangles fan from vertex 0 for j from 2 to s - 1, giving s - 2 triangles over ring
        // points 0 to s - 1; with 3 segments that is the single triangle (2, 1, 0).
        for (int j = 0; j <= s; ++j) {
            const RingPoint p = Ring(j, s);
            const int c = AddVertex2(base, p.x, -1, p.z, p.x / 2 + 0.5f, p.z / 2 + 0.5f);
            if (j >= 2 && j <= s - 1) base->AddTriangle(c, c - 1, 0);
        }
        base->UpdateNormals();
    }
    return m;
}

namespace {
// The quad and the plane: four corners, one normal, set 0 only, triangles (0, 1, 2) and (0, 2, 3).
void FlatSquare(Surface* s, const float corners[4][3], float nx, float ny, float nz) {
    // Corner i gets uv[i], so the corners listed first and last get v = 1.
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        s->AddVertex(corners[i][0], corners[i][1], corners[i][2], uv[i][0], uv[i][1]);
    for (int i = 0; i < 4; ++i)
        s->VertexNormal(i, nx, ny, nz);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
}
} // namespace

Mesh* Mesh::CreateQuad(Entity* parent) {
    // Corners are at plus or minus 1 in the z = 0 plane, and the normal faces -z.
    static const float corners[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    Mesh* m = CreateMesh(parent);
    FlatSquare(m->AppendSurface(), corners, 0, 0, -1);
    return m;
}

// The int argument is not read; the plane is a square 100000 units wide at y = 0 with its normal
// facing up.
Mesh* Mesh::CreatePlane(int, Entity* parent) {
    static const float corners[4][3] = {{-50000, 0, -50000}, {-50000, 0, 50000}, {50000, 0, 50000}, {50000, 0, -50000}};
    Mesh* m = CreateMesh(parent);
    FlatSquare(m->AppendSurface(), corners, 0, 1, 0);
    return m;
}
