// Steep and bumpy ground: balls dropped onto terrains and a geosphere come to rest on them, and short picks
// find what the split of the whole terrain would give, however little of it a query's tree holds.
#include "CollisionFixture.h"
#include "HeightRangePeer.h"
#include "engine/api/Binding.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The ground of a terrain whose split reaches the grid's own triangles, worked out from the grid alone: every
// cell cut in two along the diagonal whose ends (x, z) have x + z of the same parity as the grid size, as the
// diagonal of the two roots, (0, n) to (n, 0), has; each triangle in the tree's space (z the other way round)
// with its front up.
std::vector<Tri> GridTriangles(const Terrain& t) {
    std::vector<Tri> out;
    const int n = static_cast<int>(t.size);
    auto at = [&](int x, int z) { return Vector(float(x), t.vsize * t.TerrainHeight(x, z), -float(z)); };
    auto push = [&](Vector a, Vector b, Vector c) {
        if (Cross(b - a, c - a).y < 0) std::swap(b, c);
        out.push_back({a, b, c});
    };
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z) {
            const Vector p00 = at(x, z), p10 = at(x + 1, z), p01 = at(x, z + 1), p11 = at(x + 1, z + 1);
            if ((x + z) % 2 == n % 2) {
                push(p00, p10, p11);
                push(p00, p11, p01);
            } else {
                push(p10, p11, p01);
                push(p10, p01, p00);
            }
        }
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

TEST_F(TerrainGroundTest, ABallMeetsTheGridsOwnGroundWhereTheSplitWouldOnceStopShortOfIt) {
    // A grid of 4 with two grid points, (2, 3) and (1, 3), standing 30 high, and thresholds that split points
    // only within 2.3 of the eye: split around the line's start, the triangle beside a ball rolling under the
    // peak stopped a level short of the other, and the ground under the ball changed with every move. Whatever
    // the thresholds, the ground the query reaches is the grid's own triangles: each frame ends where the same
    // move against them ends.
    Global::Collisions(1, 2, 2, 2);
    Terrain* t = Terrain::CreateTerrain(4);
    t->ModifyTerrain(2, 3, 1);
    t->ModifyTerrain(1, 3, 1);
    std::fill(t->level2dzsize, t->level2dzsize + 21, 0.0f);
    t->level2dzsize[0] = t->level2dzsize[1] = 1;
    t->level2dzsize[2] = float(3e-9 * 2.3 * 2.3);
    t->level2dzsize[3] = float(3e-9 * 40 * 40);
    t->EntityType(2);
    const auto ground = TreeOf(GridTriangles(*t));
    struct Roll {
        Vector from, step;
    } rolls[] = {{{0.3f, 0.501f, -1.5f}, {0.1f, -0.01f, -0.04f}}, {{1, 31, -3}, {0.1f, -0.3f, 0}}};
    for (const Roll& r : rolls) {
        Pivot* ball = Ball(r.from.x, r.from.y, r.from.z, 0.5f, 1);
        Vector expected = r.from;
        int touching = 0;
        for (int frame = 0; frame < 30; ++frame) {
            Fall({{ball, r.step}}, 1);
            expected = MoveAgainst(*ground, expected, expected + r.step, Vector(0.5f, 0.5f, 0.5f), 2);
            touching += ball->CountCollisions() > 0;
            ASSERT_NEAR(ball->EntityX(), expected.x, 1e-4f) << "frame " << frame;
            ASSERT_NEAR(ball->EntityY(), expected.y, 1e-4f) << "frame " << frame;
            ASSERT_NEAR(ball->EntityZ(), expected.z, 1e-4f) << "frame " << frame;
        }
        EXPECT_GT(touching, 10);
        ball->FreeEntity();
    }
}

