// Picks against mesh triangles through the collision trees.
#include "CollisionFixture.h"
#include "engine/collision/EntityCollider.h"
#include "engine/collision/Pick.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using PickMeshTest = CollisionPassTest;

// A card facing both ways: two quads in the local plane z = 0, 2 by 2.
std::vector<Tri> Card() {
    std::vector<Tri> tris;
    AddQuad(tris, {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0});
    AddQuad(tris, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
    return tris;
}

float RandIn(float lo, float hi) {
    return lo + (hi - lo) * (EngineRand() / 32767.0f);
}
} // namespace

TEST_F(PickMeshTest, PolygonPickReportsSurfaceTrianglePointAndNormal) {
    Mesh* m = MeshOf(Quad({-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}), 0);
    AddSurface(m, Quad({-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}));
    m->EntityPickMode(2);
    m->PositionEntity(0, 0, 10);
    // Front faces look down -z: the line from the front meets the nearer quad, surface 1.
    ASSERT_EQ(Pick::LinePick(0.5f, -0.25f, 0, 0, 0, 20), m);
    EXPECT_EQ(Pick::PickedSurface(), m->GetSurface(1));
    EXPECT_EQ(Pick::PickedTriangle(), 1);
    EXPECT_FLOAT_EQ(Pick::PickedZ(), 10);
    EXPECT_FLOAT_EQ(Pick::PickedNZ(), -1);
    EXPECT_FLOAT_EQ(Pick::PickedTime(), 0.5f);
    // Through the hole beside the first quad, the second surface.
    ASSERT_EQ(Pick::LinePick(0.5f, -0.25f, 12, 0, 0, 20), m);
    EXPECT_EQ(Pick::PickedSurface(), m->GetSurface(2));

    m->EntityPickMode(1); // now its sphere: no surface, triangle 0
    m->EntityRadius(1);
    ASSERT_EQ(Pick::LinePick(0, 0, 0, 0, 0, 20), m);
    EXPECT_EQ(Pick::PickedSurface(), nullptr);
    EXPECT_EQ(Pick::PickedTriangle(), 0);
}

TEST_F(PickMeshTest, CardsUnderATurnedSquashedParent) {
    // A quarter turn sends local +z to world -x (stretched 4 times); local y is halved.
    Pivot* parent = Pivot::CreatePivot();
    parent->PositionEntity(0, 0, 10);
    parent->RotateEntity(0, 90, 0);
    parent->ScaleEntity(1, 0.5f, 4);
    Mesh* behind = MeshOf(Card(), 0, parent);
    behind->PositionEntity(0, 0, -2);
    behind->EntityPickMode(2);
    Mesh* ahead = MeshOf(Card(), 0, parent);
    ahead->PositionEntity(0, 0, 1);
    ahead->EntityPickMode(2);

    ASSERT_EQ(Pick::LinePick(20, 0.4f, 10.5f, -40, 0, 0), behind);
    EXPECT_NEAR(Pick::PickedX(), 8, 1e-4f);
    EXPECT_NEAR(Pick::PickedNX(), 1, 1e-5f);
    EXPECT_NEAR(Pick::PickedTime(), 0.3f, 1e-6f);
    ASSERT_EQ(Pick::LinePick(-20, 0.4f, 10.5f, 40, 0, 0), ahead);
    EXPECT_NEAR(Pick::PickedX(), -4, 1e-4f);
    EXPECT_EQ(Pick::LinePick(20, 0.6f, 10.5f, -40, 0, 0), nullptr); // above the squashed cards

    parent->HideEntity();
    EXPECT_EQ(Pick::LinePick(20, 0.4f, 10.5f, -40, 0, 0), nullptr);
}

