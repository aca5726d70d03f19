// The mesh wrapper: its mirrored lists, the creators and their counts, the game's way of building a screen quad
// through the commands, freeing that leaves no stale wrapper, and the checks on receivers and indices.
#include "IncFixture.h"

#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Sprite.h"
#include "inc/TBrush.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions/MeshCommands.h"
#include "support/ModelWriters.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fixture on IncTest that also runs TGlobal::InitGlobals before each test, so the globals the
// commands use, such as root_ent, are set up.
class MeshTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }

    /// The wrappers of surf_list, in order.
    static std::vector<std::shared_ptr<TSurface>> Listed(const TMesh& mesh) { return mesh.surf_list.ToVector(); }

    /// Expects fn to raise the run-time error with text in its message.
    static void ExpectError(const std::function<void()>& fn, const std::string& text, const std::string& trace) {
        // Passes only if fn throws RuntimeError with text in its message, ignoring case; a normal
        // return is a failure, and an exception of another type leaves the test.
        try {
            fn();
            ADD_FAILURE() << trace << ": no error";
        } catch (const RuntimeError& e) {
            // Arguments say "null object", receivers the run-time error's "Null object": compare without case.
            std::string what = e.what();
            for (char& c : what)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The cast to unsigned char keeps tolower defined for bytes above 127.
            std::string want = text;
            for (char& c : want)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_NE(what.find(want), std::string::npos) << trace << ": " << e.what();
        }
    }
};

TEST_F(MeshTest, ScreenQuadBuildsThroughTheCommandsAsTheGameDoes) {
    // The game's overlay quad: four corners, two triangles, scaled to the window's shape.
    std::shared_ptr<TMesh> quad = CreateMesh(nullptr);
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->GetParent(), nullptr);
    EXPECT_TRUE(TGlobal::root_ent->child_list.Contains(quad.get()));
    // CreateSurface adds the new wrapper to the mirror, and surf_list_id counts it: 1 after the
    // first.
    std::shared_ptr<TSurface> surf = CreateSurface(quad);
    ASSERT_TRUE(surf);
    EXPECT_EQ(Listed(*quad), std::vector<std::shared_ptr<TSurface>>{surf});
    EXPECT_EQ(quad->surf_list_id, 1);

    // AddVertex returns the new vertex's index from 0; the last two arguments are u and v.
    EXPECT_EQ(AddVertex(surf, -0.5f, 0.5f, 0, 0, 0), 0);
    EXPECT_EQ(AddVertex(surf, 0.5f, 0.5f, 0, 1, 0), 1);
    EXPECT_EQ(AddVertex(surf, -0.5f, -0.5f, 0, 0, -1), 2);
    EXPECT_EQ(AddVertex(surf, 0.5f, -0.5f, 0, 1, -1), 3);
    // AddTriangle returns the triangle count after adding, 1 then 2, while TriangleVertex below
    // numbers triangles from 0.
    EXPECT_EQ(AddTriangle(surf, 0, 1, 2), 1);
    EXPECT_EQ(AddTriangle(surf, 1, 3, 2), 2);
    // Colour channels take 0–255 and alpha a fraction, and VertexRed and VertexBlue read back the
    // 0–255 values.
    VertexColor(surf, 3, 255, 0, 51, 0.25f);
    // ScaleMesh multiplies the stored positions: x is 0.5·2 = 1 and y is -0.5·1.125 = -0.5625,
    // where 1.125 = 2·720/1280.
    ScaleMesh(quad, 2, 2.0f * 720 / 1280, 1);
    // PositionMesh moves the stored vertices, not the entity: z goes from 0 to 1.
    PositionMesh(quad, 0, 0, 1);

    EXPECT_EQ(CountSurfaces(quad), 1);
    // Surfaces are numbered from 1.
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

    // Triangle 1, stored as (1, 3, 2), starts at corner 2 after the flip.
    FlipMesh(quad);
    EXPECT_EQ(TriangleVertex(surf, 1, 0), 2) << "flipping reverses the winding";
}

