// Balls smaller than the rounding of their coordinates: far out, and near the origin on moves long enough to reach
// far out, a move that starts clear of a face and crosses it meets the face, one of its edges or one of its corners.
#include "CollisionFixture.h"
#include "engine/collision/EntityCollider.h"
#include "engine/collision/Rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// A quad centred at c with half-sides u and v, its front face towards u x v.
void AddFace(std::vector<Tri>& tris, const Vector& c, const Vector& u, const Vector& v) {
    AddQuad(tris, c - u - v, c + u - v, c + u + v, c - u + v);
}

// The cube of half size h about c, its faces outwards, or inwards for a room.
std::vector<Tri> Cube(const Vector& c, float h, bool room = false) {
    const float s = room ? -1.0f : 1.0f;
    std::vector<Tri> t;
    AddFace(t, c + Vector(0, h, 0), Vector(0, 0, h) * s, Vector(h, 0, 0));
    AddFace(t, c + Vector(0, -h, 0), Vector(h, 0, 0) * s, Vector(0, 0, h));
    AddFace(t, c + Vector(h, 0, 0), Vector(0, h, 0) * s, Vector(0, 0, h));
    AddFace(t, c + Vector(-h, 0, 0), Vector(0, 0, h) * s, Vector(0, h, 0));
    AddFace(t, c + Vector(0, 0, h), Vector(h, 0, 0) * s, Vector(0, h, 0));
    AddFace(t, c + Vector(0, 0, -h), Vector(0, h, 0) * s, Vector(h, 0, 0));
    return t;
}

// How far p lies inside the unit-scaled placement t of the cube -h..h on every axis (negative: outside).
double DepthInside(const Transform& t, const Vector& p, double h) {
    // The placement is a turn about y and a shift: its inverse is the transpose.
    const double w[3] = {double(p.x) - t.v.x, double(p.y) - t.v.y, double(p.z) - t.v.z};
    const Vector* axes[3] = {&t.m.i, &t.m.j, &t.m.k};
    double depth = INFINITY;
    for (const Vector* a : axes)
        depth = std::min(depth, h - std::fabs(w[0] * a->x + w[1] * a->y + w[2] * a->z));
    return depth;
}
} // namespace

class SmallBallsTest : public CollisionPassTest {};

TEST_F(SmallBallsTest, ABallAimedAtATopFaceNearItsEdgeFarOutStopsOnIt) {
    // A cube of half size 2 at (D, D, -D), plain or turned 30 degrees about y; a ball stopped by it, moved 2 to 10
    // units at a point of its top face within 0.3 of an edge, 10 to 80 degrees above the face. The face widened to
    // the rounding out there met the line beyond the face's edges, and the edges, met at the ball's own radius,
    // left a gap: up to a tenth of such moves ended inside the cube.
    struct Cell {
        float at, radius;
    };
    for (const Cell& cell : {Cell{1e5f, 0.001f}, Cell{1e6f, 0.001f}, Cell{1e6f, 0.01f}, Cell{1e6f, 0.03f}})
        for (float turn : {0.0f, 30.0f}) {
            SCOPED_TRACE(testing::Message() << "radius " << cell.radius << " at " << cell.at << ", turned " << turn);
            std::mt19937 rng(74001);
            std::uniform_real_distribution<float> unit(0, 1);
            int inside = 0;
            double deepest = -INFINITY;
            for (int k = 0; k < 150; ++k) {
                ResetEngine();
                Global::Collisions(1, 2, 2, 1);
                Mesh* cube = MeshOf(Cube({0, 0, 0}, 2), 2);
                cube->TurnEntity(0, turn, 0);
                cube->PositionEntity(cell.at, cell.at, -cell.at);
                const Transform place = EntityTransform(cube->mat);
                const float along = -2 + 4 * unit(rng), in = 2 - 0.3f * unit(rng);
                const int edge = static_cast<int>(4 * unit(rng)) % 4;
                const Vector aim = place * (edge < 2 ? Vector(along, 2, edge == 0 ? in : -in)
                                                     : Vector(edge == 2 ? in : -in, 2, along));
                const float length = 2 + 8 * unit(rng), rise = (10 + 70 * unit(rng)) * 0.0174532925f,
                            heading = 6.2831853f * unit(rng);
                const Vector dir(std::cos(rise) * std::cos(heading), -std::sin(rise),
                                 std::cos(rise) * std::sin(heading));
                const Vector from = aim - dir * (0.6f * length), to = aim + dir * (0.4f * length);
                Pivot* ball = Ball(from.x, from.y, from.z, cell.radius, 1);
                RecordFrame();
                ball->PositionEntity(to.x, to.y, to.z);
                Global::UpdateCollisions();
                const double depth = DepthInside(place, {ball->EntityX(), ball->EntityY(), ball->EntityZ()}, 2);
                deepest = std::max(deepest, depth);
                inside += depth > 0;
            }
            EXPECT_EQ(inside, 0) << "of 150 moves; the deepest ended " << deepest << " inside";
        }
}

