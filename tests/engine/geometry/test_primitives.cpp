/*
 * Checks the engine's primitive mesh builders against one table of shapes, each with a builder and
 * the expected vertex and triangle count of every surface. The table is built once and reused. The
 * counts test walks every entry. The fixed-order vertex and triangle tests look an entry up by
 * name and reset the engine before each build, so every case starts from an empty world. The
 * remaining tests cover the segment range, the cube's set normals, welding along the sphere seam,
 * and the per-surface vertex limit on large spheres.
 */
#include "MeshTestHelpers.h"
#include "support/EngineFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

class PrimitiveTest : public EngineTest {};

// One table entry: a display name, a builder returning a fresh mesh on each call, and the expected
// counts per surface in order, starting with surface 1.
struct Shape {
    const char* name;
    std::function<Mesh*()> make;
    // The list's length is the expected surface count, so "cylinder 4 solid" must have exactly two
    // surfaces.
    std::vector<std::pair<int, int>> surfaces; // vertices and triangles of each surface
};

// Function-local static, so the table is built on the first call and shared by all tests
// afterwards.
const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"cube", [] { return Mesh::CreateCube(); }, {{24, 12}}},
        {"sphere 3", [] { return Mesh::CreateSphere(3); }, {{60, 24}}},
        {"sphere 8", [] { return Mesh::CreateSphere(8); }, {{480, 224}}},
        {"cylinder 3 open", [] { return Mesh::CreateCylinder(3, 0); }, {{8, 6}}},
        {"cylinder 4 solid", [] { return Mesh::CreateCylinder(4, 1); }, {{10, 8}, {8, 4}}},
        {"cylinder 4 solid 2", [] { return Mesh::CreateCylinder(4, 2); }, {{10, 8}}},
        {"cone 4 solid", [] { return Mesh::CreateCone(4, 1); }, {{9, 4}, {5, 2}}},
        {"cone 5 open", [] { return Mesh::CreateCone(5, 0); }, {{11, 5}}},
        {"quad", [] { return Mesh::CreateQuad(); }, {{4, 2}}},
        {"plane", [] { return Mesh::CreatePlane(16); }, {{4, 2}}},
    };
    return shapes;
}

TEST_F(PrimitiveTest, SurfaceCountsAndOutwardFacingTriangles) {
    for (const Shape& shape : Shapes()) {
        Mesh* m = shape.make();
        ASSERT_NE(m, nullptr) << shape.name;
        EXPECT_EQ(m->class_name, "Mesh");
        EXPECT_EQ(m->reset_bounds, 1);
        EXPECT_EQ(m->reset_col_tree, 1);
        // A count mismatch stops this test, because the loop below indexes surfaces by the
        // expected list.
        ASSERT_EQ(m->CountSurfaces(), static_cast<int>(shape.surfaces.size())) << shape.name;
        for (size_t i = 0; i < shape.surfaces.size(); ++i) {
            // Surfaces are numbered from 1, triangles and vertices from 0.
            const Surface* s = m->GetSurface(static_cast<int>(i) + 1);
            EXPECT_EQ(s->CountVertices(), shape.surfaces[i].first) << shape.name << " surface " << i + 1;
            EXPECT_EQ(s->CountTriangles(), shape.surfaces[i].second) << shape.name << " surface " << i + 1;
            EXPECT_FLOAT_EQ(s->brush->red, 1);
            for (int t = 0; t < s->CountTriangles(); ++t) {
                float c[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    const int v = s->TriangleVertex(t, k);
                    // c ends as the triangle's centroid, each corner contributing a third.
                    c[0] += s->VertexX(v) / 3;
                    c[1] += s->VertexY(v) / 3;
                    c[2] += s->VertexZ(v) / 3;
                }
                // For a shape around the origin, a positive dot product of the face normal with
                // the centroid means the face points away from the centre, with normals oriented
                // outward.
                const float facing = s->TriangleNX(t) * c[0] + s->TriangleNY(t) * c[1] + s->TriangleNZ(t) * c[2];
                // The quad and the plane pass through the origin: they face -z and +y.
                float expected = facing;
                // The names are C strings, so they are wrapped in std::string to compare text
                // rather than pointers.
                if (shape.name == std::string("quad")) expected = -s->TriangleNZ(t);
                if (shape.name == std::string("plane")) expected = s->TriangleNY(t);
                EXPECT_GT(expected, 0) << shape.name << " triangle " << t;
            }
        }
    }
}

// Each call sits one step outside the range 3 to 100. A refused build returns nullptr and must
// leave nothing in the entity list or under the root.
TEST_F(PrimitiveTest, SegmentsOutsideThreeToHundredMakeNothing) {
    EXPECT_EQ(Mesh::CreateSphere(2), nullptr);
    EXPECT_EQ(Mesh::CreateSphere(101), nullptr);
    EXPECT_EQ(Mesh::CreateCylinder(2, 1), nullptr);
    EXPECT_EQ(Mesh::CreateCone(101, 1), nullptr);
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_TRUE(Global::root_ent->child_list.empty());
}