TEST_F(MeshTest, PrimitivesMirrorTheirEngineSurfaces) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TMesh>()> make;
        std::vector<std::pair<int, int>> surfaces; // vertices and triangles of each
    };
    // Each row gives the vertex and triangle counts of each surface in engine order; a second pair
    // is a second surface that the engine builds for that shape.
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
        // Right after creation surf_list_id equals the number of mirrored surfaces.
        EXPECT_EQ(mesh->surf_list_id, mesh->surf_list.Count()) << c.name;
        int vertices = 0, triangles = 0;
        int n = 1;
        for (const auto& s : Listed(*mesh)) {
            // The mirror holds the registered wrapper of each engine surface, in engine order.
            EXPECT_EQ(s, GetSurface(mesh, n)) << c.name << " surface " << n;
            // GetSurface_ is the engine-side lookup; the wrapper must bind that same engine
            // surface.
            EXPECT_EQ(s->instance, GetSurface_(static_cast<Mesh*>(mesh->instance), n)) << c.name;
            EXPECT_EQ(CountVertices(s), c.surfaces[n - 1].first) << c.name << " surface " << n;
            EXPECT_EQ(CountTriangles(s), c.surfaces[n - 1].second) << c.name << " surface " << n;
            vertices += c.surfaces[n - 1].first;
            triangles += c.surfaces[n - 1].second;
            ++n;
        }
        EXPECT_EQ(mesh->CountVertices(), vertices) << c.name;
        EXPECT_EQ(mesh->CountTriangles(), triangles) << c.name;
        // Each mesh gets a matrix wrapper whose engine matrix maps back to that same wrapper.
        ASSERT_TRUE(mesh->mat_sp) << c.name;
        EXPECT_EQ(TMatrix::GetObject(TMatrix::GetInstance(mesh->mat_sp)), mesh->mat_sp) << c.name;
    }
    EXPECT_EQ(CreateSphere(2), nullptr) << "the engine makes no sphere of 2 segments";
    // A bare mesh has no vertices.
    EXPECT_EQ(TMesh::CreateMesh()->CountVertices(), 0);

    auto parent = TPivot::CreatePivot();
    auto cube = CreateCube(parent);
    // The parent given to a creator shows both in GetParent and in the parent's child_list.
    EXPECT_EQ(cube->GetParent(), parent);
    EXPECT_TRUE(parent->child_list.Contains(cube.get()));
}

TEST_F(MeshTest, PlaneIsAGridOfTheGivenDivisions) {
    // One division is a single square, 4 corners and 2 triangles at y = 0, with normals straight
    // up.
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
        // Texture coordinates run from 0 to 10 across the plane, so each corner sits at one end or
        // the other.
        for (float t : {VertexU(s, v), VertexV(s, v)})
            EXPECT_TRUE(t == 0 || t == 10) << "vertex " << v << " coordinate " << t;
    }
    // The quarter turn maps the square onto itself.
    const std::set<std::pair<float, float>> expected = {
        {-25000, -25000}, {-25000, 25000}, {25000, -25000}, {25000, 25000}};
    // Rounding takes up float error from the turn, which leaves the corners near ±25000 rather
    // than exactly on it.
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
    // d divisions give (d+1)² vertices and 2d² triangles: 4 gives 25 and 32, 3 gives 16 and 18,
    // and 255 gives 65536 and 130050, as many corners as 16-bit indices can number; the width
    // comes out slightly short for 3 and 255.
    for (const Case& c : {Case{4, 25, 32, 25000}, Case{3, 16, 18, 24999}, Case{255, 65536, 130050, 24990}}) {
        auto plane = TMesh::CreatePlane(c.divisions);
        ASSERT_TRUE(plane) << c.divisions;
        EXPECT_EQ(plane->CountVertices(), c.vertices) << c.divisions;
        EXPECT_EQ(plane->CountTriangles(), c.triangles) << c.divisions;
        EXPECT_NEAR(plane->MeshWidth(), 2 * c.half_width, 0.5f) << c.divisions;
    }

    // Negative divisions still give a plane, with one empty surface, rather than null.
    for (int d : {-2, -1000}) {
        auto negative = TMesh::CreatePlane(d);
        ASSERT_TRUE(negative) << d;
        EXPECT_EQ(CountSurfaces(negative), 1) << d;
        EXPECT_EQ(negative->CountVertices(), 0) << d;
    }

    // Refused before anything is made: no division by zero, no grid too large for 16-bit corners.
    const int before = TEntity::ent_map.Count();
    EXPECT_EQ(TMesh::CreatePlane(0), nullptr);
    // 256 divisions would need 257² = 66049 corners, more than 65536.
    EXPECT_EQ(TMesh::CreatePlane(256), nullptr);
    EXPECT_EQ(TMesh::CreatePlane(1 << 20), nullptr);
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
    // Kept before the free, since freeing clears s1->brush and unbinds mat_sp.
    auto b1 = s1->brush;
    auto matrix = mesh->mat_sp;
    ASSERT_TRUE(b1 && matrix);
    EXPECT_FLOAT_EQ(*s2->brush->green, 0) << "the surface brush is a copy of the one given";

    // Engine pointers are kept so the registry can still be queried for them once the wrappers are
    // unbound.
    Surface* s1_inst = s1->instance;
    Brush* b1_inst = b1->instance;
    mesh->FreeEntity();

    EXPECT_EQ(mesh->exists, 0);
    // Surfaces of the mesh and of its child cube are all marked gone and unregistered.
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
    // The index goes back to 0 along with the emptied mirror.
    EXPECT_EQ(mesh->surf_list_id, 0);
    EXPECT_EQ(TEntity::GetObject(child->instance), nullptr);
    EXPECT_EQ(TEntity::GetObject(grandchild->instance), nullptr);
    EXPECT_FALSE(TGlobal::root_ent->child_list.Contains(mesh.get()));
    EXPECT_EQ(brush->exists, 1) << "the free-standing brush that was painted from stays";

    mesh->FreeEntity(); // a second free does nothing
    // A surface of a freed mesh is refused with an error about the surface, not forwarded.
    ExpectError([&] { AddVertex(s1, 0, 0, 0); }, "surface", "a surface of a freed mesh");
    // To commands the freed mesh looks like Null.
    ExpectError([&] { CountSurfaces(mesh); }, "null object", "a freed mesh");

    // Freeing an ancestor reaches a mesh's surfaces through the same path.
    auto pivot = TPivot::CreatePivot();
    auto under = CreateCube(pivot);
    auto under_surf = Listed(*under)[0];
    Surface* under_inst = under_surf->instance;
    // Freeing the pivot reaches the cube under it, and through the cube its surface.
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
    // Each command puts its own name before the run-time error's text for a Null receiver.
    for (const auto& [name, call] : cases)
        ExpectError(call, std::string(name) + ": Attempt to access field or method of Null object", name);
    // Static commands pass Null on: a Null parent is the root, a Null mesh is the operation's own error.
    EXPECT_TRUE(CreateCube(nullptr));
    // CreateSurface passes Null to the operation, whose error names TSurface.CreateSurface.
    ExpectError([] { CreateSurface(nullptr); }, "TSurface.CreateSurface", "CreateSurface on Null");
}

