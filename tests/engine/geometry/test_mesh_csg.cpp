#include "FluidChecks.h"
#include "support/EngineFixture.h"

#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <cmath>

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
double Volume(const Mesh* m) { return fluid_checks::SignedVolume(Triangles(m)); }

/// Total area of the triangles whose unit normal is close to n and whose plane passes through level on axis.
double FacingArea(const Mesh* m, int axis, float level, const float n[3]) {
    double area = 0;
    for (const Tri& t : Triangles(m)) {
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k) e1[k] = t[1][k] - t[0][k], e2[k] = t[2][k] - t[1][k];
        const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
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
        for (const auto& p : t) EXPECT_LT(p[0], 5);
    EXPECT_NEAR(Volume(out), 8 - 3.375, 1e-3);
}
