/*
 * Tests Surface, which holds one surface's vertices and triangles: z of coordinates and normals is
 * stored negated, triangle corners are stored reversed, and colours are stored scaled into 0 to 1,
 * while the getters undo each of these. Each test builds a fresh Surface, edits it through the
 * public calls, and reads the result back both through getters and straight from the raw arrays.
 * Other tests cover the change bits in reset_vbo, normal welding within a tolerance, planar
 * texture coordinates, copies, the defaults taken from Global, and index limits. Log checks go
 * through the fixture's log_lines and Logged.
 */
#include "engine/core/Global.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Surface.h"
#include "support/EngineFixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Each test gets its own heap Surface, released by the unique_ptr when the test ends.
class SurfaceTest : public EngineTest {
protected:
    std::unique_ptr<Surface> surf{new Surface()};
};

// The first vertex gets index 0, and set 1 of its texture coordinates and its alpha read back as 0
// and 1 when they were never given.
TEST_F(SurfaceTest, StoresZNegatedAndTrianglesReversed) {
    const int v = surf->AddVertex(1, 2, 3, 0.5f, 0.25f, 9);
    EXPECT_EQ(v, 0);
    EXPECT_FLOAT_EQ(surf->vert_coords[2], -3);
    EXPECT_FLOAT_EQ(surf->VertexZ(v), 3);
    EXPECT_FLOAT_EQ(surf->VertexU(v, 0), 0.5f);
    EXPECT_FLOAT_EQ(surf->VertexV(v, 0), 0.25f);
    EXPECT_FLOAT_EQ(surf->VertexU(v, 1), 0);
    EXPECT_FLOAT_EQ(surf->VertexV(v, 1), 0);
    EXPECT_FLOAT_EQ(surf->VertexAlpha(v), 1);

    surf->AddVertex(0, 0, 0);
    surf->AddVertex(0, 0, 0);
    // AddTriangle returns the new triangle count: 1 and then 2.
    EXPECT_EQ(surf->AddTriangle(0, 1, 2), 1);
    EXPECT_EQ(surf->AddTriangle(2, 1, 0), 2);
    // The triangle given as (0, 1, 2) lies in tris as 2, 1, 0, and TriangleVertex reverses that
    // again, so corner 0 reads 0.
    EXPECT_EQ((std::vector<unsigned short>(surf->tris.begin(), surf->tris.begin() + 3)),
              (std::vector<unsigned short>{2, 1, 0}));
    EXPECT_EQ(surf->TriangleVertex(0, 0), 0);
    EXPECT_EQ(surf->TriangleVertex(0, 2), 2);
    EXPECT_EQ(surf->TriangleVertex(1, 0), 2);

    // The normal's z is stored negated in the same way as the coordinates, so the raw value is -1
    // and VertexNZ gives 1.
    surf->VertexNormal(v, 0, 0, 1);
    EXPECT_FLOAT_EQ(surf->vert_norm[2], -1);
    EXPECT_FLOAT_EQ(surf->VertexNZ(v), 1);
}

// Green 128 is stored as 128/255, about 0.502, and VertexGreen multiplies by 255 again; alpha is
// stored as given.
TEST_F(SurfaceTest, ColoursAreScaledIntoZeroToOne) {
    const int v = surf->AddVertex(0, 0, 0);
    surf->VertexColor(v, 255, 128, 0, 0.5f);
    EXPECT_NEAR(surf->vert_col[1], 128 / 255.0, 1e-6);
    EXPECT_NEAR(surf->VertexGreen(v), 128, 1e-4);
    EXPECT_NEAR(surf->VertexRed(v), 255, 1e-4);
    EXPECT_FLOAT_EQ(surf->VertexAlpha(v), 0.5f);

    surf->AddVertex(0, 0, 0);
    // SurfaceColor recolours every vertex, including one added after the earlier VertexColor call.
    surf->SurfaceColor(10, 20, 30);
    EXPECT_FLOAT_EQ(surf->VertexAlpha(0), 0.5f) << "the three-value form keeps alpha";
    EXPECT_NEAR(surf->VertexBlue(1), 30, 1e-4);
    // SurfaceAlpha and SurfaceRed each change one channel on all vertices and leave the other
    // channels as they were.
    surf->SurfaceAlpha(0.25f);
    surf->SurfaceRed(51);
    EXPECT_FLOAT_EQ(surf->VertexAlpha(1), 0.25f);
    EXPECT_NEAR(surf->VertexRed(0), 51, 1e-4);
}

