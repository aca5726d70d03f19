// The surface wrapper: fields bound into the engine surface, the game's way of building geometry through it,
// the raw array methods the readers use, and the checks on receivers and indices.
#include "IncFixture.h"

#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/geometry/Surface.h"
#include "inc/TBrush.h"
#include "inc/TEntity.h"
#include "inc/TSurface.h"
#include "platform/BuildVariant.h"

#include <functional>
#include <string>

namespace {

// Unlike the shadow fixture, this one does not call InitGlobals; every surface is built on a
// parentless engine mesh.
class SurfaceTest : public IncTest {
protected:
    std::shared_ptr<TEntity> NewMesh() { return TEntity::CreateObject(CreateMesh_(nullptr)); }
    /// A surface holding the unit quad of the game's screen overlay.
    std::shared_ptr<TSurface> Quad() {
        // Corners (-1,1), (1,1), (1,-1), (-1,-1) at z 2 with matching UVs, split into triangles
        // 0-1-2 and 0-2-3.
        auto surf = TSurface::CreateSurface(NewMesh());
        surf->AddVertex(-1, 1, 2, 0, 0);
        surf->AddVertex(1, 1, 2, 1, 0);
        surf->AddVertex(1, -1, 2, 1, 1);
        surf->AddVertex(-1, -1, 2, 0, 1);
        surf->AddTriangle(0, 1, 2);
        surf->AddTriangle(0, 2, 3);
        return surf;
    }
};

TEST_F(SurfaceTest, ScreenQuadBuildsThroughTheApiWithItsStoredLayout) {
    auto mesh = NewMesh();
    auto surf = TSurface::CreateSurface(mesh);
    ASSERT_TRUE(surf);
    // The lookup from the engine surface must return this same wrapper, not a new one.
    EXPECT_EQ(TSurface::GetObject(surf->instance), surf);
    EXPECT_EQ(surf->exists, 1);
    // AddVertex returns the new vertex's index, counting from 0.
    EXPECT_EQ(surf->AddVertex(-1, 1, 2, 0, 0), 0);
    EXPECT_EQ(surf->AddVertex(1, 1, 2, 1, 0), 1);
    EXPECT_EQ(surf->AddVertex(1, -1, 2, 1, 1), 2);
    EXPECT_EQ(surf->AddVertex(-1, -1, 2, 0, 1), 3);
    *surf->reset_vbo = 0;
    // AddTriangle returns 1 and then 2, the triangle count after each add.
    EXPECT_EQ(surf->AddTriangle(0, 1, 2), 1);
    // Flags 1, 2 and 16 must all be set after adding a triangle; the mask ignores any other bits.
    EXPECT_EQ(*surf->reset_vbo & (1 | 2 | 16), 1 | 2 | 16);
    EXPECT_EQ(surf->AddTriangle(0, 2, 3), 2);
    // Colour components go in on a 0-255 scale, but alpha goes in as 0-1: 51 is stored as 0.2 and
    // 0.5 stays 0.5.
    surf->VertexColor(2, 255, 51, 0, 0.5f);

    EXPECT_EQ(*surf->no_verts, 4);
    EXPECT_EQ(*surf->no_tris, 2);
    EXPECT_EQ(surf->CountVertices(), 4);
    EXPECT_EQ(surf->CountTriangles(), 2);
    // Read through the fields re-bound after the growth: z negated, corners reversed, colour stored 0-1.
    EXPECT_FLOAT_EQ(surf->vert_coords[3 * 1 + 0], 1);
    EXPECT_FLOAT_EQ(surf->vert_coords[3 * 1 + 2], -2);
    EXPECT_FLOAT_EQ(surf->vert_tex_coords0[2 * 2 + 1], 1);
    // The second triangle, given as 0,2,3, is stored reversed as 3,2,0, while TriangleVertex reads
    // it back in the given order.
    EXPECT_EQ(surf->tris[3 + 0], 3);
    EXPECT_EQ(surf->tris[3 + 2], 0);
    // Vertex 2's green sits at offset 4*2+1; VertexGreen scales 0.2 back to about 51.
    EXPECT_FLOAT_EQ(surf->vert_col[4 * 2 + 1], 0.2f);
    EXPECT_FLOAT_EQ(surf->vert_col[4 * 2 + 3], 0.5f);
    EXPECT_NEAR(surf->VertexGreen(2), 51, 1e-3);
    EXPECT_FLOAT_EQ(surf->VertexZ(1), 2);
    EXPECT_EQ(surf->TriangleVertex(1, 0), 0);
    EXPECT_EQ(surf->TriangleVertex(1, 1), 2);
    EXPECT_EQ(surf->TriangleVertex(1, 2), 3);
    // (V1 - V0) x (V2 - V0) of the first triangle: (2,0,0) x (2,-2,0), twice the area along z.
    EXPECT_FLOAT_EQ(surf->TriangleNZ(0), -4);
    // After normalising, the -4 from the cross product becomes a unit normal with z -1 at vertex
    // 0.
    surf->UpdateNormals();
    EXPECT_FLOAT_EQ(surf->VertexNZ(0), -1);
}

TEST_F(SurfaceTest, ClearSurfaceCountsAFlagOnlyWhenItsLowByteIsOne) {
    struct Case {
        int verts, tris;
        int left_verts, left_tris;
    };
    // A flag counts only when its low byte is 1: {2,2} clears nothing, 257 (low byte 1) clears the
    // vertices, and {0,1} clears only the triangles.
    const Case cases[] = {{1, 1, 0, 0}, {2, 2, 4, 2}, {257, 0, 0, 2}, {0, 1, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.verts) + "," + std::to_string(c.tris));
        auto surf = Quad();
        *surf->reset_vbo = 0;
        surf->ClearSurface(c.verts, c.tris);
        EXPECT_EQ(surf->CountVertices(), c.left_verts);
        EXPECT_EQ(surf->CountTriangles(), c.left_tris);
        // reset_vbo becomes -1 after every clear, even when nothing was cleared.
        EXPECT_EQ(*surf->reset_vbo, -1);
    }
    auto surf = Quad();
    // Once cleared, indices restart: the next vertex gets index 0 and holds the new coordinates.
    surf->ClearSurface(1, 1);
    EXPECT_EQ(surf->AddVertex(5, 6, 7), 0);
    EXPECT_FLOAT_EQ(surf->VertexX(0), 5);
}

