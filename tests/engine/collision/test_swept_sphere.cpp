// The swept-sphere tests and the stop and slide responses, against hand-made triangles and boxes.
#include "CollisionTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
std::vector<Tri> Floor(float half = 50) {
    std::vector<Tri> tris;
    AddQuad(tris, {-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half});
    return tris;
}

void ExpectNear(const Vector& got, const Vector& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
} // namespace

TEST(SweptSphere, FallOntoFloorStopsJustAboveIt) {
    // The push-out of 0.001 happens in the scaled space, so an ellipsoid twice as tall ends 0.002 higher.
    struct Case {
        float rx, ry;
        int response;
        float want_y;
    } cases[] = {{1, 1, 1, 1.001f}, {1, 1, 2, 1.001f},        {1, 1, 3, 1.001f}, {1, 2, 1, 2.002f},
                 {1, 2, 2, 2.002f}, {0.5f, 1.8f, 2, 1.8036f}, {0, 1, 2, 0.001f}}; // no x radius: a point, never an
                                                                                  // infinite scale
    auto tree = TreeOf(Floor());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << "x" << c.ry << " response " << c.response);
        const Vector end = MoveAgainst(*tree, {0.25f, 5, -0.5f}, {0.25f, -5, -0.5f}, {c.rx, c.ry, c.rx}, c.response);
        ExpectNear(end, {0.25f, c.want_y, -0.5f});
    }
}

TEST(SweptSphere, MovesAwayFromAFaceMissItsEdgesToo) {
    Collision collision;
    const Vector a{0, 0, 0}, b{0, 0, 1}, c{1, 0, 0};
    struct Case {
        Vector from, to;
    } cases[] = {
        {{0.3f, -0.5f, 0.3f}, {0.3f, 4, 0.3f}}, // from behind, out through the front
        {{0.3f, 2, 0.3f}, {0.3f, 5, 0.3f}},     // up and away from the front
    };
    for (const Case& k : cases)
        EXPECT_FALSE(collision.TriangleCollide(Line(k.from, k.to - k.from), 1, a, b, c));
    EXPECT_EQ(collision.time, 1.0f);
}

