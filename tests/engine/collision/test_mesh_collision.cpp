// The collision pass against meshes: exact resting heights, slides, corners, slopes, stale trees and moving
// destinations.
#include "CollisionFixture.h"
#include "engine/collision/MeshCollider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Degrees are turned to radians with pi cut to 3.14159265; the slope's normal below and the
// standing height are checked against sines and cosines computed the same way.
const float kTan20 = std::tan(20 * 3.14159265f / 180);

// By default this is a 100-wide square at height y = 0. Smaller squares use half = 1, for edges at
// ±1.
std::vector<Tri> FloorTris(float y = 0, float half = 50) {
    std::vector<Tri> tris;
    AddQuad(tris, {-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half});
    return tris;
}

std::vector<Tri> SlopeTris() { // rises towards +x at 20 degrees
    std::vector<Tri> tris;
    // Corners at x = ±10 sit at ±10·tan20, so the slope passes through y = 0 at x = 0. The
    // standing height later is measured from that point.
    AddQuad(tris, {-10, -10 * kTan20, -10}, {-10, -10 * kTan20, 10}, {10, 10 * kTan20, 10}, {10, 10 * kTan20, -10});
    return tris;
}
} // namespace

TEST_F(CollisionPassTest, BallDroppedOnAFloorMeshRestsAtTheExactHeight) {
    struct Case {
        float rx, ry;
        int response;
        float want_y;
    } cases[] = {{0.5f, 0.5f, 1, 0.501f}, {0.5f, 0.5f, 2, 0.501f}, {0.5f, 1, 2, 1.002f}, {0.5f, 1, 3, 1.002f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << "x" << c.ry << " response " << c.response);
        ResetEngine();
        Global::Collisions(1, 2, 2, c.response);
        Mesh* floor = MeshOf(FloorTris(), 2);
        Pivot* ball = Ball(1, 4, 2, c.rx, 1);
        ball->EntityRadius(c.rx, c.ry);
        Drop(ball, -4);
        EXPECT_FLOAT_EQ(ball->EntityY(), c.want_y);
        EXPECT_EQ(ball->EntityX(), 1);
        EXPECT_EQ(ball->EntityZ(), 2);
        // A straight drop onto one flat quad must record exactly one contact, on surface 1, at the
        // floor's y of 0 with an upward normal.
        ASSERT_EQ(ball->CountCollisions(), 1);
        EXPECT_EQ(ball->CollisionEntity(1), floor);
        EXPECT_EQ(ball->CollisionSurface(1), floor->GetSurface(1));
        EXPECT_NEAR(ball->CollisionY(1), 0, 1e-5f);
        EXPECT_FLOAT_EQ(ball->CollisionNY(1), 1);
    }
}

TEST_F(CollisionPassTest, AnEllipsoidOnASlopeReportsTheSlopesOwnNormal) {
    Global::Collisions(1, 2, 2, 2);
    MeshOf(SlopeTris(), 2);
    Pivot* ball = Ball(0, 3, 0, 0.5f, 1);
    ball->EntityRadius(0.5f, 1.5f);
    Drop(ball, -3);
    ASSERT_GE(ball->CountCollisions(), 1);
    // The last contact is used because the drop may record more than one. Its normal leans towards
    // -x because the slope rises towards +x: (-sin20, cos20).
    const int last = ball->CountCollisions();
    EXPECT_NEAR(ball->CollisionNX(last), -std::sin(20 * 3.14159265f / 180), 1e-5f);
    EXPECT_NEAR(ball->CollisionNY(last), std::cos(20 * 3.14159265f / 180), 1e-5f);
}

TEST_F(CollisionPassTest, ScaledMeshCollidesWithItsScaledTriangles) {
    Global::Collisions(1, 2, 2, 1);
    Mesh* floor = MeshOf(FloorTris(0, 1), 2);
    floor->ScaleEntity(2, 2, 2);
    floor->PositionEntity(0, 3, 0);
    // The unscaled edges are at x = ±1 and the scaled ones at ±2, so x = 1.5 lands only if the
    // scale is applied. The resting height is the mesh's y of 3 plus 0.501.
    Pivot* ball = Ball(1.5f, 8, 0, 0.5f, 1); // beyond the unscaled edge, inside the scaled one
    Drop(ball, 0);
    EXPECT_FLOAT_EQ(ball->EntityY(), 3.501f);
}

TEST_F(CollisionPassTest, HitOnTheThirdTriangleOfTheSecondSurface) {
    Global::Collisions(1, 2, 2, 1);
    Mesh* m = MeshOf(FloorTris(0, 1), 2);
    std::vector<Tri> second;
    for (int k = 0; k < 3; ++k) {
        const float x = 10.0f * (k + 1);
        // The three triangles are centred at x = 10, 20 and 30. The ball at (29.5, 0.5) is over
        // the third one, which is reported as triangle 2 on surface 2.
        second.push_back({Vector{x - 1, 0, -1}, {x - 1, 0, 1}, {x + 1, 0, 1}});
    }
    AddSurface(m, second);
    Pivot* ball = Ball(29.5f, 3, 0.5f, 0.5f, 1);
    Drop(ball, -3);
    ASSERT_EQ(ball->CountCollisions(), 1);
    EXPECT_EQ(ball->CollisionSurface(1), m->GetSurface(2));
    EXPECT_EQ(ball->CollisionTriangle(1), 2);
}