// The face normal depends only on the order of the corners as passed to AddTriangle, not on the
// reversed storage.
TEST_F(SurfaceTest, FaceNormalFollowsTheGivenCornerOrder) {
    surf->AddVertex(0, 0, 0);
    surf->AddVertex(0, 1, 0);
    surf->AddVertex(1, 1, 0);
    surf->AddTriangle(0, 1, 2);
    // (c1 - c0) x (c2 - c1) = (0,1,0) x (1,0,0) = (0,0,-1): the triangle faces -z.
    EXPECT_FLOAT_EQ(surf->TriangleNX(0), 0);
    EXPECT_FLOAT_EQ(surf->TriangleNY(0), 0);
    EXPECT_FLOAT_EQ(surf->TriangleNZ(0), -1);
}

// Each edit starts from reset_vbo cleared to 0. Coordinates set 1, texture coordinates 2, normals
// 4, colours 8 and triangles 16; AddTriangle sets 1|2|16 = 19. -1 means every bit, and 0 means the
// edit marks nothing.
TEST_F(SurfaceTest, EachEditSetsItsChangeBits) {
    struct Case {
        const char* name;
        std::function<void(Surface&)> edit;
        int bits;
    };
    const Case cases[] = {
        {"VertexCoords", [](Surface& s) { s.VertexCoords(0, 1, 1, 1); }, 1},
        {"VertexTexCoords", [](Surface& s) { s.VertexTexCoords(0, 1, 1, 0, 1); }, 2},
        {"VertexNormal", [](Surface& s) { s.VertexNormal(0, 1, 0, 0); }, 4},
        {"VertexColor", [](Surface& s) { s.VertexColor(0, 1, 1, 1, 1); }, 8},
        {"AddTriangle", [](Surface& s) { s.AddTriangle(0, 1, 2); }, 1 | 2 | 16},
        {"RemoveTri", [](Surface& s) { s.RemoveTri(0); }, -1},
        {"ClearSurface", [](Surface& s) { s.ClearSurface(0, 0); }, -1},
        {"AddVertex", [](Surface& s) { s.AddVertex(5, 5, 5); }, 0},
        {"UpdateNormals", [](Surface& s) { s.UpdateNormals(); }, 0},
        {"UpdateTexCoords", [](Surface& s) { s.UpdateTexCoords(); }, 0},
        {"SurfaceColor", [](Surface& s) { s.SurfaceColor(1, 2, 3, 0.5f); }, 0},
    };
    for (const Case& c : cases) {
        // Each case uses a surface of its own, so bits left by one edit cannot show up in the next
        // case.
        Surface s;
        EXPECT_EQ(s.reset_vbo, -1) << "a new surface has every bit set";
        for (int i = 0; i < 3; ++i)
            s.AddVertex(float(i), float(i * i), 0);
        s.AddTriangle(0, 1, 2);
        // The bits set by setting up the three vertices and the triangle are cleared, so only the
        // edit's own bits remain.
        s.reset_vbo = 0;
        c.edit(s);
        EXPECT_EQ(s.reset_vbo, c.bits) << c.name;
    }
}

// Removing the middle triangle of three shifts (3, 4, 5) down to index 1 and keeps the remaining
// triangles in their order.
TEST_F(SurfaceTest, RemoveTriKeepsTheOthersInOrder) {
    for (int i = 0; i < 6; ++i)
        surf->AddVertex(float(i), 0, 0);
    surf->AddTriangle(0, 1, 2);
    surf->AddTriangle(1, 2, 3);
    surf->AddTriangle(3, 4, 5);
    surf->RemoveTri(1);
    ASSERT_EQ(surf->CountTriangles(), 2);
    EXPECT_EQ(surf->TriangleVertex(1, 0), 3);
    EXPECT_EQ(surf->TriangleVertex(1, 2), 5);

    surf->reset_vbo = 0;
    surf->RemoveTri(2); // == no_tris: nothing removed, every bit still set
    EXPECT_EQ(surf->CountTriangles(), 2);
    EXPECT_EQ(surf->reset_vbo, -1);
}

