// Balls, ellipsoids and the player's shape walking, falling and sliding into walls, floors, corners and creases,
// from the origin out to a million units, where a float step grows past the 0.001 that a slide keeps off a wall:
// whatever the distance, a centre never ends a move behind a surface it started in front of.
#include "CollisionFixture.h"
#include "engine/collision/Rounding.h"
#include "engine/collision/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// How far a centre may end inside its radius of a surface on each axis, for an ellipsoid of radii at coordinates up
// to size: a move may start that little behind a contact plane, 0.001 or, where floats cannot hold 0.001, a few float
// steps of the space in which the ellipsoid's y is scaled to make it a sphere.
Vector Slack(float size, const Vector& radii = {1, 1, 1}) {
    const float y_scale = radii.x / radii.y;
    const float m = 0.001f + 4 * FloatStep(std::max(size, size * y_scale));
    return {m, m / y_scale, m};
}

// A quad centred at c with half-sides u and v, its front face towards u x v.
void AddFace(std::vector<Tri>& tris, const Vector& c, const Vector& u, const Vector& v) {
    AddQuad(tris, c - u - v, c + u - v, c + u + v, c - u + v);
}

Vector Axis(int a, float length) {
    return {a == 0 ? length : 0, a == 1 ? length : 0, a == 2 ? length : 0};
}
float Get(const Vector& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// The six faces of the box lo-hi, their fronts looking in (a room) or out (a block).
std::vector<Tri> BoxTris(const Vector& lo, const Vector& hi, bool room) {
    std::vector<Tri> tris;
    const Vector mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        const Vector u = Axis(b, Get(half, b)), v = Axis(c, Get(half, c));
        for (int side = 0; side < 2; ++side) {
            const Vector centre = mid + Axis(a, side ? Get(half, a) : -Get(half, a));
            // u x v points along +a: the low face of a room and the high face of a block look that way.
            const bool along = (side == 0) == room;
            if (along)
                AddFace(tris, centre, u, v);
            else
                AddFace(tris, centre, v, u);
        }
    }
    return tris;
}

// How far p lies inside the room lo-hi beyond radii less slack, on its worst side: negative when the centre ends
// too deep in a wall, or beyond it.
float Clearance(const Vector& p, const Vector& lo, const Vector& hi, const Vector& radii, const Vector& slack) {
    float worst = INFINITY;
    for (int a = 0; a < 3; ++a) {
        const float low = Get(p, a) - Get(lo, a), high = Get(hi, a) - Get(p, a);
        worst = std::min({worst, low - Get(radii, a) + Get(slack, a), high - Get(radii, a) + Get(slack, a), low, high});
    }
    return worst;
}

// How far the centre of e lies from a block 4 x 2 x 4 about (x0, x0, x0).
double BoxDistance(const Entity* e, float x0) {
    const double p[3] = {e->EntityX(), e->EntityY(), e->EntityZ()}, half[3] = {2, 1, 2};
    double dd = 0;
    for (int a = 0; a < 3; ++a) {
        const double out = std::fabs(p[a] - x0) - half[a];
        if (out > 0) dd += out * out;
    }
    return std::sqrt(dd);
}

// Distances from the origin: near it, around the 8,192 units where a float step outgrows 0.001, and far out.
constexpr float kPlaces[] = {0, 5000, 9000, 40000, 65536, 100000, 300000, 1000000};
} // namespace

class FarContactsTest : public CollisionPassTest {};

TEST_F(FarContactsTest, ABallWalkedIntoAWallStopsInFrontOfItAtAnyDistance) {
    // A ball of radius 2.4 moved 1 a frame at a wall 40 units ahead that faces it.
    for (float x0 : kPlaces) {
        for (int response : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "from x = " << x0 << ", response " << response);
            ResetEngine();
            Global::Collisions(1, 2, 2, response);
            const float wall = x0 + 40;
            std::vector<Tri> tris;
            AddFace(tris, {wall, 0, 0}, {0, 0, 100}, {0, 100, 0}); // looks towards -x
            MeshOf(tris, 2);
            Pivot* ball = Ball(x0, 0, 0, 2.4f, 1);
            for (int frame = 0; frame < 60; ++frame) {
                RecordFrame();
                ball->PositionEntity(ball->EntityX() + 1, 0, 0);
                Global::UpdateCollisions();
                ASSERT_LE(ball->EntityX(), wall - 2.4f + Slack(wall).x) << "frame " << frame;
            }
            EXPECT_GE(ball->EntityX(), wall - 2.4f - 0.002f - 8 * FloatStep(wall));
        }
    }
}

TEST_F(FarContactsTest, ThePlayersShapeStaysInARoomWhereverTheRoomIs) {
    // The game's player: an ellipsoid 2.4 x 8 that walks 0.3 to 1.5 a frame and falls 1, sliding, in a room of
    // 80 x 40 x 80, into its walls and corners. The room is placed by its entity, or built where it stands.
    const Vector radii{2.4f, 8, 2.4f};
    std::mt19937 rng(65001);
    std::uniform_real_distribution<float> turn(0, 6.2831853f), pace(0.3f, 1.5f), spot(-30, 30);
    for (float x0 : kPlaces) {
        for (int placed = 0; placed < 2; ++placed) {
            SCOPED_TRACE(testing::Message() << "room at " << x0 << (placed ? ", placed" : ", built there"));
            const Vector at{x0, x0 / 2, -x0};
            const Vector lo = at + Vector(-40, 0, -40), hi = at + Vector(40, 40, 40);
            ResetEngine();
            Global::Collisions(1, 2, 2, 2);
            if (placed) {
                Mesh* room = MeshOf(BoxTris({-40, 0, -40}, {40, 40, 40}, true), 2);
                room->PositionEntity(at.x, at.y, at.z);
            } else {
                MeshOf(BoxTris(lo, hi, true), 2);
            }
            int worst_walk = -1;
            float worst = INFINITY;
            for (int walk = 0; walk < 20; ++walk) {
                Pivot* player = Ball(at.x + spot(rng), at.y + 8.5f, at.z + spot(rng), radii.x, 1);
                player->EntityRadius(radii.x, radii.y);
                const float heading = turn(rng);
                for (int frame = 0; frame < 80; ++frame) {
                    const float h = heading + 0.3f * std::sin(0.1f * frame), speed = pace(rng);
                    RecordFrame();
                    player->PositionEntity(player->EntityX() + speed * std::cos(h), player->EntityY() - 1,
                                           player->EntityZ() + speed * std::sin(h));
                    Global::UpdateCollisions();
                    const float c = Clearance({player->EntityX(), player->EntityY(), player->EntityZ()}, lo, hi, radii,
                                              Slack(std::fabs(x0) + 40, radii));
                    if (c < worst) {
                        worst = c;
                        worst_walk = walk;
                    }
                }
                player->FreeEntity();
            }
            EXPECT_GE(worst, 0) << "walk " << worst_walk;
        }
    }
}