TEST_F(CollisionPassTest, SlidingAlongATwoTriangleWallPassesTheSeam) {
    Global::Collisions(1, 2, 2, 2);
    // The ball starts 1.001 from the wall (radius 1) and moves along x = y, right over the seam.
    // Every frame it must keep its whole in-plane step while the 0.1 push into the wall is
    // cancelled.
    MeshOf(Quad({-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}), 2); // faces +z, seam on x = y
    Pivot* ball = Ball(-5, -5, 1.001f, 1, 1);
    for (int frame = 0; frame < 40; ++frame) {
        const float x = ball->EntityX(), y = ball->EntityY();
        ball->TranslateEntity(0.25f, 0.25f, -0.1f);
        Frame();
        ASSERT_NEAR(ball->EntityX() - x, 0.25f, 1e-4f) << "frame " << frame;
        ASSERT_NEAR(ball->EntityY() - y, 0.25f, 1e-4f) << "frame " << frame;
        ASSERT_NEAR(ball->EntityZ(), 1.001f, 1e-4f) << "frame " << frame;
    }
    // 40 steps of 0.25 take x from -5 to 5.
    EXPECT_NEAR(ball->EntityX(), 5, 1e-3f);
}

TEST_F(CollisionPassTest, PushedIntoAVShapedCornerComesToRest) {
    Global::Collisions(1, 2, 2, 2);
    // The two walls meet along the vertical line x = z = 0, each at 45 degrees to z. The ball
    // drifts slightly towards +x while it is pushed towards +z into the crease.
    std::vector<Tri> walls = Quad({0, -10, 0}, {-10, -10, -10}, {-10, 10, -10}, {0, 10, 0});
    AddQuad(walls, {0, -10, 0}, {0, 10, 0}, {10, 10, -10}, {10, -10, -10});
    MeshOf(walls, 2);
    Pivot* ball = Ball(0.3f, 0, -5, 1, 1);
    std::vector<Vector> trail;
    for (int frame = 0; frame < 100; ++frame) {
        ball->TranslateEntity(0.05f, 0, 1);
        Frame();
        trail.emplace_back(ball->EntityX(), ball->EntityY(), ball->EntityZ());
    }
    // From frame 50 onwards, the position must hold still.
    for (size_t k = 50; k < trail.size(); ++k) {
        EXPECT_NEAR(trail[k].x, trail.back().x, 1e-4f) << "frame " << k;
        EXPECT_NEAR(trail[k].z, trail.back().z, 1e-4f) << "frame " << k;
    }
    EXPECT_NEAR(trail.back().x, 0, 1e-3f);
    // Resting against both 45-degree walls puts the centre 1.001·√2 back from the crease, on x =
    // 0.
    EXPECT_NEAR(trail.back().z, -1.001f * std::sqrt(2.0f), 1e-3f);
}

TEST_F(CollisionPassTest, SlideWithoutSlidingDownStandsOnAGentleSlope) {
    // Type 1 (the stander) uses response 3 and type 3 (the slider) uses response 2, both against
    // the same slope.
    Global::Collisions(1, 2, 2, 3);
    Global::Collisions(3, 2, 2, 2);
    MeshOf(SlopeTris(), 2);
    Pivot* stand = Ball(0, 2, 0, 0.5f, 1);
    Pivot* slide = Ball(0, 2, 3, 0.5f, 3);
    for (int frame = 0; frame < 30; ++frame) {
        stand->TranslateEntity(0, -0.2f, 0);
        slide->TranslateEntity(0, -0.2f, 0);
        Frame();
    }
    EXPECT_EQ(stand->EntityX(), 0);
    EXPECT_EQ(stand->EntityZ(), 0);
    // Keeping 0.501 along the slope's normal means a vertical height of 0.501 / cos20 above the
    // point where the slope's y is 0.
    EXPECT_NEAR(stand->EntityY(), 0.501f / std::cos(20 * 3.14159265f / 180), 1e-4f);
    EXPECT_LT(slide->EntityX(), -1); // downhill
    EXPECT_NEAR(slide->EntityZ(), 3, 1e-5f);
}

TEST_F(CollisionPassTest, AMoveOfManyRadiiStopsAtAThinWall) {
    Global::Collisions(1, 2, 2, 2);
    // The ball crosses 100 units in one frame, far more than its 0.5 radius. It must still stop
    // 0.501 in front of the wall at z = 0.
    MeshOf(Quad({-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}), 2); // faces -z
    Pivot* ball = Ball(1, 2, -50, 0.5f, 1);
    ball->PositionEntity(1.5f, 2, 50);
    Frame();
    EXPECT_NEAR(ball->EntityZ(), -0.501f, 1e-4f);
}