// ClearSurface(1, 0) empties the vertex arrays and sets vert_array_size back to 1, but keeps tris
// and the bone arrays. ClearSurface(0, 1) then empties the triangles.
TEST_F(SurfaceTest, ClearingVerticesKeepsTrianglesAndBones) {
    for (int i = 0; i < 3; ++i)
        surf->AddVertex(float(i), 0, 0);
    surf->AddTriangle(0, 1, 2);
    // The bone array is given four entries for three vertices, so its unchanged size shows that
    // the clear never touched it.
    surf->vert_bone1_no.assign(4, 7);
    surf->vert_array_size = 9;
    surf->ClearSurface(1, 0);
    EXPECT_EQ(surf->CountVertices(), 0);
    EXPECT_TRUE(surf->vert_coords.empty() && surf->vert_col.empty() && surf->vert_tex_coords1.empty());
    EXPECT_EQ(surf->vert_array_size, 1);
    EXPECT_EQ(surf->CountTriangles(), 1);
    EXPECT_EQ(surf->vert_bone1_no.size(), 4u);
    surf->ClearSurface(0, 1);
    EXPECT_EQ(surf->CountTriangles(), 0);
    EXPECT_TRUE(surf->tris.empty());
}

// An offset of 5e-7 is inside the tolerance and 2e-6 is outside it. Welded corners get the
// normalised sum of (0, 0, -1) and (0, -1, 0), which is (0, -h, -h) with h = 1/sqrt(2), about
// 0.7071.
TEST_F(SurfaceTest, WeldingToleranceIsOneMillionth) {
    struct Case {
        float offset;
        bool same;
    };
    for (const Case c : {Case{5e-7f, true}, Case{2e-6f, false}}) {
        Surface s;
        // Two triangles at right angles sharing the corner (0, 0, 0) (the second nudged by offset).
        s.AddVertex(0, 0, 0);
        s.AddVertex(0, 1, 0);
        s.AddVertex(1, 1, 0);
        s.AddTriangle(0, 1, 2); // faces -z
        const float o = c.offset;
        s.AddVertex(o, o, o);
        s.AddVertex(o + 1, o, o);
        s.AddVertex(o + 1, o, o + 1);
        s.AddTriangle(3, 4, 5); // faces -y
        s.UpdateNormals();
        const float h = 1 / std::sqrt(2.0f);
        if (c.same) {
            for (int v : {0, 3}) {
                EXPECT_NEAR(s.VertexNX(v), 0, 1e-6) << "offset " << o;
                EXPECT_NEAR(s.VertexNY(v), -h, 1e-6) << "offset " << o;
                EXPECT_NEAR(s.VertexNZ(v), -h, 1e-6) << "offset " << o;
            }
        } else {
            // When the corners are not welded, each corner keeps only the normal of its own face.
            EXPECT_NEAR(s.VertexNZ(0), -1, 1e-6);
            EXPECT_NEAR(s.VertexNY(3), -1, 1e-6);
        }
        // Corners used by one face only keep that face's normal.
        EXPECT_NEAR(s.VertexNZ(2), -1, 1e-6);
    }
}

