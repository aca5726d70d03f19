// The collision recursions' cull against the whole split, on the grounds that once slipped past it: a geosphere
// whose points turn through its centre or stand a million times farther out than the rest, and walls hung under
// a terrain's ground from bounds wider than the cells beside them.
#include "CollisionFixture.h"
#include "engine/api/Binding.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"

#include <cmath>

namespace {
struct Picked {
    bool hit;
    Vector at, normal;
};

// A line pick with the cull on or off.
Picked PickWith(bool cull, const Vector& o, const Vector& d, float radius = 0) {
    Terrain::collision_cull = cull;
    const bool hit = Pick::LinePick(o.x, o.y, o.z, d.x, d.y, d.z, radius) != nullptr;
    Terrain::collision_cull = true;
    return {hit, {Pick::picked_x, Pick::picked_y, Pick::picked_z}, {Pick::picked_nx, Pick::picked_ny, Pick::picked_nz}};
}

void ExpectSame(const Picked& culled, const Picked& whole) {
    ASSERT_EQ(culled.hit, whole.hit);
    if (!whole.hit) return;
    EXPECT_EQ(culled.at.x, whole.at.x);
    EXPECT_EQ(culled.at.y, whole.at.y);
    EXPECT_EQ(culled.at.z, whole.at.z);
    EXPECT_EQ(culled.normal.x, whole.normal.x);
    EXPECT_EQ(culled.normal.y, whole.normal.y);
    EXPECT_EQ(culled.normal.z, whole.normal.z);
}
} // namespace

class TerrainCullTest : public CollisionPassTest {};

TEST_F(TerrainCullTest, GroundBelowAGeospheresCentreIsPickedOnTheFarSide) {
    // At vsize 0.1 the rows of the map down to 3 stand at radius 32 x (1 - 4) = -96: their points turn through
    // the centre, and a line up through it meets them on the way.
    Geosphere* g = Geosphere::CreateGeosphere(32);
    g->vsize = 0.1f;
    const int q = static_cast<int>(g->quarter_size);
    for (int x = 0; x <= 4 * q; ++x)
        for (int z = 0; z <= 2 * q; ++z)
            g->ModifyGeosphere(x, z, z <= 3 ? -40 : 0.5f);
    g->EntityPickMode(2);
    const Picked whole = PickWith(false, {5, -100, 3}, {0, 200, 0});
    ASSERT_TRUE(whole.hit);
    EXPECT_NEAR(whole.at.y, -43.53f, 0.01f);
    ExpectSame(PickWith(true, {5, -100, 3}, {0, 200, 0}), whole);
}

TEST_F(TerrainCullTest, AGeospheresHeightOf1e6BesideThePathIsMetAsTheWholeSplitMeetsIt) {
    // Triangles reaching out to radius 3.2e6 from a point of the grid, crossed by the path: the cull's allowance
    // must grow with the farthest point, announced or written through the handed-out array.
    for (bool through_address : {false, true}) {
        SCOPED_TRACE(through_address ? "through the address" : "announced");
        Geosphere* g = Geosphere::CreateGeosphere(64);
        g->vsize = 0.1f;
        const int side = static_cast<int>(g->size) + 1;
        float* height = through_address ? TerrainFloat_(g, TERRAIN_height) : g->height.data();
        for (int a = 0; a < side; ++a)
            for (int b = 0; b < side; ++b)
                height[a * side + b] = 0.5f + 0.4f * std::sin(0.7f * a) * std::cos(0.5f * b);
        height[23 * side + 16] = 1e6f;
        if (!through_address) g->HeightsChanged();
        g->EntityPickMode(2);
        // The spike's direction, from the grid point's longitude and latitude.
        const float* gp = &g->grid_points[size_t(g->GridElement(23, 16)) * 5];
        const double pi = 3.14159265358979323846, lat = pi * gp[4] / g->size, lon = pi * (2 * gp[3] / g->size + 1);
        const Vector up(static_cast<float>(-std::sin(lat) * std::cos(lon)), static_cast<float>(std::cos(lat)),
                        static_cast<float>(std::sin(lat) * std::sin(lon)));
        // A line square to the spike, through its axis 100 units out: its faces are there about as wide as at
        // its foot, since it narrows to a point only 3.2e6 out.
        const Vector across = Normalized(Cross(up, std::fabs(up.y) < 0.9f ? Vector(0, 1, 0) : Vector(1, 0, 0)));
        const Vector o = up * 100 + across * 60, d = across * -120;
        for (float radius : {0.0f, 0.5f}) {
            SCOPED_TRACE(radius);
            const Picked whole = PickWith(false, o, d, radius);
            ASSERT_TRUE(whole.hit);
            EXPECT_NEAR(Dot(whole.at, up), 100, 2);
            EXPECT_LT(Length(whole.at - up * Dot(whole.at, up)), 6); // on the spike, a cell or two wide there
            ExpectSame(PickWith(true, o, d, radius), whole);
        }
        g->FreeEntity();
    }
}

TEST_F(TerrainCullTest, NoWallHangsUnderTheGroundFromAPitElevenCellsAway) {
    // A pit written through the array after a first query: the walls of the cull's tree next to the subtrees
    // it dropped reach no lower than the cells beside them, as the whole split's do.
    Terrain* t = Terrain::CreateTerrain(256);
    for (int x = 0; x <= 256; ++x)
        for (int z = 0; z <= 256; ++z)
            t->ModifyTerrain(x, z, 0.5f);
    t->UpdateNormals();
    t->EntityPickMode(2);
    float* height = TerrainFloat_(t, TERRAIN_height);
    ASSERT_NE(Pick::LinePick(128, 1000, -128, 0, -2000, 0, 0), nullptr);
    height[107 * 257 + 72] = -1.34926124f;
    for (bool cull : {false, true}) {
        SCOPED_TRACE(cull ? "cull on" : "cull off");
        EXPECT_FALSE(PickWith(cull, {90, -40, -80}, {20, 0, 0}).hit);
    }
    // Down onto the ground by the pit (the split is too coarse there to reach down into it), both alike.
    const Picked whole = PickWith(false, {107, 20, -72}, {0, -80, 0});
    ASSERT_TRUE(whole.hit);
    EXPECT_NEAR(whole.at.y, 15, 1e-4f);
    ExpectSame(PickWith(true, {107, 20, -72}, {0, -80, 0}), whole);
}