TEST_F(MeshTest, IndicesAreCheckedButASurfaceNumberThatNamesNoneGivesNull) {
    auto cube = CreateCube();
    auto s = GetSurface(cube, 1);
    ASSERT_TRUE(s);
    // 0, one past the count and -1 all give null rather than an error.
    for (int none : {0, CountSurfaces(cube) + 1, -1})
        EXPECT_EQ(GetSurface(cube, none), nullptr) << "GetSurface " << none;
    // The cube's 24 vertices are numbered 0 to 23, so 24 is refused.
    ExpectError([&] { VertexColor(s, 24, 0, 0, 0); }, "vertex index out of range", "VertexColor 24");
    ExpectError([&] { AddTriangle(s, 0, 1, 24); }, "vertex index out of range", "AddTriangle corner 24");
    // The cube's 12 triangles are numbered 0 to 11.
    ExpectError([&] { TriangleVertex(s, 12, 0); }, "triangle index out of range", "TriangleVertex 12");
    EXPECT_EQ(CountTriangles(s), 12) << "a refused triangle adds nothing";
    // SkinMesh on a mesh with no animation reports a surface index out of range.
    ExpectError([&] { cube->SkinMesh(1, 0, 1); }, "surface index out of range", "SkinMesh without animation");
}

TEST_F(MeshTest, CopyEntityIsANewWrapperOfTheCopysOwnClass) {
    auto parent = TPivot::CreatePivot();
    auto cube = CreateCube();
    cube->PositionEntity(1, 2, 3);
    // The copy goes under parent and keeps the source's position, x = 1.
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
    // CopyEntity wraps the copy by its own class, so the result casts to TSprite.
    EXPECT_TRUE(std::dynamic_pointer_cast<TSprite>(sprite->CopyEntity()));

    cube->FreeEntity();
    ExpectError([&] { cube->CopyEntity(); }, "null object", "copying a freed mesh");
    // A freed entity passed as the parent is refused just like a freed receiver.
    ExpectError([&] { copy->CopyEntity(cube); }, "null object", "copying under a freed parent");
}

} // namespace