TEST_F(SurfaceTest, RawArrayMethodsTakeOnlyTheirOwnArrays) {
    auto surf = Quad();
    auto other = Quad();
    // Only the source surface's vertex 0 is changed, so a successful copy is visible as 9 in this
    // surface.
    other->VertexCoords(0, 9, 9, 9);
    // Accepted ids give a data pointer the caller stores; any other id gives null and changes nothing.
    EXPECT_EQ(surf->SurfaceArrayCopy(SURFACE_vert_weight1, other), nullptr);
    // The returned pointer is assigned back so the wrapper field stays bound; the raw z reads -9
    // because z is stored negated.
    surf->vert_coords = surf->SurfaceArrayCopy(SURFACE_vert_coords, other);
    EXPECT_FLOAT_EQ(surf->VertexX(0), 9);
    EXPECT_FLOAT_EQ(surf->vert_coords[2], -9);

#if GRELMOTH_EARLIER_REVISION
    // One resize serves both element types, chosen by the id; the tangent arrays are not among them.
    for (int varid : {0, SURFACE_no_tris, SURFACE_tris, SURFACE_brush, SURFACE_vert_tan, SURFACE_has_tangents})
        EXPECT_EQ(surf->SurfaceArrayResize(varid, 6), nullptr) << varid;
    // An add on the triangle array returns 0, and so does an add on a bone array, whose size the
    // next check shows unchanged.
    EXPECT_EQ(surf->SurfaceArrayAdd(SURFACE_tris, 1), 0);
    const size_t bone_count = surf->instance->vert_bone1_no.size();
    EXPECT_EQ(surf->SurfaceArrayAdd(SURFACE_vert_bone1_no, 1), 0);
    EXPECT_EQ(surf->instance->vert_bone1_no.size(), bone_count) << "a bone array takes no float";
    // Resize returns an untyped pointer whose real element type follows the id: int for bone
    // indices, float for weights.
    int* bones = static_cast<int*>(surf->SurfaceArrayResize(SURFACE_vert_bone2_no, 4));
    float* weights = static_cast<float*>(surf->SurfaceArrayResize(SURFACE_vert_weight1, 3));
    EXPECT_EQ(weights, SurfaceFloat_(surf->instance, SURFACE_vert_weight1));
    // These two lambdas let both builds share the checks that follow.
    auto add = [&](int varid, float value) { return surf->SurfaceArrayAdd(varid, value); };
    auto resize_norm = [&](int size) { return surf->SurfaceArrayResize(SURFACE_vert_norm, size); };
#else
    // The typed resizes refuse arrays of the other element type: the float resize refuses
    // triangles and bone indices, and the int resize refuses coordinates.
    EXPECT_EQ(surf->SurfaceFloatArrayResize(SURFACE_tris, 6), nullptr);
    EXPECT_EQ(surf->SurfaceFloatArrayResize(SURFACE_vert_bone1_no, 6), nullptr);
    EXPECT_EQ(surf->SurfaceIntArrayResize(SURFACE_vert_coords, 6), nullptr);
    EXPECT_EQ(surf->SurfaceFloatArrayAdd(SURFACE_tris, 1), 0);
    int* bones = surf->SurfaceIntArrayResize(SURFACE_vert_bone2_no, 4);
    auto add = [&](int varid, float value) { return surf->SurfaceFloatArrayAdd(varid, value); };
    auto resize_norm = [&](int size) { return surf->SurfaceFloatArrayResize(SURFACE_vert_norm, size); };
#endif
    ASSERT_NE(bones, nullptr);
    // A write through the returned pointer shows up in the engine's array, so the pointer is the
    // live data.
    bones[3] = 7;
    EXPECT_EQ(SurfaceInt_(surf->instance, SURFACE_vert_bone2_no)[3], 7);

    // Forty adds grow the array; the wrapper field must then equal the engine's current pointer
    // rather than the old one.
    for (int i = 0; i < 40; ++i)
        add(SURFACE_vert_weight3, static_cast<float>(i));
    EXPECT_EQ(surf->vert_weight3, SurfaceFloat_(surf->instance, SURFACE_vert_weight3));
    EXPECT_FLOAT_EQ(surf->vert_weight3[39], 39);

    EXPECT_NE(resize_norm(0), nullptr);
    // Resizing the normals leaves the vertex count at 4.
    EXPECT_EQ(surf->CountVertices(), 4) << "no raw array method changes a count";
    EXPECT_THROW(resize_norm(-1), RuntimeError);
}

