// Geosphere grids: sizes and thresholds, map coordinates, heights set from map coordinates, loading, copies.
#include "engine/collision/Geosphere.h"
#include "engine/core/Camera.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "support/TextureFiles.h"

#include <cmath>

namespace {
using GeosphereTest = EngineTest;

// Gives every frustum plane a zero normal and a fourth term of 1, so each plane's value is the
// same wherever a point lies. DrawingCountsFollowTheEye builds the opposite camera with -1e9 and
// expects nothing drawn, so with this camera the counts depend only on the thresholds and the
// eye's position.
Camera* OpenEye(float x, float y, float z) {
    Camera* cam = Camera::CreateCamera();
    cam->PositionEntity(x, y, z);
    for (auto& plane : cam->frustum) {
        plane[0] = plane[1] = plane[2] = 0;
        plane[3] = 1;
    }
    return cam;
}

// Distance of a point from the origin. The roots are expected to keep it at S, the grid size.
float Length(const GPoint& p) {
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}
} // namespace

TEST_F(GeosphereTest, SizesAndThresholdsFollowTheCreationSize) {
    Geosphere* g = Geosphere::CreateGeosphere(256);
    ASSERT_NE(g, nullptr);
    // The grid size is half the creation size, and the quarter size is half of that again: 256
    // gives 128 and 64.
    EXPECT_EQ(g->size, 128);
    EXPECT_EQ(g->quarter_size, 64);
    EXPECT_FLOAT_EQ(g->vsize, 0.05f);
    // The thresholds fill log2 of the creation size less two entries, and the rest of the 21 stay
    // 0: 256 has six and 64 has four. The last filled entry is 1000 times the creation size,
    // 256000 for 256 and 640000 for 64.
    const float want256[6] = {435200000, 204800000, 10240000, 2560000, 1280000, 256000};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(g->level2dzsize[i], want256[i]) << i;
    for (int i = 6; i <= 20; ++i)
        EXPECT_EQ(g->level2dzsize[i], 0.0f) << i;
    Geosphere* small = Geosphere::CreateGeosphere(64);
    const float want64[4] = {108800000, 51200000, 2560000, 640000};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(small->level2dzsize[i], want64[i]) << i;
    EXPECT_EQ(small->level2dzsize[4], 0.0f);
    // 300 has the same whole log2 as 256.
    float t300[21];
    Geosphere::SplitThresholds(300, t300);
    // Six entries as for 256, but the last one follows the exact size, not the power of two.
    EXPECT_FLOAT_EQ(t300[5], 1000.0f * 300);
    EXPECT_EQ(t300[6], 0.0f);
    // Below 4 the quarter size would be 0: refused.
    for (int n : {3, 0, -8, kMaxGeosphereSize + 1})
        EXPECT_EQ(Geosphere::CreateGeosphere(n), nullptr) << n;
    // The refusals are expected to leave a log entry naming the function.
    EXPECT_TRUE(Logged("CreateGeosphere"));
}

TEST_F(GeosphereTest, RootsSitOnTheSphereRaisedByTheirHeights) {
    Geosphere* g = Geosphere::CreateGeosphere(64); // S 32, q 16
    GPoint r[9];
    g->Roots(r);
    for (const GPoint& p : r)
        EXPECT_NEAR(Length(p), 32, 1e-4f);
    // Map point (0, 0) is the north pole, root 0, which lies on +y. A height of 1 moves it out to
    // 1.05 S, while root 1 keeps its length S.
    g->ModifyGeosphere(0, 0, 1);
    g->Roots(r);
    EXPECT_NEAR(r[0].y, 32 * 1.05f, 1e-4f);
    EXPECT_NEAR(Length(r[1]), 32, 1e-4f);
}

