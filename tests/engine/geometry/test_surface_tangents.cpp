// Per-vertex tangents and bitangents, which only the earlier revision's surfaces carry.
#include "platform/BuildVariant.h"

#if GRELMOTH_EARLIER_REVISION
#include "engine/api/Binding.h"
#include "engine/api/FunctionsMesh.h"
#include "engine/api/FunctionsScene.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Maths.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "support/EngineFixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds its meshes and surfaces through the API functions whose names end in an underscore, so
// the tests also cover those entry points.
class SurfaceTangents : public EngineTest {
protected:
    /// A mesh with one surface of n vertices at (i, 0, 0), changes already uploaded.
    Surface* Quad(int n = 4) {
        mesh = CreateMesh_(nullptr);
        Surface* s = CreateSurface_(mesh, nullptr);
        for (int i = 0; i < n; ++i)
            AddVertex_(s, static_cast<float>(i), 0, 0, 0, 0, 0);
        if (n >= 3) AddTriangle_(s, 0, 1, 2);
        // The change bits from building the surface are cleared, so each test sees only the bits
        // its own calls set.
        s->reset_vbo = 0;
        return s;
    }
    // The mesh that owns the surface from the last Quad call; mesh-wide calls such as FlipMesh_ go
    // through it.
    Mesh* mesh = nullptr;
};

struct Vec {
    float x, y, z;
};
// Reads through the API getters, which give z back un-negated.
Vec Tangent(Surface* s, int v) {
    return {VertexTX_(s, v), VertexTY_(s, v), VertexTZ_(s, v)};
}
Vec Bitangent(Surface* s, int v) {
    return {VertexBX_(s, v), VertexBY_(s, v), VertexBZ_(s, v)};
}
Vec Normal(Surface* s, int v) {
    return {VertexNX_(s, v), VertexNY_(s, v), VertexNZ_(s, v)};
}
// Checks each component within 1e-5 and evaluates actual only once; the do-while(0) makes the
// macro act as a single statement.
#define EXPECT_VEC(actual, ex, ey, ez)                                                                                 \
    do {                                                                                                               \
        const Vec a_ = (actual);                                                                                       \
        EXPECT_NEAR(a_.x, (ex), 1e-5);                                                                                 \
        EXPECT_NEAR(a_.y, (ey), 1e-5);                                                                                 \
        EXPECT_NEAR(a_.z, (ez), 1e-5);                                                                                 \
    } while (0)

// The first set sizes the tangent array to three floats per vertex (4 vertices give 12), with
// zeros for the vertices not set. It stores z negated, sets bit 1 of has_tangents, and marks only
// SURF_CHANGED_TANGENTS.
TEST_F(SurfaceTangents, FirstSetSizesTheArrayStoresZNegatedAndMarksTheBuffers) {
    Surface* s = Quad();
    EXPECT_EQ(SurfaceFloat_(s, SURFACE_vert_tan), nullptr) << "empty until the first set";
    int* has = SurfaceInt_(s, SURFACE_has_tangents);
    // SurfaceInt_ returns a pointer to the field itself, so later reads through has see every
    // change.
    ASSERT_EQ(has, &s->has_tangents);
    EXPECT_EQ(*has, 0);
    EXPECT_FLOAT_EQ(VertexTX_(s, 2), 0) << "a getter before any set";

    VertexTangent_(s, 0, 1, 2, 3);
    ASSERT_EQ(s->vert_tan.size(), 12u);
    const float* stored = SurfaceFloat_(s, SURFACE_vert_tan);
    ASSERT_EQ(stored, s->vert_tan.data());
    EXPECT_EQ(std::vector<float>(stored, stored + 3), (std::vector<float>{1, 2, -3}));
    EXPECT_VEC(Tangent(s, 0), 1, 2, 3);
    EXPECT_FLOAT_EQ(VertexTX_(s, 3), 0);
    EXPECT_EQ(*has, 1);
    EXPECT_EQ(s->reset_vbo, SURF_CHANGED_TANGENTS);
    EXPECT_TRUE(s->vert_bitan.empty());

    // A bitangent sets bit 2 of has_tangents, so the value becomes 3, and it sizes its own array
    // the same way.
    VertexBitangent_(s, 1, -4, 5, 6);
    EXPECT_EQ(*has, 3);
    EXPECT_EQ(SurfaceFloat_(s, SURFACE_vert_bitan), s->vert_bitan.data());
    EXPECT_EQ(s->vert_bitan.size(), 12u);
    EXPECT_VEC(Bitangent(s, 1), -4, 5, 6);
    EXPECT_VEC(Tangent(s, 0), 1, 2, 3); // the bitangent leaves the tangents alone

    // FlipMesh_ negates tangents and bitangents along with the rest of the mesh.
    FlipMesh_(mesh);
    EXPECT_VEC(Tangent(s, 0), -1, -2, -3);
    EXPECT_VEC(Bitangent(s, 1), 4, -5, -6);
}