TEST_F(PickMeshTest, RaysAtSharedVerticesAndEdgesOfAGridHitIt) {
    // A grid of shared vertices, cells 0.7 wide, split on one diagonal: straight-down rays aimed exactly at every
    // vertex and at the middle of every edge must meet the grid, at its height there.
    constexpr int kCells = 12;
    constexpr float kCell = 0.7f, kOrigin = -4.3f;
    const struct {
        const char* name;
        float (*height)(float x, float z);
    } grounds[] = {
        {"flat", [](float, float) { return 0.3f; }},
        {"hilly", [](float x, float z) { return 0.8f * std::sin(x * 0.9f) * std::cos(z * 0.7f) + 0.1f * x; }},
    };
    for (const auto& g : grounds) {
        SCOPED_TRACE(g.name);
        Mesh* m = Mesh::CreateMesh();
        Surface* s = m->CreateSurface();
        auto at = [&](int i, int j) { return Vector(kOrigin + i * kCell, 0, kOrigin + j * kCell); };
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i) {
                const Vector p = at(i, j);
                s->AddVertex(p.x, g.height(p.x, p.z), p.z);
            }
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i) {
                const int a = j * (kCells + 1) + i, b = a + kCells + 1;
                s->AddTriangle(a, b, b + 1);
                s->AddTriangle(a, b + 1, a + 1);
            }
        m->EntityPickMode(2);

        int misses = 0, rays = 0;
        auto aim = [&](const Vector& p, const Vector& q) {
            // The middle of the edge p-q (or p itself when they are the same); the ground is flat along an edge.
            const float x = (p.x + q.x) / 2, z = (p.z + q.z) / 2;
            const float y = (g.height(p.x, p.z) + g.height(q.x, q.z)) / 2;
            ++rays;
            if (Pick::LinePick(x, 10, z, 0, -20, 0) != m) {
                ++misses;
                ADD_FAILURE() << "missed at " << x << ", " << z;
                return;
            }
            EXPECT_NEAR(Pick::picked_y, y, 1e-4) << "at " << x << ", " << z;
        };
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i) {
                aim(at(i, j), at(i, j));
                if (i < kCells) aim(at(i, j), at(i + 1, j));
                if (j < kCells) aim(at(i, j), at(i, j + 1));
                if (i < kCells && j < kCells) aim(at(i, j), at(i + 1, j + 1));
            }
        EXPECT_EQ(misses, 0) << "of " << rays;
        m->FreeEntity();
    }
}

TEST_F(PickMeshTest, TreePicksAgreeWithTestingEveryTriangle) {
    EngineSeedRand(11);
    Pivot* parent = Pivot::CreatePivot();
    parent->RotateEntity(20, 35, -10);
    parent->ScaleEntity(1.5f, 0.7f, 2);
    std::vector<Mesh*> meshes;
    for (int k = 0; k < 2; ++k) {
        std::vector<Tri> soup;
        for (int t = 0; t < 1500; ++t) {
            const Vector p{RandIn(-10, 10), RandIn(-10, 10), RandIn(-10, 10)};
            soup.push_back({p, p + Vector(RandIn(-1, 1), RandIn(-1, 1), RandIn(-1, 1)),
                            p + Vector(RandIn(-1, 1), RandIn(-1, 1), RandIn(-1, 1))});
        }
        Mesh* m = MeshOf(soup, 0, k == 0 ? parent : nullptr);
        m->PositionEntity(k * 4.0f, 0, 0);
        m->EntityPickMode(2);
        meshes.push_back(m);
    }
    int hits = 0;
    for (int k = 0; k < 3000; ++k) {
        const Vector o{RandIn(-25, 25), RandIn(-25, 25), RandIn(-25, 25)};
        const Vector d{RandIn(-15, 15), RandIn(-15, 15), RandIn(-15, 15)};
        const float radius = k % 3 == 0 ? RandIn(0.1f, 1) : 0;
        Entity* picked = Pick::LinePick(o.x, o.y, o.z, d.x, d.y, d.z, radius);

        // Reference: every triangle of every pickable mesh, in list order.
        Collision brute;
        Entity* want = nullptr;
        int want_tri = 0;
        const Line line(o, (o + d) - o); // the segment as the pick core rebuilds it from its end points
        for (Mesh* m : meshes) {
            const Transform place = EntityTransform(m->mat);
            const Surface* s = m->GetSurface(1);
            for (int t = 0; t < s->CountTriangles(); ++t) {
                Vector c[3];
                for (int corner = 0; corner < 3; ++corner) {
                    const int v = s->TriangleVertex(t, corner);
                    c[corner] = place * Vector(s->VertexX(v), s->VertexY(v), s->VertexZ(v));
                }
                if (brute.TriangleCollide(line, radius, c[0], c[1], c[2])) {
                    want = m;
                    want_tri = t;
                }
            }
        }
        ASSERT_EQ(picked, want) << "line " << k;
        if (!picked) continue;
        ++hits;
        ASSERT_EQ(Pick::PickedTime(), brute.time) << "line " << k;
        ASSERT_EQ(Pick::PickedTriangle(), want_tri) << "line " << k;
    }
    EXPECT_GT(hits, 200); // the sample must exercise hits, not only misses
}
