#include "FluidChecks.h"
#include "support/EngineFixture.h"

#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Surface.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace fluid_checks;

namespace {

class FluidTest : public EngineTest {};

/// Six planes (GL axes) of a 90-degree view from API (0, 0, -distance) towards +z.
struct ViewFromFront {
    float planes[6][4];
    explicit ViewFromFront(float distance) {
        const float k = 1 / std::sqrt(2.0f);
        const float z = distance; // the eye in GL axes sits at +distance
        const float rows[6][4] = {{k, 0, -k, z * k},  {-k, 0, -k, z * k},  {0, k, -k, z * k},
                                  {0, -k, -k, z * k}, {0, 0, 1, 1000 - z}, {0, 0, -1, z - 1}};
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j)
                planes[i][j] = rows[i][j];
    }
};

/// The fluid's triangles as stored (GL axes, so drawing's winding).
std::vector<Tri> Triangles(const Fluid* f) {
    const Surface* s = f->surf_list.front();
    std::vector<Tri> out;
    for (int v = 0; v + 2 < s->no_verts; v += 3) {
        Tri t;
        for (int c = 0; c < 3; ++c)
            t[c] = {s->vert_coords[3 * (v + c)], s->vert_coords[3 * (v + c) + 1], s->vert_coords[3 * (v + c) + 2]};
        out.push_back(t);
    }
    return out;
}

void Build(Fluid* f, float distance = 10) {
    ViewFromFront view(distance);
    f->Polygonise(0, 0, -distance, 1000, view.planes);
}

} // namespace

TEST_F(FluidTest, NoBlobsGiveNoTriangles) {
    Fluid* f = Fluid::CreateFluid();
    Build(f);
    EXPECT_EQ(f->surf_list.front()->no_verts, 0);
    EXPECT_EQ(f->surf_list.front()->no_tris, 0);
}

TEST_F(FluidTest, OneBlobGivesAClosedOutwardSphereOfItsRadius) {
    Fluid* f = Fluid::CreateFluid();
    Blob::CreateBlob(f, 2.0f, nullptr);
    // Seen from 10 units the sphere lies in cubes of one size.
    Build(f, 10);
    const auto tris = Triangles(f);
    ASSERT_GT(tris.size(), 50u);
    float worst = 0;
    for (const Tri& t : tris)
        for (const Point& p : t)
            worst = std::max(worst, std::fabs(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - 2));
    EXPECT_LT(worst, 0.05f);
    const EdgeReport r = Edges(tris, 1e-4f);
    EXPECT_EQ(r.open, 0);
    EXPECT_EQ(r.overused, 0);
    EXPECT_EQ(r.miswound, 0);
    // Counter-clockwise seen from outside, in the axes drawing uses: the front faces show.
    EXPECT_NEAR(SignedVolume(tris), 4.0 / 3.0 * M_PI * 8, 0.5);
}

TEST_F(FluidTest, CracksBetweenCubeSizesArePatched) {
    // Seen from close by, the sphere spans cubes of several sizes: edges left open are only the halves of a
    // coarser neighbour's edge, with no gap between them.
    for (float distance : {3.0f, 4.0f, 5.0f}) {
        SCOPED_TRACE(distance);
        Fluid* f = Fluid::CreateFluid();
        Blob::CreateBlob(f, 2.0f, nullptr);
        Build(f, distance);
        const auto tris = Triangles(f);
        const EdgeReport r = Edges(tris, 1e-4f);
        EXPECT_GT(r.open, 0) << "the view no longer mixes cube sizes";
        EXPECT_EQ(r.overused, 0);
        EXPECT_EQ(r.miswound, 0);
        EXPECT_LT(WidestGap(tris, 1e-4f), 0.002f);
        EXPECT_NEAR(SignedVolume(tris), 4.0 / 3.0 * M_PI * 8, 0.5);
        f->FreeEntity();
    }
}

