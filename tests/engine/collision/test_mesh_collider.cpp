// Building and querying per-mesh collision trees.
#include "CollisionTestUtil.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
// A small triangle at p, spread along the two given axes.
Tri SmallTri(const Vector& p, const Vector& u, const Vector& v) {
    // The vertices are p, p + 0.1u and p + 0.1v, so the centroid, which decides the triangle's
    // place in a split, sits at p + (u + v) / 30.
    return {p, p + u * 0.1f, p + v * 0.1f};
}

// tri_order holds input triangle numbers in the order the build left them, and a leaf owns the
// tri_count entries starting at first_tri.
std::vector<int> LeafTris(const MeshCollider& tree, int node) {
    const auto& n = tree.nodes[node];
    return {tree.tri_order.begin() + n.first_tri, tree.tri_order.begin() + n.first_tri + n.tri_count};
}

// Scales EngineRand by 1 / 32767. The draws depend on the engine's random state, which only
// AgreesWithTestingEveryTriangle seeds.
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
    // Sixteen triangles fit in a single leaf, the root.
    ASSERT_EQ(sixteen->nodes.size(), 1u);
    EXPECT_EQ(sixteen->nodes[0].tri_count, 16);

    tris.push_back(SmallTri({16, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto seventeen = TreeOf(tris);
    // One more triangle splits the root: the left half takes 17 / 2 = 8 and the right the other 9.
    // The triangles lie in a row along x, so the left leaf gets the eight lowest, 0 to 7.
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
        // Triangle k sits at a·k + b·(16 − k), so for k from 0 to 16 one coordinate rises from 0
        // to 16 while the b coordinate falls from 16 to 0. With the 0.1 spread, both of those axes
        // have extent 16.1.
        for (int k = 0; k <= 16; ++k)
            tris.push_back(SmallTri(c.a * float(k) + c.b * float(16 - k), c.u, c.v));
        tris.push_back(tris[16]); // same centroid as triangle 16: comes after it
        auto tree = TreeOf(tris);
        const std::vector<int> left = LeafTris(*tree, tree->leaves[0]);
        // The 18 triangles split 9 and 9. Along the b axis the high k come first: 16, then its
        // copy 17 in input order, then 15 down to 9. Equal extents therefore go to y over x, and
        // to z over x.
        EXPECT_EQ(left, (std::vector<int>{16, 17, 15, 14, 13, 12, 11, 10, 9}));
    }
}

namespace {
// The tree as sorting every node stably by its axis builds it: the reference for the build's selection.
struct SortedTree {
    // Borrowed, not owned, so the tree must outlive the reference. Its triangles and vertices are
    // the input, so both builds start from the same stored data.
    const MeshCollider& tree; // triangles and vertices
    // Three floats per triangle, the x, y and z of its centroid, indexed as 3k + axis.
    std::vector<float> centroids;
    // Starts as 0 to n − 1 and is permuted in place by each node's sort, as tri_order is.
    std::vector<int> order;
    std::vector<MeshCollider::Node> nodes;
    std::vector<int> leaves;

    explicit SortedTree(const MeshCollider& t) : tree(t) {
        const int nt = static_cast<int>(t.triangles.size());
        for (int k = 0; k < nt; ++k) {
            const ColTriangle& c = t.triangles[k];
            const Vector &a = t.vertices[c.a], &b = t.vertices[c.b], &v = t.vertices[c.c];
            // 0.33333334f is the float nearest a third, so each centroid, and with it the sort
            // order, is the sum times that float rather than the sum divided by 3.
            centroids.push_back((a.x + b.x + v.x) * 0.33333334f);
            centroids.push_back((a.y + b.y + v.y) * 0.33333334f);
            centroids.push_back((a.z + b.z + v.z) * 0.33333334f);
            order.push_back(k);
        }
        Build(0, nt);
    }
    int Build(int first, int count) {
        // A node's number is taken before its children are built, so nodes come depth-first:
        // parent, then its left subtree, then its right. The tree's nodes are compared against
        // this numbering.
        const int id = static_cast<int>(nodes.size());
        nodes.emplace_back();
        const float inf = INFINITY;
        // The box starts inverted at ±infinity. std::min and std::max keep the old value when the
        // new one is NaN, so a NaN coordinate never enters the box.
        Box box({inf, inf, inf}, {-inf, -inf, -inf});
        for (int k = first; k < first + count; ++k) {
            const ColTriangle& c = tree.triangles[order[k]];
            for (int i : {c.a, c.b, c.c}) {
                const Vector& p = tree.vertices[i];
                box.lo = {std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z)};
                box.hi = {std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z)};
            }
        }
        nodes[id].box = box;
        // A node with at most kMaxLeafTriangles triangles becomes a leaf over its slice of order.
        // The first test expects 16 to fit and 17 to split.
        if (count <= MeshCollider::kMaxLeafTriangles) {
            nodes[id].first_tri = first;
            nodes[id].tri_count = count;
            leaves.push_back(id);
            return id;
        }
        const float ex = box.hi.x - box.lo.x, ey = box.hi.y - box.lo.y, ez = box.hi.z - box.lo.z;
        const float m = ex >= ez ? ex : ez;
        // Picks the longest extent, with ties settled unevenly. ex = ey ≥ ez gives y, ex = ez > ey
        // gives z, and ey > ex with ez = ey gives y. With all three equal, m == ey picks y.
        const int axis = ey > ex ? (ez > ey ? 2 : 1) : m == ey ? 1 : m == ez ? 2 : 0;
        // stable_sort keeps equal centroids in their current order, which keeps triangles 16 and
        // 17 of the tie test in input order.
        std::stable_sort(order.begin() + first, order.begin() + first + count,
                         [&](int p, int q) { return centroids[3 * p + axis] < centroids[3 * q + axis]; });
        // The left child takes count / 2 and the right the rest: 8 and 9 for 17.
        const int left = Build(first, count / 2);
        const int right = Build(first + count / 2, count - count / 2);
        nodes[id].left = left;
        nodes[id].right = right;
        return id;
    }
};