TEST_F(SurfaceTest, SplitCornersWeldAtAnyDistanceFromTheOrigin) {
    // Two triangles at right angles share the corner O through two vertices, the second nudged; an unused vertex
    // far out sits beside the first copy, so the two copies are placed by different routes (four at a time, and
    // one by one beside a coordinate too large for the quick route).
    struct Case {
        float offset, nudge;
    };
    for (const Case c :
         {Case{0, 5e-7f}, Case{0.3f, 4e-7f}, Case{-1234.5678f, 0}, Case{35000.25f, 0}, Case{1e5f, 0}, Case{-6e8f, 0}}) {
        Surface s;
        const float o = c.offset, n = o + c.nudge;
        // At 6e8, adjacent floats are 64 apart, so o + 1 rounds back to o, while o + 256 stays a
        // distinct value.
        const float d = std::fabs(o) > 1e6f ? 256.0f : 1.0f; // an edge floats can tell from its ends
        s.AddVertex(o, o, o);
        s.AddVertex(o, o + d, o);
        s.AddVertex(o + d, o + d, o);
        s.AddVertex(5e4f, 0, 0); // used by no triangle
        s.AddVertex(n, n, n);
        s.AddVertex(n + d, n, n);
        s.AddVertex(n + d, n, n + d);
        s.AddVertex(0, 0, 0);   // used by no triangle
        s.AddTriangle(0, 1, 2); // faces -z
        s.AddTriangle(4, 5, 6); // faces -y
        s.UpdateNormals();
        const float h = 1 / std::sqrt(2.0f);
        // Vertices 0 and 4 are the two copies of the shared corner, and both must get the averaged
        // normal.
        for (int v : {0, 4}) {
            EXPECT_NEAR(s.VertexNX(v), 0, 1e-6) << "offset " << o << " vertex " << v;
            EXPECT_NEAR(s.VertexNY(v), -h, 1e-6) << "offset " << o << " vertex " << v;
            EXPECT_NEAR(s.VertexNZ(v), -h, 1e-6) << "offset " << o << " vertex " << v;
        }
        EXPECT_NEAR(s.VertexNZ(2), -1, 1e-6) << "offset " << o;
    }
}

// The triangle (0, 0, 1) has a zero-length face normal. Adding it in must not turn the normals of
// vertices 0 and 1 into NaN, so all three vertices still face -z.
TEST_F(SurfaceTest, SmoothingSurvivesDegenerateTrianglesAndUnusedVertices) {
    surf->AddVertex(0, 0, 0);
    surf->AddVertex(0, 1, 0);
    surf->AddVertex(1, 1, 0);
    surf->AddVertex(5, 5, 5); // used by no triangle
    // The normal set here is the value that must survive UpdateNormals, because no triangle uses
    // vertex 3.
    surf->VertexNormal(3, 0, 1, 0);
    surf->AddTriangle(0, 1, 2);
    surf->AddTriangle(0, 0, 1); // no area
    surf->UpdateNormals();
    for (int v = 0; v < 3; ++v) {
        EXPECT_FALSE(std::isnan(surf->VertexNZ(v)));
        EXPECT_NEAR(surf->VertexNZ(v), -1, 1e-6);
    }
    EXPECT_FLOAT_EQ(surf->VertexNY(3), 1) << "an unused vertex keeps its normal";
}

// Lattice points on cell boundaries and off them, each taken again with offsets below, near and above the
// tolerance, so that many vertices lie within reach of two welded positions; with far-off and non-finite ones
// among them. The normals are pinned to the bit: a faster welding must pick the same groups and add the same
// face normals in the same order.
TEST_F(SurfaceTest, SmoothedNormalsOfAnAwkwardCloudStayBitForBit) {
    // A fixed-seed linear congruential generator makes the cloud the same on every run; each call
    // returns the upper 24 bits of the new state.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const float bases[] = {0.0f, 1e-5f, -2e-5f, 3.00001f};
    const float offsets[] = {0, 4e-7f, -4e-7f, 9e-7f, -9e-7f, 1.1e-6f, 1.5e-6f, -1.5e-6f, 2.5e-6f, 1e-5f, 9.9e-6f};
    // Each axis of each of the 700 vertices picks one of 4 bases plus one of 11 offsets, so many
    // coordinates lie exactly on, or just beside, one another.
    for (int i = 0; i < 700; ++i) {
        float p[3];
        for (float& c : p)
            c = bases[next() % 4] + offsets[next() % 11];
        surf->AddVertex(p[0], p[1], p[2]);
    }
    // A NaN vertex, a vertex with huge coordinates and an infinite vertex come next, and the
    // random triangles can pick them.
    surf->AddVertex(std::nanf(""), 0, 0);
    surf->AddVertex(1e30f, -1e30f, 0);
    surf->AddVertex(INFINITY, 0, 1);
    const unsigned verts = static_cast<unsigned>(surf->CountVertices());
    // The corners are drawn independently, so triangles may repeat a corner and have no area.
    for (int t = 0; t < 1000; ++t) {
        const int a = int(next() % verts), b = int(next() % verts), c = int(next() % verts);
        surf->AddTriangle(a, b, c);
    }
    surf->UpdateNormals();
    // The bit pattern of every normal float is folded in by xor and then multiply, so a change in
    // any bit or in the order of the floats alters h.
    std::uint64_t h = 1469598103934665603ull;
    for (float n : surf->vert_norm) {
        std::uint32_t bits;
        std::memcpy(&bits, &n, 4);
        h = (h ^ bits) * 1099511628211ull;
    }
    EXPECT_EQ(h, 3598134990680781266ull);
}

