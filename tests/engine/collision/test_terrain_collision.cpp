// Terrains, geospheres and octree blocks as collision destinations and pick targets.
#include "CollisionFixture.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/OcTree.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"

#include <cmath>
#include <functional>

namespace {
// The collision pass's rest height above a surface: the radius plus the step pushed clear of the plane.
constexpr float kClear = 0.001f;

// The unit directions of the corners of the octahedron's faces halved depth times, as a geosphere's grid is built
// (every corner once for each triangle that has it).
std::vector<Vector> OctahedronSplitCorners(int depth) {
    std::vector<Vector> out;
    std::function<void(int, Vector, Vector, Vector)> split = [&](int d, Vector a, Vector b, Vector c) {
        if (d == 0) {
            out.insert(out.end(), {a, b, c});
            return;
        }
        const Vector m1 = Normalized(c + b), m2 = Normalized(b + a), m3 = Normalized(c + a);
        split(d - 1, c, m3, m1);
        split(d - 1, b, m1, m2);
        split(d - 1, a, m2, m3);
        split(d - 1, m3, m2, m1);
    };
    const Vector px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    for (const Vector& u : {px, nx})
        for (const Vector& v : {py, ny})
            for (const Vector& w : {pz, nz})
                split(depth, u, v, w);
    return out;
}
} // namespace

class TerrainCollisionTest : public CollisionPassTest {
protected:
    /// Drops and slides ball over several frames, as gravity and a walk would.
    static void Walk(Entity* ball, float dx, float dz, int frames) {
        for (int i = 0; i < frames; ++i) {
            RecordFrame();
            ball->TranslateEntity(dx, -1, dz);
            Global::UpdateCollisions();
        }
    }
};

