// The mesh wrapper: its mirrored lists, the creators and their counts, the game's way of building a screen quad
// through the commands, freeing that leaves no stale wrapper, and the checks on receivers and indices.
#include "IncFixture.h"

#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/geometry/Sprite.h"
#include "inc/TBrush.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "inc/TSurface.h"
#include "inc/functions/MeshCommands.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class MeshTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }

    /// The wrappers of surf_list, in order.
    static std::vector<std::shared_ptr<TSurface>> Listed(const TMesh& mesh) {
        return mesh.surf_list.ToVector();
    }

    /// Expects fn to raise the run-time error with text in its message.
    static void ExpectError(const std::function<void()>& fn, const std::string& text, const std::string& trace) {
        try {
            fn();
            ADD_FAILURE() << trace << ": no error";
        } catch (const RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << trace << ": " << e.what();
        }
    }
};

TEST_F(MeshTest, ScreenQuadBuildsThroughTheCommandsAsTheGameDoes) {
    // The game's overlay quad: four corners, two triangles, scaled to the window's shape.
    std::shared_ptr<TMesh> quad = CreateMesh(nullptr);
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->GetParent(), nullptr);
    EXPECT_TRUE(TGlobal::root_ent->child_list.Contains(quad.get()));
    std::shared_ptr<TSurface> surf = CreateSurface(quad);
    ASSERT_TRUE(surf);
    EXPECT_EQ(Listed(*quad), std::vector<std::shared_ptr<TSurface>>{surf});
    EXPECT_EQ(quad->surf_list_id, 1);

    EXPECT_EQ(AddVertex(surf, -0.5f, 0.5f, 0, 0, 0), 0);
    EXPECT_EQ(AddVertex(surf, 0.5f, 0.5f, 0, 1, 0), 1);
    EXPECT_EQ(AddVertex(surf, -0.5f, -0.5f, 0, 0, -1), 2);
    EXPECT_EQ(AddVertex(surf, 0.5f, -0.5f, 0, 1, -1), 3);
    EXPECT_EQ(AddTriangle(surf, 0, 1, 2), 1);
    EXPECT_EQ(AddTriangle(surf, 1, 3, 2), 2);
    VertexColor(surf, 3, 255, 0, 51, 0.25f);
    ScaleMesh(quad, 2, 2.0f * 720 / 1280, 1);
    PositionMesh(quad, 0, 0, 1);

    EXPECT_EQ(CountSurfaces(quad), 1);
    EXPECT_EQ(GetSurface(quad, 1), surf);
    EXPECT_EQ(CountVertices(surf), 4);
    EXPECT_EQ(quad->CountVertices(), 4);
    EXPECT_EQ(quad->CountTriangles(), 2);
    EXPECT_EQ(TriangleVertex(surf, 1, 0), 1);
    EXPECT_EQ(TriangleVertex(surf, 1, 1), 3);
    EXPECT_FLOAT_EQ(VertexX(surf, 3), 1);
    EXPECT_FLOAT_EQ(VertexY(surf, 3), -0.5625f);
    EXPECT_FLOAT_EQ(VertexZ(surf, 3), 1);
    EXPECT_FLOAT_EQ(VertexV(surf, 3), -1);
    EXPECT_FLOAT_EQ(VertexRed(surf, 3), 255);
    EXPECT_FLOAT_EQ(VertexBlue(surf, 3), 51);
    EXPECT_FLOAT_EQ(VertexAlpha(surf, 3), 0.25f);
    // The wrapper's fields read the live engine arrays after the growth.
    EXPECT_EQ(*surf->no_verts, 4);
    EXPECT_FLOAT_EQ(surf->vert_coords[3 * 3 + 2], -1) << "z is stored negated";
    EXPECT_EQ(*quad->no_surfs, 1);

    FlipMesh(quad);
    EXPECT_EQ(TriangleVertex(surf, 1, 0), 2) << "flipping reverses the winding";
}