// Three triangles facing three ways, nine vertices apart: numbers that make all nine one position give each the sum
// of all three normals. Numbers that leave a vertex out, wherever it stands, are refused with a message and the
// surface is welded afresh.
TEST_F(SurfaceTest, GivenPositionNumbersAreTakenOnlyWhenTheyCoverEveryVertex) {
    // The three triangles lie in the planes z = 0, y = 0 and x = 9 and share no position, so
    // welding alone gives each vertex only its own face normal.
    const float corners[9][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0},
                                 {5, 0, 1}, {9, 0, 0}, {9, 1, 0}, {9, 0, 1}};
    const auto make = [&corners] {
        auto s = std::make_unique<Surface>();
        for (const auto& c : corners)
            s->AddVertex(c[0], c[1], c[2]);
        for (int t = 0; t < 3; ++t)
            s->AddTriangle(3 * t, 3 * t + 1, 3 * t + 2);
        return s;
    };
    auto welded = make();
    welded->UpdateNormals();
    // Mapping all nine vertices to position 0 makes every vertex sum all three face normals.
    const std::vector<int> one(9, 0);
    struct Case {
        const char* what;
        std::vector<int> number;
        int count;
        bool taken;
    };
    // Returns a copy of one with the entry at index at replaced by value.
    const auto with = [&one](int at, int value) {
        std::vector<int> n = one;
        n[static_cast<size_t>(at)] = value;
        return n;
    };
    // Numbers are refused when the list is shorter than the vertex count, when any entry is
    // negative or not below count, or when count is 0. A count larger than the numbers used is
    // still taken.
    const Case cases[] = {
        {"one position", one, 1, true},
        {"more positions than used", one, 4, true},
        {"too few numbers", std::vector<int>(8, 0), 1, false},
        {"a negative number first", with(0, -1), 1, false},
        {"a negative number in the middle", with(5, -7), 1, false},
        {"a number past the count last", with(8, 1), 1, false},
        {"a number equal to the count", with(3, 2), 2, false},
        {"no positions", one, 0, false},
    };
    for (const Case& c : cases) {
        // The log is cleared first, so Logged sees only the message from this case.
        log_lines.clear();
        auto s = make();
        s->UpdateNormals(c.number, c.count);
        EXPECT_EQ(Logged("do not cover"), !c.taken) << c.what;
        if (c.taken) {
            // The normalised sum of three unit axis normals has every component of size 1/sqrt(3),
            // about 0.577; fabs is used because the sign depends on each face's direction.
            const float n = 1 / std::sqrt(3.0f);
            for (int v = 0; v < 9; ++v) {
                EXPECT_NEAR(std::fabs(s->VertexNX(v)), n, 1e-6) << c.what << " vertex " << v;
                EXPECT_NEAR(std::fabs(s->VertexNY(v)), n, 1e-6) << c.what << " vertex " << v;
                EXPECT_NEAR(std::fabs(s->VertexNZ(v)), n, 1e-6) << c.what << " vertex " << v;
            }
        } else {
            // A refused list falls back to welding, so the result must match the welded reference
            // to the bit.
            EXPECT_EQ(s->vert_norm, welded->vert_norm) << c.what;
        }
    }
}

