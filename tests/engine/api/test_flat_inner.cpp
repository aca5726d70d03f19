// The inner-method functions: copies, entity steps, surface steps and the picture block copy.
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Surface.h"
#include "support/FlatTable.h"

#include <memory>
#include <vector>

namespace {

using FlatInner = EngineTest;

/// A 4 x 3 picture of one byte a pixel whose bytes are 10 * row + column.
std::vector<unsigned char> Picture() {
    // Rows are filled top to bottom and columns left to right, so the byte at (col, row) sits at
    // index 4 * row + col and holds 10 * row + col; column 2 of row 1 is at index 6 and holds 12.
    std::vector<unsigned char> p;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.push_back(static_cast<unsigned char>(10 * row + col));
    return p;
}

TEST_F(FlatInner, CopyRectCutsBlocksAndFlipsThem) {
    const std::vector<unsigned char> src = Picture();
    // The bottom-right row takes columns 1 to 3 of rows 1 and 2, giving 11 to 13 then 21 to 23;
    // the inverted row starts at source row 0 + 3 - 1 = 2 and walks back up to row 0.
    const struct {
        const char* name;
        int x, y, w, h, invert;
        std::vector<unsigned char> want;
    } rows[] = {
        {"top left 2 x 2", 0, 0, 2, 2, 0, {0, 1, 10, 11}},
        {"bottom right 3 x 2", 1, 1, 3, 2, 0, {11, 12, 13, 21, 22, 23}},
        {"inverted: first row is source row y + h - 1", 1, 0, 2, 3, 1, {21, 22, 11, 12, 1, 2}},
        {"height 0 copies nothing", 0, 0, 4, 0, 0, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // One spare byte of 99 past the expected block shows that CopyRect_ writes w * h *
        // bytes-per-pixel bytes and no more.
        std::vector<unsigned char> dst(r.want.size() + 1, 99);
        // Arguments are the source, its width 4 and height 3, the block's x and y, the
        // destination, the block's w and h, bytes per pixel and the invert flag.
        CopyRect_(src.data(), 4, 3, r.x, r.y, dst.data(), r.w, r.h, 1, r.invert);
        EXPECT_EQ(std::vector<unsigned char>(dst.begin(), dst.end() - 1), r.want);
        EXPECT_EQ(dst.back(), 99);
    }

    // Three bytes a pixel: whole pixels move.
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned char out[3] = {};
    // In a 2 x 2 picture of three bytes a pixel, pixel (1, 1) starts at byte (1 * 2 + 1) * 3 = 9,
    // so the copy yields the bytes 10, 11 and 12.
    CopyRect_(rgb, 2, 2, 1, 1, out, 1, 1, 3, 0);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 12);
}

TEST_F(FlatInner, CopyRectRefusesABlockOutsideTheSource) {
    const std::vector<unsigned char> src = Picture();
    std::vector<unsigned char> dst(64);
    // Each block is refused: x 3 plus w 2 passes the width 4, y 2 plus h 2 passes the height 3,
    // then a negative x, y or w, zero bytes per pixel, and x at the int maximum, where adding w 2
    // overflows.
    const struct {
        int x, y, w, h, bpp;
    } bad[] = {{3, 0, 2, 1, 1},  {0, 2, 1, 2, 1}, {-1, 0, 1, 1, 1},        {0, -1, 1, 1, 1},
               {0, 0, -1, 1, 1}, {0, 0, 1, 1, 0}, {2147483647, 0, 2, 1, 1}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b.x << "," << b.y << " " << b.w << "x" << b.h);
        EXPECT_THROW(CopyRect_(src.data(), 4, 3, b.x, b.y, dst.data(), b.w, b.h, b.bpp, 0), RuntimeError);
    }
    // A null source raises as well.
    EXPECT_THROW(CopyRect_(nullptr, 4, 3, 0, 0, dst.data(), 1, 1, 1, 0), RuntimeError);
}