namespace {

TEST_F(MeshTest, ModuleCommandsForwardToTheTypes) {
    auto mesh = TMesh::CreateMesh();
    // NewSurface makes a surface that is in no list yet; AddSurface's last argument picks the
    // list, 0 the plain one and 1 the animation one, and it returns 0.
    auto plain = mesh->NewSurface();
    auto animated = mesh->NewSurface();
    EXPECT_EQ(AddSurface(mesh, plain, 0), 0);
    EXPECT_EQ(AddSurface(mesh, animated, 1), 0);
    // MeshListSize_ reads an engine list's size by member id: each surface went into exactly one
    // engine list.
    EXPECT_EQ(MeshListSize_(mesh->instance, MESH_surf_list), 1);
    EXPECT_EQ(MeshListSize_(mesh->instance, MESH_anim_surf_list), 1);
    EXPECT_EQ(mesh->surf_list.ToVector(), (std::vector<std::shared_ptr<TSurface>>{plain}));
    EXPECT_EQ(mesh->anim_surf_list.ToVector(), (std::vector<std::shared_ptr<TSurface>>{animated}));
    ExpectError([&] { AddSurface(nullptr, plain, 0); }, "null object", "AddSurface without a mesh");

    // CopyList rebuilds a global mirror from the engine list.
    auto pivot = TPivot::CreatePivot();
    const size_t listed = TEntity::entity_list.ToVector().size();
    // Removed from the mirror only; the engine list still holds the pivot.
    TEntity::entity_list.Remove(pivot.get());
    // CopyList rebuilds the mirror from the engine list and returns 0, bringing the count and the
    // pivot back.
    EXPECT_EQ(CopyList(TEntity::entity_list), 0);
    EXPECT_EQ(TEntity::entity_list.ToVector().size(), listed);
    EXPECT_TRUE(TEntity::entity_list.Contains(pivot.get()));
#if !GRELMOTH_EARLIER_REVISION
    // Mipmaps returns 0 for a live texture; the next line shows Null is refused.
    EXPECT_EQ(Mipmaps(TTexture::CreateTexture(16, 16)), 0);
    ExpectError([&] { Mipmaps(nullptr); }, "null object", "Mipmaps without a texture");
#endif
}

TEST_F(MeshTest, MirrorStepsAndBothSidedListChangesKeepTheIndexInStep) {
    auto mesh = TMesh::CreateMesh();
    auto a = mesh->CreateSurface();
    auto b = mesh->CreateSurface();
    auto c = mesh->CreateSurface();
    EXPECT_EQ(Listed(*mesh), (std::vector<std::shared_ptr<TSurface>>{a, b, c}));
    EXPECT_EQ(mesh->surf_list_id, 3);
    EXPECT_EQ(GetSurface(mesh, 3), c) << "the new wrapper is the third element";

    // A bare surface added on both sides (then, where the build has it, removed): both lists and the index
    // follow.
    auto bare = mesh->NewSurface();
    ASSERT_TRUE(bare);
    // MeshListAdd puts the wrapper in the mirror and the surface in the engine list together, so
    // both reach 4.
    mesh->MeshListAdd(mesh->surf_list, bare);
    EXPECT_EQ(MeshListSize_(mesh->instance, MESH_surf_list), 4);
    EXPECT_EQ(GetSurface(mesh, 4), bare);
    EXPECT_EQ(Listed(*mesh).back(), bare);
    EXPECT_EQ(mesh->surf_list_id, 4);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision has no removal.
    mesh->MeshListRemove(mesh->surf_list, bare);
    // Removal takes the surface out of both lists and steps the index back to 3.
    EXPECT_EQ(MeshListSize_(mesh->instance, MESH_surf_list), 3);
    EXPECT_EQ(Listed(*mesh), (std::vector<std::shared_ptr<TSurface>>{a, b, c}));
    EXPECT_EQ(mesh->surf_list_id, 3);
    mesh->MeshListRemove(mesh->surf_list, bare); // not listed: nothing moves
    EXPECT_EQ(mesh->surf_list_id, 3);
#else
    // Freeing bare takes it out of both lists, leaving a, b, c as the checks below expect.
    bare->FreeSurface();
#endif

    // A step past the end lists the engine's last surface again.
    mesh->AddList(mesh->surf_list);
    EXPECT_EQ(Listed(*mesh), (std::vector<std::shared_ptr<TSurface>>{a, b, c, c}));
    // CopyList rebuilds from the engine list, dropping the duplicate.
    mesh->CopyList(mesh->surf_list);
    EXPECT_EQ(Listed(*mesh), (std::vector<std::shared_ptr<TSurface>>{a, b, c}));

    // Freeing a surface a mesh lists takes it out of the mirror as the engine takes it out of the mesh.
    b->FreeSurface();
    EXPECT_EQ(CountSurfaces(mesh), 2);
    EXPECT_EQ(Listed(*mesh), (std::vector<std::shared_ptr<TSurface>>{a, c}));
    EXPECT_EQ(mesh->surf_list_id, 2);
    EXPECT_EQ(GetSurface(mesh, 2), c);

    // A bone vector grown past its bones mirrors no empty slot.
    mesh->MeshArrayResize(MESH_bones, 3);
    EXPECT_EQ(MeshListSize_(mesh->instance, MESH_bones), 3);
    EXPECT_TRUE(mesh->bones.IsEmpty());
    ExpectError([&] { mesh->MeshArrayResize(MESH_bones, -1); }, "negative size", "a negative bone count");
}

TEST_F(MeshTest, AddMeshLeavesTheTargetsWrappersReadingTheGrownArrays) {
    auto target = TMesh::CreateMesh();
    auto own = target->CreateSurface();
    // One vertex already there, so the cube's 24 land after it, making 25.
    own->AddVertex(5, 5, 5);
    auto red = TBrush::CreateBrush(255, 0, 0);
    target->CreateSurface(red);
    auto cube = CreateCube();
    // The cube's white brush matches the first surface: its geometry lands there and the arrays grow.
    AddMesh(cube, target);
    EXPECT_EQ(CountSurfaces(target), 2);
    EXPECT_EQ(CountVertices(own), 25);
    EXPECT_EQ(*own->no_verts, 25);
    // The wrapper's arrays equal the engine's after growing, so they read the new storage.
    EXPECT_EQ(own->vert_coords, SurfaceFloat_(own->instance, SURFACE_vert_coords));
    // Vertex 24, the cube's last, reads the same through the array and through VertexX; x is
    // stored unnegated.
    EXPECT_FLOAT_EQ(own->vert_coords[3 * 24], VertexX(own, 24));
    EXPECT_EQ(own->tris, SurfaceShort_(own->instance, SURFACE_tris));

    // A brush nothing matches gets a new surface, which the mirror then holds.
    auto blue = TMesh::CreateMesh();
    auto bs = blue->CreateSurface(TBrush::CreateBrush(0, 0, 255));
    bs->AddVertex(0, 0, 0);
    bs->AddVertex(1, 0, 0);
    bs->AddVertex(0, 1, 0);
    bs->AddTriangle(0, 1, 2);
    // The method form adds blue into target, as the command form AddMesh(cube, target) above does.
    blue->AddMesh(target);
    ASSERT_EQ(CountSurfaces(target), 3);
    ASSERT_EQ(target->surf_list.Count(), 3);
    auto added = GetSurface(target, 3);
    ASSERT_TRUE(added);
    EXPECT_EQ(Listed(*target)[2], added);
    EXPECT_EQ(CountTriangles(added), 1);
    // The brush holds 255 from CreateBrush scaled to 1.
    EXPECT_FLOAT_EQ(*added->brush->blue, 1);
    EXPECT_EQ(target->surf_list_id, 3);
}

TEST_F(MeshTest, TransformVerticesMovesStoredPositionsAndFlagsTheRebuilds) {
    auto cube = CreateCube();
    auto s = GetSurface(cube, 1);
    // A normal set beforehand shows whether the translation touches normals.
    s->VertexNormal(0, 0.25f, 0.5f, 0.75f);
    std::vector<float> x, z;
    for (int v = 0; v < 24; ++v) {
        x.push_back(s->vert_coords[3 * v]);
        z.push_back(s->vert_coords[3 * v + 2]);
    }
    *s->reset_vbo = 0;
    *cube->reset_bounds = 0;
    *cube->reset_col_tree = 0;
    // The flags are cleared just before, so the checks after the transform show it set them.
    auto shift = TMatrix::NewMatrix();
    shift->SetTranslate(1, 0, 0);
    // A shift of (1, 0, 0) adds 1 to each stored x and leaves z, stored negated, unchanged.
    cube->TransformVertices(shift);
    for (int v = 0; v < 24; ++v) {
        EXPECT_FLOAT_EQ(s->vert_coords[3 * v], x[v] + 1) << v;
        EXPECT_FLOAT_EQ(s->vert_coords[3 * v + 2], z[v]) << v;
    }
    EXPECT_FLOAT_EQ(VertexNX(s, 0), 0.25f) << "normals stay";
    EXPECT_FLOAT_EQ(VertexNZ(s, 0), 0.75f);
    // Only bit 0 of reset_vbo is checked.
    EXPECT_EQ(*s->reset_vbo & 1, 1);
    EXPECT_EQ(*cube->reset_bounds, 1);
    EXPECT_EQ(*cube->reset_col_tree, 1);
    // The width stays 2: a shift moves the bounds without resizing them.
    EXPECT_NEAR(cube->MeshWidth(), 2, 1e-5);
    ExpectError([&] { cube->TransformVertices(nullptr); }, "null object", "no matrix");
}

TEST_F(MeshTest, PaintingAndFindingSurfacesByBrush) {
    auto mesh = TMesh::CreateMesh();
    auto green = TBrush::CreateBrush(0, 255, 0);
    auto first = mesh->CreateSurface();
    auto second = mesh->CreateSurface(green);
    mesh->CreateSurface(green);
    // FindSurface gives the first surface with a matching brush, second rather than the third.
    EXPECT_EQ(FindSurface(mesh, green), second);
    EXPECT_EQ(FindSurface(TMesh::CreateMesh(), green), nullptr);
    EXPECT_EQ(FindSurface(mesh, TBrush::CreateBrush(1, 2, 3)), nullptr);

    auto paint = TBrush::CreateBrush(255, 128, 0);
    paint->BrushAlpha(0.5f);
    // PaintMesh paints every listed surface: 255 becomes 1, 128 becomes 128/255 and alpha stays
    // 0.5.
    PaintMesh(mesh, paint);
    for (const auto& s : Listed(*mesh)) {
        EXPECT_FLOAT_EQ(*s->brush->red, 1);
        EXPECT_NEAR(*s->brush->green, 128.0f / 255, 1e-6);
        EXPECT_FLOAT_EQ(*s->brush->alpha, 0.5f);
    }
    // After painting, first matches paint too and, being first, is the one found.
    EXPECT_EQ(FindSurface(mesh, paint), first);
    ExpectError([&] { PaintMesh(mesh, nullptr); }, "null object", "painting with Null");
}

TEST_F(MeshTest, MeshRotationTakesTheApisPitchAsEntitiesDo) {
    // A vertex turned by RotateMesh lands where an entity turned by the same angles carries that point.
    auto mesh = TMesh::CreateMesh();
    auto s = mesh->CreateSurface();
    s->AddVertex(0, 0, 1);
    RotateMesh(mesh, 30, 20, 10);
    auto probe = TPivot::CreatePivot();
    probe->RotateEntity(30, 20, 10);
    // Carries the point from probe's space into world space; TFormedX, TFormedY and TFormedZ read
    // back the result.
    TEntity::TFormPoint(0, 0, 1, probe, nullptr);
    EXPECT_NEAR(VertexX(s, 0), TEntity::TFormedX(), 1e-5);
    EXPECT_NEAR(VertexY(s, 0), TEntity::TFormedY(), 1e-5);
    EXPECT_NEAR(VertexZ(s, 0), TEntity::TFormedZ(), 1e-5);
    EXPECT_LT(VertexY(s, 0), -0.4f) << "a positive pitch tips +z downward";
}

TEST_F(MeshTest, AnimMeshOperationsReachEveryMeshBelowButNotTheMeshItself) {
    auto parent = CreateCube();
    auto pivot = TPivot::CreatePivot(parent);
    auto child = CreateCube(parent);
    auto grandchild = CreateCube(pivot); // below a pivot, which is skipped
    // Every mesh below parent is scaled, including the grandchild under the pivot, but parent is
    // not: it keeps width 2 while the others reach 4.
    parent->ScaleAnimMesh(2, 2, 2);
    EXPECT_NEAR(parent->MeshWidth(), 2, 1e-5);
    EXPECT_NEAR(child->MeshWidth(), 4, 1e-5);
    EXPECT_NEAR(grandchild->MeshWidth(), 4, 1e-5);
    parent->PositionAnimMesh(0, 1, 0);
    // The child's stored y is its doubled value plus 1, while parent's stays where it was.
    EXPECT_FLOAT_EQ(VertexY(GetSurface(child, 1), 0), VertexY(GetSurface(parent, 1), 0) * 2 + 1);
}

TEST_F(MeshTest, CopiesAndRepeatsShareNothingThatFreeingCanStale) {
    auto cube = CreateCube();
    // CopyMesh gives the copy surfaces of its own.
    auto copy = CopyMesh(cube, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_NE(GetSurface(copy, 1), GetSurface(cube, 1));
    EXPECT_EQ(CountVertices(GetSurface(copy, 1)), 24);

    // A repeat shares its source's surfaces: freeing it leaves the source's wrappers alive.
    auto repeat = cube->RepeatMesh();
    ASSERT_TRUE(repeat);
    auto shared = GetSurface(cube, 1);
    EXPECT_EQ(GetSurface(repeat, 1), shared);
    EXPECT_EQ(repeat->CountVertices(), 24) << "a repeat counts -1 surfaces but has them";
    repeat->FreeEntity();
    EXPECT_EQ(shared->exists, 1);
    EXPECT_EQ(TSurface::GetObject(shared->instance), shared);
    EXPECT_EQ(CountVertices(shared), 24);

    // Freeing the source takes its surfaces out of a live repeat's mirror, as out of the engine's list.
    auto again = cube->RepeatMesh();
    // Freeing the source after the repeat is made leaves the repeat with no surfaces, an empty
    // mirror and an index of 0.
    cube->FreeEntity();
    EXPECT_EQ(shared->exists, 0);
    EXPECT_EQ(CountSurfaces(again), 0);
    EXPECT_EQ(again->CountVertices(), 0);
    EXPECT_TRUE(again->surf_list.IsEmpty());
    EXPECT_EQ(again->surf_list_id, 0);
    again->FreeEntity();
}

TEST_F(MeshTest, VertexNormalSmoothingAveragesUnitFaceNormalsByVertexNumber) {
    auto mesh = TMesh::CreateMesh();
    auto ExpectNormal = [](const std::shared_ptr<TSurface>& s, int v, float nx, float ny, float nz,
                           const std::string& trace) {
        EXPECT_NEAR(VertexNX(s, v), nx, 1e-5) << trace << " vertex " << v;
        EXPECT_NEAR(VertexNY(s, v), ny, 1e-5) << trace << " vertex " << v;
        EXPECT_NEAR(VertexNZ(s, v), nz, 1e-5) << trace << " vertex " << v;
    };

    // One large triangle in the x-y plane: each corner gets its unit normal.
    auto one = mesh->CreateSurface();
    one->AddVertex(0, 0, 0);
    one->AddVertex(0, 4, 0);
    one->AddVertex(4, 0, 0);
    one->AddTriangle(0, 1, 2);
    // UpdateVerticesNormals returns 1 for a surface, and 0 for Null as the last check shows.
    EXPECT_EQ(mesh->UpdateVerticesNormals(one), 1);
    // The sign of z depends on the winding, so only unit length is required.
    const float nz = VertexNZ(one, 0);
    EXPECT_NEAR(std::fabs(nz), 1, 1e-6);
    for (int v = 0; v < 3; ++v)
        ExpectNormal(one, v, 0, 0, nz, "one triangle");

    // Two faces at a right angle sharing an edge: the shared vertices get the unnormalised mean.
    auto fold = mesh->CreateSurface();
    fold->AddVertex(0, 0, 0); // 0 and 1: the shared edge
    fold->AddVertex(1, 0, 0);
    fold->AddVertex(0, 1, 0); // in the x-y plane
    fold->AddVertex(0, 0, 1); // in the x-z plane
    fold->AddVertex(9, 9, 9); // used by no triangle
    fold->AddVertex(2, 2, 2); // 5-7: a triangle of no area
    fold->AddVertex(3, 3, 3);
    fold->AddVertex(4, 4, 4);
    fold->VertexNormal(4, 0.1f, 0.2f, 0.3f);
    fold->VertexNormal(5, 0.4f, 0.5f, 0.6f);
    fold->AddTriangle(0, 1, 2);
    fold->AddTriangle(0, 3, 1);
    // A triangle of three points on one line has no area, so it adds no face normal.
    fold->AddTriangle(5, 6, 7);
    EXPECT_EQ(mesh->UpdateVerticesNormals(fold), 1);
    const float len0 = std::hypot(VertexNX(fold, 0), VertexNY(fold, 0), VertexNZ(fold, 0));
    // Each shared vertex averages two perpendicular unit normals without renormalising: length
    // √0.5 ≈ 0.7071; vertex 2, on one face only, keeps length 1.
    EXPECT_NEAR(len0, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(std::hypot(VertexNX(fold, 2), VertexNY(fold, 2), VertexNZ(fold, 2)), 1, 1e-5);
    EXPECT_NEAR(VertexNX(fold, 0), 0, 1e-6) << "both faces are perpendicular to x";
    ExpectNormal(fold, 4, 0.1f, 0.2f, 0.3f, "an unused vertex keeps its normal");
    ExpectNormal(fold, 5, 0.4f, 0.5f, 0.6f, "a vertex of a zero-area triangle only keeps its normal");

    // The faces are taken in world space: a mesh turned by a yaw of 90 turns its normals too.
    auto turned = TMesh::CreateMesh();
    auto ts = turned->CreateSurface();
    ts->AddVertex(0, 0, 0);
    ts->AddVertex(0, 4, 0);
    ts->AddVertex(4, 0, 0);
    ts->AddTriangle(0, 1, 2);
    turned->RotateEntity(0, 90, 0);
    turned->UpdateVerticesNormals(ts);
    // The expected normal is the flat one passed through the mesh's yaw by TFormNormal, so its z
    // becomes an x of magnitude 1.
    TEntity::TFormNormal(0, 0, nz, turned, nullptr);
    ExpectNormal(ts, 1, TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), "turned mesh");
    EXPECT_NEAR(std::fabs(VertexNX(ts, 1)), 1, 1e-5);

    EXPECT_EQ(mesh->UpdateVerticesNormals(nullptr), 0);
}

} // namespace

namespace {

/// A triangle mesh node's MESH chunk: three vertices and one triangle.
void OneTriangle(B3DWriter& w) {
    w.Mesh(-1);
    std::vector<B3DWriter::Vertex> verts(3);
    verts[1].y = 1;
    verts[2].x = 1;
    w.Vrts(0, 0, 2, verts);
    w.Tris(-1, {0, 1, 2});
    w.End();
}

TEST_F(MeshTest, CreateAllChildrenWrapsEachLoadedDescendantByItsOwnClass) {
    // root > empty > leaf, and root > second, all meshes as the engine's reader builds them; then an engine pivot
    // under empty that nobody wrapped: a descendant of another class than the root's.
    B3DWriter w;
    w.Header();
    w.Node("root");
    OneTriangle(w);
    w.Node("empty", 1, 0, 0);
    w.Node("leaf");
    OneTriangle(w);
    w.End();
    w.End();
    w.Node("second");
    OneTriangle(w);
    w.EndAll();
    TempDir dir;
    dir.Write("tree.b3d", w.bytes);
    // The engine reader loads the file with no wrappers made; only the engine tree exists.
    Entity* loaded = LoadAnimMesh_((dir / "tree.b3d").c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    Entity* empty_inst = FindChild_(loaded, "empty");
    ASSERT_NE(empty_inst, nullptr);
    Entity* marker = CreatePivot_(empty_inst);
    NameEntity_(marker, "marker");

    // Only the root is wrapped, so GetChild(1) gives null until CreateAllChildren runs.
    auto root = TMesh::CreateObject(loaded);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetChild(1), nullptr) << "not wrapped yet";
    root->CreateAllChildren();
    auto empty = root->FindChild("empty");
    auto leaf = root->FindChild("leaf");
    auto second = root->FindChild("second");
    auto pivot = root->FindChild("marker");
    ASSERT_TRUE(empty && leaf && second && pivot);
    EXPECT_TRUE(std::dynamic_pointer_cast<TPivot>(pivot)) << "the pivot is not bound as a mesh";
    auto leaf_mesh = std::dynamic_pointer_cast<TMesh>(leaf);
    ASSERT_TRUE(leaf_mesh && std::dynamic_pointer_cast<TMesh>(empty));
    EXPECT_EQ(CountVertices(GetSurface(leaf_mesh, 1)), 3);
    // Child order follows the engine tree: empty then second, and leaf then marker.
    EXPECT_EQ(root->child_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{empty, second}));
    EXPECT_EQ(empty->child_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{leaf, pivot}));
    EXPECT_EQ(leaf->GetParent(), empty);
    EXPECT_EQ(pivot->GetParent(), empty);