// UpdateTexCoords maps positions over the bounding box. For vertex (0, 1, 1), u = (0 + 2) / 4 =
// 0.5 and v = 1 / 4 = 0.25; the z range is zero, so w is 0. Set 1 then holds three values per
// vertex, 9 in all.
TEST_F(SurfaceTest, PlanarCoordinatesSpanTheBoxAndFlatAxesGiveZero) {
    surf->AddVertex(-2, 0, 1);
    surf->AddVertex(2, 4, 1);
    surf->AddVertex(0, 1, 1);
    surf->UpdateTexCoords();
    ASSERT_EQ(surf->vert_tex_coords1.size(), 9u);
    EXPECT_FLOAT_EQ(surf->VertexU(2, 2), 0.5f);
    EXPECT_FLOAT_EQ(surf->VertexV(2, 2), 0.25f);
    EXPECT_FLOAT_EQ(surf->VertexW(2, 2), 0) << "flat along z";
    EXPECT_FLOAT_EQ(surf->VertexW(2, 1), 0) << "sets 0 and 1 have no w";
    // With set 1 holding three values per vertex, the w given for set 2 lands at vertex * 3 + 2,
    // which is index 5 for vertex 1.
    surf->VertexTexCoords(1, 0.1f, 0.2f, 0.3f, 2);
    EXPECT_FLOAT_EQ(surf->vert_tex_coords1[5], 0.3f);

    // UpdateTexCoords on a surface with no vertices empties whatever vert_tex_coords1 held before.
    Surface empty;
    empty.vert_tex_coords1.push_back(1);
    empty.UpdateTexCoords();
    EXPECT_TRUE(empty.vert_tex_coords1.empty());
}

