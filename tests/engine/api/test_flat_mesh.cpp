// The flat functions of meshes, surfaces and vertices.
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Entity.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "support/FlatTable.h"

#include <algorithm>

namespace {

using FlatMesh = EngineTest;

/// A mesh with one surface holding one triangle (0, 0, 0), (1, 0, 0), (0, 1, 0).
Surface* OneTriangle(Mesh*& mesh) {
    // The mesh comes back through the reference so a caller can still read its surface list after
    // the surface is freed. Vertices are numbered from 0 in the order they are added, which the
    // AddTriangle_ call below relies on.
    mesh = CreateMesh_(nullptr);
    Surface* s = CreateSurface_(mesh, nullptr);
    AddVertex_(s, 0, 0, 0, 0, 0, 0);
    AddVertex_(s, 1, 0, 0, 1, 0, 0);
    AddVertex_(s, 0, 1, 0, 0, 1, 0);
    AddTriangle_(s, 0, 1, 2);
    return s;
}

// Walks every entity in Entity::entity_list and, for each one that is a Mesh, searches its
// surf_list for s. It returns true on the first hit and false when no mesh lists s.
bool ListedByAnyMesh(const Surface* s) {
    for (const Entity* e : Entity::entity_list)
        if (const Mesh* m = dynamic_cast<const Mesh*>(e))
            if (std::find(m->surf_list.begin(), m->surf_list.end(), s) != m->surf_list.end()) return true;
    return false;
}

TEST_F(FlatMesh, CallsLeaveTheEngineAsTheirRowsSay) {
    RunRows({
        {"CreateSphere_, CreateCylinder_ and CreateCone_ take 3 to 100 segments",
         [] {
             // 2 and 101 sit one step outside the accepted 3 to 100, so every create call must
             // return null. 3 and 100 are the inclusive bounds and must succeed.
             for (int segments : {2, 101}) {
                 EXPECT_EQ(CreateSphere_(segments, nullptr), nullptr);
                 EXPECT_EQ(CreateCylinder_(segments, 1, nullptr), nullptr);
                 EXPECT_EQ(CreateCone_(segments, 1, nullptr), nullptr);
             }
             for (int segments : {3, 100}) {
                 EXPECT_NE(CreateSphere_(segments, nullptr), nullptr);
                 EXPECT_NE(CreateCylinder_(segments, 1, nullptr), nullptr);
                 EXPECT_NE(CreateCone_(segments, 1, nullptr), nullptr);
             }
         }},
            {"CreateCylinder_ solid 256 reads as open",
             [] {
                 // With solid 1 the cylinder has 2 surfaces. The expectations show 256 giving the
                 // same single surface as an open shape, for both the cylinder and the cone.
                 int wide = 256;
                 EXPECT_EQ(CountSurfaces_(CreateCylinder_(8, 1, nullptr)), 2);
                 EXPECT_EQ(CountSurfaces_(CreateCylinder_(8, wide, nullptr)), 1);
                 EXPECT_EQ(CountSurfaces_(CreateCone_(8, wide, nullptr)), 1);
             }},
            {"CreateCube_ and CreateQuad_ geometry",
             [] {
                 Mesh* cube = CreateCube_(nullptr);
                 // Surfaces are numbered from 1, so index 1 is the cube's only surface: 24
                 // vertices (4 per face, 6 faces) and 12 triangles. Both 0 and 2 fall outside the
                 // range and give null.
                 EXPECT_EQ(CountVertices_(GetSurface_(cube, 1)), 24);
                 EXPECT_EQ(CountTriangles_(GetSurface_(cube, 1)), 12);
                 EXPECT_EQ(GetSurface_(cube, 2), nullptr);
                 EXPECT_EQ(GetSurface_(cube, 0), nullptr);
                 // The cube spans 2 units along x. The quad is created as the cube's child and is
                 // flat, so its depth is 0.
                 EXPECT_FLOAT_EQ(MeshWidth_(cube), 2);
                 Mesh* quad = CreateQuad_(cube);
                 EXPECT_EQ(GetParent_(quad), cube);
                 EXPECT_FLOAT_EQ(MeshDepth_(quad), 0);
             }},
            {"AddTriangle_ widens a corner of 65535 with zero fill",
             [] {
                 Mesh* m = CreateMesh_(nullptr);
                 Surface* s = CreateSurface_(m, nullptr);
                 // Vertex index 65535 is accepted even though the surface has no vertices yet, and
                 // the call returns 1 here. The first corner passed ends up in tris[2], so corners
                 // are not stored in the order given.
                 EXPECT_EQ(AddTriangle_(s, 65535, 1, 0), 1);
                 EXPECT_EQ(s->tris[2], 65535);
             }},
            {"MeshCullRadius_ stores the negated radius; 0 hands it back",
             [] {
                 Mesh* m = CreateCube_(nullptr);
                 // A positive radius is stored negated, so 10 becomes -10. Passing 0 stores 0.
                 MeshCullRadius_(m, 10);
                 EXPECT_FLOAT_EQ(m->cull_radius, -10);
                 MeshCullRadius_(m, 0);
                 EXPECT_FLOAT_EQ(m->cull_radius, 0);
             }},
            {"NewSurface_ is listed by no mesh; NewMesh_ is in no list",
             [] {
                 Mesh* m = CreateCube_(nullptr);
                 // NewSurface_ builds a surface for m without appending it. The cube still counts
                 // 1 surface and no mesh's surf_list holds s, so the test frees s itself.
                 Surface* s = NewSurface_(m);
                 EXPECT_EQ(CountSurfaces_(m), 1);
                 EXPECT_FALSE(ListedByAnyMesh(s));
                 FreeSurface_(s);
                 // NewMesh_ does not register the mesh in Entity::entity_list and gives it no
                 // parent, so the test owns it and deletes it directly.
                 Mesh* bare = NewMesh_();
                 EXPECT_EQ(std::count(Entity::entity_list.begin(), Entity::entity_list.end(), bare), 0);
                 EXPECT_EQ(bare->parent, nullptr);
                 delete bare;
             }},
            {"FreeSurface_ ignores null and leaves no mesh naming a freed surface",
             [] {
                 // A null surface is accepted and does nothing.
                 FreeSurface_(nullptr);
                 Mesh* m = nullptr;
                 Surface* s = OneTriangle(m);
                 // After the free, m reports 0 surfaces and its surf_list is empty, so no list
                 // still points at the freed surface.
                 FreeSurface_(s);
                 EXPECT_EQ(CountSurfaces_(m), 0);
                 EXPECT_TRUE(m->surf_list.empty());
             }},
            {"ClearSurface_ flags: vertices 256 reads as keep",
             [] {
                 Mesh* m = nullptr;
                 Surface* s = OneTriangle(m);
                 int wide = 256;
                 // The flags are vertices, then triangles. 256 in the vertex flag keeps the 3
                 // vertices, while 1 in the triangle flag removes the one triangle.
                 ClearSurface_(s, wide, 1);
                 EXPECT_EQ(CountVertices_(s), 3);
                 EXPECT_EQ(CountTriangles_(s), 0);
             }},
            {"Vertex setters and getters round-trip; colours 0-255, alpha 0-1",
             [] {
                 Mesh* m = nullptr;
                 Surface* s = OneTriangle(m);
                 // Every setter targets vertex 1 and the getters below read the same vertex back.
                 VertexCoords_(s, 1, 4, 5, 6);
                 VertexNormal_(s, 1, 0, 0, 1);
                 VertexColor_(s, 1, 255, 51, 0, 0.5f);
                 VertexTexCoords_(s, 1, 0.25f, 0.75f, 0, 1);
                 EXPECT_FLOAT_EQ(VertexX_(s, 1), 4);
                 EXPECT_FLOAT_EQ(VertexY_(s, 1), 5);
                 EXPECT_FLOAT_EQ(VertexZ_(s, 1), 6);
                 EXPECT_FLOAT_EQ(VertexNZ_(s, 1), 1);
                 // Red and green are compared within 1e-3 rather than exactly, so a small rounding
                 // in the stored colour is tolerated.
                 EXPECT_NEAR(VertexRed_(s, 1), 255, 1e-3);
                 EXPECT_NEAR(VertexGreen_(s, 1), 51, 1e-3);
                 EXPECT_FLOAT_EQ(VertexBlue_(s, 1), 0);
                 EXPECT_FLOAT_EQ(VertexAlpha_(s, 1), 0.5f);
                 // The last argument of VertexTexCoords_ was 1, so u 0.25 and v 0.75 land in
                 // coordinate set 1. Set 0 keeps the u of 1 that AddVertex_ gave vertex 1.
                 EXPECT_FLOAT_EQ(VertexU_(s, 1, 1), 0.25f);
                 EXPECT_FLOAT_EQ(VertexV_(s, 1, 1), 0.75f);
                 EXPECT_FLOAT_EQ(VertexU_(s, 1, 0), 1);
                 // Triangle 0 was added as corners 0, 1, 2, and corners 0 and 2 read back as
                 // vertices 0 and 2.
                 EXPECT_EQ(TriangleVertex_(s, 0, 0), 0);
                 EXPECT_EQ(TriangleVertex_(s, 0, 2), 2);
             }},
            {"Mesh editing: scale, position, fit, flip, paint, add",
             [] {
                 Mesh* m = CreateCube_(nullptr);
                 // Scaling x by 2 doubles the cube's width from 2 to 4.
                 ScaleMesh_(m, 2, 1, 1);
                 EXPECT_FLOAT_EQ(MeshWidth_(m), 4);
                 // Vertex 0's y is recorded first because PositionMesh_ moves the vertex data
                 // itself by (0, 3, 0).
                 const float y = VertexY_(GetSurface_(m, 1), 0);
                 PositionMesh_(m, 0, 3, 0);
                 EXPECT_FLOAT_EQ(VertexY_(GetSurface_(m, 1), 0), y + 3);
                 // With the last argument 0, both width and height become 1 even though the mesh
                 // was 4 by 2 beforehand.
                 FitMesh_(m, 0, 0, 0, 1, 1, 1, 0);
                 EXPECT_FLOAT_EQ(MeshWidth_(m), 1);
                 EXPECT_FLOAT_EQ(MeshHeight_(m), 1);
                 const int before = TriangleVertex_(GetSurface_(m, 1), 0, 0);
                 // FlipMesh_ changes which vertex is the first corner of triangle 0.
                 FlipMesh_(m);
                 EXPECT_NE(TriangleVertex_(GetSurface_(m, 1), 0, 0), before);
                 Brush* b = CreateBrush_(255, 0, 0);
                 // The brush has colour 255, 0, 0, and the surface's brush reads green 0
                 // afterwards.
                 PaintMesh_(m, b);
                 EXPECT_FLOAT_EQ(GetSurface_(m, 1)->brush->green, 0);
                 Mesh* other = CreateCube_(nullptr);
                 // m is the destination: it gains other's surface and now has 2. The two cubes
                 // overlap in space, so MeshesIntersect_ reports non-zero.
                 AddMesh_(other, m);
                 EXPECT_EQ(CountSurfaces_(m), 2);
                 EXPECT_NE(MeshesIntersect_(m, other), 0);
                 FreeBrush_(b);
             }},
            {"CopyMesh_ and RepeatMesh_ hang under the parent",
             [] {
                 Mesh* m = CreateCube_(nullptr);
                 Mesh* holder = CreateMesh_(nullptr);
                 // CopyMesh_ gives the copy its own surface objects, while RepeatMesh_ shares the
                 // very surface of m. The copy is checked to hang under holder.
                 Mesh* copy = CopyMesh_(m, holder);
                 Mesh* repeat = RepeatMesh_(m, holder);
                 EXPECT_EQ(GetParent_(copy), holder);
                 EXPECT_NE(GetSurface_(copy, 1), GetSurface_(m, 1));
                 EXPECT_EQ(GetSurface_(repeat, 1), GetSurface_(m, 1));
             }},
            {"The triangle counter is 0 before the first frame",
             [] {
                 CreateCube_(nullptr);
                 // Nothing has been drawn yet, so the counter stays 0 even with a cube in the
                 // scene.
                 EXPECT_EQ(TrisRendered_(), 0);
             }},
#if !GRELMOTH_EARLIER_REVISION
            // The earlier revision counted triangles only.
            {"The other render counters are 0 before the first frame", [] {
                 // The vertex and surface counters likewise stay 0 until a frame is drawn.
                 CreateCube_(nullptr);
                 EXPECT_EQ(VertsRendered_(), 0);
                 EXPECT_EQ(SurfsRendered_(), 0);
             }},
#endif
    });
}

TEST_F(FlatMesh, VertexAndTriangleNumbersOutsideTheSurfaceRaise) {
    Mesh* m = nullptr;
    Surface* s = OneTriangle(m);
    // OneTriangle has vertices 0 to 2, so 3 and -1 throw. Triangle 1 does not exist, and corner 3
    // is past corners 0 to 2.
    EXPECT_THROW(VertexX_(s, 3), RuntimeError);
    EXPECT_THROW(VertexCoords_(s, -1, 0, 0, 0), RuntimeError);
    EXPECT_THROW(TriangleVertex_(s, 1, 0), RuntimeError);
    EXPECT_THROW(TriangleVertex_(s, 0, 3), RuntimeError);
    try {
        VertexColor_(s, 7, 0, 0, 0, 1);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        // The message starts with the function's name and a colon.
        EXPECT_STREQ(e.what(), "VertexColor_: vertex out of range");
    }
}

} // namespace