// surface is 1-based and vertex 0-based. u/v and u1/v1 are the expected coordinates in texture
// sets 0 and 1.
struct VertexCase {
    const char* shape;
    int surface, vertex;
    Vec3 pos;
    float u, v;   // set 0
    float u1, v1; // set 1
};

TEST_F(PrimitiveTest, VerticesInTheirFixedOrder) {
    // sqrt(3)/2, the z of a unit-radius point 60 degrees from the pole, as in sphere 3 vertex 2 at
    // y 0.5.
    const float s60 = std::sqrt(3.0f) / 2;
    const VertexCase cases[] = {
        {"cube", 1, 13, {-1, 1, -1}, 0, 1, 0, 1},
        {"cube", 1, 20, {-1, -1, -1}, 1, 1, 1, 1},
        {"sphere 3", 1, 0, {0, 1, 0}, 1 - 1 / 12.0f, 0, 0, 0},
        {"sphere 3", 1, 1, {0, -1, 0}, 1 - 1 / 12.0f, 1, 0, 0},
        {"sphere 3", 1, 2, {0, 0.5f, s60}, 1, 1 / 3.0f, 0, 0},
        {"sphere 3", 1, 6, {0, 1, 0}, 1 - 1 / 6.0f - 1 / 12.0f, 0, 0, 0},
        {"sphere 3", 1, 37, {0, -0.5f, s60}, 1, 2 / 3.0f, 1, 2 / 3.0f},
        {"cylinder 4 solid", 1, 1, {1, 1, 0}, 0.75f, 0, 0.75f, 0},
        {"cylinder 4 solid", 1, 4, {0, 1, 1}, 0, 0, 0, 0},
        {"cylinder 4 solid", 1, 5, {0, -1, 1}, 1, 1, 1, 1},
        {"cylinder 4 solid", 2, 2, {1, 1, 0}, 1, 0.5f, 1, 0.5f},
        {"cylinder 4 solid", 2, 3, {1, -1, 0}, 1, 0.5f, 1, 0.5f},
        {"cone 4 solid", 1, 0, {0, 1, 0}, 0.875f, 0, 0.875f, 0},
        {"cone 4 solid", 1, 2, {1, -1, 0}, 0.75f, 1, 0.75f, 1},
        {"cone 4 solid", 1, 3, {0, 1, 0}, 0.625f, 0, 0.625f, 0},
        {"cone 4 solid", 1, 8, {0, -1, 1}, 0, 1, 0, 1},
        {"cone 4 solid", 2, 4, {0, -1, 1}, 0.5f, 1, 0.5f, 1},
        {"quad", 1, 1, {-1, 1, 0}, 0, 0, 0, 0},
        {"plane", 1, 2, {50000, 0, 50000}, 1, 0, 0, 0},
    };
    for (const VertexCase& c : cases) {
        // Resets before each build so meshes from earlier cases do not pile up in the engine.
        ResetEngine();
        Mesh* m = nullptr;
        // If no name matches, m stays nullptr and the assertion below stops the test with the bad
        // name.
        for (const Shape& shape : Shapes())
            if (shape.name == std::string(c.shape)) m = shape.make();
        ASSERT_NE(m, nullptr) << c.shape;
        const Surface* s = m->GetSurface(c.surface);
        const std::string where = std::string(c.shape) + " vertex " + std::to_string(c.vertex);
        EXPECT_NEAR(s->VertexX(c.vertex), c.pos[0], 1e-6) << where;
        EXPECT_NEAR(s->VertexY(c.vertex), c.pos[1], 1e-6) << where;
        EXPECT_NEAR(s->VertexZ(c.vertex), c.pos[2], 1e-6) << where;
        EXPECT_NEAR(s->VertexU(c.vertex, 0), c.u, 1e-6) << where;
        EXPECT_NEAR(s->VertexV(c.vertex, 0), c.v, 1e-6) << where;
        EXPECT_NEAR(s->VertexU(c.vertex, 1), c.u1, 1e-6) << where;
        EXPECT_NEAR(s->VertexV(c.vertex, 1), c.v1, 1e-6) << where;
    }
}