TEST_F(GeosphereTest, MapCoordinatesOfTheRoots) {
    Geosphere* g = Geosphere::CreateGeosphere(64);
    const float s = 32, q = 16;
    // Each grid point holds five floats: three of its normal, checked below, then its two map
    // coordinates at offsets 3 and 4.
    auto uv = [&](int u, int v) { return &g->grid_points[size_t(g->GridElement(u, v)) * 5 + 3]; };
    EXPECT_NEAR(uv(32, 16)[0], 0, 1e-4f); // R1 (1, 0, 0)
    EXPECT_NEAR(uv(32, 16)[1], q, 1e-4f);
    EXPECT_NEAR(uv(16, 32)[0], -q / 2, 1e-4f); // R2 (0, 0, 1)
    EXPECT_NEAR(uv(16, 32)[1], q, 1e-4f);
    // The second map coordinate runs from 0 at the north pole, through q at the equator roots, to
    // S at the south pole.
    EXPECT_NEAR(uv(16, 16)[1], 0, 1e-4f); // north pole
    EXPECT_NEAR(uv(32, 32)[1], s, 1e-4f); // south pole
    // Flat gradients give normals along each grid point's direction, 256 long.
    const float* n = &g->grid_points[size_t(g->GridElement(16, 16)) * 5];
    // At the north pole the normal points straight along +y.
    EXPECT_NEAR(n[1], 256, 1e-3f);
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 256, 1e-2f);
}

TEST_F(GeosphereTest, HeightsSetFromMapCoordinatesLandOnTheirGridPoints) {
    Geosphere* g = Geosphere::CreateGeosphere(64); // q 16, S 32
    // Map (x, z) against the grid point (u, v) it should set. x goes once round in 4q = 64, and z
    // goes from pole to pole in 0 to S = 32.
    struct Case {
        int x, z, u, v;
    } cases[] = {
        {0, 0, 16, 16},   // north pole
        {0, 16, 32, 16},  // R1 (1, 0, 0)
        {16, 16, 16, 32}, // R2 (0, 0, 1)
        {32, 16, 0, 16},  // R3 (-1, 0, 0)
        {48, 16, 16, 0},  // R4 (0, 0, -1)
        {0, 32, 32, 32},  // south pole
        {8, 8, 21, 20},   // between R1 and R2: t 9, g 4, row 5
        {64, 16, 32, 16}, // a full turn is x = 0 again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        // Heights are cleared each time, so the count below sees only this case's write.
        std::fill(g->height.begin(), g->height.end(), 0.0f);
        g->ModifyGeosphere(c.x, c.z, 0.5f);
        EXPECT_EQ(g->GeosphereHeight(c.u, c.v), 0.5f);
        // Exactly one grid point takes the height, so the call writes no neighbour.
        EXPECT_EQ(std::count(g->height.begin(), g->height.end(), 0.5f), 1);
    }
    std::fill(g->height.begin(), g->height.end(), 0.0f);
    // Just outside the map on each side, with x below 0 or above 64 and z below 0 or above 32,
    // nothing is written.
    for (auto [x, z] : {std::pair{-1, 0}, {65, 0}, {0, 33}, {0, -1}})
        g->ModifyGeosphere(x, z, 1);
    EXPECT_EQ(std::count(g->height.begin(), g->height.end(), 1.0f), 0);
    EXPECT_TRUE(Logged("ModifyGeosphere"));
}

TEST_F(GeosphereTest, DrawingCountsFollowTheEye) {
    Geosphere* g = Geosphere::CreateGeosphere(64);
    // All thresholds 0: the eight faces alone.
    std::fill(g->level2dzsize, g->level2dzsize + 21, 0.0f);
    g->eyepoint = OpenEye(0, 1000, 0);
    g->RecreateROAM();
    // With no split, the eight faces remain, and vertex_data holds 8 × 3 × 8 = 192 values, 24 for
    // each triangle. Both counts are class-wide statics that each RecreateROAM rebuilds, so they
    // are read straight after it.
    EXPECT_EQ(Geosphere::triangleindex, 8);
    EXPECT_EQ(Geosphere::vertex_data.size(), 8u * 3u * 8u);
    // Behind every plane: nothing.
    Camera* blind = Camera::CreateCamera();
    // Zero normals and a fourth term of -1e9 on every plane: the opposite of OpenEye.
    for (auto& plane : blind->frustum) {
        plane[0] = plane[1] = plane[2] = 0;
        plane[3] = -1e9f;
    }
    g->eyepoint = blind;
    g->RecreateROAM();
    EXPECT_EQ(Geosphere::triangleindex, 0);
    // Real thresholds: far more near the surface than far away.
    Geosphere::SplitThresholds(64, g->level2dzsize);
    g->eyepoint = OpenEye(0, 1e6f, 0);
    g->RecreateROAM();
    const int far = Geosphere::triangleindex;
    g->eyepoint = OpenEye(0, 33, 0);
    g->RecreateROAM();
    EXPECT_GT(Geosphere::triangleindex, far);
}