TEST_F(SmallBallsTest, ASmallBallDroppedOnASteepTerrainFarOutRestsOnIt) {
    // The shared steep terrain (2.5 units of relief over 9.3), placed far out along x or along all three axes: a
    // ball of radius 0.005 to 0.03 dropped 8 units a frame met the ground, stopped above it, and in the next frame
    // passed it with no contact, ending 17 below.
    const std::vector<float> heights = ReadNumbers(GRELMOTH_COLLISION_DIR "/terrain-16-steep-far-heights.txt");
    ASSERT_EQ(heights.size(), 17u * 17u);
    for (float x0 : {0.0f, 131072.0f, 524288.0f, 1e6f})
        for (bool every_axis : {false, true})
            for (float radius : {0.005f, 0.01f, 0.03f}) {
                SCOPED_TRACE(testing::Message()
                             << "radius " << radius << " at " << x0 << (every_axis ? " on every axis" : " along x"));
                ResetEngine();
                Global::Collisions(1, 2, 2, 2);
                Terrain* ground = TerrainOf(16, heights);
                ground->ScaleEntity(0.58f, 10.9f, 0.58f);
                const Vector at(x0, every_axis ? x0 : 0, every_axis ? -x0 : 0);
                ground->PositionEntity(at.x, at.y, at.z);
                ground->EntityType(2);
                Pivot* ball = Ball(at.x + 4.6f, at.y + 20, at.z - 4.7f, radius, 1);
                double above = INFINITY;
                for (int frame = 0; frame < 8; ++frame) {
                    RecordFrame();
                    ball->TranslateEntity(0.2f, -8, -0.3f);
                    Global::UpdateCollisions();
                    const float y = ball->EntityY();
                    above = double(y) - (double(at.y) + 10.9 * ground->TerrainY(ball->EntityX(), y, ball->EntityZ()));
                    ASSERT_GT(above, 0) << "frame " << frame;
                }
                // Resting on the ground: kept off it along the slope's normal by its radius, the push-out (four
                // times the rounding along the normal) and the rounding of its position out there, a few float
                // steps; on slopes of up to 60 degrees, twice that upwards.
                const float size = std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)}) + 20;
                EXPECT_LT(above, 2 * (radius + 0.01 + 10 * FloatStep(size)));
            }
}

TEST_F(SmallBallsTest, ABallRestingBesideAWallIsNotMovedThroughItByALongMove) {
    // A ball of radius 1e-4 to 0.004 resting 0.001 off a wall at x = 3 (where a slide leaves it), moved 40,000 or
    // 100,000 units into it in one frame, straight or at 45 degrees, stopped or sliding. The wall is met at the
    // rounding of the far end of the move, which puts the resting start behind the widened wall: that was refused,
    // and the ball went through. The wall is a placed mesh, a mesh given in the world, or a corner of two walls.
    std::mt19937 rng(74003);
    std::uniform_real_distribution<float> unit(0, 1);
    int through = 0;
    for (int k = 0; k < 48; ++k) {
        ResetEngine();
        Global::Collisions(1, 2, 2, k % 2 ? 2 : 1);
        const int kind = k % 3;
        std::vector<Tri> tris;
        if (kind == 0) {
            AddFace(tris, {0, 0, 0}, {0, 0, 50}, {0, 50, 0}); // facing -x
            MeshOf(tris, 2)->PositionEntity(3, 0, 0);
        } else {
            AddFace(tris, {3, 0, 0}, {0, 0, 50}, {0, 50, 0});
            if (kind == 2) AddFace(tris, {0, 0, 3}, {0, 50, 0}, {50, 0, 0}); // z = 3, facing -z
            MeshOf(tris, 2);
        }
        const float radius = 0.0001f + 0.0039f * unit(rng);
        const float x = 3 - radius - 0.001f, z = kind == 2 ? x : 5 * unit(rng) - 2.5f;
        const float length = (k / 3) % 2 ? 40000.0f : 100000.0f;
        const bool slanted = (k / 6) % 2;
        Pivot* ball = Ball(x, unit(rng), z, radius, 1);
        RecordFrame();
        ball->PositionEntity(x + (slanted ? 0.70710678f * length : length), ball->EntityY(),
                             z + (slanted ? 0.70710678f * length : 0));
        Global::UpdateCollisions();
        const bool passed = ball->EntityX() > 3 || (kind == 2 && ball->EntityZ() > 3);
        EXPECT_FALSE(passed) << "move " << k << ": radius " << radius << ", " << length
                             << (slanted ? " at 45 degrees" : " straight") << ", ended at " << ball->EntityX() << ", "
                             << ball->EntityZ();
        through += passed;
    }
    EXPECT_EQ(through, 0);

    // Balls of 0.001 to 0.006 resting in the corner of a room 20 across (or 0.5 from it), pushed 36,000 to 100,000
    // units into it, stopped or sliding: none leaves the room, wherever it is.
    for (float at : {0.0f, 1000.0f, 10000.0f}) {
        std::mt19937 room_rng(74004);
        int left = 0;
        for (int k = 0; k < 120; ++k) {
            ResetEngine();
            Global::Collisions(1, 2, 2, 1 + k % 3);
            MeshOf(Cube({0, 0, 0}, 10, true), 2)->PositionEntity(at, at, at);
            const float radius = 0.001f + 0.005f * unit(room_rng);
            const float up = k % 2 ? 1.0f : -1.0f;
            const float off = k % 4 < 2 ? radius + 0.001f : radius + 0.001f + 0.5f * unit(room_rng);
            const Vector p = Vector(at + 10, at + 10 * up, at + 10) - Vector(1, up, 1) * off;
            Pivot* ball = Ball(p.x, p.y, p.z, radius, 1);
            const Vector d =
                Normalized(Vector(1 + 0.2f * unit(room_rng), up * (0.2f + unit(room_rng)), 1 + 0.2f * unit(room_rng))) *
                (36000 + 64000 * unit(room_rng));
            RecordFrame();
            ball->PositionEntity(p.x + d.x, p.y + d.y, p.z + d.z);
            Global::UpdateCollisions();
            left += std::fabs(ball->EntityX() - at) > 10 || std::fabs(ball->EntityY() - at) > 10 ||
                    std::fabs(ball->EntityZ() - at) > 10;
        }
        EXPECT_EQ(left, 0) << "of 120 balls in the room at " << at;
    }
}