TEST_F(TerrainCollisionTest, AnEllipsoidRestsOnAScaledTurnedTerrain) {
    Global::Collisions(1, 2, 2, 2);
    Terrain* t = Terrain::CreateTerrain(64);
    for (int x = 0; x <= 64; ++x)
        for (int z = 0; z <= 64; ++z)
            t->ModifyTerrain(x, z, 0.5f);
    t->ModifyTerrain(40, 40, 1); // a peak elsewhere keeps the split honest
    t->PositionEntity(-20, 1, 30);
    t->RotateEntity(0, 30, 0);
    t->ScaleEntity(2, 0.5f, 2);
    t->EntityType(2);
    struct Case {
        const char* name;
        float rx, ry;
    } cases[] = {{"sphere", 0.5f, 0.5f}, {"tall ellipsoid", 0.5f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pivot* ball = Ball(0, 0, 0, c.rx, 1);
        ball->EntityRadius(c.rx, c.ry);
        // A point over the plateau, given in the terrain's grid (10, 12) and placed in the world.
        Entity::TFormPoint(10, 0, -12, t, nullptr);
        ball->PositionEntity(Entity::TFormedX(), 20, Entity::TFormedZ());
        Walk(ball, 0.1f, 0.05f, 25);
        const float surface = t->TerrainY(ball->EntityX(), 0, ball->EntityZ()) * 0.5f + 1; // local y -> world
        EXPECT_NEAR(surface, 1 + 15 * 0.5f, 1e-4f);
        // The clearance is pushed in the squashed space of the ellipsoid: ry / rx of it in the world.
        EXPECT_NEAR(ball->EntityY(), surface + c.ry + kClear * c.ry / c.rx, 1e-3f);
        EXPECT_GT(ball->CountCollisions(), 0);
        ball->FreeEntity();
    }
}

TEST_F(TerrainCollisionTest, AnEllipsoidRidesARisingTerrain) {
    // A lift made of terrain: it rises while the ball falls, so only the moving-destination stage, which works
    // in the terrain's own space, can keep the ball on top.
    Global::Collisions(1, 2, 2, 2);
    struct Case {
        const char* name;
        float sy;
    } cases[] = {{"plain", 1}, {"squashed", 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain* t = Terrain::CreateTerrain(16);
        for (int x = 0; x <= 16; ++x)
            for (int z = 0; z <= 16; ++z)
                t->ModifyTerrain(x, z, 0.5f);
        t->PositionEntity(-8, -10, 8); // the grid's middle under the world origin
        t->ScaleEntity(1, c.sy, 1);
        t->EntityType(-2);
        Pivot* ball = Ball(0, 20, 0, 0.5f, 1);
        for (int i = 0; i < 20; ++i) {
            RecordFrame();
            t->TranslateEntity(0, 1, 0);
            ball->TranslateEntity(0, -1, 0);
            Global::UpdateCollisions();
        }
        const float surface = t->EntityY(true) + 15 * c.sy;
        EXPECT_NEAR(ball->EntityY(), surface + 0.5f, 0.01f);
        EXPECT_NEAR(ball->EntityX(), 0, 1e-4f);
        ball->FreeEntity();
        t->FreeEntity();
    }
}

TEST_F(TerrainCollisionTest, ABallRidesARisingOctreeBlock) {
    Global::Collisions(1, 2, 2, 2);
    OcTree* o = OcTree::CreateOcTree(10, 10, 10);
    OcTree::OctreeBlock(o, Mesh::CreateCube(), 1, 6, 6, 6, 0, 1000); // top at local y 10
    // Far from the world origin, so that a line taken for a world one misses every cell.
    o->PositionEntity(-5, -100, 5);
    o->EntityType(-2);
    Pivot* ball = Ball(0, -75, 10, 0.5f, 1); // over the block's middle, local (5, 5)
    for (int i = 0; i < 20; ++i) {
        RecordFrame();
        o->TranslateEntity(0, 1, 0);
        ball->TranslateEntity(0, -1, 0);
        Global::UpdateCollisions();
    }
    EXPECT_NEAR(ball->EntityY(), o->EntityY(true) + 10.5f, 0.01f);
}

TEST_F(TerrainCollisionTest, ALinePickHitsTheTerrainAtItsSurface) {
    Terrain* t = Terrain::CreateTerrain(32);
    for (int x = 0; x <= 32; ++x)
        for (int z = 0; z <= 32; ++z)
            t->ModifyTerrain(x, z, 0.01f * x + 0.02f * z);
    t->EntityPickMode(2);
    // World height 30 (0.01 x + 0.02 grid z), grid z = -API z.
    Entity* hit = Pick::LinePick(20, 100, -10, 0, -200, 0, 0);
    ASSERT_EQ(hit, t);
    EXPECT_NEAR(Pick::picked_x, 20, 1e-4f);
    EXPECT_NEAR(Pick::picked_y, 12, 1e-3f);
    EXPECT_NEAR(Pick::picked_z, -10, 1e-4f);
    const float len = std::sqrt(0.3f * 0.3f + 1 + 0.6f * 0.6f);
    EXPECT_NEAR(Pick::picked_nx, -0.3f / len, 1e-4f);
    EXPECT_NEAR(Pick::picked_ny, 1 / len, 1e-4f);
    EXPECT_NEAR(Pick::picked_nz, 0.6f / len, 1e-4f);
    EXPECT_EQ(Pick::picked_surface, nullptr);
    // Beside the terrain, nothing.
    EXPECT_EQ(Pick::LinePick(-5, 100, 5, 0, -200, 0, 0), nullptr);
}

TEST_F(TerrainCollisionTest, ABallRestsOnAGeospheresPole) {
    Global::Collisions(1, 2, 2, 2);
    Geosphere* g = Geosphere::CreateGeosphere(64);
    ASSERT_NE(g, nullptr);
    g->ModifyGeosphere(0, 0, 1); // the north pole stands at 32 * 1.05
    g->PositionEntity(5, -3, 7);
    g->EntityType(2);
    Pivot* ball = Ball(5, 60, 7, 1, 1);
    Walk(ball, 0, 0, 40);
    EXPECT_NEAR(ball->EntityY(), -3 + 33.6f + 1 + kClear, 1e-3f);
    EXPECT_NEAR(ball->EntityX(), 5, 1e-4f);
    EXPECT_NEAR(ball->EntityZ(), 7, 1e-4f);
    // Sliding off the pole it keeps outside the sphere.
    Walk(ball, 0.5f, 0, 10);
    const float dx = ball->EntityX() - 5, dy = ball->EntityY() + 3, dz = ball->EntityZ() - 7;
    EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), 32 + 1 - 0.05f);
}