TEST_F(GeosphereTest, LoadingReadsTheMapAndSurvivesHostileImages) {
    TempDir dir;
    // A white map raises every point to 1.05 S.
    texfiles::WritePng(dir / "white.png", 64, 33, texfiles::Solid(64, 33, 255, 255, 255));
    // A 64-wide map gives grid size 32, half the image width, and white raises every point to
    // height 1.
    Geosphere* g = Geosphere::LoadGeosphere(dir / "white.png");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->size, 32);
    for (int u = 0; u <= 32; ++u)
        for (int v = 0; v <= 32; ++v)
            ASSERT_NEAR(g->GeosphereHeight(u, v), 1.0f, 1e-6f);
    // Missing, truncated, tiny and very wide images.
    const std::string png = texfiles::PngBytes(8, 8, texfiles::Solid(8, 8, 9, 9, 9));
    // Expected grid size: half the decoded width (2 for 1 pixel, 150 for 300, and 32 for 64
    // whatever the height), or 128 where the image cannot be decoded.
    struct Case {
        const char* name;
        std::string bytes;
        float size;
    } cases[] = {{"truncated", png.substr(0, 40), 128},
                 {"one pixel", texfiles::PngBytes(1, 1, texfiles::Solid(1, 1, 200, 200, 200)), 2},
                 {"too wide to decode", texfiles::PngBytes(100000, 1, texfiles::Solid(100000, 1, 7, 7, 7)), 128},
                 {"wide", texfiles::PngBytes(300, 1, texfiles::Solid(300, 1, 7, 7, 7)), 150},
                 {"short", texfiles::PngBytes(64, 2, texfiles::Solid(64, 2, 30, 30, 30)), 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geosphere* h = Geosphere::LoadGeosphere(dir.Write(std::string(c.name) + ".png", c.bytes));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->size, c.size);
        // Each loaded grid is freed before the next load.
        h->FreeEntity();
    }
    // A missing file also falls back to grid size 128, with all heights 0.
    Geosphere* missing = Geosphere::LoadGeosphere(dir / "missing.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->size, 128);
    for (float h : missing->height)
        ASSERT_EQ(h, 0.0f);
}

TEST_F(GeosphereTest, CopiesOwnTheirArrays) {
    Geosphere* g = Geosphere::CreateGeosphere(32);
    g->ModifyGeosphere(0, 0, 0.5f);
    // The copy keeps quarter size 8 from creation size 32. Its height at map (0, 0) lands on grid
    // (8, 8), the north pole (q, q).
    auto* c = static_cast<Geosphere*>(g->CopyEntity(nullptr));
    EXPECT_EQ(c->quarter_size, 8);
    EXPECT_EQ(c->GeosphereHeight(8, 8), 0.5f);
    // Changing the copy leaves the original's height at 0.5, so the two height arrays are
    // separate.
    c->ModifyGeosphere(0, 0, 0.25f);
    EXPECT_EQ(g->GeosphereHeight(8, 8), 0.5f);
    // The copy is registered as the newest entry of Terrain::terrain_list and has a collision tree
    // of its own.
    EXPECT_EQ(Terrain::terrain_list.back(), c);
    EXPECT_TRUE(c->c_col_tree != nullptr);
}