TEST_F(FluidTest, TwoBlobsMergeAsTheyApproach) {
    Fluid* f = Fluid::CreateFluid();
    Blob* a = Blob::CreateBlob(f, 1.0f, nullptr);
    Blob* b = Blob::CreateBlob(f, 1.0f, nullptr);
    // Separate pieces of surface, counted over shared corners.
    auto shells = [&](float gap) {
        a->PositionEntity(-gap / 2, 0, 0);
        b->PositionEntity(gap / 2, 0, 0);
        Build(f, 12);
        const auto tris = Triangles(f);
        EXPECT_LT(WidestGap(tris, 1e-4f), 0.002f);
        return Pieces(tris, 1e-4f);
    };
    EXPECT_EQ(shells(6), 2);
    EXPECT_EQ(shells(1.5f), 1);
}

TEST_F(FluidTest, NegativeRadiusGivesNoSurfaceAndBlobMovesShowAtTheNextBuild) {
    Fluid* f = Fluid::CreateFluid();
    Blob* b = Blob::CreateBlob(f, -2.0f, nullptr);
    Build(f);
    EXPECT_EQ(f->surf_list.front()->no_verts, 0);
    b->radius = 2;
    b->PositionEntity(1, 0, 0);
    Build(f);
    const auto tris = Triangles(f);
    ASSERT_FALSE(tris.empty());
    float cx = 0;
    for (const Tri& t : tris)
        cx += (t[0][0] + t[1][0] + t[2][0]) / 3;
    EXPECT_NEAR(cx / static_cast<float>(tris.size()), 1, 0.1f);
}

TEST_F(FluidTest, FlatShadingGivesEqualUnnormalisedFaceNormals) {
    Fluid* f = Fluid::CreateFluid();
    Blob::CreateBlob(f, 2.0f, nullptr);
    f->EntityFX(4);
    Build(f);
    const Surface* s = f->surf_list.front();
    ASSERT_GT(s->no_verts, 0);
    for (int v = 0; v < s->no_verts; v += 3) {
        const float* n = &s->vert_norm[3 * v];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(n[k], n[3 + k]);
            EXPECT_EQ(n[k], n[6 + k]);
        }
    }
    const float* n = s->vert_norm.data();
    EXPECT_GT(std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1), 0.5f);
}

TEST_F(FluidTest, FaceValueJoinsTheInsideCornersAndPlacesCrossingsOnTheCoarseLine) {
    const float t = 0.5f;
    // Diagonal pair inside: the mean of that pair.
    EXPECT_FLOAT_EQ(Fluid::FaceValue(1.0f, 0.0f, 0.0f, 0.8f, t), 0.9f);
    EXPECT_FLOAT_EQ(Fluid::FaceValue(0.1f, 0.9f, 0.7f, 0.2f, t), 0.8f);
    // All on one side: the mean.
    EXPECT_FLOAT_EQ(Fluid::FaceValue(0.1f, 0.2f, 0.3f, 0.4f, t), 0.25f);
    // Lone corner: the mean of its two edge neighbours.
    EXPECT_FLOAT_EQ(Fluid::FaceValue(1.0f, 0.2f, 0.4f, 0.0f, t), 0.3f);
    // A and B inside, C and D outside: the crossing on the middle line sits where the straight line between the
    // edge crossings passes it.
    const float a = 1, b = 0.8f, c = 0, d = 0.2f;
    const float centre = Fluid::FaceValue(a, b, c, d, t);
    const float y_left = (t - a) / (c - a), y_right = (t - b) / (d - b);
    const float bottom = (a + b) / 2, top = (c + d) / 2;
    const float y_mid = bottom >= t && centre < t ? 0.5f * (t - bottom) / (centre - bottom)
                                                  : 0.5f + 0.5f * (t - centre) / (top - centre);
    EXPECT_NEAR(y_mid, (y_left + y_right) / 2, 1e-5f);
    // Corners sitting exactly on the level give a number, not a division by zero.
    EXPECT_TRUE(std::isfinite(Fluid::FaceValue(0.5f, 0.5f, 0.0f, 0.0f, t)));
    EXPECT_TRUE(std::isfinite(Fluid::FaceValue(0.0f, 0.0f, 0.5f, 0.5f, t)));
}