TEST_F(TerrainCollisionTest, OctreeBlocksCollideLikeTheirMeshes) {
    Global::Collisions(1, 2, 2, 2);
    // The same 10-unit box, as a block filling the cell at (5, 5, 5) and as a plain scaled cube.
    OcTree* o = OcTree::CreateOcTree(10, 10, 10);
    o->EntityType(2);
    Mesh* block = Mesh::CreateCube();
    OcTree::OctreeBlock(o, block, 1, 6, 6, 6, 0, 1000);
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(25, 5, 5);
    cube->ScaleEntity(5, 5, 5);
    cube->EntityType(2);
    Pivot* on_block = Ball(5, 20, 5, 0.5f, 1);
    Pivot* on_cube = Ball(25, 20, 5, 0.5f, 1);
    for (int i = 0; i < 20; ++i) {
        RecordFrame();
        on_block->TranslateEntity(0.1f, -1, 0);
        on_cube->TranslateEntity(0.1f, -1, 0);
        Global::UpdateCollisions();
    }
    EXPECT_NEAR(on_block->EntityY(), 10.5f + kClear, 1e-3f);
    EXPECT_NEAR(on_block->EntityY(), on_cube->EntityY(), 1e-5f);
    EXPECT_NEAR(on_block->EntityX() + 20, on_cube->EntityX(), 1e-4f);
    // A block with a near distance never collides.
    ResetEngine();
    Global::Collisions(1, 2, 2, 2);
    o = OcTree::CreateOcTree(10, 10, 10);
    o->EntityType(2);
    OcTree::OctreeBlock(o, Mesh::CreateCube(), 1, 6, 6, 6, 3, 1000);
    Pivot* ball = Ball(5, 20, 5, 0.5f, 1);
    Walk(ball, 0, 0, 20);
    EXPECT_NEAR(ball->EntityY(), 0, 1e-4f);
}

TEST_F(TerrainCollisionTest, ALinePickFindsAGeospheresSurface) {
    Geosphere* g = Geosphere::CreateGeosphere(64);
    g->ModifyGeosphere(0, 0, 1);
    g->PositionEntity(0, 0, 50);
    g->EntityPickMode(2);
    // Beside the raised pole the surface falls steeply from 33.6 towards the sphere of radius 32.
    ASSERT_EQ(Pick::LinePick(0.25f, 100, 50.5f, 0, -200, 0, 0), g);
    EXPECT_LT(Pick::picked_y, 33.6f);
    EXPECT_GT(Pick::picked_y, 33.0f);
    EXPECT_GT(Pick::picked_ny, 0.5f);
    // A line past the sphere misses it.
    EXPECT_EQ(Pick::LinePick(40, 100, 50, 0, -200, 0, 0), nullptr);
}

