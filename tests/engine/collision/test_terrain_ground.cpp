// Steep and bumpy ground: balls dropped onto terrains and a geosphere come to rest on them, and short picks
// find what the split of the whole terrain would give, however little of it a query's tree holds.
#include "CollisionFixture.h"
#include "HeightRangePeer.h"
#include "engine/api/Binding.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {
// Hills rising up to 3 units a grid step at the terrains' height scale of 30.
float Hill(int x, int z) {
    return 0.5f + 0.25f * std::sin(0.4f * x) * std::cos(0.3f * z);
}

// Heights jumping between 0 and 1 from one grid point to the next.
float Bump(int x, int z) {
    return float((37 * x + 91 * z) % 17) / 16;
}

// A query through the middle, which has the cull work out its height bounds as they stand.
void QueryOnce(Terrain* t) {
    CollisionInfo info;
    info.SetMove({t->size / 2, -100, -t->size / 2}, {t->size / 2, 100, -t->size / 2});
    t->TreeCheck(info);
}

// Heights are set after a first query, so the cull's bounds must follow every change.
Terrain* MakeTerrain(int n, float (*height)(int, int)) {
    Terrain* t = Terrain::CreateTerrain(n);
    QueryOnce(t);
    for (int x = 0; x <= n; ++x)
        for (int z = 0; z <= n; ++z)
            t->ModifyTerrain(x, z, height(x, z));
    return t;
}

Geosphere* BumpyGeosphere(int n = 64) {
    Geosphere* g = Geosphere::CreateGeosphere(n);
    QueryOnce(g);
    const int q = static_cast<int>(g->quarter_size);
    for (int x = 0; x <= 4 * q; ++x)
        for (int z = 0; z <= 2 * q; ++z)
            g->ModifyGeosphere(x, z, Bump(x, z));
    return g;
}

// Every triangle the terrain's collision split makes around eye (grid space) with nothing culled, in the
// tree's space and corner order.
std::vector<Tri> WholeTerrainSplit(const Terrain& t, const TPoint& eye) {
    std::vector<Tri> out;
    std::function<void(int, TPoint, TPoint, TPoint)> sub = [&](int depth, TPoint p1, TPoint p2, TPoint p3) {
        // No finer than the grid's own triangles.
        const float hx = p1.x - p3.x, hz = p1.z - p3.z;
        if (depth <= 19 && hx * hx + hz * hz > 2) {
            TPoint m{(p1.x + p3.x) / 2, 0, (p1.z + p3.z) / 2};
            const bool on_grid = m.x == std::floor(m.x) && m.z == std::floor(m.z);
            m.y = t.vsize * (on_grid ? t.H(m.x, m.z) : t.SurfaceHeight(m.x, m.z));
            const float dx = m.x - eye.x, dy = m.y - eye.y, dz = m.z - eye.z;
            if (t.level2dzsize[depth] > 3e-9 * (dx * dx + dy * dy + dz * dz)) {
                sub(depth + 1, p2, m, p1);
                sub(depth + 1, p3, m, p2);
                return;
            }
        }
        out.push_back({Vector(p3.x, p3.y, -p3.z), Vector(p2.x, p2.y, -p2.z), Vector(p1.x, p1.y, -p1.z)});
    };
    const float n = t.size;
    const TPoint a{0, t.vsize * t.H(0, n), n}, b{n, t.vsize * t.H(n, n), n}, c{n, t.vsize * t.H(n, 0), 0},
        d{0, t.vsize * t.H(0, 0), 0};
    sub(0, a, b, c);
    sub(0, c, d, a);
    return out;
}

// The same for a geosphere: its eight faces split into four around eye (recursion space).
std::vector<Tri> WholeGeosphereSplit(const Geosphere& g, const Vector& eye) {
    std::vector<Tri> out;
    auto push = [&g](GPoint& m) {
        const float len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
        const float k = g.size * (g.vsize * g.GeosphereHeight(int(m.u), int(m.v)) + 1) / len;
        m.x *= k;
        m.y *= k;
        m.z *= k;
    };
    auto mid = [](const GPoint& a, const GPoint& b) {
        return GPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.u + b.u) / 2, (a.v + b.v) / 2};
    };
    std::function<void(int, GPoint, GPoint, GPoint)> sub = [&](int depth, GPoint a, GPoint b, GPoint c) {
        if (depth <= 19) {
            const float third = 0.33333334f;
            const float gx = (a.x + b.x + c.x) * third - eye.x, gy = (a.y + b.y + c.y) * third - eye.y,
                        gz = (a.z + b.z + c.z) * third - eye.z;
            if (g.level2dzsize[depth] > gx * gx + gy * gy + gz * gz) {
                GPoint m1 = mid(c, b), m2 = mid(b, a), m3 = mid(c, a);
                push(m1);
                push(m2);
                push(m3);
                sub(depth + 1, c, m3, m1);
                sub(depth + 1, b, m1, m2);
                sub(depth + 1, a, m2, m3);
                sub(depth + 1, m3, m2, m1);
                return;
            }
        }
        out.push_back({Vector(a.x, a.y, -a.z), Vector(b.x, b.y, -b.z), Vector(c.x, c.y, -c.z)});
    };
    constexpr int kFaces[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1},
                                  {2, 1, 5}, {3, 2, 6}, {4, 3, 7}, {1, 4, 8}};
    GPoint r[9];
    g.Roots(r);
    for (const auto& f : kFaces)
        sub(0, r[f[0]], r[f[1]], r[f[2]]);
    return out;
}

