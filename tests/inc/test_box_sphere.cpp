/*
 * Checks the box helpers against hand-worked cases. BoxFromPoints and BoxFromTri write a minimum
 * corner and then a maximum corner through six float references and return 0. BoxBoxIntersection
 * and BoxSphereIntersection return 1 for contact and 0 for none. Every intersection row is
 * measured against the unit cube (0, 0, 0)-(1, 1, 1).
 */
#include "inc/BoxSphere.h"

#include <gtest/gtest.h>

namespace {

// Minimum corner first, then maximum, matching the order of the builders' six output references.
struct Box {
    float x1, y1, z1, x2, y2, z2;
};

// Compares field by field, so a failure names the exact coordinate that differs.
void ExpectBox(const Box& b, const Box& expected) {
    EXPECT_FLOAT_EQ(b.x1, expected.x1);
    EXPECT_FLOAT_EQ(b.y1, expected.y1);
    EXPECT_FLOAT_EQ(b.z1, expected.z1);
    EXPECT_FLOAT_EQ(b.x2, expected.x2);
    EXPECT_FLOAT_EQ(b.y2, expected.y2);
    EXPECT_FLOAT_EQ(b.z2, expected.z2);
}

// The result must not depend on which point comes first. For example, x values 5 and 1 give x1 = 1
// and x2 = 5 either way.
TEST(BoxSphere, BoxFromPointsOrdersEachAxis) {
    Box b{}, swapped{};
    EXPECT_EQ(BoxFromPoints(5, 0, 2, 1, 3, 2, b.x1, b.y1, b.z1, b.x2, b.y2, b.z2), 0);
    ExpectBox(b, {1, 0, 2, 5, 3, 2}); // equal z: zero thickness
    BoxFromPoints(1, 3, 2, 5, 0, 2, swapped.x1, swapped.y1, swapped.z1, swapped.x2, swapped.y2, swapped.z2);
    ExpectBox(swapped, {1, 0, 2, 5, 3, 2});
}

// The first call stays inside the starting bounds, so the box is just the per-axis minimum and
// maximum of the three corners.
TEST(BoxSphere, BoxFromTriStartsFromFixedBounds) {
    Box b{};
    EXPECT_EQ(BoxFromTri(0, 0, 0, 2, -1, 5, 1, 4, 3, b.x1, b.y1, b.z1, b.x2, b.y2, b.z2), 0);
    ExpectBox(b, {0, -1, 0, 2, 4, 5});

    // Beyond the starting bounds the box keeps the bound on the far side.
    BoxFromTri(2000000, 0, -2000000, 3000000, 1, -3000000, 2500000, 2, -2500000, b.x1, b.y1, b.z1, b.x2, b.y2, b.z2);
    // Traced on x: the corners lie between 2000000 and 3000000, yet x1 stays 1000000 because no
    // corner is below that starting minimum. On z the corners lie between -3000000 and -2000000,
    // so z2 stays at its starting value of -1000000.
    ExpectBox(b, {1000000, 0, -3000000, 3000000, 2, -1000000});
}

// Contact counts as overlap, so boxes that only share a face or a corner give 1.
TEST(BoxSphere, BoxBoxIntersectionCountsTouching) {
    struct Row {
        Box b;
        int expected; // against (0, 0, 0)-(1, 1, 1)
    };
    const Row rows[] = {
        {{1, 0, 0, 2, 1, 1}, 1},                   // shared face
        {{1, 1, 1, 2, 2, 2}, 1},                   // shared corner
        {{1.5f, 0, 0, 2, 1, 1}, 0},                // apart on x
        {{-2, 0, 0, -0.5f, 1, 1}, 0},              // apart on x, the other side
        {{0, 1.1f, 0, 1, 2, 1}, 0},                // apart on y only
        {{0, 0, -3, 1, 1, -0.01f}, 0},             // apart on z only
        {{0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f}, 1}, // inside
        {{-5, -5, -5, 5, 5, 5}, 1},                // around
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "b from (" << r.b.x1 << ", " << r.b.y1 << ", " << r.b.z1 << ")");
        EXPECT_EQ(BoxBoxIntersection(0, 0, 0, 1, 1, 1, r.b.x1, r.b.y1, r.b.z1, r.b.x2, r.b.y2, r.b.z2), r.expected);
        // Each row is also run with the boxes swapped, so the result must be the same in both
        // argument orders.
        EXPECT_EQ(BoxBoxIntersection(r.b.x1, r.b.y1, r.b.z1, r.b.x2, r.b.y2, r.b.z2, 0, 0, 0, 1, 1, 1), r.expected);
    }
}

// The centre is compared with the nearest point of the box. For centre (2, 2, 2) the nearest
// corner is (1, 1, 1), at distance sqrt(3) ≈ 1.7320508, so that radius gives 1 and 1.7 gives 0.
// For centre (-1, 0.5, 2) the nearest point is (0, 0.5, 1), at distance sqrt(2).
TEST(BoxSphere, BoxSphereIntersectionMeasuresToTheNearestPoint) {
    struct Row {
        float sx, sy, sz, sr;
        int expected; // against (0, 0, 0)-(1, 1, 1)
    };
    const Row rows[] = {
        {0.5f, 0.5f, 0.5f, 0, 1},   {0.5f, 0.5f, 0.5f, 100, 1}, {2, 0.5f, 0.5f, 1, 1},     {2, 0.5f, 0.5f, 0.99f, 0},
        {2, 0.5f, 0.5f, -1, 1},     {2, 2, 2, 1.7320508f, 1},   {2, 2, 2, 1.7f, 0},        {0.5f, 0.5f, -1, 1, 1},
        {0.5f, 0.5f, -1, 0.99f, 0}, {0.5f, 0.5f, 2, 1, 1},      {0.5f, 0.5f, 2, 0.99f, 0}, {-1, 0.5f, 2, 1.4142136f, 1},
        {-1, 0.5f, 2, 1.41f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "centre (" << r.sx << ", " << r.sy << ", " << r.sz << ") radius " << r.sr);
        EXPECT_EQ(BoxSphereIntersection(0, 0, 0, 1, 1, 1, r.sx, r.sy, r.sz, r.sr), r.expected);
    }
    // The centre lies inside this taller box, so even a zero radius counts as meeting it.
    EXPECT_EQ(BoxSphereIntersection(0, 0, 0, 1, 1, 3, 0.5f, 0.5f, 2, 0), 1);
}

} // namespace
