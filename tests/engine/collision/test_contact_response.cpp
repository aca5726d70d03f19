// Slides that must follow the move along walls, floors and creases wherever they are, allowances that follow the
// rounding of the coordinates along a contact's normal, and contacts made by hand.
#include "CollisionFixture.h"
#include "engine/collision/EntityCollider.h"
#include "engine/collision/Pick.h"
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

// The cube -1..1 seen from inside.
std::vector<Tri> UnitRoom() {
    std::vector<Tri> t;
    AddFace(t, {0, -1, 0}, {0, 0, 1}, {1, 0, 0});
    AddFace(t, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    AddFace(t, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    AddFace(t, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    AddFace(t, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
    AddFace(t, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
    return t;
}

// p in the space of the placement t, worked out in double precision.
void LocalOf(const Transform& t, const Vector& p, double out[3]) {
    const double a[3][3] = {{t.m.i.x, t.m.j.x, t.m.k.x}, {t.m.i.y, t.m.j.y, t.m.k.y}, {t.m.i.z, t.m.j.z, t.m.k.z}};
    const double w[3] = {double(p.x) - t.v.x, double(p.y) - t.v.y, double(p.z) - t.v.z};
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    for (int c = 0; c < 3; ++c) {
        double b[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                b[r][k] = k == c ? w[r] : a[r][k];
        out[c] = det(b) / d;
    }
}
} // namespace

class ContactResponseTest : public CollisionPassTest {};

TEST_F(ContactResponseTest, ThePlayerWalkingIntoAWallAtASmallAngleSlidesAlongItAtAnyDistance) {
    // The game's player (2.4 x 8, sliding, pulled down 1 a frame onto a floor) walks 1 a frame into a wall and a
    // little along it: 0.45 degrees near the origin and at 4,000 units, 1.8 at 65,536, 7 at a million, each an
    // exact number of float steps there. Every frame it goes on along the wall by what it walks along it.
    struct Place {
        float at, along;
    };
    for (const Place& place :
         {Place{0, 0.0078125f}, Place{4000, 0.0078125f}, Place{65536, 0.03125f}, Place{1000000, 0.125f}}) {
        for (float y0 : {0.0f, place.at}) {
            SCOPED_TRACE(testing::Message() << "at " << place.at << ", floor at y = " << y0);
            ResetEngine();
            Global::Collisions(1, 2, 2, 2);
            const float x0 = place.at;
            std::vector<Tri> tris;
            AddFace(tris, {x0, y0, x0}, {0, 0, 200}, {200, 0, 0});      // the floor
            AddFace(tris, {x0, y0, x0 + 20}, {0, 200, 0}, {200, 0, 0}); // the wall, facing -z
            MeshOf(tris, 2);
            Pivot* player = Ball(x0, y0 + 8, x0, 2.4f, 1);
            player->EntityRadius(2.4f, 8);
            for (int frame = 0; frame < 60; ++frame) {
                RecordFrame();
                const float x = player->EntityX();
                player->PositionEntity(x + place.along, player->EntityY() - 1, player->EntityZ() + 1);
                Global::UpdateCollisions();
                ASSERT_EQ(player->EntityX(), x + place.along) << "frame " << frame;
            }
            EXPECT_LT(player->EntityZ(), x0 + 20 - 2.4f); // it did reach the wall
            EXPECT_GT(player->EntityZ(), x0 + 20 - 2.4f - 0.01f - 8 * FloatStep(x0));
        }
    }
}

TEST_F(ContactResponseTest, AHorizontalSlideStopsInAVerticalCrease) {
    // A ball resting against one wall, nearer it than the push-out, moved into the corner it makes with another
    // wall and up or down: it meets the other wall half-way, and the slide left runs straight up or down the
    // crease, which a slide limited by the horizontal length of the move does not take.
    for (float x0 : {0.0f, 700.0f, 5000.0f}) {
        std::vector<Tri> walls;
        AddFace(walls, {x0, x0, x0}, {0, 10, 0}, {0, 0, 10}); // x = x0, facing +x
        AddFace(walls, {x0, x0, x0}, {10, 0, 0}, {0, 10, 0}); // z = x0, facing +z
        auto tree = TreeOf(walls);
        for (float gap : {0.0002f, 0.0005f, 0.0009f}) {
            for (float rise : {0.5f, -0.5f}) {
                SCOPED_TRACE(testing::Message() << "at " << x0 << ", " << gap << " off the wall, rising " << rise);
                const Vector from{x0 + 1.5f, x0, x0 + 1 + gap};
                const Vector end = MoveAgainst(*tree, from, from + Vector(-1, rise, -0.05f), {1, 1, 1}, 3);
                EXPECT_NEAR(end.x - x0, 1.001f, 2e-3f);
                EXPECT_NEAR(end.y - from.y, rise / 2, 1e-3f); // where the second wall was met
                EXPECT_GE(end.z - x0, 1.0f);
            }
        }
    }
}

TEST_F(ContactResponseTest, ABodyRestingOnAFloorFarOutStartsAWalkOfTwoFloatStepsAFrame) {
    // A ball, the player and three ellipsoids pulled down 1 a frame onto a floor, then walked two float steps of
    // their position a frame (near the origin 1/128): they go all the way.
    const Vector shapes[] = {{2.4f, 2.4f, 2.4f}, {2.4f, 8, 2.4f}, {0.5f, 5, 0.5f}, {4, 0.04f, 4}, {10, 0.1f, 10}};
    for (float x0 : {0.0f, 8193.0f, 100000.0f, 1000000.0f}) {
        for (const Vector& radii : shapes) {
            SCOPED_TRACE(testing::Message() << "at " << x0 << ", radii " << radii.x << " x " << radii.y);
            ResetEngine();
            Global::Collisions(1, 2, 2, 2);
            std::vector<Tri> floor;
            AddFace(floor, {x0, x0, x0}, {0, 0, 500}, {500, 0, 0});
            MeshOf(floor, 2);
            Pivot* body = Ball(x0, x0 + radii.y + 0.5f, x0, radii.x, 1);
            body->EntityRadius(radii.x, radii.y);
            for (int frame = 0; frame < 5; ++frame) {
                RecordFrame();
                body->TranslateEntity(0, -1, 0);
                Global::UpdateCollisions();
            }
            const float pace = std::max(2 * static_cast<float>(FloatStep(x0)), 0.0078125f);
            const float start = body->EntityX();
            for (int frame = 0; frame < 30; ++frame) {
                RecordFrame();
                body->PositionEntity(body->EntityX() + pace, body->EntityY() - 1, body->EntityZ());
                Global::UpdateCollisions();
            }
            EXPECT_EQ(body->EntityX() - start, 30 * pace);
            EXPECT_GE(body->EntityY() - x0, radii.y);
        }
    }
}

TEST_F(ContactResponseTest, ThePlayerRestsOnAFloorAtHeightZeroAsCloseFarOutAsAtTheOrigin) {
    // Only the floor's height is rounded along its normal, and it is 0: the player stands 0.001 of the scaled
    // space above it however far out in x and z.
    for (float x0 : {0.0f, 100000.0f, 1000000.0f}) {
        SCOPED_TRACE(testing::Message() << "x and z at " << x0);
        ResetEngine();
        Global::Collisions(1, 2, 2, 2);
        std::vector<Tri> floor;
        AddFace(floor, {x0, 0, x0}, {0, 0, 500}, {500, 0, 0});
        MeshOf(floor, 2);
        Pivot* player = Ball(x0 + 3, 8.5f, x0 - 7, 2.4f, 1);
        player->EntityRadius(2.4f, 8);
        for (int frame = 0; frame < 40; ++frame) {
            RecordFrame();
            player->PositionEntity(player->EntityX() + 0.3f, player->EntityY() - 1, player->EntityZ() + 0.2f);
            Global::UpdateCollisions();
            if (frame >= 5) {
                ASSERT_GE(player->EntityY(), 8) << "frame " << frame;
                ASSERT_LE(player->EntityY(), 8 + 0.001f * 8 / 2.4f + 1e-5f) << "frame " << frame;
            }
        }
    }
}

TEST_F(ContactResponseTest, SmallBallsStayInARoomPlacedTurnedAndScaledFarOut) {
    // Balls of radius 0.001 to 0.03, and some of 0.5 to 1.5, walked and pulled down in a room its entity places,
    // turns and scales (by as little as 5 and as much as 80 on an axis), standing still or drifting: no centre
    // ever ends beyond one of the room's walls, floor or ceiling, as the placement puts them.
    for (float x0 : {0.0f, 100000.0f, 1000000.0f}) {
        for (int drifting = 0; drifting < 2; ++drifting) {
            std::mt19937 rng(68001);
            std::uniform_real_distribution<float> unit(0, 1), sym(-1, 1);
            int outside = 0;
            double worst = -INFINITY;
            for (int run = 0; run < 80; ++run) {
                ResetEngine();
                Global::Collisions(1, 2, 2, 2);
                Mesh* room = MeshOf(UnitRoom(), drifting ? -2 : 2);
                const double scale[3] = {20 + 60 * unit(rng), 5 + 10 * unit(rng), 5 + 10 * unit(rng)};
                room->ScaleEntity(scale[0], scale[1], scale[2]);
                room->TurnEntity(30 * sym(rng), 180 * sym(rng), 30 * sym(rng));
                room->PositionEntity(x0, x0 / 2, -x0);
                const float radius = run % 4 == 3 ? 0.5f + unit(rng) : 0.001f + 0.03f * unit(rng);
                Pivot* ball = Ball(x0, x0 / 2, -x0, radius, 1);
                const float heading = 6.2831853f * unit(rng), pace = 0.3f + 1.2f * unit(rng);
                const Vector drift = Vector(sym(rng), sym(rng), sym(rng)) * 0.05f;
                bool out = false;
                for (int frame = 0; frame < 150; ++frame) {
                    RecordFrame();
                    if (drifting) room->TranslateEntity(drift.x, drift.y, drift.z, true);
                    const float h = heading + 0.3f * std::sin(0.1f * frame);
                    ball->PositionEntity(ball->EntityX() + pace * std::cos(h), ball->EntityY() - 1,
                                         ball->EntityZ() + pace * std::sin(h));
                    Global::UpdateCollisions();
                    double local[3];
                    LocalOf(EntityTransform(room->mat), {ball->EntityX(), ball->EntityY(), ball->EntityZ()}, local);
                    for (int a = 0; a < 3; ++a) {
                        const double beyond = (std::fabs(local[a]) - 1) * scale[a];
                        worst = std::max(worst, beyond);
                        out |= beyond > 0;
                    }
                }
                outside += out;
            }
            EXPECT_EQ(outside, 0) << "of 80 runs at " << x0 << (drifting ? ", drifting" : "") << ": the worst ended "
                                  << worst << " beyond a wall";
        }
    }
}

TEST_F(ContactResponseTest, APickStartingInsideASphereBeyondTheAllowanceMissesItHoweverLongTheLine) {
    Pivot* sphere = Pivot::CreatePivot();
    sphere->EntityRadius(1);
    sphere->EntityPickMode(1);
    for (float length : {10.0f, 9000.0f, 1e6f}) {
        SCOPED_TRACE(testing::Message() << "line of " << length);
        EXPECT_EQ(Pick::LinePick(1 - 0.0005f, 0, 0, -length, 0, 0), sphere); // within 0.001: a touching start
        EXPECT_EQ(Pick::LinePick(1 - 0.002f, 0, 0, -length, 0, 0), nullptr);
        EXPECT_EQ(Pick::LinePick(1 - 0.003f, 0, 0, -length, 0, 0), nullptr);
    }
}

TEST_F(ContactResponseTest, ALineThatPassedAShapeBeforeItsStartDoesNotMeetIt) {
    // A ray along x from just above a sphere of radius 1 at the origin, moving away from it: its line crossed the
    // sphere's top before it began, entering where the tangent plane lies a hair behind the start.
    Pivot* sphere = Pivot::CreatePivot();
    sphere->EntityRadius(1);
    sphere->EntityPickMode(1);
    for (float x : {1.0f, 0.1f, 0.02f}) {
        EXPECT_EQ(Pick::LinePick(x, 0.99999994f, 0, 10, 0, 0), nullptr) << "from x = " << x;
        Collision c;
        EXPECT_FALSE(c.SphereCollide(Line({x, 0.99999994f, 0}, {10, 0, 0}), 0, {0, 0, 0}, 1)) << "from x = " << x;
    }
    // Starting inside it, the ray still meets it where it begins.
    EXPECT_EQ(Pick::LinePick(0, 0.9999f, 0, 10, 0, 0), sphere);
    EXPECT_EQ(Pick::PickedTime(), 0);
    sphere->FreeEntity();

    // A ball resting on a box a million units out, walked a float step a frame: the box's far edge, whose
    // cylinder the walk's line crossed long before it began, does not hold it.
    Global::Collisions(1, 2, 3, 2);
    Pivot* block = Block(2);
    block->PositionEntity(1e6f, 1e6f, 1e6f);
    Pivot* ball = Ball(1e6f - 1.5f, 1e6f + 5, 1e6f + 1, 0.7f, 1);
    for (int frame = 0; frame < 10; ++frame) {
        RecordFrame();
        ball->TranslateEntity(0, -0.5f, 0);
        Global::UpdateCollisions();
    }
    const float x = ball->EntityX();
    for (int frame = 0; frame < 20; ++frame) {
        RecordFrame();
        ball->PositionEntity(ball->EntityX() + 0.0625f, ball->EntityY() - 0.5f, ball->EntityZ());
        Global::UpdateCollisions();
    }
    EXPECT_EQ(ball->EntityX() - x, 20 * 0.0625f);
}

TEST(ContactByHand, AContactMadeByHandPutsItsPlaneAtItsTime) {
    // A contact met 0.0005 behind the start is taken at time 0 with its plane behind it.
    Collision touching;
    const Line line({0, 0, 0.0005f}, {0, 0, 10});
    ASSERT_TRUE(touching.TriangleCollide(line, 1, {-5, -5, 1}, {-5, 5, 1}, {5, 5, 1}));
    EXPECT_EQ(touching.time, 0);
    EXPECT_LT(touching.PlaneTime(), 0);
    // Given a time by hand, a copy no longer keeps the old plane; made by hand, it says where its plane is.
    Collision later = touching;
    later.time = 0.5f;
    EXPECT_EQ(later.PlaneTime(), 0.5);
    later.Set(0.25f, 0, 0, -1);
    EXPECT_EQ(later.PlaneTime(), 0.25);
    EXPECT_EQ(later.depth, 0);
    CollisionInfo info({0, 0, 10}, {0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(info.CollisionResponse(later, 1));
    EXPECT_NEAR(info.sv.z, 2.5f - 0.001f, 1e-5f);
}
