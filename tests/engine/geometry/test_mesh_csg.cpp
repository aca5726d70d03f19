#include "FluidChecks.h"
#include "support/EngineFixture.h"

#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <cmath>
#include <cstdint>
#include <functional>

using fluid_checks::Tri;

namespace {

class MeshCSGTest : public EngineTest {};

/// Every triangle of the mesh in API axes, corners in the order they were given.
std::vector<Tri> Triangles(const Mesh* m) {
    std::vector<Tri> out;
    for (const Surface* s : m->surf_list)
        for (int t = 0; t < s->no_tris; ++t) {
            Tri tri;
            for (int c = 0; c < 3; ++c) {
                const int v = s->TriangleVertex(t, c);
                tri[c] = {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
            }
            out.push_back(tri);
        }
    return out;
}

/// Volume enclosed, positive for outward faces (corners counter-clockwise seen from outside in API axes, as
/// the primitives give them).
double Volume(const Mesh* m) {
    return fluid_checks::SignedVolume(Triangles(m));
}

/// Total area of the triangles whose unit normal is close to n and whose plane passes through level on axis.
double FacingArea(const Mesh* m, int axis, float level, const float n[3]) {
    double area = 0;
    for (const Tri& t : Triangles(m)) {
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k)
            e1[k] = t[1][k] - t[0][k], e2[k] = t[2][k] - t[1][k];
        const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (len == 0) continue;
        if (std::fabs(t[0][axis] - level) > 1e-4f || std::fabs(t[1][axis] - level) > 1e-4f) continue;
        if (c[0] / len * n[0] + c[1] / len * n[1] + c[2] / len * n[2] < 0.999f) continue;
        area += len / 2;
    }
    return area;
}

Mesh* Cube(float x, float y, float z, float scale = 1) {
    Mesh* m = Mesh::CreateCube();
    m->ScaleEntity(scale, scale, scale);
    m->PositionEntity(x, y, z);
    return m;
}

} // namespace

TEST_F(MeshCSGTest, DisjointCubesKeepOrDropWhole) {
    Mesh* a = Cube(0, 0, 0);
    Mesh* b = Cube(5, 0, 0);
    ASSERT_NEAR(Volume(a), 8, 1e-4);
    struct Row {
        int method;
        size_t tris;
        double volume;
    } rows[] = {{0, 12, 8}, {1, 24, 16}, {2, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        Mesh* out = Mesh::MeshCSG(a, b, r.method);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Triangles(out).size(), r.tris);
        EXPECT_NEAR(Volume(out), r.volume, 1e-3);
        EXPECT_EQ(out->GetParent(), nullptr);
        out->FreeEntity();
    }
}

TEST_F(MeshCSGTest, VolumesMatchTheSolids) {
    // Cubes overlapping by half along x (sharing four face planes), a small cube over a corner, and cubes
    // overlapping on every axis.
    struct Row {
        float bx, by, bz, bscale;
        double minus, both, common;
    } rows[] = {
        {1, 0, 0, 1, 4, 12, 4},
        {1, 1, 1, 0.5f, 7.875, 8.875, 0.125},
        {0.5f, 0.5f, 0.5f, 1, 8 - 3.375, 16 - 3.375, 3.375},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bx << " " << r.by << " " << r.bz << " x" << r.bscale);
        Mesh* a = Cube(0, 0, 0);
        Mesh* b = Cube(r.bx, r.by, r.bz, r.bscale);
        const double expected[3] = {r.minus, r.both, r.common};
        for (int method = 0; method < 3; ++method) {
            Mesh* out = Mesh::MeshCSG(a, b, method);
            EXPECT_NEAR(Volume(out), expected[method], 1e-3) << "method " << method;
            const auto report = fluid_checks::Edges(Triangles(out), 1e-4f);
            EXPECT_EQ(report.overused, 0) << "method " << method;
            EXPECT_LT(fluid_checks::WidestGap(Triangles(out), 1e-4f), 1e-3f) << "method " << method;
            out->FreeEntity();
        }
        a->FreeEntity();
        b->FreeEntity();
    }
}