TEST_F(MeshTest, PrimitivesMirrorTheirEngineSurfaces) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TMesh>()> make;
        std::vector<std::pair<int, int>> surfaces; // vertices and triangles of each
    };
    const std::vector<Case> cases = {
        {"cube", [] { return CreateCube(); }, {{24, 12}}},
        {"sphere 8", [] { return CreateSphere(8); }, {{480, 224}}},
        {"cylinder 4 solid", [] { return CreateCylinder(4, 1); }, {{10, 8}, {8, 4}}},
        {"cylinder 4 solid 2 (only 1 caps)", [] { return CreateCylinder(4, 2); }, {{10, 8}}},
        {"cone 4 solid", [] { return CreateCone(4, 1); }, {{9, 4}, {5, 2}}},
        {"cone 5 open", [] { return CreateCone(5, 0); }, {{11, 5}}},
        {"quad", [] { return TMesh::CreateQuad(); }, {{4, 2}}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<TMesh> mesh = c.make();
        ASSERT_TRUE(mesh) << c.name;
        EXPECT_EQ(mesh->exists, 1) << c.name;
        EXPECT_EQ(TEntity::GetObject(mesh->instance), mesh) << c.name;
        ASSERT_EQ(CountSurfaces(mesh), static_cast<int>(c.surfaces.size())) << c.name;
        ASSERT_EQ(mesh->surf_list.Count(), static_cast<int>(c.surfaces.size())) << c.name;
        EXPECT_EQ(mesh->surf_list_id, mesh->surf_list.Count()) << c.name;
        int vertices = 0, triangles = 0;
        int n = 1;
        for (const auto& s : Listed(*mesh)) {
            // The mirror holds the registered wrapper of each engine surface, in engine order.
            EXPECT_EQ(s, GetSurface(mesh, n)) << c.name << " surface " << n;
            EXPECT_EQ(s->instance, GetSurface_(static_cast<Mesh*>(mesh->instance), n)) << c.name;
            EXPECT_EQ(CountVertices(s), c.surfaces[n - 1].first) << c.name << " surface " << n;
            EXPECT_EQ(CountTriangles(s), c.surfaces[n - 1].second) << c.name << " surface " << n;
            vertices += c.surfaces[n - 1].first;
            triangles += c.surfaces[n - 1].second;
            ++n;
        }
        EXPECT_EQ(mesh->CountVertices(), vertices) << c.name;
        EXPECT_EQ(mesh->CountTriangles(), triangles) << c.name;
        ASSERT_TRUE(mesh->mat_sp) << c.name;
        EXPECT_EQ(TMatrix::GetObject(TMatrix::GetInstance(mesh->mat_sp)), mesh->mat_sp) << c.name;
    }
    EXPECT_EQ(CreateSphere(2), nullptr) << "the engine makes no sphere of 2 segments";
    EXPECT_EQ(TMesh::CreateMesh()->CountVertices(), 0);

    auto parent = TPivot::CreatePivot();
    auto cube = CreateCube(parent);
    EXPECT_EQ(cube->GetParent(), parent);
    EXPECT_TRUE(parent->child_list.Contains(cube.get()));
}