TEST_F(FluidTest, MarchCubeRowsGiveTheirTrianglesOnTheCutEdges) {
    Fluid* f = Fluid::CreateFluid();
    // Standard vertices 0, 2, 4, 6 in (octree corners 6, 3, 4, 1), the rest out: the four corner triangles.
    float c[8] = {};
    for (int corner : {6, 3, 4, 1})
        c[corner] = 1;
    f->MarchCube(0, 0, 0, 2, 2, 2, c);
    const Surface* s = f->surf_list.front();
    ASSERT_EQ(s->no_verts, 12);
    EXPECT_EQ(s->no_tris, 0);
    for (int v = 0; v < 12; ++v) {
        // Every crossing is the midpoint of a cube edge: two coordinates on the cube's faces, one at 1.
        int on_faces = 0, mid = 0;
        for (int k = 0; k < 3; ++k) {
            const float x = k == 2 ? -s->vert_coords[3 * v + k] : s->vert_coords[3 * v + k];
            on_faces += x == 0 || x == 2;
            mid += x == 1;
        }
        EXPECT_EQ(on_faces, 2);
        EXPECT_EQ(mid, 1);
    }
    // A cube wholly inside or outside gives nothing.
    float in[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    f->MarchCube(0, 0, 0, 1, 1, 1, in);
    EXPECT_EQ(s->vert_coords.size(), 36u);
}

TEST_F(FluidTest, FieldArrayAnswersOnlyInsideItsGrid) {
    Fluid* f = Fluid::CreateFluid();
    auto grid = std::make_shared<std::vector<float>>(27);
    for (int i = 0; i < 27; ++i)
        (*grid)[i] = static_cast<float>(i);
    FieldArray* a = f->FluidArray(grid, 3, 3, 3);
    EXPECT_EQ(f->field_mode, 2);
    EXPECT_EQ(f->field_array, a);
    f->PositionEntity(10, 0, 0);
    Fluid::field_source = a;
    f->MQ_GetInvMatrix(a->mat);
    struct Row {
        float x, y, z, value;
    } rows[] = {
        {10, 0, 0, 0},                       // sample (0, 0, 0)
        {11, 1, 1, 13},                      // sample (1, 1, 1), the grid's centre
        {11.5f, 1, 1, 13.5f},                // between (1, 1, 1) and (2, 1, 1)
        {11, 1.5f, 1.5f, 19},                // interpolated towards samples with index 2
        {9.5f, 0, 0, 0},                     // short of sample 0 the grid has ended: no cell is stretched out to it
        {9.99f, 1, 1, 0},     {12, 1, 1, 0}, // index 2 is no cell of its own
        {8.9f, 0, 0, 0},                     // below -1
        {11, 1, 0.5f, 8.5f},                 // z runs the same way as the grid's third index
        {11, 1, -0.5f, 0},                   // and short of 0 leaves it
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << ", " << r.z);
        EXPECT_NEAR(Fluid::ArrayFieldFunction(r.x, r.y, r.z), r.value, 1e-4f);
    }
    EXPECT_EQ(Fluid::ArrayFieldFunction(NAN, 1, 1), 0);
    EXPECT_EQ(Fluid::ArrayFieldFunction(1e30f, 1, 1), 0);
    // The caller's changes show at the next sample; samples shrunk below the grid give nothing.
    (*grid)[13] = 5;
    EXPECT_NEAR(Fluid::ArrayFieldFunction(11, 1, 1), 5, 1e-4f);
    grid->resize(26);
    EXPECT_EQ(Fluid::ArrayFieldFunction(11, 1, 1), 0);
}

