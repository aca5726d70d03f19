// A query's tree holds the ground its swept shape can meet, split to the grid's own triangles, and nothing of the
// ground beyond it: a large body pays for the ground within its reach, not for its footprint, and rests on the
// ground a small one finds at the same point.
#include "CollisionFixture.h"
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"

#include <cmath>
#include <random>

class TerrainReachTest : public CollisionPassTest {};

namespace {
// How far p lies from the segment from a to b.
float SegmentDistance(const Vector& p, const Vector& a, const Vector& b) {
    const Vector d = b - a;
    const float t = std::clamp(Dot(p - a, d) / Dot(d, d), 0.0f, 1.0f);
    return Length(p - (a + d * t));
}
} // namespace

TEST_F(TerrainReachTest, ALargeBodysTreeHoldsTheGridsOwnTrianglesWithinItsReachAndNoMore) {
    // A body whose lowest point stands 0.01 above a flat terrain of grid 1024, moved (0.3, -0.5, 0.2): within its
    // reach lies a disc of ground about 44 units across for a ball of radius 500, wider for a flat ellipsoid (in
    // its own scaled space, y scaled by 5). The tree holds the grid's own triangles of every cell wholly within
    // that reach, and no more than twice the grid's own triangles of the cells whose centres it reaches (two a
    // cell); the box around the move grown by the radius holds a million cells.
    struct Case {
        const char* name;
        float radius, radius_y, turn, scale;
    } cases[] = {{"ball of radius 500", 500, 500, 0, 1},
                 {"ball of radius 100", 100, 100, 0, 1},
                 {"ellipsoid of radii 500 and 100", 500, 100, 0, 1},
                 {"ball of radius 500, terrain turned and scaled by 2", 500, 500, 30, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        Terrain* t = Terrain::CreateTerrain(1024);
        t->RotateEntity(0, c.turn, 0);
        t->ScaleEntity(c.scale, c.scale, c.scale);
        // The middle of the grid, in the world.
        Entity::TFormPoint(512, 0, -512, t, nullptr);
        const Vector mid(Entity::tformed_x, Entity::tformed_y, Entity::tformed_z);
        const Vector from = mid + Vector(0, c.radius_y + 0.01f, 0), to = from + Vector(0.3f, -0.5f, 0.2f);
        CollisionInfo info(to, from, {c.radius, c.radius_y, c.radius});
        t->TreeCheck(info);
        const MeshCollider& tree = *t->c_col_tree;
        // The reach in the move's scaled space, where the body is a ball of radius `radius`.
        const float k = c.radius / c.radius_y;
        const Vector a(from.x, from.y * k, from.z), b(to.x, to.y * k, to.z);
        auto reached = [&](float gx, float gz) {
            Entity::TFormPoint(gx, 0, -gz, t, nullptr);
            return SegmentDistance({Entity::tformed_x, Entity::tformed_y * k, Entity::tformed_z}, a, b) <= c.radius;
        };
        int centres = 0, whole = 0;
        std::vector<char> wholly(1024 * 1024, 0);
        for (int x = 412; x < 612; ++x)
            for (int z = 412; z < 612; ++z) {
                centres += reached(x + 0.5f, z + 0.5f);
                if (reached(x, z) && reached(x + 1, z) && reached(x, z + 1) && reached(x + 1, z + 1)) {
                    wholly[x * 1024 + z] = 1;
                    ++whole;
                }
            }
        ASSERT_GT(whole, 250);
        EXPECT_LE(tree.triangles.size(), size_t(4 * centres)) << centres << " cells reached";
        // Every triangle is one of the grid's own, and those of every cell wholly within reach are there.
        int found = 0;
        for (const ColTriangle& tri : tree.triangles) {
            const Vector &p = tree.vertices[tri.a], &q = tree.vertices[tri.b], &r = tree.vertices[tri.c];
            ASSERT_EQ(std::fabs((q.x - p.x) * (r.z - p.z) - (r.x - p.x) * (q.z - p.z)), 1.0f);
            const int x = static_cast<int>(std::min({p.x, q.x, r.x})), z = static_cast<int>(-std::max({p.z, q.z, r.z}));
            found += x >= 0 && x < 1024 && z >= 0 && z < 1024 && wholly[x * 1024 + z];
        }
        EXPECT_EQ(found, 2 * whole);
        t->FreeEntity();
    }
}

TEST_F(TerrainReachTest, ALargeBallRestsOnTheGroundASmallOneFindsAtTheSamePoint) {
    // One grid point raised 6 units out of flat ground, and hills: balls of radius 0.5, 60 and 500 dropped over
    // the same points. Over the raised point each comes to rest on it, its lowest point as high above the ground
    // as the small one's; wherever one touches the hills, the point it touches lies on the ground a pick straight
    // down meets there.
    struct Drop {
        const char* ground;
        float x, z;
    } drops[] = {{"raised point", 77, 100}, {"hills", 40.3f, 71.6f}, {"hills", 90, 20}, {"hills", 64.5f, 64.25f}};
    Global::Collisions(1, 2, 2, 2);
    for (const Drop& drop : drops) {
        float rest_above[3] = {};
        const float radii[3] = {0.5f, 60, 500};
        const bool hills = drop.ground[0] == 'h';
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << drop.ground << " at " << drop.x << ", " << drop.z << ", radius "
                                            << radii[i]);
            Terrain* t = Terrain::CreateTerrain(128);
            float top = 0;
            for (int x = 0; x <= 128; ++x)
                for (int z = 0; z <= 128; ++z) {
                    const float h = hills ? 0.5f + 0.25f * std::sin(0.4f * x) * std::cos(0.3f * z) : 0;
                    t->ModifyTerrain(x, z, h);
                    top = std::max(top, t->vsize * h);
                }
            if (!hills) {
                t->ModifyTerrain(77, 100, 0.2f);
                top = 6;
            }
            t->EntityType(2);
            t->EntityPickMode(2);
            const float ground = t->TerrainY(drop.x, 0, -drop.z);
            Pivot* ball = Ball(drop.x, top + radii[i] + 0.5f, -drop.z, radii[i], 1);
            for (int frame = 0; frame < 40; ++frame) {
                RecordFrame();
                ball->TranslateEntity(0, -0.7f, 0);
                Global::UpdateCollisions();
                for (int k = 1; k <= ball->CountCollisions(); ++k) {
                    const float x = ball->CollisionX(k), y = ball->CollisionY(k), z = ball->CollisionZ(k);
                    ASSERT_NE(Pick::LinePick(x, y + 10, z, 0, -20, 0), nullptr) << "frame " << frame;
                    EXPECT_NEAR(y, Pick::picked_y, 1e-4f) << "frame " << frame;
                    EXPECT_NEAR(y, t->TerrainY(x, y, z), 1e-4f) << "frame " << frame;
                }
            }
            EXPECT_GT(ball->CountCollisions(), 0);
            rest_above[i] = ball->EntityY() - radii[i] - ground;
            ball->FreeEntity();
            t->FreeEntity();
        }
        if (!hills)
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(rest_above[i], rest_above[0], 1e-3f) << "radius " << radii[i];
                EXPECT_GT(rest_above[i], 0);
            }
    }
}