    // All wrapped already: nothing changes.
    const int wrappers = TEntity::ent_map.Count();
    root->CreateAllChildren();
    EXPECT_EQ(TEntity::ent_map.Count(), wrappers);
    EXPECT_EQ(root->FindChild("leaf"), leaf);

    // Freeing the root unregisters the whole loaded tree's wrappers, surfaces included.
    auto leaf_surf = GetSurface(leaf_mesh, 1);
    root->FreeEntity();
    EXPECT_EQ(TEntity::GetObject(leaf->instance), nullptr);
    EXPECT_EQ(leaf_surf->exists, 0);
}

} // namespace

namespace {

TEST_F(MeshTest, BrushCommandsHandTexturesOverAsTheirWrappers) {
    auto brush = CreateBrush(255, 255, 255);
    auto tex = TTexture::Wrap(NewTexture_());
    // The fourth argument picks the slot GetBrushTexture reads: slot 2 holds tex and slot 0 holds
    // none.
    BrushTexture(brush, tex, 0, 2);
    EXPECT_EQ(GetBrushTexture(brush, 2), tex) << "the registered wrapper comes back";
    EXPECT_EQ(GetBrushTexture(brush, 0), nullptr);
    ExpectError([&] { BrushTexture(brush, nullptr, 0, 1); }, "null object", "a Null texture");
    // Slot 8 is past the brush's texture array.
    ExpectError([&] { GetBrushTexture(brush, 8); }, "beyond array length", "slot 8");
    FreeBrush(brush);
    EXPECT_EQ(brush->exists, 0);
    FreeBrush(brush); // a second free does nothing
    // The texture is freed through the engine call on its instance, after the brush is gone.
    FreeTexture_(tex->instance);
}

} // namespace