TEST_F(SurfaceTest, EveryIndexIsCheckedAndTheErrorNamesTheOperation) {
    auto surf = Quad();
    struct Case {
        const char* operation;
        std::function<void()> call;
    };
    // The quad has vertices 0-3 and triangles 0-1, so 4, -1 and 70000 fall outside them; a
    // triangle corner must be 0-2; and a null mesh or brush is refused.
    const Case cases[] = {
        {"TSurface.VertexX", [&] { surf->VertexX(4); }},
        {"TSurface.VertexCoords", [&] { surf->VertexCoords(-1, 0, 0, 0); }},
        {"TSurface.VertexColor", [&] { surf->VertexColor(70000, 0, 0, 0); }},
        {"TSurface.VertexU", [&] { surf->VertexU(4, 0); }},
        {"TSurface.TriangleVertex", [&] { surf->TriangleVertex(2, 0); }},
        {"TSurface.TriangleVertex", [&] { surf->TriangleVertex(0, 3); }},
        {"TSurface.TriangleNX", [&] { surf->TriangleNX(-1); }},
        {"TSurface.AddTriangle", [&] { surf->AddTriangle(0, 1, 4); }},
        {"TSurface.AddTriangle", [&] { surf->AddTriangle(-1, 1, 2); }},
        {"TSurface.CreateSurface", [&] { TSurface::CreateSurface(nullptr); }},
        {"TSurface.PaintSurface", [&] { surf->PaintSurface(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            c.call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.operation), std::string::npos) << e.what();
        }
    }
    // The failed AddTriangle calls above must not have grown the triangle list.
    EXPECT_EQ(surf->CountTriangles(), 2) << "a refused triangle is not added";
}

TEST_F(SurfaceTest, RemoveTriMovesTheLaterTrianglesDown) {
    auto surf = Quad();
    // A third triangle, 1-2-3, so that removing triangle 1 shows it shifting down into slot 1.
    surf->AddTriangle(1, 2, 3);
    surf->RemoveTri(1);
    EXPECT_EQ(surf->CountTriangles(), 2);
    EXPECT_EQ(surf->TriangleVertex(1, 0), 1);
    EXPECT_EQ(surf->TriangleVertex(1, 2), 3);
    EXPECT_EQ(*surf->tri_array_size, 1);
    EXPECT_EQ(*surf->reset_vbo, -1);

    // A number that names no triangle removes nothing, yet the list still counts as rebuilt.
    for (int none : {-1, 2, 70000}) {
        SCOPED_TRACE(none);
        *surf->reset_vbo = 0;
        surf->RemoveTri(none);
        EXPECT_EQ(surf->CountTriangles(), 2);
        EXPECT_EQ(surf->TriangleVertex(1, 2), 3);
        EXPECT_EQ(*surf->reset_vbo, -1);
    }
}

