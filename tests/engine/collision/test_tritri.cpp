// Exact triangle-against-triangle overlap.
#include "engine/collision/TriTri.h"

#include <gtest/gtest.h>

// Each case gives triangle v, then triangle u, and whether they share at least one point. A single
// shared point counts as overlap, as the end-point case shows.
TEST(TriTri, CasesFromTouchingToApart) {
    struct Case {
        const char* name;
        Vector v0, v1, v2, u0, u1, u2;
        bool want;
    } cases[] = {
        {"crossing planes, overlapping",
         {0, 0, 0},
         {2, 0, 0},
         {0, 2, 0},
         {0.5f, 0.5f, -1},
         {0.5f, 0.5f, 1},
         {1.5f, -1, 0},
         true},
        {"crossing planes, apart", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {3, 3, -1}, {3, 3, 1}, {4, 2, 0}, false},
        {"all of u on one side", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 2}, {0, 1, 3}, false},
        // u touches v only at the end point (1, 0, 0) of their common segment.
        {"touching at an end point", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, -1}, {1, 0, 1}, {2, 0, 0}, true},
        {"coplanar overlapping", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {3, 1, 0}, {1, 3, 0}, true},
        {"coplanar, one inside the other",
         {0, 0, 0},
         {4, 0, 0},
         {0, 4, 0},
         {0.5f, 0.5f, 0},
         {1, 0.5f, 0},
         {0.5f, 1, 0},
         true},
        {"coplanar with a gap", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.1f, 0, 0}, {2, 0, 0}, {1.1f, 1, 0}, false},
        // 1e-7 off v's plane counts as lying in it.
        {"1e-7 off the plane",
         {0, 0, 0},
         {2, 0, 0},
         {0, 2, 0},
         {0.5f, 0.5f, 1e-7f},
         {1.5f, 0.5f, 1e-7f},
         {0.5f, 1.5f, 1e-7f},
         true},
    };
    // Each case is checked twice. The second call swaps which triangle comes first and reverses
    // each one's vertex order, so the answer may depend on neither the argument order nor the
    // winding.
    for (const Case& c : cases) {
        EXPECT_EQ(TriTriIntersect(c.v0, c.v1, c.v2, c.u0, c.u1, c.u2), c.want) << c.name;
        EXPECT_EQ(TriTriIntersect(c.u2, c.u1, c.u0, c.v2, c.v1, c.v0), c.want) << c.name << " (swapped)";
    }
}

// Each square is cut along its diagonal from (0,0) to (1,1), so any overlap has to be found
// between some pair of coplanar triangles.
TEST(TriTri, CoplanarQuadsSideBySide) {
    // Two unit squares in z = 0, each as two triangles: overlapping by half, then 0.1 apart.
    auto any = [](float shift) {
        const Vector a[2][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
        bool hit = false;
        // All four pairings are tried: each triangle of the square at rest against each triangle
        // of the shifted copy.
        for (const auto& p : a)
            for (const auto& q : a) {
                const Vector s{shift, 0, 0};
                // The shift moves only the second square along x. At 0.5 the squares share the
                // strip from x 0.5 to 1. At 1.1 the copy starts at x 1.1, leaving a 0.1 gap.
                hit |= TriTriIntersect(p[0], p[1], p[2], q[0] + s, q[1] + s, q[2] + s);
            }
        return hit;
    };
    EXPECT_TRUE(any(0.5f));
    EXPECT_FALSE(any(1.1f));
}