namespace {

TEST_F(MeshTest, CollapsingIntoAnExistingMeshBringsItsMirrorUpToDate) {
    auto pivot = TPivot::CreatePivot();
    CreateCube(pivot);
    CreateCube(pivot)->PositionEntity(3, 0, 0);
    auto target = TMesh::CreateMesh();
    // The two cubes under pivot are merged into target, and the existing target wrapper comes
    // back.
    auto result = CreateCube()->CollapseChildren(pivot, target);
    EXPECT_EQ(result, target) << "the existing wrapper, not a second one";
    ASSERT_EQ(target->surf_list.Count(), 1);
    auto s = Listed(*target)[0];
    // Two cubes of 24 vertices each give 48, in one surface since both have the same brush.
    EXPECT_EQ(CountVertices(s), 48);
    EXPECT_EQ(s->vert_coords, SurfaceFloat_(s->instance, SURFACE_vert_coords));
    // Cubes at x = 0 and 3, each 2 wide, span -1 to 4: a width of 5.
    EXPECT_NEAR(target->MeshWidth(), 5, 1e-5) << "each child's placement is baked in";

    // A lone cube collapses to one surface of its 24 vertices.
    auto flat = CreateCube()->CollapseAnimMesh();
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->CountVertices(), 24);
    EXPECT_EQ(flat->surf_list.Count(), 1);
}

} // namespace