TEST_F(CollisionPassTest, TheTreeFollowsFlaggedChangesOnly) {
    Global::Collisions(1, 2, 2, 1);
    Mesh* m = MeshOf(FloorTris(), 2);
    Pivot* ball = Ball(0, 5, 0, 0.5f, 1);
    Drop(ball, -5);
    EXPECT_FLOAT_EQ(ball->EntityY(), 0.501f);

    // A new surface flags the tree stale: the raised floor is met next time.
    Surface* high = AddSurface(m, FloorTris(2, 5));
    // The ball is put back at height 5 before each drop, so that every result comes from a fresh
    // fall.
    ball->PositionEntity(0, 5, 0);
    Drop(ball, -5);
    EXPECT_FLOAT_EQ(ball->EntityY(), 2.501f);

    // Moving vertices flags nothing: the tree still has them where they were.
    for (int v = 0; v < high->CountVertices(); ++v)
        high->VertexCoords(v, high->VertexX(v), 3, high->VertexZ(v));
    ball->PositionEntity(0, 5, 0);
    Drop(ball, -5);
    EXPECT_FLOAT_EQ(ball->EntityY(), 2.501f);
    // Setting the flag by hand makes the next pass see the vertices moved to y = 3, which gives
    // 3.501.
    m->reset_col_tree = 1;
    ball->PositionEntity(0, 5, 0);
    Drop(ball, -5);
    EXPECT_FLOAT_EQ(ball->EntityY(), 3.501f);
}

TEST_F(CollisionPassTest, MethodsMustMatchTheDestination) {
    // Polygons of a pivot: none. Sphere method on a mesh: its radius, and no surface in the impact.
    Global::Collisions(1, 2, 2, 1);
    // Type 1 against type 2 uses polygons, and a pivot has none, so the ball at the origin is not
    // hit. Type 1 against type 3 uses spheres.
    Global::Collisions(1, 3, 1, 1);
    Ball(0, 0, 0, 1, 2);
    Mesh* m = MeshOf(FloorTris(0, 1), 3);
    m->PositionEntity(0, 0, 10);
    m->EntityRadius(2);
    Pivot* ball = Ball(0, 0, -5, 0.5f, 1);
    ball->PositionEntity(0, 0, 20);
    Frame();
    // The ball stops at 10 − 2 − 0.5 − 0.001 = 7.499. A sphere contact names no surface and
    // triangle 0.
    EXPECT_NEAR(ball->EntityZ(), 7.499f, 1e-5f);
    ASSERT_EQ(ball->CountCollisions(), 1);
    EXPECT_EQ(ball->CollisionEntity(1), m);
    EXPECT_EQ(ball->CollisionSurface(1), nullptr);
    EXPECT_EQ(ball->CollisionTriangle(1), 0);
}

TEST_F(CollisionPassTest, ARisingLiftCarriesWhatStandsOnIt) {
    Global::Collisions(1, 2, 2, 2);
    Mesh* lift = MeshOf(FloorTris(0, 5), -2);
    Pivot* ball = Ball(1, 0.501f, 1, 0.5f, 1);
    RecordFrame();
    for (int frame = 1; frame <= 5; ++frame) {
        lift->TranslateEntity(0, 0.3f, 0);
        ball->TranslateEntity(0, -0.1f, 0);
        Frame();
        // Each frame the lift rises 0.3 while the ball is pushed down 0.1. The ball must ride the
        // lift's top, reaching 0.3·frame + 0.501.
        ASSERT_NEAR(ball->EntityY(), 0.3f * frame + 0.501f, 1e-4f) << "frame " << frame;
        EXPECT_EQ(ball->CollisionEntity(ball->CountCollisions()), lift);
    }
    EXPECT_NEAR(ball->EntityX(), 1, 1e-5f);
}

TEST_F(CollisionPassTest, MeshesIntersectAsTheyStandInTheWorld) {
    // Scaled by 3, the big cube's faces lie at ±3. The small cube's faces lie one unit either side
    // of its centre, so at x = 4 it only touches the face, and at x = 4.5 there is a gap.
    Mesh* big = Mesh::CreateCube();
    big->ScaleEntity(3, 3, 3);
    Mesh* small = Mesh::CreateCube();
    // A mesh whose only surface has no triangles never intersects anything, whichever argument it
    // is.
    Mesh* empty = Mesh::CreateMesh();
    empty->CreateSurface();
    EXPECT_FALSE(Mesh::MeshesIntersect(big, small)); // inside, touching nothing
    small->PositionEntity(3, 0, 0);
    EXPECT_TRUE(Mesh::MeshesIntersect(big, small)); // crossing the face x = 3
    small->PositionEntity(4, 0, 0);
    EXPECT_TRUE(Mesh::MeshesIntersect(small, big)); // faces touching
    small->PositionEntity(4.5f, 0, 0);
    EXPECT_FALSE(Mesh::MeshesIntersect(big, small));
    EXPECT_FALSE(Mesh::MeshesIntersect(big, empty));
    EXPECT_FALSE(Mesh::MeshesIntersect(empty, big));
}