TEST_F(TerrainCollisionTest, LinePicksThroughGridPointsAndEdgeMidpointsFindTheTerrain) {
    // Every grid point and every midpoint of a cell's sides and diagonal lies on a corner or an edge of the
    // triangles the pick's tree is built from: a line through one must still meet them.
    struct Case {
        const char* name;
        float ax, az, c;      // stored height a_x x + a_z z + c
        float px, py, pz, sc; // placed at (px, py, pz), scaled by sc across and sc / 4 upwards
    } cases[] = {{"flat", 0, 0, 0.5f, 0, 0, 0, 1},
                 {"sloped", 0.01f, 0.02f, 0.2f, 0, 0, 0, 1},
                 {"placed and scaled", 0, 0, 0.5f, -20, 1, 30, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain* t = Terrain::CreateTerrain(16);
        for (int x = 0; x <= 16; ++x)
            for (int z = 0; z <= 16; ++z)
                t->ModifyTerrain(x, z, c.ax * x + c.az * z + c.c);
        t->PositionEntity(c.px, c.py, c.pz);
        t->ScaleEntity(c.sc, c.sc / 4, c.sc);
        t->EntityPickMode(2);
        int misses = 0;
        for (int i = 0; i <= 32; ++i) {
            for (int j = 0; j <= 32; ++j) {
                const float x = i * 0.5f, z = j * 0.5f;
                Entity::TFormPoint(x, 30 * (c.ax * x + c.az * z + c.c), -z, t, nullptr);
                const float wx = Entity::TFormedX(), wy = Entity::TFormedY(), wz = Entity::TFormedZ();
                for (float above : {2.0f, 25.0f}) {
                    if (Pick::LinePick(wx, wy + above, wz, 0, -2 * above, 0, 0) != t) {
                        ++misses;
                        continue;
                    }
                    // The split stops at the grid's own triangles, so on a slope the midpoints lie on the plane
                    // as well as the grid points.
                    EXPECT_NEAR(Pick::picked_y, wy, 1e-3f) << x << ", " << z;
                }
            }
        }
        EXPECT_EQ(misses, 0);
        t->FreeEntity();
    }
}

TEST_F(TerrainCollisionTest, LinePicksThroughAGeospheresCornersAndEdgeMidpointsFindIt) {
    // A smooth geosphere of grid 8 is drawn and collided as its octahedron split twice. Lines aimed at its
    // centre along the directions of the corners of the octahedron split three times pass through every corner
    // and every edge midpoint of those triangles.
    Geosphere* g = Geosphere::CreateGeosphere(16);
    g->EntityPickMode(2);
    const float s = 8;
    const std::vector<Vector> dirs = OctahedronSplitCorners(3);
    int misses = 0;
    for (const Vector& d : dirs) {
        const Vector from = d * (3 * s);
        if (Pick::LinePick(from.x, from.y, from.z, -6 * s * d.x, -6 * s * d.y, -6 * s * d.z, 0) != g) {
            ++misses;
            continue;
        }
        const float dist = std::sqrt(Pick::picked_x * Pick::picked_x + Pick::picked_y * Pick::picked_y +
                                     Pick::picked_z * Pick::picked_z);
        // On the sphere at a corner, and at most the sag of a chord below it between corners.
        EXPECT_LE(dist, s + 1e-3f);
        EXPECT_GE(dist, s * 0.95f);
    }
    EXPECT_EQ(misses, 0) << "of " << dirs.size();
}

TEST_F(TerrainCollisionTest, BallsWalkedOverSlopesKeepTheirCentresWhereThePlaneDemands) {
    // Near the line the collision split goes finer than the grid; the points it adds there must lie on the
    // ground, not take the height of the grid point beside them, or a ball sinks onto a staircase.
    Global::Collisions(1, 3, 2, 2);
    struct Slope {
        const char* name;
        int n;
        float ax, az;     // stored height ax x + az z (grid z = -API z)
        float sx, sy, sz; // the terrain's scale
    } slopes[] = {{"gentle", 16, 0.01f, 0.005f, 1, 1, 1},
                  {"gentle, stretched", 16, 0.01f, 0.005f, 4, 1, 4},
                  {"steep, falling along x", 16, -0.04f, 0.02f, 2, 0.5f, 1.5f},
                  {"a grid the split does not halve evenly", 24, 0.01f, 0.005f, 1, 1, 1}};
    struct Shape {
        const char* name;
        float rx, ry;
    } shapes[] = {{"sphere", 0.7f, 0.7f}, {"ellipsoid", 0.7f, 1.4f}};
    for (const Slope& s : slopes) {
        SCOPED_TRACE(s.name);
        Terrain* t = Terrain::CreateTerrain(s.n);
        for (int x = 0; x <= s.n; ++x)
            for (int z = 0; z <= s.n; ++z)
                t->ModifyTerrain(x, z, s.ax * x + s.az * z);
        t->ScaleEntity(s.sx, s.sy, s.sz);
        t->EntityType(3);
        // World gradients of the plane y = gx x + gz z.
        const float gx = 30 * s.ax * s.sy / s.sx, gz = -30 * s.az * s.sy / s.sz;
        for (const Shape& sh : shapes) {
            SCOPED_TRACE(sh.name);
            const float x0 = 0.4f * s.n * s.sx, z0 = -0.4f * s.n * s.sz;
            Pivot* ball = Ball(x0, gx * x0 + gz * z0 + 8, z0, sh.rx, 1);
            ball->EntityRadius(sh.rx, sh.ry);
            // Above the plane by the ellipsoid's reach along its normal, and the clearance pushed in the
            // ellipsoid's squashed space.
            const float lift = (1 + kClear / sh.rx) * std::sqrt(sh.rx * sh.rx * (gx * gx + gz * gz) + sh.ry * sh.ry);
            int touching = 0;
            for (int frame = 0; frame < 25; ++frame) {
                RecordFrame();
                ball->TranslateEntity(0.2f, -1.5f, -0.1f);
                Global::UpdateCollisions();
                if (!ball->CountCollisions()) continue;
                ++touching;
                const float x = ball->EntityX(), z = ball->EntityZ();
                ASSERT_TRUE(x > 0 && x < s.n * s.sx && z < 0 && z > -s.n * s.sz) << "off the terrain";
                EXPECT_NEAR(ball->EntityY(), gx * x + gz * z + lift, 0.002f)
                    << "frame " << frame << " at " << x << ", " << z;
            }
            EXPECT_GT(touching, 10);
            ball->FreeEntity();
        }
        t->FreeEntity();
    }
}

TEST_F(TerrainCollisionTest, AGeospheresCollisionSplitKeepsToItsGridPoints) {
    // A geosphere's thresholds stop its split at the depth its grid is built to, so every corner of its soup
    // (walls included, which hang towards the centre) lies along the direction of a grid point: none stands
    // between them at a borrowed height. (A pushed midpoint leans a little towards the higher of the two
    // corners it halves, far less than the half step a point between grid points would stand off.)
    Global::Collisions(1, 2, 2, 2);
    Geosphere* g = Geosphere::CreateGeosphere(64);
    const int q = static_cast<int>(g->quarter_size);
    for (int x = 0; x <= 4 * q; ++x)
        for (int z = 0; z <= 2 * q; ++z)
            g->ModifyGeosphere(x, z, 0.3f * std::sin(0.5f * x) * std::cos(0.4f * z));
    g->EntityType(2);
    const std::vector<Vector> grid = OctahedronSplitCorners(4); // 16 = 2^4 grid steps from a pole to the equator
    Pivot* ball = Ball(3, 40, 5, 0.5f, 1);
    int checked = 0;
    for (int frame = 0; frame < 40; ++frame) {
        RecordFrame();
        ball->TranslateEntity(0.3f, -1, 0.2f);
        Global::UpdateCollisions();
        const MeshCollider& tree = *g->c_col_tree;
        for (const Vector& v : tree.vertices) {
            if (Length(v) == 0) continue;
            // The tree's z is the other way round from the recursion's.
            const Vector dir = Normalized(Vector(v.x, v.y, -v.z));
            float best = -1;
            for (const Vector& d : grid)
                best = std::max(best, Dot(dir, d));
            ASSERT_GT(best, 1 - 2e-4f) << "frame " << frame << ": corner " << v.x << ", " << v.y << ", " << v.z;
            ++checked;
        }
    }
    EXPECT_GT(ball->CountCollisions(), 0);
    EXPECT_GT(checked, 100);
}