// Once the arrays exist, each new vertex grows both by three zeros: two vertices give 6 values,
// and three give 9.
TEST_F(SurfaceTangents, VerticesAddedLaterGrowTheArraysAndUnknownVerticesAreRefused) {
    Surface* s = Quad(2);
    VertexTangent_(s, 1, 1, 0, 0);
    VertexBitangent_(s, 0, 0, 1, 0);
    EXPECT_EQ(AddVertex_(s, 9, 9, 9, 0, 0, 0), 2);
    EXPECT_EQ(s->vert_tan.size(), 9u);
    EXPECT_EQ(s->vert_bitan.size(), 9u);
    EXPECT_VEC(Tangent(s, 2), 0, 0, 0);
    VertexTangent_(s, 2, 0, 0, 7);
    EXPECT_VEC(Tangent(s, 2), 0, 0, 7);
    EXPECT_VEC(Tangent(s, 1), 1, 0, 0);

    // Numbers that name no vertex change nothing and say so.
    const std::vector<float> before = s->vert_tan;
    // -1, 3 (one past the last vertex) and 65536 are all refused. Getters return 0 for them, and
    // each message names the range 0 to 2.
    for (int vid : {-1, 3, 65536}) {
        SCOPED_TRACE(vid);
        log_lines.clear();
        VertexTangent_(s, vid, 5, 5, 5);
        VertexBitangent_(s, vid, 5, 5, 5);
        EXPECT_FLOAT_EQ(VertexTX_(s, vid), 0);
        EXPECT_FLOAT_EQ(VertexBZ_(s, vid), 0);
        EXPECT_TRUE(Logged("VertexTangent: vertex " + std::to_string(vid) + " is outside 0 to 2"));
        EXPECT_TRUE(Logged("VertexBitangent: vertex"));
        EXPECT_TRUE(Logged("VertexTX: vertex"));
    }
    EXPECT_EQ(s->vert_tan, before);
    EXPECT_EQ(s->vert_bitan.size(), 9u);

    // A surface without vertices has nothing to size the array for.
    Surface* bare = CreateSurface_(mesh, nullptr);
    VertexTangent_(bare, 0, 1, 1, 1);
    EXPECT_TRUE(bare->vert_tan.empty());
    EXPECT_EQ(bare->has_tangents, 0);
    EXPECT_THROW(VertexTangent_(nullptr, 0, 1, 1, 1), RuntimeError);
    EXPECT_THROW(VertexBY_(nullptr, 0), RuntimeError);
}