// The first of tris that line (radius 0, the tree's space) meets: its time, or 1 when none.
float FirstHit(const std::vector<Tri>& tris, const Line& line) {
    Collision c;
    for (const Tri& t : tris)
        c.TriangleCollide(line, 0, t[0], t[1], t[2]);
    return c.time;
}
} // namespace

class TerrainGroundTest : public CollisionPassTest {
protected:
    /// Moves every ball down along its own direction (step each) for frames frames, as gravity would.
    static void Fall(const std::vector<std::pair<Pivot*, Vector>>& balls, int frames) {
        for (int f = 0; f < frames; ++f) {
            RecordFrame();
            for (const auto& [ball, step] : balls)
                ball->TranslateEntity(step.x, step.y, step.z);
            Global::UpdateCollisions();
        }
    }
};

TEST_F(TerrainGroundTest, BallsDroppedOnHillsAndBumpsRestOnThem) {
    // The sphere round a triangle of the split does not hold the corners its subtree adds: a ball falling past
    // it must still meet the fine triangles under it.
    Global::Collisions(1, 2, 2, 2);
    struct Case {
        const char* name;
        int n;
        float (*height)(int, int);
        int first, step;
        float from, drop;
        int frames;
        bool smooth; // the surface under a resting ball's centre is below it
    } cases[] = {{"hills", 32, Hill, 2, 4, 40, 0.1f, 400, true}, {"bumps", 16, Bump, 1, 3, 32, 0.25f, 160, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain* t = MakeTerrain(c.n, c.height);
        t->EntityType(2);
        std::vector<std::pair<Pivot*, Vector>> balls;
        for (int x = c.first; x < c.n; x += c.step)
            for (int z = c.first; z < c.n; z += c.step)
                balls.push_back({Ball(x + 0.3f, c.from, -z - 0.3f, 0.5f, 1), Vector(0, -c.drop, 0)});
        Fall(balls, c.frames);
        int resting = 0;
        for (const auto& [ball, step] : balls) {
            const float x = ball->EntityX(), y = ball->EntityY(), z = ball->EntityZ();
            // A ball may roll off the grid's edge; one on the grid must lie on it.
            if (x < 0 || x > c.n || -z < 0 || -z > c.n) continue;
            ++resting;
            EXPECT_GT(ball->CountCollisions(), 0) << "at " << x << ", " << y << ", " << z;
            if (c.smooth) {
                EXPECT_GT(y, t->TerrainY(x, 0, z)) << "at " << x << ", " << z;
            }
        }
        EXPECT_GE(resting, int(balls.size()) * 3 / 4);
        for (const auto& [ball, step] : balls)
            ball->FreeEntity();
        t->FreeEntity();
    }
}

TEST_F(TerrainGroundTest, BallsDroppedOnABumpyGeosphereRestOnIt) {
    // Along the southern seams of the map the faces on either side read their heights from different grid
    // points, which leaves gaps between them; a ball sliding along one must not slip through.
    Global::Collisions(1, 2, 2, 2);
    Geosphere* g = BumpyGeosphere();
    g->EntityType(2);
    std::vector<std::pair<Pivot*, Vector>> balls;
    const int count = 56;
    for (int i = 0; i < count; ++i) {
        // Directions spread evenly over the sphere, by the golden angle.
        const double theta = std::acos(1 - 2 * (i + 0.5) / count), phi = std::numbers::pi * (1 + std::sqrt(5.0)) * i;
        const Vector dir(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                         float(std::sin(theta) * std::sin(phi)));
        const Vector from = dir * (1.6f * g->size);
        balls.push_back({Ball(from.x, from.y, from.z, 0.5f, 1), dir * -0.1f});
    }
    Fall(balls, 400);
    for (const auto& [ball, step] : balls) {
        const Vector p(ball->EntityX(), ball->EntityY(), ball->EntityZ());
        EXPECT_GT(Length(p), g->size) << "fell in from " << -step.x << ", " << -step.y << ", " << -step.z;
        EXPECT_GT(ball->CountCollisions(), 0);
    }
}

TEST_F(TerrainGroundTest, ABallStopsAtTheStepWhereNeighboursSplitToDifferentDepths) {
    // A grid of 4: the triangle (2, 4) (2, 2) (3, 3) near the ball splits once more, at grid point (2, 3), which
    // stands 30 high; its neighbour across x = 2, whose split point (1, 3) stands as high and so far from the
    // ball, does not. Along x = 2 one side's edge rises to the peak while the other's stays on the ground.
    Global::Collisions(1, 2, 2, 2);
    Terrain* t = Terrain::CreateTerrain(4);
    t->ModifyTerrain(2, 3, 1);
    t->ModifyTerrain(1, 3, 1);
    std::fill(t->level2dzsize, t->level2dzsize + 21, 0.0f);
    t->level2dzsize[0] = t->level2dzsize[1] = 1;
    t->level2dzsize[2] = float(3e-9 * 2.3 * 2.3); // split points within 2.3 of the ball
    t->level2dzsize[3] = float(3e-9 * 40 * 40);
    t->EntityType(2);
    // Rolling along the ground towards x = 2, under the peak: the gap under the higher edge is closed.
    Pivot* ball = Ball(1, 0.501f, -3, 0.5f, 1);
    Fall({{ball, Vector(0.1f, -0.01f, 0)}}, 30);
    EXPECT_NEAR(ball->EntityX(), 1.5f, 0.01f);
    EXPECT_NEAR(ball->EntityY(), 0.501f, 0.01f);
}

TEST_F(TerrainGroundTest, ShortPicksFindWhatTheWholeSplitGives) {
    // Picks 4 units long from 2 above each grid point, and just beside it. What they find is the surface the
    // split around the pick's start makes when nothing is culled; on the hills that is the grid point itself.
    struct Case {
        const char* name;
        int n;
        float (*height)(int, int);
        bool all_hit;
    } cases[] = {{"hills", 32, Hill, true}, {"bumps", 16, Bump, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain* t = MakeTerrain(c.n, c.height);
        t->EntityPickMode(2);
        int misses = 0;
        for (int x = 0; x <= c.n; ++x)
            for (int z = 0; z <= c.n; ++z)
                for (const auto& [ox, oz] : {std::pair{0.0f, 0.0f}, {0.001f, 0.0013f}}) {
                    const float y = 30 * t->TerrainHeight(x, z);
                    const Line line({x + ox, y + 2, -z - oz}, {0, -4, 0});
                    const float expected = FirstHit(WholeTerrainSplit(*t, {line.o.x, line.o.y, -line.o.z}), line);
                    Entity* hit = Pick::LinePick(line.o.x, line.o.y, line.o.z, 0, -4, 0, 0);
                    if (!hit && x + ox <= c.n && z + oz <= c.n) ++misses; // past the far edges is off the grid
                    if ((hit != nullptr) != (expected < 1) ||
                        (hit && std::fabs(Pick::picked_time - expected) > 1e-5f)) {
                        ADD_FAILURE() << "grid point " << x << ", " << z << " + " << ox << ": picked "
                                      << (hit ? Pick::picked_time : 1) << ", the whole split " << expected;
                    } else if (hit && c.all_hit && ox == 0) {
                        EXPECT_NEAR(Pick::picked_y, y, 1e-3f);
                    }
                }
        if (c.all_hit) {
            EXPECT_EQ(misses, 0);
        }
        t->FreeEntity();
    }
}

TEST_F(TerrainGroundTest, PicksSkimmingABumpyGeosphereFindWhatTheWholeSplitGives) {
    // Pushed midpoints stand out of the sphere round the triangle they split, so the cull bounds a subtree by
    // the cone from the centre through its corners instead.
    Geosphere* g = BumpyGeosphere();
    g->EntityPickMode(2);
    std::mt19937 rng(3);
    std::normal_distribution<float> normal;
    int hits = 0, walls = 0;
    for (int i = 0; i < 300; ++i) {
        // From inside the band the heights span, across the ground and a little down.
        const Vector dir = Normalized(Vector(normal(rng), normal(rng), normal(rng)));
        const Vector across = Normalized(Cross(dir, Vector(normal(rng), normal(rng), normal(rng))));
        const Line line(dir * (1.03f * g->size), across * (0.5f * g->size) - dir * (0.05f * g->size));
        const float expected = FirstHit(WholeGeosphereSplit(*g, {line.o.x, line.o.y, -line.o.z}), line);
        Entity* hit = Pick::LinePick(line.o.x, line.o.y, line.o.z, line.d.x, line.d.y, line.d.z, 0);
        const float time = hit ? Pick::picked_time : 1;
        hits += expected < 1;
        // Never later than the whole split; sooner only on a wall closing a gap between faces (the southern
        // seams of the map), which stands square to the radius.
        EXPECT_LE(time, expected + 1e-5f) << "pick " << i;
        if (time < expected - 1e-5f) {
            const Vector at(Pick::picked_x, Pick::picked_y, Pick::picked_z);
            const Vector n(Pick::picked_nx, Pick::picked_ny, Pick::picked_nz);
            EXPECT_NEAR(Dot(n, Normalized(at)), 0, 1e-3f) << "pick " << i;
            ++walls;
        }
    }
    EXPECT_GT(hits, 150);
    EXPECT_LT(walls, 20);
}

TEST_F(TerrainGroundTest, AGeosphereRaisedAfterAQueryIsPickedWhereItStands) {
    // A spike far above the grid points round it, set after the cull first worked out its height bounds.
    Geosphere* g = Geosphere::CreateGeosphere(64);
    QueryOnce(g);
    g->ModifyGeosphere(21, 9, 10);
    g->EntityPickMode(2);
    // Its tip: the farthest corner of the whole split.
    Vector tip;
    for (const Tri& t : WholeGeosphereSplit(*g, {0, 0, 0}))
        for (const Vector& v : t)
            if (Length(v) > Length(tip)) tip = v;
    ASSERT_GT(Length(tip), 1.4f * g->size);
    // Lines across it just under the tip, each way round it.
    const Vector up = Normalized(tip), side = Normalized(Cross(up, Vector(0.2f, 1, 0.3f))), other = Cross(up, side);
    for (const Vector& across : {side, other, side * -1, other * -1}) {
        const Line line(tip - up * 0.5f - across * 6, across * 12);
        const float expected = FirstHit(WholeGeosphereSplit(*g, {line.o.x, line.o.y, -line.o.z}), line);
        ASSERT_LT(expected, 1);
        ASSERT_EQ(Pick::LinePick(line.o.x, line.o.y, line.o.z, line.d.x, line.d.y, line.d.z, 0), g);
        EXPECT_NEAR(Pick::picked_time, expected, 1e-5f);
    }
}

TEST(HeightRangeTest, BoundsHoldEveryHeightOfTheirBlockAfterChanges) {
    // Random heights on a grid that blocks of 4 do not divide; queries of every size, after single changes
    // kept up point by point, after wholesale writes made known, and with a NaN among the heights.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> h(-2, 3);
    const int side = 37;
    std::vector<float> height(size_t(side) * side);
    for (float& v : height)
        v = h(rng);
    HeightRange range;
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::uniform_int_distribution<int> p(0, side - 1);
        for (int k = 0; k < 400; ++k) {
            int a0 = p(rng), a1 = p(rng), b0 = p(rng), b1 = p(rng);
            if (a0 > a1) std::swap(a0, a1);
            if (b0 > b1) std::swap(b0, b1);
            float lo, hi;
            range.Range(height, side, a0, a1, b0, b1, lo, hi);
            for (int a = a0; a <= a1; ++a)
                for (int b = b0; b <= b1; ++b) {
                    const float v = height[size_t(a) * side + b];
                    if (std::isnan(v)) continue;
                    ASSERT_LE(lo, v) << a << ", " << b;
                    ASSERT_GE(hi, v) << a << ", " << b;
                }
        }
    };
    check("built");
    for (int k = 0; k < 50; ++k) {
        const int a = k * 7 % side, b = k * 11 % side;
        height[size_t(a) * side + b] = 10.0f * (k % 2 ? 1 : -1);
        range.Update(height, side, a, b);
    }
    check("kept up");
    for (float& v : height)
        v = h(rng) + 20;
    range.Invalidate();
    check("rebuilt");
    height[size_t(5) * side + 30] = NAN;
    range.Invalidate();
    check("with a NaN");
}

namespace {
constexpr int kSeededPicks = 120;

// With the heights handed out, before query i: low bumps, and a plateau over one quarter of the grid, higher
// than any before and on a different quarter each time, written straight into the array with nothing said to
// the terrain.
void RewriteThroughTheAddress(Terrain* t, int i) {
    float* height = TerrainFloat_(t, TERRAIN_height);
    const int side = static_cast<int>(t->size) + 1, half = side / 2;
    const int a0 = i % 2 * half, b0 = i / 2 % 2 * half;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b) {
            const bool raised = a >= a0 && a <= a0 + half && b >= b0 && b <= b0 + half;
            height[a * side + b] = raised ? 1 + 0.05f * float(i) + Hill(a, b) : 0.3f * Bump(a, b);
        }
}

// Bumpy geospheres whose heights turn points through the centre to the far side: at vsize 0.1 a patch of the
// map at -30, at vsize -1.5 every height above 2 / 3.
Terrain* PatchBelowTheCentre() {
    Geosphere* g = BumpyGeosphere(32);
    g->vsize = 0.1f;
    for (int x = 20; x <= 26; ++x)
        for (int z = 2; z <= 6; ++z)
            g->ModifyGeosphere(x, z, -30);
    return g;
}

Terrain* VsizeBelowZero() {
    Geosphere* g = BumpyGeosphere(32);
    g->vsize = -1.5f;
    return g;
}

// What one seeded run of picks and of falling, sliding balls gives: for each pick whether it hit and where,
// and for each ball where it ended up.
std::vector<float> SeededRun(Terrain* t, bool moving, bool handed_out, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1), side(-1, 1);
    std::vector<float> out;
    const float n = t->size;
    const bool planet = dynamic_cast<Geosphere*>(t) != nullptr;
    // A world point a little above the ground (local units), from the terrain's own space.
    auto near_ground = [&](float lift) {
        Vector local;
        if (planet) {
            const Vector dir = Normalized(Vector(side(rng), side(rng), side(rng)));
            local = dir * (n * (1 + t->vsize * unit(rng)) + lift);
        } else {
            const float gx = unit(rng) * n, gz = unit(rng) * n;
            local = Vector(gx, t->vsize * t->SurfaceHeight(gx, gz) + lift, -gz);
        }
        Entity::TFormPoint(local.x, local.y, local.z, t, nullptr);
        return Vector(Entity::tformed_x, Entity::tformed_y, Entity::tformed_z);
    };
    auto down_from = [&](const Vector& p) {
        return planet ? Normalized(Vector(t->EntityX(true), t->EntityY(true), t->EntityZ(true)) - p) : Vector(0, -1, 0);
    };
    t->EntityPickMode(2);
    for (int i = 0; i < kSeededPicks; ++i) {
        if (handed_out) RewriteThroughTheAddress(t, i);
        const Vector from = near_ground(2 * unit(rng));
        const Vector d = down_from(from) * (4 * unit(rng)) + Vector(side(rng), side(rng), side(rng)) * 3;
        Entity* hit = Pick::LinePick(from.x, from.y, from.z, d.x, d.y, d.z, 0.3f * unit(rng));
        if (hit)
            out.insert(out.end(), {1, Pick::picked_time, Pick::picked_x, Pick::picked_y, Pick::picked_z});
        else
            out.insert(out.end(), {0, 1, 0, 0, 0});
    }
    t->EntityPickMode(0);
    std::vector<std::pair<Pivot*, Vector>> balls;
    for (int i = 0; i < 12; ++i) {
        const Vector from = near_ground(1 + 2 * unit(rng));
        Pivot* ball = Pivot::CreatePivot();
        ball->PositionEntity(from.x, from.y, from.z);
        ball->EntityRadius(0.3f + 0.4f * unit(rng));
        ball->EntityType(1);
        balls.push_back({ball, down_from(from) * 0.3f + Vector(side(rng), 0, side(rng)) * 0.2f});
    }
    // Where each frame's sweep starts everything from, recorded over the scene as the camera's walk records it:
    // terrains are on no entity list, so the moving ground is swept from where it stood a frame before.
    std::function<void(Entity*)> record = [&](Entity* parent) {
        for (Entity* e : parent->child_list) {
            e->old_x = e->EntityX(true);
            e->old_y = e->EntityY(true);
            e->old_z = e->EntityZ(true);
            e->old_mat.Overwrite(e->mat);
            record(e);
        }
    };
    for (int f = 0; f < 30; ++f) {
        record(Global::root_ent);
        if (moving) {
            t->TranslateEntity(0.05f, 0.1f * std::sin(0.3f * float(f)), -0.04f);
            t->TurnEntity(0.4f, 0.7f, -0.3f);
        }
        for (const auto& [ball, step] : balls)
            ball->TranslateEntity(step.x, step.y, step.z);
        if (handed_out) RewriteThroughTheAddress(t, f / 4);
        Global::UpdateCollisions();
    }
    for (const auto& [ball, step] : balls) {
        out.insert(out.end(), {ball->EntityX(true), ball->EntityY(true), ball->EntityZ(true)});
        ball->FreeEntity();
    }
    return out;
}
} // namespace