TEST_F(TerrainReachTest, LargeBodiesAndWidePicksMeetWhatTheWholeSplitMeets) {
    // The cull drops what lies beyond the swept shape's reach in the query's own space: on terrains placed far out,
    // turned, and scaled unevenly (where that space's measure only bounds the grid's), balls and ellipsoids of
    // radius 2 to 150 and picks of radius up to 40 meet the same with the cull as with the whole split.
    struct Case {
        const char* name;
        Vector at, turn, scale;
    } cases[] = {{"at the origin", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                 {"turned and scaled unevenly", {5, -3, 7}, {20, 35, -10}, {1.5f, 0.7f, 2}},
                 {"far out, turned about y", {1e5f, 40, -1e5f}, {0, 30, 0}, {2, 2, 2}},
                 {"a million out, squashed", {1e6f, 0, 1e6f}, {-15, 60, 25}, {3, 0.2f, 1.3f}}};
    Global::Collisions(1, 2, 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> runs[2];
        for (int cull = 0; cull < 2; ++cull) {
            Terrain* t = Terrain::CreateTerrain(32);
            for (int x = 0; x <= 32; ++x)
                for (int z = 0; z <= 32; ++z)
                    t->ModifyTerrain(x, z, 0.5f + 0.3f * std::sin(0.7f * x) * std::cos(0.5f * z) + 0.05f * ((x * z) % 3));
            t->PositionEntity(c.at.x, c.at.y, c.at.z);
            t->RotateEntity(c.turn.x, c.turn.y, c.turn.z);
            t->ScaleEntity(c.scale.x, c.scale.y, c.scale.z);
            t->EntityType(2);
            t->EntityPickMode(2);
            Terrain::collision_cull = cull == 1;
            std::mt19937 rng(75);
            std::uniform_real_distribution<float> unit(0, 1), side(-1, 1);
            // A point of the grid at height h over its ground, in the world.
            auto over = [&](float h) {
                const float x = 32 * unit(rng), z = 32 * unit(rng);
                Entity::TFormPoint(x, t->vsize * t->SurfaceHeight(x, z) + h, -z, t, nullptr);
                return Vector(Entity::tformed_x, Entity::tformed_y, Entity::tformed_z);
            };
            for (int i = 0; i < 40; ++i) {
                const float radius = i % 4 == 0 ? 0.0f : 40 * unit(rng);
                const Vector o = over(radius * 1.5f * unit(rng));
                const Vector d = Vector(side(rng), -unit(rng), side(rng)) * 30;
                if (Pick::LinePick(o.x, o.y, o.z, d.x, d.y, d.z, radius))
                    runs[cull].insert(runs[cull].end(), {1, Pick::picked_x, Pick::picked_y, Pick::picked_z,
                                                         Pick::picked_nx, Pick::picked_ny, Pick::picked_nz});
                else
                    runs[cull].insert(runs[cull].end(), {0, 0, 0, 0, 0, 0, 0});
            }
            std::vector<std::pair<Pivot*, Vector>> balls;
            for (int i = 0; i < 12; ++i) {
                const float r = 2 + 148 * unit(rng) * unit(rng), ry = i % 3 == 2 ? r * (0.3f + unit(rng)) : r;
                const Vector from = over(ry + 3 * unit(rng));
                Pivot* ball = Ball(from.x, from.y, from.z, r, 1);
                ball->EntityRadius(r, ry);
                balls.push_back({ball, Vector(side(rng), -1 - 2 * unit(rng), side(rng))});
            }
            for (int f = 0; f < 8; ++f) {
                RecordFrame();
                for (const auto& [ball, step] : balls)
                    ball->TranslateEntity(step.x, step.y, step.z);
                Global::UpdateCollisions();
                for (const auto& [ball, step] : balls)
                    runs[cull].insert(runs[cull].end(), {ball->EntityX(), ball->EntityY(), ball->EntityZ()});
            }
            Terrain::collision_cull = true;
            for (const auto& [ball, step] : balls)
                ball->FreeEntity();
            t->FreeEntity();
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        int hits = 0;
        for (size_t k = 0; k < runs[0].size(); ++k) {
            EXPECT_NEAR(runs[1][k], runs[0][k], 1e-4f * std::max(1.0f, std::fabs(runs[0][k]))) << "value " << k;
            hits += k < 7 * 40 && k % 7 == 0 && runs[0][k] == 1;
        }
        EXPECT_GT(hits, 10);
    }
}