TEST_F(SurfaceTest, CopyIsFreeStandingAndFreesOnceWithItsBrushWrapper) {
    auto surf = Quad();
    auto copy = surf->Copy();
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->instance, surf->instance);
    EXPECT_FLOAT_EQ(copy->VertexZ(3), 2);
    // The brush wrapper is held here so its state can be checked after the surface is freed.
    std::shared_ptr<TBrush> copy_brush = copy->brush;
    ASSERT_TRUE(copy_brush);
    Surface* inst = copy->instance;

    // Freeing the copy also frees its brush wrapper, and drops the lookups for both.
    copy->FreeSurface();
    EXPECT_EQ(copy->exists, 0);
    EXPECT_EQ(TSurface::GetObject(inst), nullptr);
    EXPECT_EQ(TBrush::GetObject(copy_brush->instance), nullptr);
    EXPECT_EQ(copy_brush->exists, 0);
    // A second free is quiet, but a query on the freed surface throws; the original keeps its four
    // vertices.
    copy->FreeSurface();
    EXPECT_THROW(copy->CountVertices(), RuntimeError);
    EXPECT_EQ(surf->CountVertices(), 4);
}

TEST_F(SurfaceTest, SurfaceBrushesAreFreshCopiesAndPaintingRebindsTheOwnBrush) {
    auto surf = Quad();
    // Each call makes a new brush, separate from the other copy and from the surface's own brush,
    // yet CompareBrushes gives 1 for the two copies.
    auto a = surf->GetSurfaceBrush();
    auto b = surf->GetSurfaceBrush();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a->instance, b->instance);
    EXPECT_NE(a->instance, surf->brush->instance);
    EXPECT_EQ(TBrush::CompareBrushes(a, b), 1);

    auto red = TBrush::CreateBrush(255, 0, 0);
    red->SetString(red->name, "painted");
    auto own = surf->brush;
    // Painting copies red's settings and name into the surface's own brush; the brush wrapper
    // itself is not replaced.
    surf->PaintSurface(red);
    EXPECT_EQ(surf->brush, own);
    EXPECT_FLOAT_EQ(*surf->brush->green, 0);
    EXPECT_EQ(surf->brush->GetString(surf->brush->name), "painted");
    // A brush copied before the paint keeps green 1.
    EXPECT_FLOAT_EQ(*a->green, 1) << "a copied brush does not follow the surface";
}

TEST_F(SurfaceTest, UpdateTexCoordsWritesAThreeDimensionalSetOne) {
    auto surf = TSurface::CreateSurface(NewMesh());
    surf->AddVertex(0, 0, 0);
    surf->AddVertex(2, 4, 8);
    surf->AddVertex(1, 1, 2);
    surf->UpdateTexCoords();
    EXPECT_EQ(surf->vert_tex_coords1, SurfaceFloat_(surf->instance, SURFACE_vert_tex_coords1));
    // Vertex 2 at (1,1,2) over the span from (0,0,0) to (2,4,8) gives 1/2, 1/4 and 2/8: 0.5, 0.25
    // and 0.25.
    EXPECT_FLOAT_EQ(surf->VertexU(2, 2), 0.5f);
    EXPECT_FLOAT_EQ(surf->VertexV(2, 2), 0.25f);
    EXPECT_FLOAT_EQ(surf->VertexW(2, 2), 0.25f);
    EXPECT_FLOAT_EQ(surf->VertexW(2, 1), 0);
}

#if GRELMOTH_EARLIER_REVISION
TEST_F(SurfaceTest, TangentsAreStoredWithZNegatedAndTheirArraysBound) {
    auto surf = Quad();
    // The tangent z of 3 is stored as -3 and read back as 3; a bad vertex index such as 4 throws.
    surf->VertexTangent(1, 1, 2, 3);
    surf->VertexBitangent(3, 4, 5, 6);
    ASSERT_NE(surf->vert_tan, nullptr);
    ASSERT_NE(surf->vert_bitan, nullptr);
    EXPECT_FLOAT_EQ(surf->vert_tan[3 * 1 + 2], -3);
    EXPECT_FLOAT_EQ(surf->VertexTZ(1), 3);
    EXPECT_FLOAT_EQ(surf->VertexTY(1), 2);
    EXPECT_FLOAT_EQ(surf->VertexBX(3), 4);
    EXPECT_FLOAT_EQ(surf->VertexBZ(3), 6);
    EXPECT_NE(*surf->has_tangents, 0);
    EXPECT_THROW(surf->VertexTangent(4, 0, 0, 0), RuntimeError);
}
#endif

} // namespace