// Two vertices with two values each give an array of size 4. The set-2 call cannot store a w
// there, so it leaves the array as it was and logs why.
TEST_F(SurfaceTest, ThirdCoordinateSetIsRefusedUntilSetOneHoldsThreeValues) {
    surf->AddVertex(0, 0, 0);
    surf->AddVertex(1, 0, 0);
    surf->VertexTexCoords(1, 0.1f, 0.2f, 0.3f, 2);
    EXPECT_EQ(surf->vert_tex_coords1, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_TRUE(Logged("needs three coordinates"));
}

// Copy duplicates the vertex, triangle, bone and weight arrays, a new brush with the same blend
// settings, vmin and ShaderMat. It starts with every change bit set, alpha_enable at 0 and no
// buffer ids.
TEST_F(SurfaceTest, CopyIsIndependentAndHasEveryBitSet) {
    Shader* material = reinterpret_cast<Shader*>(0x1234);
    surf->AddVertex(1, 2, 3, 0.5f, 0.5f);
    surf->AddVertex(4, 5, 6);
    surf->AddVertex(7, 8, 9);
    surf->AddTriangle(0, 1, 2);
    surf->vert_bone2_no = {3, 4, 5, 6};
    surf->vert_weight2 = {0.5f, 0.5f, 0.5f, 0.5f};
    surf->brush->BrushGLBlendFunc(770, 771);
    surf->vmin = 17;
    surf->ShadeSurface(material);
    surf->alpha_enable = 1;
    surf->reset_vbo = 0;

    std::unique_ptr<Surface> copy(surf->Copy());
    EXPECT_EQ(copy->CountVertices(), 3);
    EXPECT_EQ(copy->tris, surf->tris);
    EXPECT_EQ(copy->vert_bone2_no, surf->vert_bone2_no);
    EXPECT_EQ(copy->vert_weight2, surf->vert_weight2);
    EXPECT_EQ(copy->brush->blend, 6);
    EXPECT_EQ(copy->brush->dfactor, 771);
    EXPECT_NE(copy->brush, surf->brush);
    EXPECT_EQ(copy->vmin, 17);
    EXPECT_EQ(copy->ShaderMat, material);
    EXPECT_EQ(copy->reset_vbo, -1);
    EXPECT_EQ(copy->alpha_enable, 0);
    EXPECT_EQ(copy->vbo_id[0], 0u);

    // Changing the copy's vertex and brush must leave the original's vertex and brush unchanged.
    copy->VertexCoords(0, 9, 9, 9);
    copy->brush->BrushAlpha(0.5f);
    EXPECT_FLOAT_EQ(surf->VertexX(0), 1);
    EXPECT_FLOAT_EQ(surf->brush->alpha, 1);

    // GetSurfaceBrush returns a new brush equal to the surface's own, which the caller frees.
    std::unique_ptr<Brush> b(surf->GetSurfaceBrush());
    EXPECT_EQ(Brush::CompareBrushes(b.get(), surf->brush), 1);
    EXPECT_NE(b.get(), surf->brush);
}

// The constructor reads Global::ambient_shader and Global::vbo_enabled at construction time, and
// starts with vert_array_size 1, vmin 1000000 and a white, opaque brush.
TEST_F(SurfaceTest, NewSurfaceTakesTheGlobalDefaults) {
    Shader* ambient = reinterpret_cast<Shader*>(0x40);
    Global::ambient_shader = ambient;
    Global::vbo_enabled = 0;
    Surface s;
    EXPECT_EQ(s.ShaderMat, ambient);
    EXPECT_EQ(s.vbo_enabled, 0);
    EXPECT_EQ(s.vert_array_size, 1);
    EXPECT_EQ(s.vmin, 1000000);
    EXPECT_FLOAT_EQ(s.brush->red, 1);
    EXPECT_FLOAT_EQ(s.brush->alpha, 1);
    // No buffer was ever made, so freeing them must not reach GL (there is no context here).
    s.FreeVBO();
    EXPECT_EQ(s.vbo_id[0], 0u);
}

// Filling all SURFACE_MAX_VERTS slots works without a log. The next vertex returns -1, logs, and
// leaves the arrays at their full size.
TEST_F(SurfaceTest, TheVertexPastIndex65535IsRefusedNotWrapped) {
    for (int i = 0; i < SURFACE_MAX_VERTS; ++i)
        ASSERT_EQ(surf->AddVertex(float(i), 0, 0), i);
    EXPECT_FALSE(Logged("vertex refused"));
    EXPECT_EQ(surf->AddVertex(1, 1, 1), -1);
    EXPECT_EQ(surf->CountVertices(), SURFACE_MAX_VERTS);
    EXPECT_EQ(surf->vert_coords.size(), 3u * SURFACE_MAX_VERTS);
    EXPECT_TRUE(Logged("vertex refused"));

    // Corner numbers from 0 to 65535 fit the unsigned short storage of tris, while 65536 and -1
    // are refused and leave the triangle count at 1.
    EXPECT_EQ(surf->AddTriangle(0, 65535, 65534), 1);
    EXPECT_EQ(surf->AddTriangle(0, 65536, 1), -1) << "a corner past 16 bits would wrap to vertex 0";
    EXPECT_EQ(surf->AddTriangle(-1, 1, 2), -1);
    EXPECT_EQ(surf->CountTriangles(), 1);
}

// Setters given a vertex number outside the range log and change nothing, getters return 0, and
// TriangleVertex on a missing triangle returns 0.
TEST_F(SurfaceTest, OutOfRangeVertexNumbersAreRefusedWithoutTouchingMemory) {
    surf->AddVertex(1, 2, 3);
    surf->VertexCoords(1, 9, 9, 9);
    surf->VertexColor(-1, 9, 9, 9, 9);
    EXPECT_EQ(surf->vert_coords, (std::vector<float>{1, 2, -3}));
    EXPECT_FLOAT_EQ(surf->VertexX(5), 0);
    EXPECT_EQ(surf->TriangleVertex(0, 0), 0);
    EXPECT_TRUE(Logged("VertexCoords: vertex 1 is outside 0 to 0"));
    // PaintSurface with a null brush is also refused with a log.
    surf->PaintSurface(nullptr);
    EXPECT_TRUE(Logged("PaintSurface"));
}

} // namespace