TEST_F(MeshTest, PlaneIsAGridOfTheGivenDivisions) {
    std::shared_ptr<TMesh> one = TMesh::CreatePlane(1, nullptr);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->surf_list.Count(), 1);
    auto s = Listed(*one)[0];
    ASSERT_EQ(CountVertices(s), 4);
    EXPECT_EQ(CountTriangles(s), 2);
    std::set<std::pair<float, float>> corners;
    for (int v = 0; v < 4; ++v) {
        corners.insert({VertexX(s, v), VertexZ(s, v)});
        EXPECT_NEAR(VertexY(s, v), 0, 1e-3);
        EXPECT_NEAR(VertexNX(s, v), 0, 1e-6);
        EXPECT_NEAR(VertexNY(s, v), 1, 1e-6);
        for (float t : {VertexU(s, v), VertexV(s, v)})
            EXPECT_TRUE(t == 0 || t == 10) << "vertex " << v << " coordinate " << t;
    }
    // The quarter turn maps the square onto itself.
    const std::set<std::pair<float, float>> expected = {
        {-25000, -25000}, {-25000, 25000}, {25000, -25000}, {25000, 25000}};
    std::set<std::pair<float, float>> rounded;
    for (auto [x, z] : corners)
        rounded.insert({std::round(x), std::round(z)});
    EXPECT_EQ(rounded, expected);
    // u runs with the rows and v with the columns: vertex 1 is column 1 of row 0.
    EXPECT_FLOAT_EQ(VertexU(s, 1), 0);
    EXPECT_FLOAT_EQ(VertexV(s, 1), 10);

    struct Case {
        int divisions;
        int vertices, triangles;
        float half_width;
    };
    for (const Case& c : {Case{4, 25, 32, 25000}, Case{3, 16, 18, 24999}, Case{255, 65536, 130050, 24990}}) {
        auto plane = TMesh::CreatePlane(c.divisions);
        ASSERT_TRUE(plane) << c.divisions;
        EXPECT_EQ(plane->CountVertices(), c.vertices) << c.divisions;
        EXPECT_EQ(plane->CountTriangles(), c.triangles) << c.divisions;
        EXPECT_NEAR(plane->MeshWidth(), 2 * c.half_width, 0.5f) << c.divisions;
    }

    auto negative = TMesh::CreatePlane(-2);
    ASSERT_TRUE(negative);
    EXPECT_EQ(CountSurfaces(negative), 1);
    EXPECT_EQ(negative->CountVertices(), 0);

    // Refused before anything is made: no division by zero, no grid too large for 16-bit corners.
    const int before = TEntity::ent_map.Count();
    EXPECT_EQ(TMesh::CreatePlane(0), nullptr);
    EXPECT_EQ(TMesh::CreatePlane(256), nullptr);
    EXPECT_EQ(TEntity::ent_map.Count(), before);
}

TEST_F(MeshTest, FreeingUnregistersSurfacesBrushesAndDescendantsOnce) {
    auto mesh = TMesh::CreateMesh();
    auto brush = TBrush::CreateBrush(255, 0, 0);
    auto s1 = mesh->CreateSurface();
    auto s2 = mesh->CreateSurface(brush);
    auto child = CreateCube(mesh);
    auto child_surf = Listed(*child)[0];
    auto grandchild = TPivot::CreatePivot(child);
    auto b1 = s1->brush;
    auto matrix = mesh->mat_sp;
    ASSERT_TRUE(b1 && matrix);
    EXPECT_FLOAT_EQ(*s2->brush->green, 0) << "the surface brush is a copy of the one given";

    Surface* s1_inst = s1->instance;
    Brush* b1_inst = b1->instance;
    mesh->FreeEntity();

    EXPECT_EQ(mesh->exists, 0);
    for (const auto& s : {s1, s2, child_surf}) {
        EXPECT_EQ(s->exists, 0);
        EXPECT_EQ(TSurface::GetObject(s->instance), nullptr);
    }
    EXPECT_EQ(TSurface::GetObject(s1_inst), nullptr);
    EXPECT_EQ(TBrush::GetObject(b1_inst), nullptr);
    EXPECT_EQ(b1->exists, 0);
    EXPECT_EQ(s1->brush, nullptr);
    EXPECT_EQ(TMatrix::GetObject(TMatrix::GetInstance(matrix)), nullptr);
    EXPECT_TRUE(mesh->surf_list.IsEmpty());
    EXPECT_EQ(mesh->surf_list_id, 0);
    EXPECT_EQ(TEntity::GetObject(child->instance), nullptr);
    EXPECT_EQ(TEntity::GetObject(grandchild->instance), nullptr);
    EXPECT_FALSE(TGlobal::root_ent->child_list.Contains(mesh.get()));
    EXPECT_EQ(brush->exists, 1) << "the free-standing brush that was painted from stays";

    mesh->FreeEntity(); // a second free does nothing
    ExpectError([&] { AddVertex(s1, 0, 0, 0); }, "surface", "a surface of a freed mesh");
    ExpectError([&] { CountSurfaces(mesh); }, "null object", "a freed mesh");

    // Freeing an ancestor reaches a mesh's surfaces through the same path.
    auto pivot = TPivot::CreatePivot();
    auto under = CreateCube(pivot);
    auto under_surf = Listed(*under)[0];
    Surface* under_inst = under_surf->instance;
    pivot->FreeEntity();
    EXPECT_EQ(TSurface::GetObject(under_inst), nullptr);
    EXPECT_EQ(under_surf->exists, 0);
    EXPECT_TRUE(under->surf_list.IsEmpty());
}