TEST_F(MeshCSGTest, CornerNotchFacesInwardAndInputsStay) {
    Mesh* a = Cube(0, 0, 0);
    Mesh* b = Cube(1, 1, 1, 0.5f);
    const auto before = Triangles(a);
    Mesh* out = Mesh::MeshCSG(a, b, 0);
    EXPECT_EQ(Triangles(a), before);
    EXPECT_EQ(Triangles(b).size(), 12u);
    EXPECT_NEAR(Volume(out), 7.875, 1e-3);
    // The notch's three walls face into the notch (+x, +y, +z at the 0.5 planes), a quarter unit each.
    for (int axis = 0; axis < 3; ++axis) {
        float n[3] = {0, 0, 0};
        n[axis] = 1;
        EXPECT_NEAR(FacingArea(out, axis, 0.5f, n), 0.25, 1e-3) << "axis " << axis;
        n[axis] = -1;
        EXPECT_NEAR(FacingArea(out, axis, 0.5f, n), 0, 1e-6) << "axis " << axis;
    }
}

TEST_F(MeshCSGTest, CoplanarFacesInAUnionAreKeptOnce) {
    Mesh* a = Cube(0, 0, 0);
    Mesh* b = Cube(1, 0, 0);
    Mesh* out = Mesh::MeshCSG(a, b, 1);
    const float up[3] = {0, 1, 0};
    EXPECT_NEAR(FacingArea(out, 1, 1, up), 3 * 2, 1e-3);
    EXPECT_NEAR(Volume(out), 12, 1e-3);
    // Touching along a face: both touching faces go.
    Mesh* c = Cube(2, 0, 0);
    Mesh* joined = Mesh::MeshCSG(a, c, 1);
    const float right[3] = {1, 0, 0};
    EXPECT_NEAR(FacingArea(joined, 0, 1, right), 0, 1e-3);
    EXPECT_NEAR(Volume(joined), 16, 1e-3);
}

TEST_F(MeshCSGTest, MissingMeshGivesNothing) {
    Mesh* a = Cube(0, 0, 0);
    EXPECT_EQ(Mesh::MeshCSG(a, nullptr, 0), nullptr);
    EXPECT_EQ(Mesh::MeshCSG(nullptr, a, 1), nullptr);
}

TEST_F(MeshCSGTest, SliversAndBrokenTrianglesAreDropped) {
    Mesh* a = Cube(0, 0, 0);
    Surface* s = a->CreateSurface();
    // 0.005 high over its first edge, and one with a corner that is not a number.
    s->AddVertex(10, 0, 0), s->AddVertex(11, 0, 0), s->AddVertex(10.5f, 0.005f, 0);
    s->AddTriangle(0, 1, 2);
    s->AddVertex(10, 0, 0), s->AddVertex(NAN, 0, 0), s->AddVertex(10, 1, 0);
    s->AddTriangle(3, 4, 5);
    Mesh* b = Cube(0.5f, 0.5f, 0.5f);
    Mesh* out = Mesh::MeshCSG(a, b, 0);
    for (const Tri& t : Triangles(out))
        for (const auto& p : t)
            EXPECT_LT(p[0], 5);
    EXPECT_NEAR(Volume(out), 8 - 3.375, 1e-3);
}

namespace {

/// A cube from -1 to 1 with every face cut into cuts x cuts squares of two triangles, in one surface, faces
/// outward as the primitives give them.
Mesh* CutCube(int cuts) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            // u and v span the face so that u x v points along the outward normal.
            const int u_axis = (axis + 1) % 3, v_axis = (axis + 2) % 3;
            const int first = s->no_verts;
            for (int j = 0; j <= cuts; ++j)
                for (int i = 0; i <= cuts; ++i) {
                    float p[3];
                    p[axis] = side;
                    p[u_axis] = -1 + 2.0f * static_cast<float>(i) / static_cast<float>(cuts);
                    p[v_axis] = -1 + 2.0f * static_cast<float>(j) / static_cast<float>(cuts);
                    if (side < 0) p[u_axis] = -p[u_axis];
                    s->AddVertex(p[0], p[1], p[2], static_cast<float>(i) / static_cast<float>(cuts),
                                 static_cast<float>(j) / static_cast<float>(cuts));
                }
            for (int j = 0; j < cuts; ++j)
                for (int i = 0; i < cuts; ++i) {
                    const int v00 = first + j * (cuts + 1) + i, v10 = v00 + 1, v01 = v00 + cuts + 1, v11 = v01 + 1;
                    s->AddTriangle(v00, v10, v11);
                    s->AddTriangle(v00, v11, v01);
                }
        }
    return m;
}

} // namespace