TEST_F(FlatInner, CallsLeaveTheEngineAsTheirRowsSay) {
    RunRows({
        {"TrimVerts_ leaves a surface without triangles as it is",
         [] {
             Mesh* m = CreateMesh_(nullptr);
             Surface* s = CreateSurface_(m, nullptr);
             for (int i = 0; i < 4; ++i)
                 AddVertex_(s, static_cast<float>(i), 0, 0, 0, 0, 0);
             // With no triangles there is nothing to compact by, so all four vertices stay in
             // place.
             TrimVerts_(s);
             EXPECT_EQ(CountVertices_(s), 4);
             EXPECT_FLOAT_EQ(VertexX_(s, 3), 3);
         }},
        {"TrimVerts_ compacts to the vertices the triangles use",
         [] {
             Mesh* m = CreateMesh_(nullptr);
             Surface* s = CreateSurface_(m, nullptr);
             for (int i = 0; i < 6; ++i)
                 AddVertex_(s, static_cast<float>(i), 0, 0, 0, 0, 0);
             AddTriangle_(s, 2, 3, 4);
             // The used range 2 to 4 is set by hand to match the one triangle.
             s->vmin = 2;
             s->vmax = 4;
             TrimVerts_(s);
             // Only vertices 2, 3 and 4 survive, renumbered 0 to 2, so the old vertex 2 now comes
             // first and the triangle's first corner points at 0.
             EXPECT_EQ(CountVertices_(s), 3);
             EXPECT_FLOAT_EQ(VertexX_(s, 0), 2);
             EXPECT_EQ(TriangleVertex_(s, 0, 0), 0);
         }},
        {"AnimationKeysCopy_ shares no storage",
         [] {
             AnimationKeys keys;
             // Resize(3) sizes the key arrays for three slots; frame 1 gets a position key.
             keys.Resize(3);
             keys.frames = 2;
             keys.px[1] = 5;
             keys.flags[1] = KEY_POSITION;
             std::unique_ptr<AnimationKeys> copy(AnimationKeysCopy_(&keys));
             EXPECT_EQ(copy->frames, 2);
             EXPECT_FLOAT_EQ(copy->px[1], 5);
             EXPECT_EQ(copy->flags[1], KEY_POSITION);
             // Changing the original after copying leaves the copy at 5, and the two arrays have
             // different addresses.
             keys.px[1] = 7;
             EXPECT_FLOAT_EQ(copy->px[1], 5);
             EXPECT_NE(copy->px.data(), keys.px.data());
         }},
        {"BrushCopy_ and CompareBrushes_; SurfaceCopy_ copies the arrays",
         [] {
             Brush* a = CreateBrush_(255, 0, 0);
             Brush* b = BrushCopy_(a);
             EXPECT_NE(a, b);
             // A fresh copy compares equal; changing the blend of one makes them differ.
             EXPECT_EQ(CompareBrushes_(a, b), 1);
             BrushBlend_(b, 3);
             EXPECT_EQ(CompareBrushes_(a, b), 0);
             FreeBrush_(a);
             FreeBrush_(b);
             Mesh* m = CreateCube_(nullptr);
             // The copy is not attached to the mesh, which still has one surface; the test owns it
             // through unique_ptr.
             std::unique_ptr<Surface> s(SurfaceCopy_(GetSurface_(m, 1)));
             EXPECT_EQ(CountVertices_(s.get()), 24);
             EXPECT_EQ(CountSurfaces_(m), 1);
         }},
        {"Entity steps: counting, finding, hiding, distance, scale",
         [] {
             Pivot* top = CreatePivot_(nullptr);
             Pivot* a = CreatePivot_(top);
             Pivot* deep = CreatePivot_(a);
             // top has two children and a has one, so three entities lie below top.
             CreatePivot_(top);
             EXPECT_EQ(CountAllChildren_(top, 0), 3);
             // The second argument is a starting count the descendants are added to: 5 + 3 = 8.
             EXPECT_EQ(CountAllChildren_(top, 5), 8);
             int counter = 0;
             // The search reaches a before its child, so deep is the second entity found and
             // asking for 2 returns it.
             EXPECT_EQ(GetChildFromAll_(top, 2, &counter, nullptr), deep);
             HideEntity_(top);
             // Hiding top hides its descendants too, and showing it reveals them again.
             EXPECT_EQ(Hidden_(deep), 1);
             ShowEntity_(top);
             EXPECT_EQ(Hidden_(deep), 0);
             PositionEntity_(a, 3, 4, 0, 0);
             // a sits at (3, 4, 0) under top at the origin, so the squared distance is 9 + 16 =
             // 25.
             EXPECT_FLOAT_EQ(EntityDistanceSquared_(top, a), 25);
             ScaleEntity_(top, 2, 3, 4, 0);
             float w = 0, h = 0, d = 0;
             // deep has no scale of its own, so its global scale is top's 2, 3 and 4.
             MQ_GetScaleXYZ_(deep, &w, &h, &d);
             EXPECT_FLOAT_EQ(w, 2);
             EXPECT_FLOAT_EQ(d, 4);
             Matrix m;
             MQ_GetMatrix_(a, &m);
             // a's local x of 3 is scaled by top's 2, so its world matrix carries x 6 in the
             // translation row grid[3].
             EXPECT_FLOAT_EQ(m.grid[3][0], 6);
         }},
        {"Surface colour and normals; triangle numbers outside the surface raise, but RemoveTri_ removes nothing",
         [] {
             Mesh* m = CreateMesh_(nullptr);
             Surface* s = CreateSurface_(m, nullptr);
             AddVertex_(s, 0, 0, 0, 0, 0, 0);
             AddVertex_(s, 1, 0, 0, 0, 0, 0);
             AddVertex_(s, 0, 1, 0, 0, 0, 0);
             AddTriangle_(s, 0, 1, 2);
             // Red is given in 0-255 and read back as 255 within rounding; alpha is stored as
             // given.
             SurfaceColor_(s, 255, 0, 0, 0.5f);
             EXPECT_NEAR(VertexRed_(s, 2), 255, 1e-3);
             EXPECT_FLOAT_EQ(VertexAlpha_(s, 2), 0.5f);
             SurfaceGreen_(s, 255);
             EXPECT_NEAR(VertexGreen_(s, 0), 255, 1e-3);
             // The triangle lies in the xy plane, so its normal has a non-zero z.
             EXPECT_NE(TriangleNZ_(s, 0), 0);
             // Only triangle 0 exists, so triangle 1 raises.
             EXPECT_THROW(TriangleNX_(s, 1), RuntimeError);
             // Out-of-range numbers are ignored by RemoveTri_, while a null surface still raises.
             RemoveTri_(s, -1);
             RemoveTri_(s, 1);
             EXPECT_EQ(CountTriangles_(s), 1);
             EXPECT_THROW(RemoveTri_(nullptr, 0), RuntimeError);
             RemoveTri_(s, 0);
             EXPECT_EQ(CountTriangles_(s), 0);
         }},
        {"Mesh colour, bones list and shadow unlisting",
         [] {
             Mesh* m = CreateCube_(nullptr);
             MeshColor_(m, 0, 255, 0, 1);
             // Vertex 5 of the cube's single surface stands for every vertex MeshColor_ colours.
             EXPECT_NEAR(VertexGreen_(GetSurface_(m, 1), 5), 255, 1e-3);
             MeshAlpha_(m, 0.25f);
             EXPECT_FLOAT_EQ(VertexAlpha_(GetSurface_(m, 1), 5), 0.25f);
             // The mesh serves as both the bone's mesh and its parent.
             Bone* bone = CreateBone_(m, m);
             std::vector<Bone*> bones;
             CopyBonesList_(m, &bones);
             ASSERT_EQ(bones.size(), 1u);
             EXPECT_EQ(bones[0], bone);
             ShadowObject* shadow = CreateShadow_(m, 0);
             // Removing the shadow from the mesh also takes it off shadow_list, so it is freed
             // directly through ShadowObject::FreeShadow.
             RemoveShadowfromMesh_(shadow, m);
             EXPECT_TRUE(ShadowObject::shadow_list.empty());
             ShadowObject::FreeShadow(shadow);
         }},
        {"SpriteVertexColor_ corners are 0 to 3",
         [] {
             Sprite* s = CreateSprite_(nullptr);
             // Corner 3 is the last valid one; 4 raises.
             SpriteVertexColor_(s, 3, 0, 255, 0);
             EXPECT_NEAR(VertexGreen_(GetSurface_(s, 1), 3), 255, 1e-3);
             EXPECT_THROW(SpriteVertexColor_(s, 4, 0, 0, 0), RuntimeError);
         }},
        {"SetShadowColor_ scales 0-255 to 0-1",
         [] {
             // Each 0-255 component is divided by 255, so 51 gives 0.2.
             SetShadowColor_(255, 0, 51, 255);
             EXPECT_FLOAT_EQ(ShadowObject::ShadowRed, 1);
             EXPECT_FLOAT_EQ(ShadowObject::ShadowBlue, 0.2f);
             EXPECT_FLOAT_EQ(ShadowObject::ShadowAlpha, 1);
         }},
    });
}

} // namespace