TEST_F(TerrainGroundTest, TheCullDropsNothingThePicksAndMovesMeet) {
    // Seeded picks and sliding balls give the same with the collision recursions' cull as with the whole
    // split, on placed, turned and scaled ground and on a terrain moving under the balls (swept where it
    // stood at the start of each frame, picked where it stands).
    // With the heights handed out and rewritten through the address between queries, the cull reads only the
    // heights near each line and keeps wider subtrees for their parts to decide: the larger grid has subtrees
    // wide enough to be kept unchecked above a raised quarter they have not read.
    // Geosphere heights that put points below the centre leave subtrees that the cone through their corners
    // does not hold.
    struct Case {
        const char* name;
        bool planet, moving, handed_out;
        Vector at, turn, scale;
        int n = 16;
        Terrain* (*ground)() = nullptr; // in place of the bumps
    };
    const Vector at(-4, 2, 9), turn(-15, 60, 25), scale(1.3f, 0.8f, 1.1f);
    const Case cases[] = {
        {"placed terrain", false, false, false, {5, -3, 7}, {20, 35, -10}, {1.5f, 0.7f, 2}},
        {"placed geosphere", true, false, false, {-4, 2, 9}, {-15, 60, 25}, {1.3f, 0.8f, 1.1f}},
        {"moving terrain", false, true, false, {-6, 1, 4}, {10, -20, 5}, {1.2f, 1, 0.9f}},
        {"terrain, heights handed out", false, false, true, {5, -3, 7}, {20, 35, -10}, {1.5f, 0.7f, 2}},
        {"geosphere, heights handed out", true, false, true, {-4, 2, 9}, {-15, 60, 25}, {1.3f, 0.8f, 1.1f}},
        {"wide terrain, heights handed out", false, false, true, {5, -3, 7}, {20, 35, -10}, {1.5f, 0.7f, 2}, 64},
        {"geosphere, a patch below its centre", true, false, false, at, turn, scale, 16, PatchBelowTheCentre},
        {"geosphere, vsize below 0", true, false, false, at, turn, scale, 16, VsizeBelowZero},
    };
    Global::Collisions(1, 2, 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> runs[2];
        for (int cull = 0; cull < 2; ++cull) {
            Terrain* t = c.ground ? c.ground() : c.planet ? BumpyGeosphere() : MakeTerrain(c.n, Bump);
            t->PositionEntity(c.at.x, c.at.y, c.at.z);
            t->RotateEntity(c.turn.x, c.turn.y, c.turn.z);
            t->ScaleEntity(c.scale.x, c.scale.y, c.scale.z);
            t->EntityType(c.moving ? -2 : 2);
            Terrain::collision_cull = cull == 1;
            runs[cull] = SeededRun(t, c.moving, c.handed_out, 11);
            Terrain::collision_cull = true;
            t->FreeEntity();
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        int hits = 0;
        for (size_t k = 0; k < runs[0].size(); ++k) {
            EXPECT_NEAR(runs[1][k], runs[0][k], 1e-3f * std::max(1.0f, std::fabs(runs[0][k])))
                << "value " << k << " of " << runs[0].size();
            hits += k < 5 * kSeededPicks && k % 5 == 0 && runs[0][k] == 1;
        }
        EXPECT_GT(hits, 30);
    }
}

TEST_F(TerrainGroundTest, TheCullMeetsWhatAGeospheresHugeHeightReaches) {
    // One grid point raised a million or ten thousand million, or sunk a million: its long thin triangles reach
    // far out (or through the centre and out on the far side), and contacts with them are found well off them.
    // Seeded picks and balls passing where it leaves the ground meet the same with the cull as with the whole
    // split, whether the height was announced or written through the array.
    struct Case {
        const char* name;
        float h;
        bool through_address;
    } cases[] = {{"1e6, announced", 1e6f, false},
                 {"1e10, through the address", 1e10f, true},
                 {"-1e6, through the address", -1e6f, true}};
    Global::Collisions(1, 2, 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> runs[2];
        for (int cull = 0; cull < 2; ++cull) {
            Geosphere* g = Geosphere::CreateGeosphere(64);
            g->vsize = 0.1f;
            g->EntityType(2);
            g->EntityPickMode(2);
            const int side = static_cast<int>(g->size) + 1;
            float* height = c.through_address ? TerrainFloat_(g, TERRAIN_height) : g->height.data();
            for (int a = 0; a < side; ++a)
                for (int b = 0; b < side; ++b)
                    height[a * side + b] = 0.5f + 0.4f * std::sin(0.7f * a) * std::cos(0.5f * b);
            if (!c.through_address) g->HeightsChanged();
            QueryOnce(g);
            height[23 * side + 16] = c.h;
            if (!c.through_address) g->HeightsChanged();
            // Where it leaves the ground: the farthest corner of the whole split, brought back to the surface.
            Vector tip;
            for (const Tri& t : WholeGeosphereSplit(*g, {0, 0, 0}))
                for (const Vector& v : t)
                    if (Length(v) > Length(tip)) tip = v;
            const Vector foot = Normalized(tip) * (1.05f * g->size);
            Terrain::collision_cull = cull == 1;
            std::mt19937 rng(5);
            std::uniform_real_distribution<float> unit(0, 1), across(-1, 1);
            auto near_foot = [&] { return foot + Vector(across(rng), across(rng), across(rng)) * 8; };
            for (int i = 0; i < 100; ++i) {
                const Vector o = near_foot(), d = Vector(across(rng), across(rng), across(rng)) * 12;
                if (Pick::LinePick(o.x, o.y, o.z, d.x, d.y, d.z, rng() % 2 ? 0.0f : 0.5f))
                    runs[cull].insert(runs[cull].end(), {1, Pick::picked_x, Pick::picked_y, Pick::picked_z,
                                                         Pick::picked_nx, Pick::picked_ny, Pick::picked_nz});
                else
                    runs[cull].insert(runs[cull].end(), {0, 0, 0, 0, 0, 0, 0});
            }
            for (int i = 0; i < 20; ++i) {
                const Vector from = near_foot();
                Pivot* ball = Ball(from.x, from.y, from.z, 0.3f + 0.4f * unit(rng), 1);
                ball->TranslateEntity(3 * across(rng), 3 * across(rng), 3 * across(rng));
                Global::UpdateCollisions();
                runs[cull].insert(runs[cull].end(), {ball->EntityX(), ball->EntityY(), ball->EntityZ()});
                ball->FreeEntity();
            }
            Terrain::collision_cull = true;
            g->FreeEntity();
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        int hits = 0;
        for (size_t k = 0; k < runs[0].size(); ++k) {
            EXPECT_NEAR(runs[1][k], runs[0][k], 1e-4f * std::max(1.0f, std::fabs(runs[0][k]))) << "value " << k;
            hits += k < 700 && k % 7 == 0 && runs[0][k] == 1;
        }
        EXPECT_GT(hits, 20);
    }
}

TEST_F(TerrainGroundTest, HeightsWrittenThroughTheHandedOutAddressAreMet) {
    // The flat API hands out the height array; a spike written through it after the cull first worked out its
    // height bounds, with nothing said to the terrain, is picked where it stands.
    for (bool planet : {false, true}) {
        SCOPED_TRACE(planet ? "geosphere" : "terrain");
        Terrain* t = planet ? static_cast<Terrain*>(Geosphere::CreateGeosphere(64)) : Terrain::CreateTerrain(8);
        float* height = TerrainFloat_(t, TERRAIN_height);
        ASSERT_NE(height, nullptr);
        QueryOnce(t);
        t->EntityPickMode(2);
        const int side = static_cast<int>(t->size) + 1, a = planet ? 21 : 5, b = planet ? 9 : 3;
        height[a * side + b] = planet ? 10.0f : 0.2f;
        // Its tip: the farthest corner of the whole split.
        std::vector<Tri> whole = planet ? WholeGeosphereSplit(*static_cast<Geosphere*>(t), {0, 0, 0})
                                        : WholeTerrainSplit(*t, {float(a), 7, float(b)});
        Vector tip;
        for (const Tri& tri : whole)
            for (const Vector& v : tri)
                if ((planet ? Length(v) : v.y) > (planet ? Length(tip) : tip.y)) tip = v;
        const Vector up = planet ? Normalized(tip) : Vector(0, 1, 0);
        ASSERT_GT(Dot(tip, up), planet ? 1.4f * t->size : 5.9f);
        // A short line straight down onto it and, on the planet, lines across it just under the tip.
        const Vector side_a = Normalized(Cross(up, Vector(0.2f, 1, 0.3f))), side_b = Cross(up, side_a);
        std::vector<Line> lines = {Line(tip + up, up * -2)};
        if (planet) {
            lines.push_back(Line(tip - up * 0.5f - side_a * 6, side_a * 12));
            lines.push_back(Line(tip - up * 0.5f - side_b * 6, side_b * 12));
        }
        for (const Line& line : lines) {
            const float expected =
                FirstHit(planet ? WholeGeosphereSplit(*static_cast<Geosphere*>(t), {line.o.x, line.o.y, -line.o.z})
                                : WholeTerrainSplit(*t, {line.o.x, line.o.y, -line.o.z}),
                         line);
            ASSERT_LT(expected, 1);
            ASSERT_EQ(Pick::LinePick(line.o.x, line.o.y, line.o.z, line.d.x, line.d.y, line.d.z, 0), t);
            EXPECT_NEAR(Pick::picked_time, expected, 1e-5f);
        }
        t->FreeEntity();
    }
}

TEST_F(TerrainGroundTest, HeightsWrittenAsTheRoundCountWrapsAreMet) {
    // The round of checks runs through 2^32 queries and starts again: a mark left by a query that long ago must
    // not pass for the new round's, or a height written since is never seen.
    Terrain* t = Terrain::CreateTerrain(8);
    float* height = TerrainFloat_(t, TERRAIN_height);
    t->EntityPickMode(2);
    HeightRangePeer::set_round(t->height_range, 0);
    // Round 1 checks every block under a pick above the flat ground.
    ASSERT_EQ(Pick::LinePick(5, 5, -3, 0, -4, 0, 0), nullptr);
    ASSERT_EQ(HeightRangePeer::round(t->height_range), 1u);
    height[5 * 9 + 3] = 0.1f;
    HeightRangePeer::set_round(t->height_range, ~0u);
    ASSERT_EQ(Pick::LinePick(5, 5, -3, 0, -4, 0, 0), t);
    EXPECT_EQ(HeightRangePeer::round(t->height_range), 1u);
    EXPECT_NEAR(Pick::picked_y, 3, 1e-4f);
    t->FreeEntity();
}

TEST_F(TerrainGroundTest, CrackWallsReachNoLowerThanTheCellsBesideThem) {
    // Bumpy ground with a pit far off in one corner: the walls closing the gaps between neighbours of
    // different depth near a ball hang down to the ground beside them, not into the pit.
    Terrain* t = MakeTerrain(16, Bump);
    t->ModifyTerrain(16, 16, -100);
    CollisionInfo info;
    info.SetMove({3.3f, 20, -4.6f}, {3.6f, 0, -4.4f});
    info.radius = 0.5f;
    t->TreeCheck(info);
    const MeshCollider& tree = *t->c_col_tree;
    int walls = 0;
    float lowest = INFINITY;
    for (const ColTriangle& tri : tree.triangles) {
        const Vector &p = tree.vertices[tri.a], &q = tree.vertices[tri.b], &r = tree.vertices[tri.c];
        lowest = std::min({lowest, p.y, q.y, r.y});
        walls += std::fabs(Cross(q - p, r - p).y) < 1e-6f * Length(Cross(q - p, r - p));
    }
    EXPECT_GT(walls, 0);
    EXPECT_GE(lowest, 0);
    t->FreeEntity();
}

namespace {
constexpr int kRunBatches = 150, kBatchValues = 1 + 10 * 8 + 8 * 3;

// One long run of writes on a terrain of grid n, as an editor or a hostile script would make them: plateaus 100
// high, pits down to -100, single heights anywhere, and heights of +-1e10 (or, broken, NaN and infinities too)
// put back a few batches later; written straight into the handed-out array with nothing said to the terrain, or
// announced. After each batch: picks from above, across and under the ground, then one frame of balls sliding
// above and under it. What each batch gave, kBatchValues each: 1 when every height was finite, else 0; for each
// pick whether it hit and its time, point and normal; for each ball where it ended up.
std::vector<float> WriteRun(int n, bool raw, bool broken, uint32_t seed) {
    Terrain* t = Terrain::CreateTerrain(n);
    t->EntityType(2);
    t->EntityPickMode(2);
    const int side = n + 1;
    float* address = raw ? TerrainFloat_(t, TERRAIN_height) : nullptr;
    auto write = [&](int a, int b, float v) {
        if (raw)
            address[a * side + b] = v;
        else
            t->ModifyTerrain(a, b, v);
    };
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1), across(-1, 1);
    std::uniform_int_distribution<int> point(0, n);
    struct PutBack {
        int a, b;
        float h;
        int batch;
    };
    std::vector<PutBack> huge;
    std::vector<Pivot*> balls;
    for (int i = 0; i < 8; ++i) {
        balls.push_back(Pivot::CreatePivot());
        balls.back()->EntityType(1);
    }
    std::vector<float> out;
    for (int batch = 0; batch < kRunBatches; ++batch) {
        for (auto k = huge.begin(); k != huge.end();)
            if (k->batch == batch) {
                write(k->a, k->b, k->h);
                k = huge.erase(k);
            } else {
                ++k;
            }
        for (int w = 0, writes = 1 + int(rng() % 4); w < writes; ++w) {
            const int a = point(rng), b = point(rng), kind = int(rng() % 5);
            if (kind <= 1) {
                // A plateau 100 high or a pit, over a patch of up to an eighth of the grid a side.
                const int wa = int(rng() % (n / 8 + 1)), wb = int(rng() % (n / 8 + 1));
                const float h = kind == 0 ? 100 : -100 * unit(rng);
                for (int x = a; x <= std::min(a + wa, n); ++x)
                    for (int z = b; z <= std::min(b + wb, n); ++z)
                        write(x, z, h);
            } else if (kind == 2) {
                write(a, b, 200 * unit(rng) - 100);
            } else if (kind == 3) {
                for (int k = 0; k < 8; ++k)
                    write(point(rng), point(rng), unit(rng));
            } else if (huge.size() < 2) {
                const float far[] = {1e10f, -1e10f, NAN, INFINITY, -INFINITY};
                huge.push_back({a, b, t->TerrainHeight(a, b), batch + 1 + int(rng() % 3)});
                write(a, b, far[rng() % (broken ? 5 : 2)]);
            }
        }
        bool finite = true;
        for (const PutBack& k : huge)
            finite = finite && std::isfinite(t->TerrainHeight(k.a, k.b));
        out.push_back(finite);
        // The ground under a grid point, in local units.
        auto ground = [&](float x, float z) { return t->vsize * t->TerrainHeight(int(x), int(z)); };
        for (int i = 0; i < 10; ++i) {
            const float x = unit(rng) * n, z = unit(rng) * n, radius = rng() % 2 ? 0.0f : 0.7f * unit(rng);
            Vector o, d;
            switch (i % 5) {
            case 0: // from above everything, down and a little across
                o = Vector(x, 3100, -z);
                d = Vector(4 * across(rng), -6200, 4 * across(rng));
                break;
            case 1: // level, at any height from the pits to the plateaus
                o = Vector(x, 3100 * across(rng), -z);
                d = Vector(n / 2 * across(rng), 0, n / 2 * across(rng));
                break;
            case 2: // short, from a little above or below the ground
                o = Vector(x, ground(x, z) + 6 * across(rng), -z);
                d = Vector(4 * across(rng), 4 * across(rng), 4 * across(rng));
                break;
            case 3: // level under the ground, where only walls stand
                o = Vector(x, ground(x, z) - 100 * unit(rng), -z);
                d = Vector(n / 2 * across(rng), 0, n / 2 * across(rng));
                break;
            default: // slanted through the ground
                o = Vector(x, ground(x, z) + 200 * across(rng), -z);
                d = Vector(n * across(rng), 400 * across(rng), n * across(rng));
            }
            if (Pick::LinePick(o.x, o.y, o.z, d.x, d.y, d.z, radius))
                out.insert(out.end(), {1, Pick::picked_time, Pick::picked_x, Pick::picked_y, Pick::picked_z,
                                       Pick::picked_nx, Pick::picked_ny, Pick::picked_nz});
            else
                out.insert(out.end(), {0, 1, 0, 0, 0, 0, 0, 0});
        }
        for (Pivot* ball : balls) {
            const float x = unit(rng) * n, z = unit(rng) * n;
            const float y = ground(x, z) + (rng() % 2 ? 2 * across(rng) : -100 * unit(rng));
            ball->EntityRadius(0.3f + 0.5f * unit(rng));
            ball->PositionEntity(x, y, -z);
            ball->old_x = x;
            ball->old_y = y;
            ball->old_z = -z;
            ball->TranslateEntity(3 * across(rng), 3 * across(rng), 3 * across(rng));
        }
        Global::UpdateCollisions();
        for (Pivot* ball : balls)
            out.insert(out.end(), {ball->EntityX(), ball->EntityY(), ball->EntityZ()});
    }
    for (Pivot* ball : balls)
        ball->FreeEntity();
    t->FreeEntity();
    return out;
}
} // namespace

TEST_F(TerrainGroundTest, TheCullAgreesAfterLongRunsOfWrites) {
    // The bounds the cull relies on have been kept up through hundreds of writes through the array, some of them
    // seen only by the queries that happened to pass near them: what the queries meet must still be what the
    // whole split gives for the heights as they stand, walls under the ground included. Broken heights may
    // give anything but a crash or a hang, and once put back the answers agree again.
    struct Case {
        const char* name;
        int n;
        bool broken;
    } cases[] = {{"32", 32, false}, {"64", 64, false}, {"32, NaN and infinities put back", 32, true}};
    Global::Collisions(1, 2, 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> runs[2];
        for (int cull = 0; cull < 2; ++cull) {
            Terrain::collision_cull = cull == 1;
            runs[cull] = WriteRun(c.n, true, c.broken, 3);
            Terrain::collision_cull = true;
        }
        ASSERT_EQ(runs[0].size(), size_t(kRunBatches * kBatchValues));
        ASSERT_EQ(runs[1].size(), runs[0].size());
        int differ = 0, compared = 0;
        for (int batch = 0; batch < kRunBatches; ++batch) {
            const float* whole = &runs[0][size_t(batch) * kBatchValues];
            const float* culled = &runs[1][size_t(batch) * kBatchValues];
            if (whole[0] != 1) continue;
            ++compared;
            for (int k = 1; k < kBatchValues; ++k)
                if (!(std::fabs(culled[k] - whole[k]) <= 1e-4f * std::max(1.0f, std::fabs(whole[k]))) && ++differ <= 10)
                    ADD_FAILURE() << "batch " << batch << ", value " << k << ": " << culled[k] << ", whole split "
                                  << whole[k];
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(compared, kRunBatches / 4);
    }
}