TEST_F(FluidTest, FieldArraySamplesSitAtTheFluidsLocalPoints) {
    // Sample (i, j, k) sits at the fluid's local point (i, j, k) however the fluid is placed and turned: a grid
    // holding i + 3 j + 9 k interpolates to x + 3 y + 9 z of the local point.
    Fluid* f = Fluid::CreateFluid();
    auto grid = std::make_shared<std::vector<float>>(27);
    for (int i = 0; i < 27; ++i)
        (*grid)[i] = static_cast<float>(i);
    Fluid::field_source = f->FluidArray(grid, 3, 3, 3);
    struct Place {
        float x, y, z, pitch, yaw;
    } places[] = {{0, 0, 4, 0, 0}, {10, -2, -7, 0, 90}, {3, 1, 2, 30, -40}};
    const float locals[][3] = {{1, 1, 1}, {0.5f, 1.25f, 1.5f}, {1.2f, 0.3f, 0.7f}, {0.1f, 1.9f, 0.2f}};
    for (const Place& p : places) {
        f->PositionEntity(p.x, p.y, p.z);
        f->RotateEntity(p.pitch, p.yaw, 0);
        f->MQ_GetInvMatrix(Fluid::field_source->mat);
        for (const auto& l : locals) {
            SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z << " turned " << p.yaw << ": " << l[0]
                                            << ", " << l[1] << ", " << l[2]);
            Entity::TFormPoint(l[0], l[1], l[2], f, nullptr);
            EXPECT_NEAR(Fluid::ArrayFieldFunction(Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()),
                        l[0] + 3 * l[1] + 9 * l[2], 1e-3f);
        }
    }
}

TEST_F(FluidTest, FieldArrayMakesNoSurfaceBeforeItsFirstSamples) {
    // 1 at the centre of a 3 x 3 x 3 grid and 0 elsewhere: the field is 0 beside the grid's first samples on
    // every side, and inside it falls linearly from the centre.
    Fluid* f = Fluid::CreateFluid();
    auto grid = std::make_shared<std::vector<float>>(27, 0.0f);
    (*grid)[13] = 1;
    Fluid::field_source = f->FluidArray(grid, 3, 3, 3);
    f->MQ_GetInvMatrix(Fluid::field_source->mat);
    struct Row {
        float x, y, z, value;
    } rows[] = {
        {-0.95f, -0.95f, 0.9f, 0},
        {-0.95f, 1, 1, 0},
        {1, -0.5f, 1, 0},
        {1, 1, -0.05f, 0},
        {0.05f, 0.05f, 0.9f, 0.05f * 0.05f * 0.9f},
        {1, 1, 1, 1},
        {0.5f, 1, 1, 0.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << ", " << r.z);
        EXPECT_NEAR(Fluid::ArrayFieldFunction(r.x, r.y, r.z), r.value, 1e-6f);
    }
}

TEST_F(FluidTest, FreeingEitherSideLeavesNothingDangling) {
    Fluid* f = Fluid::CreateFluid();
    Blob* a = Blob::CreateBlob(f, 1, nullptr);
    Blob* b = Blob::CreateBlob(f, 1, nullptr);
    Blob* copy = static_cast<Blob*>(a->CopyEntity(nullptr));
    EXPECT_EQ(f->blobs.size(), 3u);
    EXPECT_EQ(copy->fluid, f);
    a->FreeEntity();
    EXPECT_EQ(f->blobs, (std::list<Blob*>{b, copy}));

    auto grid = std::make_shared<std::vector<float>>(8);
    FieldArray* first = f->FluidArray(grid, 2, 2, 2);
    f->FluidArray(grid, 2, 2, 2);
    first->FreeEntity();
    EXPECT_EQ(f->field_arrays.size(), 1u);
    EXPECT_NE(f->field_array, nullptr);
    f->field_array->FreeEntity();
    EXPECT_EQ(f->field_array, nullptr);
    Build(f);
    EXPECT_EQ(f->surf_list.front()->no_verts, 0);

    f->FluidArray(grid, 2, 2, 2);
    f->FreeEntity();
    EXPECT_EQ(b->fluid, nullptr);
    EXPECT_EQ(copy->fluid, nullptr);
    // The blobs stay and go on their own.
    Global::ClearWorld();
}