TEST(SweptSphere, LevelMovesSkipTheFaceButMeetEdgesAndCorners) {
    // A ledge at y = 0.5 over x >= 0, met level by a sphere of radius 1 at y = 0: its rim stops the sphere where
    // the rim is one radius away, whichever way the ledge faces.
    for (bool up : {true, false}) {
        SCOPED_TRACE(up ? "facing up" : "facing down");
        std::vector<Tri> ledge;
        if (up)
            AddQuad(ledge, {0, 0.5f, -5}, {0, 0.5f, 5}, {10, 0.5f, 5}, {10, 0.5f, -5});
        else
            AddQuad(ledge, {0, 0.5f, -5}, {10, 0.5f, -5}, {10, 0.5f, 5}, {0, 0.5f, 5});
        const Vector end = MoveAgainst(*TreeOf(ledge), {-3, 0, 0}, {3, 0, 0}, {1, 1, 1}, 1);
        // Stopped along the move where the centre is 0.001 off the contact plane through it.
        EXPECT_NEAR(end.x, -std::sqrt(0.75f) - 0.001f / std::sqrt(0.75f), 1e-5f);
        EXPECT_EQ(end.y, 0);
    }
    // A level line meeting a corner first.
    Collision corner;
    const Line line({-3, 0.6f, -0.3f}, {6, 0, 0});
    ASSERT_TRUE(corner.TriangleCollide(line, 1, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    const float x = -std::sqrt(0.55f);
    EXPECT_NEAR(line.At(corner.time).x, x, 1e-5f);
    ExpectNear(corner.Normal(), {x, 0.6f, -0.3f});
}

TEST(SweptSphere, EllipsoidRestsOnASphereAtTheSumOfItsRadii) {
    struct Case {
        Vector radii, from, to;
        float want_x, want_y;
    } cases[] = {
        {{0.5f, 1, 0.5f}, {0, 5, 0}, {0, -5, 0}, 0, 2.002f},  // falling on top: radius y + 1
        {{0.5f, 1, 0.5f}, {-5, 0, 0}, {5, 0, 0}, -1.501f, 0}, // from the side: radius x + 1
        {{1, 1, 1}, {0, 5, 0}, {0, -5, 0}, 0, 2.001f},        // a sphere is unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radii " << c.radii.x << "x" << c.radii.y << " from " << c.from.x);
        CollisionInfo info(c.to, c.from, c.radii);
        info.SetDestShape(1, 0, 0, 0, 0, 0, 0);
        Collision collision;
        ASSERT_TRUE(info.HitTest(collision, Transform(), nullptr, COLLISION_METHOD_SPHERE));
        info.CollisionResponse(collision, 1);
        ASSERT_TRUE(info.CollisionFinal());
        EXPECT_NEAR(CollisionFinalX(), c.want_x, 1e-4f);
        EXPECT_NEAR(CollisionFinalY(), c.want_y, 1e-4f);
    }
}

TEST(SweptSphere, CornerGrazeReportsNormalFromCornerToCentre) {
    Collision collision;
    const Line line({-0.6f, 5, -0.6f}, {0, -10, 0});
    ASSERT_TRUE(collision.TriangleCollide(line, 1, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    const float y = std::sqrt(1 - 0.72f);
    EXPECT_NEAR(collision.time, (5 - y) / 10, 1e-6f);
    ExpectNear(collision.Normal(), {-0.6f, y, -0.6f});
}

TEST(SweptSphere, EdgeContactOnTheCylinder) {
    // Falling past the edge x = 1 of the triangle's far side: touches the edge, not the face.
    Collision collision;
    const Line line({1.3f, 5, 0.5f}, {0, -10, 0});
    ASSERT_TRUE(collision.TriangleCollide(line, 0.5f, {0, 0, 0}, {1, 0, 1}, {1, 0, 0}));
    EXPECT_NEAR(line.At(collision.time).y, 0.4f, 1e-5f);
    ExpectNear(collision.Normal(), {0.6f, 0.8f, 0});
}

TEST(SweptSphere, RayTouchesFacesOnly) {
    Collision collision;
    const Vector a{0, 0, 0}, b{0, 0, 1}, c{1, 0, 0};
    EXPECT_FALSE(collision.TriangleCollide(Line({-0.01f, 1, 0.5f}, {0, -2, 0}), 0, a, b, c));
    EXPECT_TRUE(collision.TriangleCollide(Line({0.01f, 1, 0.5f}, {0, -2, 0}), 0, a, b, c));
    EXPECT_FLOAT_EQ(collision.time, 0.5f);
}

TEST(SweptSphere, SphereAgainstSphereSumsRadii) {
    Collision collision;
    const Line line({-5, 0.5f, 0}, {10, 0, 0});
    ASSERT_TRUE(collision.SphereCollide(line, 1, {0, 0, 0}, 1));
    const float x = -std::sqrt(4 - 0.25f);
    EXPECT_NEAR(line.At(collision.time).x, x, 1e-5f);
    ExpectNear(collision.Normal(), {x / 2, 0.25f, 0});
}

TEST(SweptSphere, RayStartingInsideASphereOnlyHitsWithinTolerance) {
    // The only contact facing the ray lies behind its start: refused unless within 0.001.
    Collision deep, shallow;
    EXPECT_FALSE(deep.SphereCollide(Line({0, 0, 0.99f}, {0, 0, -10}), 0, {0, 0, 0}, 1));
    EXPECT_TRUE(shallow.SphereCollide(Line({0, 0, 0.9995f}, {0, 0, -10}), 0, {0, 0, 0}, 1));
}

TEST(SweptSphere, EqualTimesGoToTheTriangleTestedLast) {
    std::vector<Tri> tris = {{Vector{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}}, {Vector{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}}};
    auto tree = TreeOf(tris);
    Collision collision;
    ASSERT_TRUE(tree->Collide(Line({-1, 3, 1}, {0, -4, 0}), 1, Transform(), collision));
    EXPECT_EQ(collision.index, 1);
}

TEST(SweptSphere, BoxFaceEdgeAndLaterThanCurrentTime) {
    const Box box({-1, -1, -1}, {1, 1, 1});
    {
        Collision face;
        const Line line({0.2f, 5, 0.1f}, {0, -10, 0});
        ASSERT_TRUE(face.BoxCollide(line, 0.5f, box));
        EXPECT_NEAR(line.At(face.time).y, 1.5f, 1e-5f);
        ExpectNear(face.Normal(), {0, 1, 0});
    }
    {
        Collision edge;
        const Line line({1.3f, 5, 0.1f}, {0, -10, 0});
        ASSERT_TRUE(edge.BoxCollide(line, 0.5f, box));
        EXPECT_NEAR(line.At(edge.time).y, 1.4f, 1e-5f);
        ExpectNear(edge.Normal(), {0.6f, 0.8f, 0});
    }
    {
        Collision earlier;
        earlier.time = 0.3f; // some other destination was met first
        EXPECT_FALSE(earlier.BoxCollide(Line({0.2f, 5, 0.1f}, {0, -10, 0}), 0.5f, box));
        EXPECT_EQ(earlier.time, 0.3f);
    }
}

TEST(SweptSphere, MoveOfManyRadiiDoesNotTunnelThroughAThinWall) {
    std::vector<Tri> wall;
    AddQuad(wall, {-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}); // faces -z
    auto tree = TreeOf(wall);
    for (int response : {1, 2, 3}) {
        const Vector end = MoveAgainst(*tree, {1, 2, -50}, {1.5f, 2, 50}, {0.5f, 0.5f, 0.5f}, response);
        EXPECT_NEAR(end.z, -0.501f, 1e-4f) << "response " << response;
    }
}

TEST(SweptSphere, SlideCrossesTheSeamOfACoplanarQuad) {
    std::vector<Tri> wall;
    AddQuad(wall, {-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}); // faces +z, seam on the diagonal
    auto tree = TreeOf(wall);
    int responses = 0;
    // Hits the wall right on the seam and slides the rest of the way along it.
    const Vector end = MoveAgainst(*tree, {-2, -2, 1.5f}, {2, 2, 0.5f}, {1, 1, 1}, 2, Transform(), &responses);
    ExpectNear(end, {2, 2, 1.001f}, 1e-4f);
    EXPECT_EQ(responses, 1);
}

TEST(SweptSphere, SlideIntoRightAngledCornerFollowsTheCrease) {
    std::vector<Tri> walls;
    AddQuad(walls, {0, -10, -10}, {0, 10, -10}, {0, 10, 10}, {0, -10, 10}); // x = 0, faces +x
    AddQuad(walls, {-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}); // z = 0, faces +z
    auto tree = TreeOf(walls);
    const Vector end = MoveAgainst(*tree, {3, 0, 2}, {-1, 4, -3}, {1, 1, 1}, 2);
    EXPECT_NEAR(end.x, 1.001f, 1e-4f);
    EXPECT_NEAR(end.z, 1.001f, 1e-4f);
    EXPECT_GT(end.y, 0.5f);
    EXPECT_LE(end.y, 4.0001f);
}

TEST(SweptSphere, ParallelSlidePlanesAndTheTenthResponseUndoTheMove) {
    const Vector from{0, 0, 0}, to{4, 0, 0};
    {
        CollisionInfo info(to, from, {1, 1, 1});
        Collision first;
        first.Set(0.5f, -0.6f, 0, -0.8f);
        ASSERT_TRUE(info.CollisionResponse(first, 2));
        Collision back;
        back.Set(0.5f, 0.6f, 0, 0.8f); // facing the first plane from the other side
        EXPECT_FALSE(info.CollisionResponse(back, 2));
        ASSERT_TRUE(info.CollisionFinal());
        ExpectNear({CollisionFinalX(), CollisionFinalY(), CollisionFinalZ()}, from);
    }
    {
        CollisionInfo info(to, from, {1, 1, 1});
        for (int k = 0; k < 10; ++k) {
            Collision c;
            c.Set(0.01f, -1, 0, 0);
            info.CollisionResponse(c, 1);
        }
        ASSERT_TRUE(info.CollisionFinal());
        ExpectNear({CollisionFinalX(), CollisionFinalY(), CollisionFinalZ()}, from);
    }
}

TEST(SweptSphere, ANormalSquareToTheMoveNeitherAdvancesNorLosesTheCentre) {
    // A glancing contact whose normal comes out square to the move (n.d of 0, or a hair below): the centre never
    // reaches that plane, so it does not advance towards it, and the slide runs along it from the start.
    for (double nx : {0.0, -1e-12}) {
        SCOPED_TRACE(testing::Message() << "normal x " << nx);
        CollisionInfo info({4, 0, 0}, {0, 0, 0}, {1, 1, 1});
        Collision grazing;
        grazing.Set(0.5f, nx, 1, 0);
        EXPECT_TRUE(info.CollisionResponse(grazing, 2));
        ExpectNear(info.sv, {0, 0, 0});
        ASSERT_TRUE(info.CollisionFinal());
        ExpectNear({CollisionFinalX(), CollisionFinalY(), CollisionFinalZ()}, {4, 0.001f, 0});
    }
}

TEST(SweptSphere, VShapedCornerComesToRestWithoutOscillating) {
    // Two walls meeting at the origin, opening towards -z; the sphere is pushed into the vertex every frame.
    std::vector<Tri> walls;
    AddQuad(walls, {0, -10, 0}, {-10, -10, -10}, {-10, 10, -10}, {0, 10, 0});
    AddQuad(walls, {0, -10, 0}, {0, 10, 0}, {10, 10, -10}, {10, -10, -10});
    auto tree = TreeOf(walls);
    const Vector n_left = Normalized({1, 0, -1}), n_right = Normalized({-1, 0, -1});
    Vector pos{0.3f, 0, -5};
    std::vector<Vector> trail;
    for (int frame = 0; frame < 100; ++frame) {
        pos = MoveAgainst(*tree, pos, pos + Vector(0.05f, 0, 1), {1, 1, 1}, 2);
        trail.push_back(pos);
        ASSERT_GE(Dot(pos, n_left), 0.9999f) << "frame " << frame;
        ASSERT_GE(Dot(pos, n_right), 0.9999f) << "frame " << frame;
    }
    for (size_t k = 50; k < trail.size(); ++k) {
        EXPECT_NEAR(trail[k].x, trail.back().x, 1e-4f);
        EXPECT_NEAR(trail[k].z, trail.back().z, 1e-4f);
    }
    EXPECT_NEAR(trail.back().x, 0, 0.01f);
    EXPECT_NEAR(trail.back().z, -std::sqrt(2.0f), 0.01f);
}

TEST(SweptSphere, SlidingAlongAWallPassesItsSeamEveryFrame) {
    std::vector<Tri> wall;
    AddQuad(wall, {-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}); // faces +z, seam on x = y
    auto tree = TreeOf(wall);
    Vector pos{-5, -5, 1.001f};
    for (int frame = 0; frame < 40; ++frame) {
        const Vector next = MoveAgainst(*tree, pos, pos + Vector(0.25f, 0.25f, -0.1f), {1, 1, 1}, 2);
        ASSERT_NEAR(next.x - pos.x, 0.25f, 1e-4f) << "frame " << frame;
        ASSERT_NEAR(next.y - pos.y, 0.25f, 1e-4f) << "frame " << frame;
        ASSERT_NEAR(next.z, 1.001f, 1e-4f) << "frame " << frame;
        pos = next;
    }
}

TEST(SweptSphere, SlideXZStandsStillOnAGentleSlopeWhereSlideSlidesDown) {
    const float tan20 = std::tan(20 * 3.14159265f / 180);
    std::vector<Tri> slope;
    AddQuad(slope, {-10, -10 * tan20, -10}, {-10, -10 * tan20, 10}, {10, 10 * tan20, 10}, {10, 10 * tan20, -10});
    auto tree = TreeOf(slope);
    Vector stand{0, 1.5f, 0}, slide{0, 1.5f, 0};
    for (int frame = 0; frame < 30; ++frame) {
        stand = MoveAgainst(*tree, stand, stand - Vector(0, 0.2f, 0), {0.5f, 1, 0.5f}, 3);
        slide = MoveAgainst(*tree, slide, slide - Vector(0, 0.2f, 0), {0.5f, 1, 0.5f}, 2);
    }
    EXPECT_EQ(stand.x, 0);
    EXPECT_EQ(stand.z, 0);
    EXPECT_LT(slide.x, -0.3f); // downhill is -x
    EXPECT_LT(slide.y, stand.y);
}