TEST_F(FarContactsTest, BallsAndEllipsoidsSlidingIntoACornerStayOutOfItsFloorAndWalls) {
    // Eight moves in a row, each from where the last ended, into the corner of a floor and two walls, with long
    // and short steps and both responses.
    std::mt19937 rng(65002);
    std::uniform_real_distribution<float> unit(0, 1);
    const Vector lo{0, 0, 0}, hi{50, 50, 50};
    for (float x0 : kPlaces) {
        const Vector at{x0, -x0, x0 / 3};
        const auto tree = TreeOf(BoxTris(at + lo, at + hi, true));
        int faults = 0, moves = 0;
        for (int run = 0; run < 400; ++run) {
            const float r = 0.05f + 3 * unit(rng);
            const Vector radii{r, run % 2 ? r : r * (0.5f + 2 * unit(rng)), r};
            const int response = run % 3 == 0 ? 1 : 2;
            const float reach = run % 4 == 0 ? 40.0f : 2.0f;
            Vector p = at + Vector(radii.x + 6 * unit(rng), radii.y + 6 * unit(rng), radii.z + 6 * unit(rng));
            for (int step = 0; step < 8; ++step) {
                const Vector target = p - Vector(reach * unit(rng), reach * unit(rng), reach * unit(rng));
                p = MoveAgainst(*tree, p, target, radii, response);
                ++moves;
                if (Clearance(p - at, lo, hi, radii, Slack(std::fabs(x0) + 50, radii)) < 0 && ++faults <= 5)
                    ADD_FAILURE() << "at " << x0 << ": radii " << radii.x << " x " << radii.y << ", response "
                                  << response << ", step " << step << " ends at (" << p.x - at.x << ", " << p.y - at.y
                                  << ", " << p.z - at.z << ") from the corner";
            }
        }
        EXPECT_EQ(faults, 0) << "of " << moves << " moves at " << x0;
    }
}

TEST_F(FarContactsTest, BallsFallOntoABoxAndATerrainFarOutAndStayOnThem) {
    // A box of collision method 3 and a level terrain, both far from the origin: a ball dropped on the box and an
    // ellipsoid dropped on the terrain, then walked over them, never end deeper in them than the slack.
    for (float x0 : kPlaces) {
        SCOPED_TRACE(testing::Message() << "at " << x0);
        ResetEngine();
        Global::Collisions(1, 2, 3, 2);
        Global::Collisions(1, 3, 2, 2);
        Pivot* block = Block(2); // 4 x 2 x 4, its top at y = 1
        block->PositionEntity(x0, x0, x0);
        Terrain* ground = Terrain::CreateTerrain(16);
        ground->EntityType(3);
        for (int x = 0; x <= 16; ++x)
            for (int z = 0; z <= 16; ++z)
                ground->ModifyTerrain(x, z, 0.1f);
        ground->ScaleEntity(4, 1, 4);
        ground->PositionEntity(-x0, x0, -x0); // the grid runs to +x and -z from here; its surface is 3 up
        const Vector radii{0.7f, 1.4f, 0.7f};
        Pivot* on_block = Ball(x0 - 1.5f, x0 + 5, x0 + 1, 0.7f, 1);
        Pivot* on_ground = Ball(-x0 + 10, x0 + 20, -x0 - 10, radii.x, 1);
        on_ground->EntityRadius(radii.x, radii.y);
        for (int frame = 0; frame < 60; ++frame) {
            RecordFrame();
            on_block->PositionEntity(on_block->EntityX() + 0.05f, on_block->EntityY() - 0.5f, on_block->EntityZ());
            on_ground->PositionEntity(on_ground->EntityX() + 0.2f, on_ground->EntityY() - 1.5f,
                                      on_ground->EntityZ() - 0.1f);
            Global::UpdateCollisions();
            // Measured to the box itself: the walk's float steps out here (two of 0.03 for each 0.05) take the ball
            // over the box's edge, where it rests on the edge, not on the top face's plane.
            ASSERT_GE(BoxDistance(on_block, x0), 0.7f - Slack(x0 + 10).y) << "frame " << frame;
            ASSERT_GE(on_ground->EntityY() - (x0 + 3), radii.y - Slack(x0 + 60, radii).y) << "frame " << frame;
        }
        // And they rest on them, kept off by the push-out and the rounding of their last positions.
        EXPECT_LE(BoxDistance(on_block, x0), 0.7f + 2 * Slack(x0 + 10).y);
        EXPECT_LE(on_ground->EntityY() - (x0 + 3), radii.y + 2 * Slack(x0 + 60, radii).y);
    }
}