// 44,664 triangles need 133,992 vertices, more than one surface holds: the result goes on in further surfaces
// painted alike and loses nothing.
TEST_F(MeshCSGTest, LargeResultsGoOnInFurtherSurfaces) {
    Mesh* a = CutCube(61);
    ASSERT_EQ(Triangles(a).size(), 44652u);
    ASSERT_NEAR(Volume(a), 8, 1e-3);
    Mesh* b = Cube(10, 0, 0);
    Mesh* out = Mesh::MeshCSG(a, b, 1);
    EXPECT_EQ(Triangles(out).size(), 44664u);
    EXPECT_NEAR(Volume(out), 16, 1e-3);
    EXPECT_GE(out->no_surfs, 3);
    for (const Surface* s : out->surf_list)
        EXPECT_EQ(Brush::CompareBrushes(s->brush, out->surf_list[0]->brush), 1);
    EXPECT_FALSE(Logged("vertex refused"));
    EXPECT_FALSE(Logged("dropped"));
}

namespace {

/// FNV-1a over the exact bits of every result triangle in order (corners' positions and set-0 coordinates),
/// each surface's brush and triangle count, and the number of surfaces.
struct ResultHash {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    }
    void Add(float f) { Add(&f, sizeof f); }
    void Add(int i) { Add(&i, sizeof i); }
};

uint64_t HashResult(const Mesh* m) {
    ResultHash r;
    r.Add(m->no_surfs);
    for (const Surface* s : m->surf_list) {
        r.Add(s->brush->red), r.Add(s->brush->green), r.Add(s->brush->blue), r.Add(s->brush->alpha);
        r.Add(s->brush->blend), r.Add(s->brush->fx);
        r.Add(s->no_tris);
        for (int t = 0; t < s->no_tris; ++t)
            for (int c = 0; c < 3; ++c) {
                const int v = s->TriangleVertex(t, c);
                r.Add(s->VertexX(v)), r.Add(s->VertexY(v)), r.Add(s->VertexZ(v));
                r.Add(s->VertexU(v, 0)), r.Add(s->VertexV(v, 0));
            }
    }
    return r.h;
}

Mesh* Painted(Mesh* m, float red, float green, float blue) {
    Brush* b = Brush::CreateBrush(red, green, blue);
    m->PaintMesh(b);
    b->FreeBrush();
    return m;
}

} // namespace