TEST_F(PrimitiveTest, TrianglesInTheirFixedOrder) {
    struct Case {
        const char* shape;
        int surface, tri;
        int corners[3];
    };
    // Corners are listed in stored order, so these cases also fix each triangle's winding, not
    // only its vertex set.
    const Case cases[] = {
        {"cube", 1, 4, {14, 13, 9}},
        {"cube", 1, 11, {16, 21, 20}},
        {"sphere 3", 1, 0, {0, 2, 4}},
        {"sphere 3", 1, 1, {5, 3, 1}},
        {"sphere 3", 1, 12, {38, 36, 37}},
        {"cylinder 4 solid", 1, 0, {1, 0, 5}},
        {"cylinder 4 solid", 1, 1, {6, 1, 5}},
        {"cylinder 4 solid", 2, 0, {0, 2, 4}},
        {"cylinder 4 solid", 2, 1, {5, 3, 1}},
        {"cone 4 solid", 1, 0, {2, 0, 1}},
        {"cone 4 solid", 1, 1, {4, 3, 2}},
        {"cone 4 solid", 2, 0, {2, 1, 0}},
        {"quad", 1, 1, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        ResetEngine();
        Mesh* m = nullptr;
        for (const Shape& shape : Shapes())
            if (shape.name == std::string(c.shape)) m = shape.make();
        const Surface* s = m->GetSurface(c.surface);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(s->TriangleVertex(c.tri, k), c.corners[k]) << c.shape << " triangle " << c.tri << " corner " << k;
    }
}

TEST_F(PrimitiveTest, CubeKeepsItsSetNormals) {
    Mesh* cube = Mesh::CreateCube();
    const Surface* s = cube->GetSurface(1);
    // Each face has its own copies of the corners, so vertex 0 keeps -z, vertex 8 -y and vertices
    // 16 and 18 opposite x normals.
    EXPECT_FLOAT_EQ(s->VertexNZ(0), -1);
    EXPECT_FLOAT_EQ(s->VertexNY(8), -1);
    EXPECT_FLOAT_EQ(s->VertexNX(18), 1);
    EXPECT_FLOAT_EQ(s->VertexNX(16), -1);
    // The cube spans -1 to 1 on each axis, so its width and depth are 2.
    EXPECT_FLOAT_EQ(cube->MeshWidth(), 2);
    EXPECT_FLOAT_EQ(cube->MeshDepth(), 2);
}

TEST_F(PrimitiveTest, SphereNormalsAreWeldedAcrossTheSeamAndPointOutward) {
    Mesh* sphere = Mesh::CreateSphere(8);
    const Surface* s = sphere->GetSurface(1);
    int seam_pairs = 0;
    // Compares every pair of vertices, about 115,000 pairs for the 480 vertices of sphere 8.
    for (int a = 0; a < s->CountVertices(); ++a) {
        const float dot =
            s->VertexNX(a) * s->VertexX(a) + s->VertexNY(a) * s->VertexY(a) + s->VertexNZ(a) * s->VertexZ(a);
        // On the unit sphere a normal nearly equal to the position gives a dot product close to 1,
        // so 0.98 allows small deviation.
        EXPECT_GT(dot, 0.98f) << "vertex " << a;
        for (int b = a + 1; b < s->CountVertices(); ++b) {
            if (std::fabs(s->VertexX(a) - s->VertexX(b)) > 1e-6f || std::fabs(s->VertexY(a) - s->VertexY(b)) > 1e-6f ||
                std::fabs(s->VertexZ(a) - s->VertexZ(b)) > 1e-6f)
                continue;
            EXPECT_FLOAT_EQ(s->VertexNX(a), s->VertexNX(b)) << a << " and " << b;
            EXPECT_FLOAT_EQ(s->VertexNY(a), s->VertexNY(b)) << a << " and " << b;
            EXPECT_FLOAT_EQ(s->VertexNZ(a), s->VertexNZ(b)) << a << " and " << b;
            // Counts coincident pairs that differ in u with one side at u 1, which are the
            // duplicated seam vertices; this shows the weld check actually reached the seam.
            if (s->VertexU(a, 0) != s->VertexU(b, 0) && (s->VertexU(a, 0) == 1 || s->VertexU(b, 0) == 1)) ++seam_pairs;
        }
    }
    EXPECT_GT(seam_pairs, 0) << "the seam's own vertices were compared";
    EXPECT_NEAR(s->VertexNY(0), 1, 1e-5) << "the top pole";
}

TEST_F(PrimitiveTest, SpheresPastNinetySegmentsStopAtTheVertexLimit) {
    Mesh* ok = Mesh::CreateSphere(90);
    // 8*90*90 - 4*90 = 64800 - 360 = 64440 vertices still fit under the limit.
    EXPECT_EQ(ok->GetSurface(1)->CountVertices(), 8 * 90 * 90 - 4 * 90);
    EXPECT_FALSE(Logged("vertex refused"));

    // For 91 the formula would give 65884 vertices, so the build stops at SURFACE_MAX_VERTS, logs
    // it, and still returns a mesh.
    Mesh* big = Mesh::CreateSphere(91);
    ASSERT_NE(big, nullptr);
    const Surface* s = big->GetSurface(1);
    EXPECT_EQ(s->CountVertices(), SURFACE_MAX_VERTS);
    EXPECT_TRUE(Logged("vertex refused"));
    EXPECT_TRUE(Logged("CreateSphere: 91 segments"));
    // Every triangle that was added is whole: no corner names a vertex that was refused.
    for (int t = 0; t < s->CountTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            ASSERT_LT(s->TriangleVertex(t, k), s->CountVertices());
    // A full build would have 4*91*90 = 32760 triangles. At least 32361 must remain, so only
    // triangles near the cut are dropped.
    EXPECT_GT(s->CountTriangles(), 4 * 91 * 90 - 400);
}

} // namespace
