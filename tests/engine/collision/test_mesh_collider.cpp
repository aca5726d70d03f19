// Building and querying per-mesh collision trees.
#include "CollisionTestUtil.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A small triangle at p, spread along the two given axes.
Tri SmallTri(const Vector& p, const Vector& u, const Vector& v) {
    return {p, p + u * 0.1f, p + v * 0.1f};
}

std::vector<int> LeafTris(const MeshCollider& tree, int node) {
    const auto& n = tree.nodes[node];
    return {tree.tri_order.begin() + n.first_tri, tree.tri_order.begin() + n.first_tri + n.tri_count};
}

float Rand01() {
    return EngineRand() / 32767.0f;
}
float RandIn(float lo, float hi) {
    return lo + (hi - lo) * Rand01();
}
Vector RandVec(float lo, float hi) {
    return {RandIn(lo, hi), RandIn(lo, hi), RandIn(lo, hi)};
}
} // namespace

TEST(MeshColliderBuild, LeafHoldsSixteenAndSeventeenSplitsEightNine) {
    std::vector<Tri> tris;
    for (int k = 0; k < 16; ++k)
        tris.push_back(SmallTri({float(k), 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto sixteen = TreeOf(tris);
    ASSERT_EQ(sixteen->nodes.size(), 1u);
    EXPECT_EQ(sixteen->nodes[0].tri_count, 16);

    tris.push_back(SmallTri({16, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto seventeen = TreeOf(tris);
    ASSERT_FALSE(seventeen->nodes[0].IsLeaf());
    ASSERT_EQ(seventeen->leaves.size(), 2u);
    EXPECT_EQ(seventeen->nodes[seventeen->leaves[0]].tri_count, 8);
    EXPECT_EQ(seventeen->nodes[seventeen->leaves[1]].tri_count, 9);
    EXPECT_EQ(LeafTris(*seventeen, seventeen->leaves[0]), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(MeshColliderBuild, SplitAxisTiesAndEqualCentroidsKeepInputOrder) {
    // Centroids run against each other on two axes of equal extent; the split axis decides which half goes
    // left. Pairs of triangles share a centroid and must stay in input order.
    struct Case {
        const char* name;
        Vector a, b;        // position of triangle k: a * k + b * (16 - k)
        Vector u, v;        // spread of each triangle
        bool expect_second; // split along the axis of b (left half = high k)
    } cases[] = {
        {"x = y, beats z: y", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {"x = z, beats y: z", {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Tri> tris;
        for (int k = 0; k <= 16; ++k)
            tris.push_back(SmallTri(c.a * float(k) + c.b * float(16 - k), c.u, c.v));
        tris.push_back(tris[16]); // same centroid as triangle 16: comes after it
        auto tree = TreeOf(tris);
        const std::vector<int> left = LeafTris(*tree, tree->leaves[0]);
        EXPECT_EQ(left, (std::vector<int>{16, 17, 15, 14, 13, 12, 11, 10, 9}));
    }
}

TEST(MeshColliderBuild, EmptyTreeAndBadIndicesNeverHit) {
    MeshInfo info;
    info.AddVertex(0, 0, 0);
    info.AddTriangle(0, 0, 1, 2, 1); // names vertices that are not there
    auto* tree = MeshCollider::CreateColTree(info);
    Collision collision;
    EXPECT_TRUE(tree->triangles.empty());
    EXPECT_FALSE(tree->Collide(Line({0, 1, 0}, {0, -2, 0}), 1, Transform(), collision));
    MeshCollider::FreeColTree(tree);
}

TEST(MeshColliderQuery, ReportsSurfaceNumberAndTriangleIndex) {
    MeshInfo info;
    const float verts[] = {-1, 0, -1, -1, 0, 1, 1, 0, 1, 1, 0, -1};
    const int first[] = {0, 1, 2, 0, 2, 3};
    info.AddSurface(2, 4, first, verts, 1);
    // Surface 2: three triangles far apart along x; the third is under the sphere.
    std::vector<float> v2;
    std::vector<int> t2;
    for (int k = 0; k < 3; ++k) {
        const float x = 10.0f * (k + 1);
        const float tri[] = {x - 1, 0, -1, x - 1, 0, 1, x + 1, 0, 1};
        v2.insert(v2.end(), tri, tri + 9);
        for (int c = 0; c < 3; ++c)
            t2.push_back(4 + 3 * k + c);
    }
    info.AddSurface(3, 9, t2.data(), v2.data(), 2);
    auto* tree = MeshCollider::CreateColTree(info);
    Collision collision;
    ASSERT_TRUE(tree->Collide(Line({29.5f, 3, 0.5f}, {0, -4, 0}), 1, Transform(), collision));
    EXPECT_EQ(collision.surface, 2);
    EXPECT_EQ(collision.index, 2);
    MeshCollider::FreeColTree(tree);
}

TEST(MeshColliderQuery, ScaledTransformCollidesWithTheScaledTriangles) {
    std::vector<Tri> floor;
    AddQuad(floor, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1});
    auto tree = TreeOf(floor);
    const Transform scaled2(MMatrix({2, 0, 0}, {0, 2, 0}, {0, 0, 2}), {0, 3, 0});
    Collision collision;
    // x = 1.5 is off the unscaled floor but on the scaled one.
    const Line line({1.5f, 8, 0}, {0, -8, 0});
    ASSERT_TRUE(tree->Collide(line, 1, scaled2, collision));
    EXPECT_NEAR(line.At(collision.time).y, 4, 1e-5f);
}

TEST(MeshColliderQuery, AgreesWithTestingEveryTriangle) {
    EngineSeedRand(7);
    std::vector<Tri> soup;
    for (int k = 0; k < 3000; ++k) {
        const Vector p = RandVec(-20, 20);
        soup.push_back({p, p + RandVec(-1.5f, 1.5f), p + RandVec(-1.5f, 1.5f)});
    }
    auto tree = TreeOf(soup);
    // Turned, unevenly scaled and moved, as a mesh deep in a hierarchy would be.
    const Transform place(MMatrix({0.8f * 1.5f, 0, -0.6f * 1.5f}, {0, 0.5f, 0}, {0.6f * 2, 0, 0.8f * 2}), {3, -1, 2});
    int hits = 0;
    for (int k = 0; k < 3000; ++k) {
        const Vector o = RandVec(-30, 30);
        const Line line(o, RandVec(-8, 8));
        const float radius = k % 3 == 0 ? 0 : RandIn(0.1f, 1.5f);
        Collision fast, brute;
        const bool fast_hit = tree->Collide(line, radius, place, fast);
        bool brute_hit = false;
        for (const Tri& t : soup)
            brute_hit |= brute.TriangleCollide(line, radius, place * t[0], place * t[1], place * t[2]);
        ASSERT_EQ(fast_hit, brute_hit) << "line " << k;
        if (!fast_hit) continue;
        ++hits;
        ASSERT_EQ(fast.time, brute.time) << "line " << k;
        ASSERT_NEAR(fast.nx, brute.nx, 1e-5f);
        ASSERT_NEAR(fast.ny, brute.ny, 1e-5f);
        ASSERT_NEAR(fast.nz, brute.nz, 1e-5f);
    }
    EXPECT_GT(hits, 300); // the sample must exercise hits, not only misses
}

TEST(MeshColliderQuery, TreeIntersectFindsCrossingTriangles) {
    std::vector<Tri> a_tris;
    for (int k = 0; k < 40; ++k)
        a_tris.push_back(SmallTri({float(k), 0, 0}, {1, 0, 0}, {0, 0, 1}));
    // Upright, standing across y = 0 at x = -5, where a has nothing until it is moved.
    auto b = TreeOf({{Vector{-5.5f, -1, 0.02f}, {-4.5f, -1, 0.02f}, {-5, 1, 0.02f}}});
    auto a = TreeOf(a_tris);
    EXPECT_FALSE(a->TreeIntersect(*b, Transform()));
    EXPECT_TRUE(a->TreeIntersect(*b, Transform(MMatrix(), {-25, 0, 0}))); // a's triangle 20 onto b
    EXPECT_FALSE(a->TreeIntersect(*b, Transform(MMatrix(), {-25, 0, 5})));
    EXPECT_TRUE(b->TreeIntersect(*a, Transform(MMatrix(), {25, 0, 0})));
}

TEST(MeshColliderBuild, BuildingIntoAnOldTreeLeavesNothingOfIt) {
    // A big tree's storage rebuilt for a small soup (and a soup with a broken triangle) must match a fresh tree.
    std::vector<Tri> big, small;
    for (int k = 0; k < 100; ++k)
        big.push_back(SmallTri(RandVec(-10, 10), {1, 0, 0}, {0, 0, 1}));
    for (int k = 0; k < 20; ++k)
        small.push_back(SmallTri({float(k), float(k % 3), 0}, {1, 0, 0}, {0, 1, 0}));
    MeshInfo info;
    for (const Tri& t : small)
        for (const Vector& v : t)
            info.AddVertex(v.x, v.y, v.z);
    for (int k = 0; k < 20; ++k)
        info.AddTriangle(k, 3 * k, 3 * k + 1, 3 * k + 2, 1);
    info.AddTriangle(20, 0, 1, 99, 1); // names a vertex that is not there

    std::unique_ptr<MeshCollider> fresh(MeshCollider::CreateColTree(info));
    MeshCollider* old = TreeOf(big).release();
    std::unique_ptr<MeshCollider> reused(MeshCollider::CreateColTree(info, old));
    ASSERT_EQ(reused.get(), old);
    EXPECT_EQ(reused->vertices.size(), fresh->vertices.size());
    ASSERT_EQ(reused->triangles.size(), fresh->triangles.size());
    EXPECT_EQ(reused->tri_order, fresh->tri_order);
    EXPECT_EQ(reused->leaves, fresh->leaves);
    ASSERT_EQ(reused->nodes.size(), fresh->nodes.size());
    for (size_t k = 0; k < fresh->nodes.size(); ++k) {
        EXPECT_EQ(reused->nodes[k].tri_count, fresh->nodes[k].tri_count);
        EXPECT_EQ(reused->nodes[k].left, fresh->nodes[k].left);
        EXPECT_EQ(reused->nodes[k].box.lo.x, fresh->nodes[k].box.lo.x);
        EXPECT_EQ(reused->nodes[k].box.hi.y, fresh->nodes[k].box.hi.y);
    }
}