// Every triangle of the result, in order, is pinned for a table of pairs: a faster search for what to cut and
// what a ray meets must give exactly these results.
TEST_F(MeshCSGTest, ResultsStayExactlyAsPinned) {
    struct Pair {
        const char* name;
        std::function<Mesh*()> a, b;
        uint64_t hashes[4]; // methods 0, 1, 2 and 5
    };
    auto sphere = [](int segments, float x, float y, float z, float scale = 1) {
        Mesh* m = Mesh::CreateSphere(segments);
        m->ScaleEntity(scale, scale, scale);
        m->PositionEntity(x, y, z);
        return m;
    };
    const Pair pairs[] = {
        {"disjoint",
         [] { return Cube(0, 0, 0); },
         [] { return Cube(5, 0, 0); },
         {0x725c9d4bc208beull, 0x94a1a7f9af02ad3aull, 0xe882938c1765f562ull, 0x725c9d4bc208beull}},
        {"touching",
         [] { return Cube(0, 0, 0); },
         [] { return Cube(2, 0, 0); },
         {0x6f6c66e297d3ac2eull, 0x94ff17871a216556ull, 0x482fab139eafd736ull, 0xfa305c210c32510eull}},
        {"nested",
         [] { return Cube(0, 0, 0); },
         [] { return Cube(0.1f, 0.2f, -0.3f, 0.5f); },
         {0xc09502778f3e7e76ull, 0x725c9d4bc208beull, 0x909d6207b069477aull, 0x1b5038aafab94cb6ull}},
        {"coplanar tops",
         [] { return Cube(0, 0, 0); },
         [] { return Cube(1, 0, 0); },
         {0x51d2a8c376012282ull, 0x665b22212106fe23ull, 0x2d610da0005a0f52ull, 0xd90191e5b18b7c42ull}},
        {"corner notch",
         [] { return Cube(0, 0, 0); },
         [] { return Cube(1, 1, 1, 0.5f); },
         {0xf720290cb61993b4ull, 0xb6b74cc2e71da5adull, 0xc578601c96cc314aull, 0x8eaae40ac6e5ef54ull}},
        {"offset on every axis",
         [] { return Cube(0, 0, 0); },
         [] { return Cube(0.5f, 0.5f, 0.5f); },
         {0x59bdb2ac834c5301ull, 0x738d1c888a5cf3d9ull, 0x8d5d9e97755b6779ull, 0x2211311b0742eca1ull}},
        {"turned cube",
         [] { return Cube(0, 0, 0); },
         [] {
             Mesh* m = Cube(0.6f, 0.4f, 0.3f, 0.8f);
             m->RotateEntity(30, 40, 10);
             return m;
         },
         {0xdf2dc6c4b4f8414ull, 0xd4eee64940762176ull, 0x88e69b6a3b646147ull, 0xe066322e0dbd42c8ull}},
        {"spheres 6",
         [&] { return sphere(6, 0, 0, 0); },
         [&] { return sphere(6, 0.7f, 0.3f, 0.2f); },
         {0xf37ff0443032fe95ull, 0x49eb83d2a01dac5full, 0x19950fced51aae98ull, 0x3b6163d660946245ull}},
        {"spheres 9",
         [&] { return sphere(9, 0, 0, 0); },
         [&] { return sphere(9, 1, 0, 0); },
         {0x4992c9c5ac721cfeull, 0x6624bda136cd44b2ull, 0x234cb9582e169517ull, 0x268ae4da09dd20b2ull}},
        {"spheres 12",
         [&] { return sphere(12, 0, 0, 0); },
         [&] { return sphere(12, 0.5f, -0.4f, 0.3f, 0.8f); },
         {0x2533f0952c249789ull, 0x96da2ba789ab1693ull, 0x9f0b430a610c263eull, 0xcea194e8c2b0346dull}},
        {"painted cube and sphere",
         [] { return Painted(Cube(0, 0, 0), 1, 0.5f, 0.25f); },
         [&] { return Painted(sphere(8, 1, 1, 0), 0.2f, 0.4f, 1); },
         {0xec0037f20b3ffc29ull, 0xc7d178962d7b99a9ull, 0x2b447911beec8d8ull, 0x34a886bed45752a9ull}},
        // Far-off triangles stretch every box around the solids.
        {"sphere with far triangles",
         [&] {
             Mesh* m = sphere(10, 0, 0, 0);
             Surface* s = m->CreateSurface();
             s->AddVertex(1e6f, 0, 0), s->AddVertex(1e6f, 1, 0), s->AddVertex(1e6f, 0, 1);
             s->AddVertex(-3e15f, 2e15f, 0), s->AddVertex(-3e15f, 2e15f, 5), s->AddVertex(-3e15f, 2e15f + 1e9f, 0);
             s->AddTriangle(0, 1, 2), s->AddTriangle(3, 4, 5);
             return m;
         },
         [&] { return sphere(10, 0.6f, 0.5f, 0); },
         {0x8d881979a2968349ull, 0x6e6136ec02296e34ull, 0x634c6d83c7cf7fe0ull, 0xac1143c97fc7b141ull}},
    };
    const int methods[4] = {0, 1, 2, 5};
    for (const Pair& p : pairs) {
        for (int i = 0; i < 4; ++i) {
            Mesh* a = p.a();
            Mesh* b = p.b();
            Mesh* out = Mesh::MeshCSG(a, b, methods[i]);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(HashResult(out), p.hashes[i])
                << p.name << ", method " << methods[i] << ": 0x" << std::hex << HashResult(out) << "ull";
            out->FreeEntity();
            a->FreeEntity();
            b->FreeEntity();
        }
    }
}