// NaN equals nothing under ==, so NaN corners are matched here explicitly. 0 and −0 still count as
// equal.
bool SameFloat(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

TEST(MeshColliderBuild, SameTreeAsSortingEveryNodeByItsAxis) {
    // Soups whose centroids tie on one, two or all three axes, zeros of both signs, infinities, and one with a
    // centroid that is not a number: the same nodes, boxes, leaves and order of triangles in them.
    const float inf = INFINITY;
    // A heightfield of n × n cells, two triangles each. flat gives ties on y everywhere, while
    // steps mixes heights with some −0.
    const auto grid = [](int n, float (*height)(int, int)) {
        std::vector<Tri> tris;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                const Vector a(float(x), height(x, z), float(z)), b(float(x + 1), height(x + 1, z), float(z));
                const Vector c(float(x), height(x, z + 1), float(z + 1));
                const Vector d(float(x + 1), height(x + 1, z + 1), float(z + 1));
                tris.push_back({a, c, b});
                tris.push_back({b, c, d});
            }
        return tris;
    };
    std::vector<Tri> flat = grid(40, [](int, int) { return 0.0f; });
    std::vector<Tri> steps = grid(23, [](int x, int z) { return (x * 7 + z * 3) % 5 == 0 ? -0.0f : 0.5f * (x % 3); });
    std::vector<Tri> few, far, repeated, broken;
    const float values[] = {-1, -0.0f, 0, 2};
    // Every vertex coordinate is one of four values, so centroids repeat on all three axes.
    for (int k = 0; k < 700; ++k) {
        Tri t;
        for (Vector& v : t)
            v = {values[EngineRand() % 4], values[EngineRand() % 4], values[EngineRand() % 4]};
        few.push_back(t);
    }
    // Coordinates reach 1e6. Every 11th triangle is at x = +infinity and every 13th has a vertex
    // at y = −infinity (0.1 × −infinity); k = 0 is both.
    for (int k = 0; k < 300; ++k)
        far.push_back(SmallTri(k % 11 == 0 ? Vector(inf, 0, float(k % 7)) : RandVec(-1e6f, 1e6f), {1, 0, 0},
                               {0, k % 13 == 0 ? -inf : 1.0f, 0}));
    // Only five distinct centroids among 200 triangles, giving long runs of equal keys.
    for (int k = 0; k < 200; ++k)
        repeated.push_back(SmallTri({float(k % 5), 0, 0}, {1, 0, 0}, {0, 0, 1}));
    broken = repeated;
    // One vertex of triangle 77 becomes NaN, so that triangle's centroid y is NaN.
    broken[77][1].y = NAN;
    const std::vector<Tri>* soups[] = {&flat, &steps, &few, &far, &repeated, &broken};
    for (const std::vector<Tri>* soup : soups) {
        SCOPED_TRACE(soup - soups[0]);
        auto tree = TreeOf(*soup);
        // The reference is built from the tree's own stored triangles and vertices, so it checks
        // the node selection, not the import.
        const SortedTree want(*tree);
        EXPECT_EQ(tree->tri_order, want.order);
        EXPECT_EQ(tree->leaves, want.leaves);
        ASSERT_EQ(tree->nodes.size(), want.nodes.size());
        for (size_t k = 0; k < want.nodes.size(); ++k) {
            const MeshCollider::Node &got = tree->nodes[k], &node = want.nodes[k];
            EXPECT_EQ(got.left, node.left);
            EXPECT_EQ(got.right, node.right);
            EXPECT_EQ(got.first_tri, node.first_tri);
            EXPECT_EQ(got.tri_count, node.tri_count);
            // c takes 0, then 7: Box::Corner(0) and Corner(7).
            for (int c = 0; c < 8; c += 7) {
                const Vector g = got.box.Corner(c), w = node.box.Corner(c);
                EXPECT_TRUE(SameFloat(g.x, w.x) && SameFloat(g.y, w.y) && SameFloat(g.z, w.z)) << k;
            }
        }
    }
}