TEST_F(TerrainGroundTest, ShortPicksFindWhatTheWholeSplitGives) {
    // Picks 4 units long from 2 above each grid point, and just beside it. What they find is the grid's own
    // triangles, worked out from the heights alone; on the hills that is the grid point itself.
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
                    const float expected = FirstHit(GridTriangles(*t), line);
                    Entity* hit = Pick::LinePick(line.o.x, line.o.y, line.o.z, 0, -4, 0, 0);
                    if (!hit && x + ox <= c.n && z + oz <= c.n) ++misses; // past the far edges is off the grid
                    if ((hit != nullptr) != (expected < 1) ||
                        (hit && std::fabs(Pick::picked_time - expected) > 1e-5f)) {
                        ADD_FAILURE() << "grid point " << x << ", " << z << " + " << ox << ": picked "
                                      << (hit ? Pick::picked_time : 1) << ", the grid's triangles " << expected;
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
        // Its tip: the farthest corner of the whole split (the grid's own triangles on the terrain).
        std::vector<Tri> whole =
            planet ? WholeGeosphereSplit(*static_cast<Geosphere*>(t), {0, 0, 0}) : GridTriangles(*t);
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
                                : GridTriangles(*t),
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

TEST_F(TerrainGroundTest, TheTreeAroundABallHasNoCrackToWallAndReachesNoLowerThanTheCellsBesideIt) {
    // Bumpy ground with a pit far off in one corner. Every triangle the query may reach is split alike, so no
    // two neighbours of different depth meet where it looks: the tree holds the grid's own triangles near the
    // ball and no wall, and nothing of it reaches down into the pit.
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
        // Corners on grid points, one cell apart.
        for (const Vector& v : {p, q, r}) {
            EXPECT_EQ(v.x, std::floor(v.x));
            EXPECT_EQ(v.z, std::floor(v.z));
        }
        EXPECT_LE(std::max({std::fabs(p.x - q.x), std::fabs(q.x - r.x), std::fabs(r.x - p.x)}), 1);
    }
    EXPECT_GT(tree.triangles.size(), 4u);
    EXPECT_EQ(walls, 0);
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

namespace {
// The point of triangle a b c nearest p.
Vector NearestOnTriangle(const Vector& p, const Vector& a, const Vector& b, const Vector& c) {
    const Vector ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// How far p lies from the nearest of tris.
float DistanceTo(const std::vector<Tri>& tris, const Vector& p) {
    float best = INFINITY;
    for (const Tri& t : tris)
        best = std::min(best, Length(p - NearestOnTriangle(p, t[0], t[1], t[2])));
    return best;
}

// A local point of t (API convention) in the world, and back.
Vector ToWorld(const Terrain& t, const Vector& v) {
    Entity::TFormPoint(v.x, v.y, v.z, &t, nullptr);
    return {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
}
Vector ToLocal(const Terrain& t, const Vector& v) {
    Entity::TFormPoint(v.x, v.y, v.z, nullptr, &t);
    return {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
}

// The triangles of the latest drawing pass (grid space: z the other way round from the API's).
std::vector<Tri> DrawnTriangles() {
    std::vector<Tri> out;
    const std::vector<float>& v = Terrain::vertex_data;
    for (size_t k = 0; k + 24 <= v.size(); k += 24)
        out.push_back({Vector(v[k], v[k + 1], v[k + 2]), Vector(v[k + 8], v[k + 9], v[k + 10]),
                       Vector(v[k + 16], v[k + 17], v[k + 18])});
    return out;
}

// The height of the drawn triangle holding grid point (gx, gz) across, or NaN when none does.
float DrawnHeight(const std::vector<Tri>& drawn, float gx, float gz) {
    for (const Tri& t : drawn) {
        const double x0 = t[0].x, z0 = t[0].z, x1 = t[1].x - x0, z1 = t[1].z - z0, x2 = t[2].x - x0, z2 = t[2].z - z0;
        const double det = x1 * z2 - x2 * z1;
        if (det == 0) continue;
        const double u = ((gx - x0) * z2 - x2 * (gz - z0)) / det, w = (x1 * (gz - z0) - (gx - x0) * z1) / det;
        if (u < -1e-6 || w < -1e-6 || u + w > 1 + 1e-6) continue;
        return float(t[0].y + u * (t[1].y - t[0].y) + w * (t[2].y - t[0].y));
    }
    return NAN;
}

Camera* OpenEye(const Vector& at) {
    Camera* cam = Camera::CreateCamera();
    cam->PositionEntity(at.x, at.y, at.z);
    for (auto& plane : cam->frustum) {
        plane[0] = plane[1] = plane[2] = 0;
        plane[3] = 1;
    }
    return cam;
}
} // namespace

TEST_F(TerrainGroundTest, NearTheCameraABallRestsOnTheDrawnGroundAndAPickMeetsIt) {
    // Drawing, collision and picks split the grid by one rule and give a point between grid points the ground
    // of its cell: within a few units of the camera a ball comes to rest the clearance above the triangles the
    // camera is drawn, and a pick straight down meets them, on grids the halving divides evenly and on those it
    // does not (100, 513, 1000), placed as they come, scaled and turned.
    Global::Collisions(1, 2, 2, 1);
    struct Ground {
        const char* name;
        float (*height)(int, int);
    } grounds[] = {{"slope", [](int x, int z) { return 0.01f * x + 0.005f * z; }},
                   {"steep hills", [](int x, int z) { return Hill(x, z); }}};
    struct Placing {
        const char* name;
        Vector at, turn, scale;
    } placings[] = {{"plain", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                    {"scaled", {-40, 3, 25}, {0, 0, 0}, {2.5f, 0.6f, 1.5f}},
                    {"turned", {30, -5, -12}, {12, 35, -8}, {1, 1, 1}}};
    const float radius = 0.5f;
    for (int n : {16, 32, 64, 100, 256, 513, 1000, 1024})
        for (const Ground& g : grounds) {
            Terrain* t = Terrain::CreateTerrain(n);
            for (int x = 0; x <= n; ++x)
                for (int z = 0; z <= n; ++z)
                    t->height[size_t(x) * (n + 1) + z] = g.height(x, z);
            t->UpdateNormals();
            t->EntityType(2);
            t->EntityPickMode(2);
            for (const Placing& p : placings) {
                SCOPED_TRACE(testing::Message() << n << ", " << g.name << ", " << p.name);
                t->PositionEntity(p.at.x, p.at.y, p.at.z);
                t->RotateEntity(p.turn.x, p.turn.y, p.turn.z);
                t->ScaleEntity(p.scale.x, p.scale.y, p.scale.z);
                const float cx = 0.37f * n + 0.21f, cz = 0.58f * n + 0.13f;
                Camera* cam = OpenEye(ToWorld(*t, {cx, t->vsize * t->SurfaceHeight(cx, cz) + 2, -cz}));
                t->eyepoint = cam;
                t->RecreateROAM();
                std::vector<Tri> drawn, near;
                for (const Tri& tri : DrawnTriangles())
                    if (std::fabs(tri[0].x - cx) < 5 && std::fabs(tri[0].z - cz) < 5) {
                        drawn.push_back(tri);
                        Tri w;
                        for (int k = 0; k < 3; ++k)
                            w[k] = ToWorld(*t, {tri[k].x, tri[k].y, -tri[k].z});
                        near.push_back(w);
                    }
                float worst_pick = 0, worst_rest = 0;
                for (const auto& [ox, oz] : {std::pair{0.0f, 0.0f}, {0.6f, -0.45f}, {-0.8f, 0.35f}, {0.25f, 0.9f}}) {
                    const float gx = cx + ox, gz = cz + oz, y = DrawnHeight(drawn, gx, gz);
                    ASSERT_TRUE(std::isfinite(y)) << "nothing drawn at " << gx << ", " << gz;
                    // Straight down in the terrain's own space.
                    const Vector o = ToWorld(*t, {gx, y + 3, -gz}), e = ToWorld(*t, {gx, y - 3, -gz});
                    ASSERT_EQ(Pick::LinePick(o.x, o.y, o.z, e.x - o.x, e.y - o.y, e.z - o.z, 0), t);
                    const Vector at = ToLocal(*t, {Pick::picked_x, Pick::picked_y, Pick::picked_z});
                    worst_pick = std::max(worst_pick, std::fabs(at.y - DrawnHeight(drawn, at.x, -at.z)));
                    // A ball dropped onto the same point stops on the drawn ground, from clear of the steepest
                    // hill (3 units a step) by half its radius.
                    const Vector top = ToWorld(*t, {gx, y, -gz});
                    Pivot* ball = Ball(top.x, top.y + 2.5f / std::min(1.0f, p.scale.y), top.z, radius, 1);
                    int rests = 0;
                    for (int frame = 0; frame < 8; ++frame) {
                        Fall({{ball, Vector(0, -0.5f, 0)}}, 1);
                        if (!ball->CountCollisions()) continue;
                        ++rests;
                        const Vector c(ball->EntityX(), ball->EntityY(), ball->EntityZ());
                        worst_rest = std::max(worst_rest, std::fabs(DistanceTo(near, c) - (radius + 0.001f)));
                    }
                    EXPECT_GT(rests, 0) << "at " << gx << ", " << gz;
                    ball->FreeEntity();
                }
                EXPECT_LE(worst_pick, 0.002f);
                EXPECT_LE(worst_rest, 2e-4f);
                t->eyepoint = nullptr;
                cam->FreeEntity();
            }
            t->FreeEntity();
        }
}

TEST_F(TerrainGroundTest, ABallLandingOnABumpyFlatTerrainStaysOnIt) {
    // The shared 16 x 16 terrain of 2.7 units of relief over 529: a ball of radius 8.85 falling 6 units a
    // frame met the ground in frame 3 and went through it in frame 4, whose tree, split around the new start,
    // had the ground under it higher. At any speed it comes to rest on the grid's own triangles and stays there.
    const std::vector<float> heights = ReadNumbers(GRELMOTH_COLLISION_DIR "/terrain-16-bumpy-heights.txt");
    ASSERT_EQ(heights.size(), 17u * 17u);
    const float radius = 8.85104179f;
    for (float speed : {3.0f, 6.0f, 11.0f, 25.0f}) {
        SCOPED_TRACE(testing::Message() << speed << " a frame");
        ResetEngine();
        Global::Collisions(1, 2, 2, 2);
        Terrain* t = TerrainOf(16, heights);
        t->ScaleEntity(33.0760498f, 0.103821732f, 33.0760498f);
        t->EntityType(2);
        std::vector<Tri> ground;
        for (const Tri& tri : GridTriangles(*t))
            ground.push_back({ToWorld(*t, tri[0]), ToWorld(*t, tri[1]), ToWorld(*t, tri[2])});
        Pivot* ball = Ball(334.27f, 32, -233.75f, radius, 1);
        int resting = 0;
        for (int frame = 0; frame < 60 / speed + 8; ++frame) {
            RecordFrame();
            ball->TranslateEntity(0, -speed, 0);
            Global::UpdateCollisions();
            const Vector c(ball->EntityX(), ball->EntityY(), ball->EntityZ());
            ASSERT_GT(c.y, t->TerrainY(c.x, c.y, c.z) * 0.103821732f) << "frame " << frame;
            ASSERT_GE(DistanceTo(ground, c), radius - 1e-3f) << "frame " << frame;
            resting += ball->CountCollisions() > 0;
        }
        EXPECT_GE(resting, 5);
    }
}

TEST_F(TerrainGroundTest, BodiesLandingOnSmallTerrainsAnywhereStayOnThem) {
    // Seeded terrains of 4 to 32 cells a side, bumpy, placed up to a million units out, scaled and turned;
    // balls and ellipsoids of many sizes fall onto them at many speeds, a little across. No centre ever ends
    // below the ground round it.
    std::mt19937 rng(69);
    std::uniform_real_distribution<float> unit(0, 1), side(-1, 1);
    int landed = 0, bodies = 0;
    for (int i = 0; i < 160; ++i) {
        ResetEngine();
        Global::Collisions(1, 2, 2, 2);
        const int n = 4 + int(rng() % 29);
        Terrain* t = Terrain::CreateTerrain(n);
        const float relief = 0.02f + 0.3f * unit(rng);
        for (int x = 0; x <= n; ++x)
            for (int z = 0; z <= n; ++z)
                t->ModifyTerrain(x, z, relief * unit(rng));
        const float far = std::pow(10.0f, 6 * unit(rng));
        const Vector at(far * side(rng), far * side(rng), far * side(rng));
        const float sxz = 0.3f * std::pow(100.0f, unit(rng)), sy = 0.05f * std::pow(60.0f, unit(rng));
        t->PositionEntity(at.x, at.y, at.z);
        t->RotateEntity(25 * side(rng), 180 * side(rng), 25 * side(rng));
        t->ScaleEntity(sxz * (0.7f + 0.6f * unit(rng)), sy, sxz * (0.7f + 0.6f * unit(rng)));
        t->EntityType(2);
        const float extent = n * sxz;
        std::vector<Pivot*> balls;
        std::vector<Vector> steps;
        for (int b = 0; b < 3; ++b) {
            const float gx = n * (0.15f + 0.7f * unit(rng)), gz = n * (0.15f + 0.7f * unit(rng));
            const Vector start = ToWorld(*t, {gx, t->vsize * (relief + 0.1f) + 2 / sy, -gz});
            // Far out the contacts allow four float steps at the place's size: bodies are larger than that.
            const float r = std::max(0.05f * extent * std::pow(0.01f, unit(rng)), 2e-6f * far + 0.05f);
            const float ry = b == 2 ? r * (0.4f + 2.6f * unit(rng)) : r;
            // Clear of the ground, turned up to 25 degrees, within its reach.
            Pivot* ball = Ball(start.x, start.y + 1.6f * std::max(r, ry), start.z, r, 1);
            ball->EntityRadius(r, ry);
            balls.push_back(ball);
            const float speed = (0.02f + unit(rng)) * std::max(r, 0.05f * extent);
            steps.push_back(Vector(0.2f * speed * side(rng), -speed, 0.2f * speed * side(rng)));
        }
        bool off[3] = {};
        for (int frame = 0; frame < 40; ++frame) {
            RecordFrame();
            for (size_t b = 0; b < balls.size(); ++b)
                balls[b]->TranslateEntity(steps[b].x, steps[b].y, steps[b].z);
            Global::UpdateCollisions();
            for (size_t b = 0; b < balls.size(); ++b) {
                Pivot* ball = balls[b];
                const Vector c = ToLocal(*t, {ball->EntityX(), ball->EntityY(), ball->EntityZ()});
                // A body that rolls off the grid falls past its edge, and may come back under it from the side.
                if (c.x < 0 || c.x > n || -c.z < 0 || -c.z > n) off[b] = true;
                if (off[b]) continue;
                // The local point carries the rounding of the place's size into the terrain's units.
                const float slack =
                    4e-7f * (std::fabs(at.x) + std::fabs(at.y) + std::fabs(at.z) + extent) / std::min(sy, sxz * 0.7f);
                // The ground under a point lies on a triangle whose corners stand on the cells within a
                // cell's diagonal of it: never lower than the lowest grid point two cells round it.
                float lowest = INFINITY;
                for (int x = int(c.x) - 2; x <= int(c.x) + 3; ++x)
                    for (int z = int(-c.z) - 2; z <= int(-c.z) + 3; ++z)
                        lowest = std::min(lowest, t->vsize * t->TerrainHeight(x, z));
                ASSERT_GE(c.y, lowest - slack)
                    << "terrain " << i << " (" << n << " a side at " << at.x << ", " << at.y << ", " << at.z
                    << ", scale " << sxz << ", " << sy << "), body of radius " << ball->radius_x << ", frame " << frame;
            }
        }
        for (Pivot* ball : balls) {
            ++bodies;
            landed += ball->CountCollisions() > 0;
        }
    }
    EXPECT_GT(landed, bodies / 2);
}

TEST_F(TerrainGroundTest, TerrainYIsTheHeightOfTheGroundPicksMeet) {
    // The split cuts half the cells along one diagonal and half along the other; TerrainY cuts each as the split
    // does, so the height it gives is where a pick straight down meets the ground, in cells of either kind. On
    // grids the halving does not divide evenly, and on those whose thresholds stop the split a level above the
    // grid's own triangles, it follows the split's triangles as well.
    struct Case {
        const char* name;
        int n;
        float (*height)(int, int);
    } cases[] = {{"hills, 16", 16, Hill},    {"bumps, 32", 32, Bump},   {"hills, 100", 100, Hill},
                 {"bumps, 256", 256, Bump},  {"hills, 513", 513, Hill}, {"hills, 1000", 1000, Hill},
                 {"hills, 1024", 1024, Hill}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain* t = Terrain::CreateTerrain(c.n);
        for (int x = 0; x <= c.n; ++x)
            for (int z = 0; z <= c.n; ++z)
                t->height[size_t(x) * (c.n + 1) + z] = c.height(x, z);
        t->UpdateNormals();
        t->EntityPickMode(2);
        float worst = 0;
        for (int i = 0; i < 300; ++i) {
            const float x = unit(rng) * c.n, z = unit(rng) * c.n;
            ASSERT_EQ(Pick::LinePick(x, 40, -z, 0, -80, 0, 0), t);
            worst = std::max(worst, std::fabs(t->TerrainY(x, 0, -z) - Pick::picked_y));
        }
        EXPECT_LE(worst, 1e-3f);
        t->FreeEntity();
    }
}