TEST_F(SurfaceTangents, ClearingAndRebuildingTrianglesForgetThem) {
    Surface* s = Quad();
    VertexTangent_(s, 0, 1, 0, 0);
    VertexBitangent_(s, 0, 0, 1, 0);

    // Triangles only: the arrays stay, the bits go, and a flip then leaves the arrays alone.
    ClearSurface_(s, 0, 1);
    EXPECT_EQ(s->has_tangents, 0);
    EXPECT_EQ(s->reset_vbo, SURF_CHANGED_ALL);
    FlipMesh_(mesh);
    EXPECT_VEC(Tangent(s, 0), 1, 0, 0);
    EXPECT_VEC(Bitangent(s, 0), 0, 1, 0);

    VertexTangent_(s, 1, 0, 0, 1);
    // Adding and then removing a triangle also resets the flag, even right after a fresh tangent
    // set.
    AddTriangle_(s, 0, 1, 2);
    s->RemoveTri(0);
    EXPECT_EQ(s->has_tangents, 0) << "rebuilding the triangle list";

    // Clearing the vertices empties both arrays, and vertices added afterwards do not grow an
    // empty array.
    ClearSurface_(s, 1, 1);
    EXPECT_TRUE(s->vert_tan.empty());
    EXPECT_TRUE(s->vert_bitan.empty());
    for (int i = 0; i < 3; ++i)
        AddVertex_(s, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(s->vert_tan.empty()) << "an empty array does not grow with the vertices";
    // This set sizes the array for the three current vertices and sets only bit 2, giving 2.
    VertexBitangent_(s, 2, 1, 1, 1);
    EXPECT_EQ(s->vert_bitan.size(), 9u) << "the next set fills for the new vertex count";
    EXPECT_EQ(s->has_tangents, 2);
}

// Copy, CopyEntity_, AddMesh_ and CopyMesh_ all carry over the arrays and the flag.
TEST_F(SurfaceTangents, CopiesAndAddMeshCarryThem) {
    Surface* s = Quad(3);
    VertexTangent_(s, 1, 1, 2, 3);
    VertexBitangent_(s, 2, 4, 5, 6);

    std::unique_ptr<Surface> copy(s->Copy());
    EXPECT_EQ(copy->vert_tan, s->vert_tan);
    EXPECT_EQ(copy->vert_bitan, s->vert_bitan);
    EXPECT_EQ(copy->has_tangents, 3);

    Mesh* twin = static_cast<Mesh*>(CopyEntity_(mesh, nullptr));
    Surface* t = GetSurface_(twin, 1);
    EXPECT_EQ(t->vert_tan, s->vert_tan);
    EXPECT_EQ(t->has_tangents, 3);

    // The destination already holds a surface of the same brush without tangents: its vertices get zeros.
    Mesh* dest = CreateMesh_(nullptr);
    Surface* d = CreateSurface_(dest, nullptr);
    AddVertex_(d, 0, 0, 0, 0, 0, 0);
    AddMesh_(mesh, dest);
    ASSERT_EQ(CountSurfaces_(dest), 1);
    ASSERT_EQ(CountVertices_(d), 4);
    EXPECT_EQ(d->has_tangents, 3);
    EXPECT_EQ(d->vert_tan.size(), 12u);
    EXPECT_VEC(Tangent(d, 0), 0, 0, 0);
    EXPECT_VEC(Tangent(d, 2), 1, 2, 3);
    EXPECT_VEC(Bitangent(d, 3), 4, 5, 6);

    Mesh* copied = CopyMesh_(mesh, nullptr);
    EXPECT_VEC(Tangent(GetSurface_(copied, 1), 1), 1, 2, 3);

    // A source whose tangents were forgotten gives none, whatever its arrays still hold.
    ClearSurface_(s, 0, 1);
    Mesh* plain = CopyMesh_(mesh, nullptr);
    EXPECT_EQ(GetSurface_(plain, 1)->has_tangents, 0);
    EXPECT_TRUE(GetSurface_(plain, 1)->vert_tan.empty());
}

// The normal and the tangent start equal, so after any turn they must still agree; the bitangent
// is set apart from them and checked only through the flag.
TEST_F(SurfaceTangents, RotatingTransformingAndCollapsingTurnThemLikeNormals) {
    Surface* s = Quad(2);
    for (int v = 0; v < 2; ++v) {
        VertexNormal_(s, v, 0.6f, 0, 0.8f);
        VertexTangent_(s, v, 0.6f, 0, 0.8f);
        VertexBitangent_(s, v, 0, 0.6f, -0.8f);
    }
    RotateMesh_(mesh, 30, 90, 10);
    const Vec n = Normal(s, 1);
    EXPECT_GT(std::abs(n.x - 0.6f) + std::abs(n.z - 0.8f), 0.1f) << "the rotation moved the normal";
    EXPECT_VEC(Tangent(s, 1), n.x, n.y, n.z);
    EXPECT_EQ(s->reset_vbo & SURF_CHANGED_TANGENTS, SURF_CHANGED_TANGENTS);

    Matrix m;
    m.Rotate(0, 45, 0);
    m.grid[3][0] = 100; // a translation moves points, never directions
    mesh->TransformMesh(m);
    const Vec n2 = Normal(s, 0);
    EXPECT_VEC(Tangent(s, 0), n2.x, n2.y, n2.z);

    // Folding a turned child into one mesh takes the child's tangents through its matrix, like its normals.
    Mesh* parent = CreateMesh_(nullptr);
    EntityParent_(mesh, parent, 1);
    TurnEntity_(mesh, 0, 90, 0, 0);
    Mesh* flat = Mesh::CollapseChildren(parent, CreateMesh_(nullptr));
    Surface* f = flat->GetSurface(1);
    ASSERT_NE(f, nullptr);
    const Vec n3 = Normal(f, 0);
    EXPECT_VEC(Tangent(f, 0), n3.x, n3.y, n3.z);
    EXPECT_EQ(f->has_tangents, 3);
}

} // namespace
#endif