TEST_F(MeshTest, CommandsRefuseANullReceiverBeforeForwarding) {
    const std::shared_ptr<TMesh> no_mesh;
    const std::shared_ptr<TSurface> no_surf;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"AddTriangle", [&] { AddTriangle(no_surf, 0, 1, 2); }},
        {"AddVertex", [&] { AddVertex(no_surf, 0, 0, 0); }},
        {"CountSurfaces", [&] { CountSurfaces(no_mesh); }},
        {"CountVertices", [&] { CountVertices(no_surf); }},
        {"FlipMesh", [&] { FlipMesh(no_mesh); }},
        {"GetSurface", [&] { GetSurface(no_mesh, 1); }},
        {"ScaleMesh", [&] { ScaleMesh(no_mesh, 1, 1, 1); }},
        {"VertexColor", [&] { VertexColor(no_surf, 0, 1, 1, 1); }},
        {"PaintMesh", [&] { PaintMesh(no_mesh, TBrush::CreateBrush()); }},
        {"BrushColor", [&] { BrushColor(nullptr, 1, 2, 3); }},
    };
    for (const auto& [name, call] : cases)
        ExpectError(call, std::string(name) + ": Attempt to access field or method of Null object", name);
    // Static commands pass Null on: a Null parent is the root, a Null mesh is the operation's own error.
    EXPECT_TRUE(CreateCube(nullptr));
    ExpectError([] { CreateSurface(nullptr); }, "TSurface.CreateSurface", "CreateSurface on Null");
}

TEST_F(MeshTest, SurfaceAndVertexIndicesAreChecked) {
    auto cube = CreateCube();
    auto s = GetSurface(cube, 1);
    for (int bad : {0, 2, -1})
        ExpectError([&] { GetSurface(cube, bad); }, "surface index out of range", "GetSurface " + std::to_string(bad));
    ExpectError([&] { VertexColor(s, 24, 0, 0, 0); }, "vertex index out of range", "VertexColor 24");
    ExpectError([&] { AddTriangle(s, 0, 1, 24); }, "vertex index out of range", "AddTriangle corner 24");
    ExpectError([&] { TriangleVertex(s, 12, 0); }, "triangle index out of range", "TriangleVertex 12");
    EXPECT_EQ(CountTriangles(s), 12) << "a refused triangle adds nothing";
}

TEST_F(MeshTest, CopyEntityIsANewWrapperOfTheCopysOwnClass) {
    auto parent = TPivot::CreatePivot();
    auto cube = CreateCube();
    cube->PositionEntity(1, 2, 3);
    std::shared_ptr<TMesh> copy = cube->CopyEntity(parent);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, cube);
    EXPECT_NE(copy->instance, cube->instance);
    EXPECT_EQ(copy->GetParent(), parent);
    EXPECT_FLOAT_EQ(copy->EntityX(), 1);
    ASSERT_EQ(copy->surf_list.Count(), 1);
    auto copied = Listed(*copy)[0];
    EXPECT_NE(copied, Listed(*cube)[0]) << "the copy's surfaces are its own";
    EXPECT_EQ(CountVertices(copied), 24);

    // A sprite reached as a mesh copies as a sprite.
    std::shared_ptr<TMesh> sprite = std::dynamic_pointer_cast<TMesh>(TEntity::CreateObject(CreateSprite_(nullptr)));
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(std::dynamic_pointer_cast<TSprite>(sprite->CopyEntity()));

    cube->FreeEntity();
    ExpectError([&] { cube->CopyEntity(); }, "null object", "copying a freed mesh");
    ExpectError([&] { copy->CopyEntity(cube); }, "null object", "copying under a freed parent");
}

} // namespace