TEST(MeshColliderBuild, EmptyTreeAndBadIndicesNeverHit) {
    MeshInfo info;
    info.AddVertex(0, 0, 0);
    // Only vertex 0 exists, so the triangle naming vertices 1 and 2 is dropped and the tree holds
    // no triangles. A line passing through that vertex's position then finds no hit.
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
    // A quad of two triangles over four vertices at y = 0, far from the line below.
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
    // The line, with radius 1, comes down at x = 29.5, z = 0.5, inside the third triangle (x 29 to
    // 31). The reported index 2 counts that triangle within its surface, not as the fifth triangle
    // of the mesh.
    ASSERT_TRUE(tree->Collide(Line({29.5f, 3, 0.5f}, {0, -4, 0}), 1, Transform(), collision));
    EXPECT_EQ(collision.surface, 2);
    EXPECT_EQ(collision.index, 2);
    MeshCollider::FreeColTree(tree);
}

TEST(MeshColliderQuery, ScaledTransformCollidesWithTheScaledTriangles) {
    std::vector<Tri> floor;
    AddQuad(floor, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1});
    auto tree = TreeOf(floor);
    // Scaled by 2, then raised by 3, the floor spans x and z from −2 to 2 at y = 3.
    const Transform scaled2(MMatrix({2, 0, 0}, {0, 2, 0}, {0, 0, 2}), {0, 3, 0});
    Collision collision;
    // x = 1.5 is off the unscaled floor but on the scaled one.
    const Line line({1.5f, 8, 0}, {0, -8, 0});
    ASSERT_TRUE(tree->Collide(line, 1, scaled2, collision));
    // A sphere of radius 1 stops with its centre one unit above that floor, at y = 4.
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
        // Every third line has radius 0; the others have radii from 0.1 to 1.5.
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
    // a's triangles lie flat at y = 0, spanning x k to k + 0.1 and z 0 to 0.1. b stands at z =
    // 0.02, spanning x −5.5 to −4.5 and y −1 to 1.
    auto a = TreeOf(a_tris);
    EXPECT_FALSE(a->TreeIntersect(*b, Transform()));
    EXPECT_TRUE(a->TreeIntersect(*b, Transform(MMatrix(), {-25, 0, 0}))); // a's triangle 20 onto b
    // Moved 5 along z as well, triangle 20 no longer reaches b's plane at z = 0.02.
    EXPECT_FALSE(a->TreeIntersect(*b, Transform(MMatrix(), {-25, 0, 5})));
    // The transform places the tree it is called on: b moved by +25 spans x 19.5 to 20.5 and meets
    // a's triangle 20.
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
    // Vertex 99 lies beyond the 60 added, so this triangle is dropped in both builds.
    info.AddTriangle(20, 0, 1, 99, 1); // names a vertex that is not there

    std::unique_ptr<MeshCollider> fresh(MeshCollider::CreateColTree(info));
    // release hands the raw pointer to CreateColTree, which must build into that same object;
    // reused then owns and frees it.
    MeshCollider* old = TreeOf(big).release();
    std::unique_ptr<MeshCollider> reused(MeshCollider::CreateColTree(info, old));
    ASSERT_EQ(reused.get(), old);
    // Sizes, orders and a sample of each node's fields must equal the fresh tree's, so nothing of
    // the 100-triangle tree may remain.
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
