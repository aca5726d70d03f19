// Contact times of the swept-sphere tests against a reference worked out in long double: spheres, triangles (faces,
// edges and corners), boxes and ellipsoids, met by lines aimed at corners, edges and faces from near and far, with
// radii from 0.001 up and moves up to 100,000 units long. Then the same faults as the game meets them: picks, balls
// and pivots through the collision pass, and a geosphere.
#include "CollisionFixture.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

namespace {
using Real = long double;
constexpr Real kNone = std::numeric_limits<Real>::infinity();

struct RV {
    Real x = 0, y = 0, z = 0;
};
RV Of(const Vector& v) {
    return {v.x, v.y, v.z};
}
RV operator+(RV a, RV b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
RV operator-(RV a, RV b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RV operator*(RV a, Real s) {
    return {a.x * s, a.y * s, a.z * s};
}
Real Dot(RV a, RV b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
RV Cross(RV a, RV b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The reference: the textbook quadratics from the line's start, in long double, and the geometric first contact of
// the swept sphere with the closed triangle (face, edge segments, corners), the triangle tested only when it does
// not face away from the move. Times are on the line; kNone when there is no contact in [0, 1].
struct RefLine {
    RV o, d;
};

Real FirstRoot(Real a, Real b, Real c) {
    if (a == 0) return kNone;
    const Real disc = b * b - 4 * a * c;
    if (disc < 0) return kNone;
    const Real t = (-b - std::sqrt(disc)) / (2 * a);
    return t >= 0 && t <= 1 ? t : kNone;
}

Real RefSphere(const RefLine& l, RV centre, Real r) {
    const RV w = l.o - centre;
    return FirstRoot(Dot(l.d, l.d), 2 * Dot(w, l.d), Dot(w, w) - r * r);
}

Real RefEdge(const RefLine& l, RV e0, RV e1, Real r) {
    const RV e = e1 - e0;
    const Real ee = Dot(e, e);
    const RV w = l.o - e0;
    const RV wp = w - e * (Dot(w, e) / ee), dp = l.d - e * (Dot(l.d, e) / ee);
    const Real t = FirstRoot(Dot(dp, dp), 2 * Dot(wp, dp), Dot(wp, wp) - r * r);
    if (t == kNone) return kNone;
    const Real h = Dot(w + l.d * t, e) / ee;
    return h >= 0 && h <= 1 ? t : kNone;
}

Real RefTriangle(const RefLine& l, const RV c[3], Real r) {
    const RV face = Cross(c[1] - c[0], c[2] - c[0]);
    const RV n = face * (1 / std::sqrt(Dot(face, face)));
    const Real nd = Dot(n, l.d);
    if (nd > 0) return kNone;
    Real best = kNone;
    if (nd < 0) {
        const Real t = (Dot(n, c[0] - l.o) + r) / nd;
        if (t >= 0 && t <= 1) {
            const RV p = l.o + l.d * t - n * r;
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                inside = inside && Dot(Cross(c[(k + 1) % 3] - c[k], p - c[k]), n) >= 0;
            if (inside) best = t;
        }
    }
    if (r > 0)
        for (int k = 0; k < 3; ++k)
            best = std::min({best, RefEdge(l, c[k], c[(k + 1) % 3], r), RefSphere(l, c[k], r)});
    return best;
}

// The distance from p to the triangle, for keeping starts clear of every shape.
Real DistanceToTriangle(RV p, const RV c[3]) {
    const RV face = Cross(c[1] - c[0], c[2] - c[0]);
    const RV n = face * (1 / std::sqrt(Dot(face, face)));
    const RV foot = p - n * Dot(n, p - c[0]);
    bool inside = true;
    for (int k = 0; k < 3; ++k)
        inside = inside && Dot(Cross(c[(k + 1) % 3] - c[k], foot - c[k]), n) >= 0;
    if (inside) return std::fabs(Dot(n, p - c[0]));
    Real best = kNone;
    for (int k = 0; k < 3; ++k) {
        const RV e = c[(k + 1) % 3] - c[k];
        const Real s = std::clamp(Dot(p - c[k], e) / Dot(e, e), Real(0), Real(1));
        const RV q = p - (c[k] + e * s);
        best = std::min(best, std::sqrt(Dot(q, q)));
    }
    return best;
}

// Whether a contact time agrees with the reference: the reference is run with the radius a hair smaller and larger,
// so a graze that only exact arithmetic decides may go either way; within that the time must lie within
// max(0.001, 1e-6 x the line's length) units of travel.
template <class Ref> std::string Check(float got, bool hit, Real length, Real radius, Ref ref) {
    const Real slack = std::max(Real(0.001), Real(1e-6) * length) / length;
    const Real early = ref(radius * (1 + 1e-5L) + 1e-9L), late = ref(radius * (1 - 1e-5L) - 1e-9L);
    std::ostringstream out;
    out.precision(9);
    if (!hit) {
        if (late != kNone) out << "missed; the reference meets it at " << static_cast<double>(ref(radius));
    } else if (early == kNone) {
        out << "met at " << got << " where the reference meets nothing";
    } else if (got < early - slack || got > std::min(late, Real(1)) + slack) {
        out << "met at " << got << ", the reference at " << static_cast<double>(ref(radius));
    }
    return out.str();
}

struct Shot {
    Line line;
    float radius;
};

// A line through a point of interest: a corner, a point on an edge or inside a face, pushed off it by up to two
// radii so that near misses come up as often as hits. Starts from 0.5 to 50,000 units away, runs 1.2 to 3 times
// that, with a radius from 0.001 to 10.
Shot Aim(std::mt19937& rng, const std::vector<Tri>& tris) {
    std::uniform_real_distribution<float> u(0, 1);
    const Tri& tri = tris[rng() % tris.size()];
    const int k = static_cast<int>(rng() % 3);
    const Vector a = tri[k], b = tri[(k + 1) % 3], c = tri[(k + 2) % 3];
    Vector target;
    switch (rng() % 3) {
    case 0:
        target = a;
        break;
    case 1:
        target = a + (b - a) * u(rng);
        break;
    default: {
        float s = u(rng), t = u(rng);
        if (s + t > 1) s = 1 - s, t = 1 - t;
        target = a + (b - a) * s + (c - a) * t;
    }
    }
    const float radius = 0.001f * std::pow(1e4f, u(rng));
    Vector dir;
    do
        dir = Vector(2 * u(rng) - 1, 2 * u(rng) - 1, 2 * u(rng) - 1);
    while (Dot(dir, dir) > 1 || Dot(dir, dir) < 0.01f);
    dir = Normalized(dir);
    Vector off;
    do
        off = Vector(2 * u(rng) - 1, 2 * u(rng) - 1, 2 * u(rng) - 1);
    while (Dot(off, off) > 1);
    target = target + off * (2 * radius * u(rng));
    const float away = 0.5f * std::pow(1e5f, u(rng));
    const float length = away * (1.2f + 1.8f * u(rng));
    return {Line(target - dir * away, dir * length), radius};
}

// A cube of side 32 round the origin, two triangles a face, fronts outwards; two long thin triangles of a
// geosphere's pole; and a small and a large loose triangle.
std::vector<Tri> Scene() {
    std::vector<Tri> tris;
    const float h = 16;
    const Vector p[8] = {{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h},
                         {-h, -h, h},  {h, -h, h},  {-h, h, h},  {h, h, h}};
    const int faces[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {7, 6, 4, 5}, {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    for (const auto& f : faces)
        AddQuad(tris, p[f[0]], p[f[1]], p[f[2]], p[f[3]]);
    tris.push_back(
        {Vector(0, -17.1197395f, 0), Vector(0, -15.6920023f, -6.4204998f), Vector(6.20259571f, -15.3718138f, 0)});
    tris.push_back(
        {Vector(0, -17.1197395f, 0), Vector(-6.17086935f, -15.341114f, 0), Vector(0, -15.3694038f, -6.28404522f)});
    tris.push_back({Vector(40, 3, 2), Vector(40.5f, 3.2f, 2.1f), Vector(40.1f, 3.6f, 1.8f)});
    tris.push_back({Vector(-900, 100, -700), Vector(800, 120, -650), Vector(-100, 90, 900)});
    return tris;
}

bool StartsClear(const Line& line, float radius, const std::vector<Tri>& tris) {
    for (const Tri& t : tris) {
        const RV c[3] = {Of(t[0]), Of(t[1]), Of(t[2])};
        if (DistanceToTriangle(Of(line.o), c) <= radius + 1e-3L) return false;
    }
    const float h = 16 + radius + 1e-3f; // not inside the cube either
    return !(std::fabs(line.o.x) < h && std::fabs(line.o.y) < h && std::fabs(line.o.z) < h);
}

Real RefScene(const RefLine& l, const std::vector<Tri>& tris, Real r) {
    Real best = kNone;
    for (const Tri& t : tris) {
        const RV c[3] = {Of(t[0]), Of(t[1]), Of(t[2])};
        best = std::min(best, RefTriangle(l, c, r));
    }
    return best;
}

Real LengthOf(const Line& line) {
    return std::sqrt(Dot(Of(line.d), Of(line.d)));
}

// Collects what disagrees, showing the first few in full.
struct Tally {
    int cases = 0, faults = 0;
    void Note(const std::string& what, const Line& line, float radius) {
        ++cases;
        if (what.empty()) return;
        if (++faults <= 8)
            ADD_FAILURE() << what << "\n  line from (" << line.o.x << ", " << line.o.y << ", " << line.o.z << ") by ("
                          << line.d.x << ", " << line.d.y << ", " << line.d.z << "), radius " << radius;
    }
};
} // namespace

TEST(ContactPrecision, TrianglesMeetTheReferenceWhateverTheirOrder) {
    // Every triangle by itself, in list order and in reverse, and through a collision tree: the first contact is
    // the reference's, and the same whichever triangle is tried first.
    const std::vector<Tri> tris = Scene();
    const auto tree = TreeOf(tris);
    std::mt19937 rng(20261216);
    Tally tally;
    for (int n = 0; n < 6000; ++n) {
        const Shot s = Aim(rng, tris);
        if (!StartsClear(s.line, s.radius, tris)) continue;
        const RefLine l{Of(s.line.o), Of(s.line.d)};
        auto ref = [&](Real r) { return RefScene(l, tris, r); };
        Collision forward, backward, through_tree;
        bool hit_forward = false, hit_backward = false;
        for (const Tri& t : tris)
            hit_forward |= forward.TriangleCollide(s.line, s.radius, t[0], t[1], t[2]);
        for (auto t = tris.rbegin(); t != tris.rend(); ++t)
            hit_backward |= backward.TriangleCollide(s.line, s.radius, (*t)[0], (*t)[1], (*t)[2]);
        const bool hit_tree = tree->Collide(s.line, s.radius, Transform(), through_tree);
        const Real length = LengthOf(s.line);
        tally.Note(Check(forward.time, hit_forward, length, s.radius, ref), s.line, s.radius);
        tally.Note(Check(backward.time, hit_backward, length, s.radius, ref), s.line, s.radius);
        tally.Note(Check(through_tree.time, hit_tree, length, s.radius, ref), s.line, s.radius);
        if (hit_forward) {
            const Vector nrm = forward.Normal();
            if (!(std::fabs(Length(nrm) - 1) < 1e-5f)) tally.Note("a normal that is not a unit", s.line, s.radius);
        }
    }
    EXPECT_EQ(tally.faults, 0) << "of " << tally.cases;
    EXPECT_GT(tally.cases, 6000);
}

TEST(ContactPrecision, SpheresAndBoxesMeetTheReference) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    Tally tally;
    const Vector lo{-3, -1, -2}, hi{5, 1.5f, 0.25f};
    std::vector<Tri> box_tris;
    {
        const Box box(lo, hi);
        const int faces[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {7, 6, 4, 5}, {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
        for (const auto& f : faces)
            AddQuad(box_tris, box.Corner(f[0]), box.Corner(f[1]), box.Corner(f[2]), box.Corner(f[3]));
    }
    for (int n = 0; n < 3000; ++n) {
        // A sphere at one of the box's corners, of a radius from 0 to 5: aimed at, it is met from near and far.
        const Shot s = Aim(rng, box_tris);
        const Real length = LengthOf(s.line);
        const RefLine l{Of(s.line.o), Of(s.line.d)};

        const Vector centre = box_tris[rng() % box_tris.size()][rng() % 3];
        const float dest_radius = n % 4 == 0 ? 0.0f : 0.001f * std::pow(5e3f, u(rng));
        const RV c = Of(centre);
        const Real gap = std::sqrt(Dot(l.o - c, l.o - c));
        if (gap > Real(s.radius) + dest_radius + 1e-3L) {
            Collision sphere;
            const bool hit = sphere.SphereCollide(s.line, s.radius, centre, dest_radius);
            tally.Note(Check(sphere.time, hit, length, Real(s.radius) + dest_radius,
                             [&](Real r) { return RefSphere(l, c, r); }),
                       s.line, s.radius);

            // The same sphere met by an ellipsoid's move in its scaled space: the two shapes together are an
            // ellipsoid of radii (r, ry, r), a sphere once y is stretched by r / ry.
            const float y_scale = std::pow(4.0f, 2 * u(rng) - 1);
            const Real r = Real(s.radius) + dest_radius, ry = Real(s.radius) + Real(dest_radius) * y_scale;
            const Real k = r / ry;
            const RefLine stretched{{l.o.x, l.o.y * k, l.o.z}, {l.d.x, l.d.y * k, l.d.z}};
            const RV stretched_centre{c.x, c.y * k, c.z};
            if (Dot(stretched.o - stretched_centre, stretched.o - stretched_centre) > (r + 1e-3L) * (r + 1e-3L)) {
                Collision ellipsoid;
                const bool met = ellipsoid.ScaledSphereCollide(s.line, s.radius, centre, dest_radius, y_scale);
                tally.Note(Check(ellipsoid.time, met, length, r,
                                 [&](Real rr) { return RefSphere(stretched, stretched_centre, rr); }),
                           s.line, s.radius);
            }
        }

        const bool outside = s.line.o.x < lo.x - s.radius - 1e-3f || s.line.o.x > hi.x + s.radius + 1e-3f ||
                             s.line.o.y < lo.y - s.radius - 1e-3f || s.line.o.y > hi.y + s.radius + 1e-3f ||
                             s.line.o.z < lo.z - s.radius - 1e-3f || s.line.o.z > hi.z + s.radius + 1e-3f;
        if (outside) {
            Collision box;
            const bool hit = box.BoxCollide(s.line, s.radius, Box(lo, hi));
            tally.Note(Check(box.time, hit, length, s.radius,
                             [&](Real r) {
                                 Real best = kNone;
                                 for (const Tri& t : box_tris) {
                                     const RV cs[3] = {Of(t[0]), Of(t[1]), Of(t[2])};
                                     best = std::min(best, RefTriangle(l, cs, r));
                                 }
                                 return best;
                             }),
                       s.line, s.radius);
        }
    }
    EXPECT_EQ(tally.faults, 0) << "of " << tally.cases;
}

TEST(ContactPrecision, EllipsoidsMeetTheReferenceInTheirScaledSpace) {
    // An ellipsoid is a sphere of radius x once y is scaled by x / y; the reference scales the scene the same way.
    const std::vector<Tri> tris = Scene();
    const auto tree = TreeOf(tris);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0, 1);
    Tally tally;
    for (int n = 0; n < 2000; ++n) {
        Shot s = Aim(rng, tris);
        const float ry = s.radius * std::pow(4.0f, 2 * u(rng) - 1);
        // Scaled in floats as the move scales its ends and the tree's transform its points, so that both sides
        // test the same line and triangles.
        const float k = s.radius / ry;
        std::vector<Tri> scaled = tris;
        for (Tri& t : scaled)
            for (Vector& v : t)
                v.y *= k;
        const Vector from = s.line.o, to = s.line.o + s.line.d;
        const Vector from_scaled(from.x, from.y * k, from.z), to_scaled(to.x, to.y * k, to.z);
        const Line in_scaled(from_scaled, to_scaled - from_scaled);
        if (!StartsClear(in_scaled, s.radius, scaled) || !StartsClear(s.line, std::max(s.radius, ry), tris)) continue;
        CollisionInfo info(to, from, {s.radius, ry, s.radius});
        Collision collision;
        const bool hit =
            info.HitTest(collision, Transform(), const_cast<MeshCollider*>(tree.get()), COLLISION_METHOD_POLYGON);
        const RefLine l{Of(in_scaled.o), Of(in_scaled.d)};
        tally.Note(
            Check(collision.time, hit, LengthOf(in_scaled), s.radius, [&](Real r) { return RefScene(l, scaled, r); }),
            s.line, s.radius);
    }
    EXPECT_EQ(tally.faults, 0) << "of " << tally.cases;
}

TEST(ContactPrecision, TwoTrianglesAtAPoleGiveOneTimeInEitherOrder) {
    // In floats an edge of one came out earlier than its own face, and which was met first depended on the order.
    const Tri first{Vector(0, -17.1197395f, 0), Vector(0, -15.6920023f, -6.4204998f),
                    Vector(6.20259571f, -15.3718138f, 0)};
    const Tri second{Vector(0, -17.1197395f, 0), Vector(-6.17086935f, -15.341114f, 0),
                     Vector(0, -15.3694038f, -6.28404522f)};
    const Line line({629.425903f, -3288.10254f, -1176.48901f}, {-1292.79346f, 6719.51514f, 2411.54736f});
    const float radius = 0.41201672f;
    Collision one_way, other_way;
    for (const Tri* t : {&first, &second})
        one_way.TriangleCollide(line, radius, (*t)[0], (*t)[1], (*t)[2]);
    for (const Tri* t : {&second, &first})
        other_way.TriangleCollide(line, radius, (*t)[0], (*t)[1], (*t)[2]);
    const float length = Length(line.d);
    EXPECT_NEAR(one_way.time, other_way.time, 1e-6f);
    const RefLine l{Of(line.o), Of(line.d)};
    const std::vector<Tri> both{first, second};
    EXPECT_EQ(Check(one_way.time, one_way.time < 1, length, radius, [&](Real r) { return RefScene(l, both, r); }), "");
}

TEST(ContactPrecision, AContactBehindTheStartIsMetWhereTheMoveBegins) {
    // A sphere already touching a face within the allowance, moving almost along it: the plane is reached far
    // behind the start, but the contact is reported at the start, never outside the move.
    Collision collision;
    const Vector a{-5000, 0, -5000}, b{-5000, 0, 5000}, c{5000, 0, 5000};
    const Line line({0, 0.9995f, 0}, {5, -1e-6f, 0});
    ASSERT_TRUE(collision.TriangleCollide(line, 1, a, b, c));
    EXPECT_EQ(collision.time, 0.0f);
    EXPECT_EQ(collision.ny, 1.0f);
}

TEST(ContactPrecision, MovesNearlyAlongALongEdgeMeetIt) {
    // An edge from the origin along x, 1e5 or 1e6 long, with faces below and behind it (as two triangles and as a
    // box): a sphere running almost along it, drifting in by a few thousandths over the whole run, meets the edge
    // where exact arithmetic does; a move exactly along it meets the corner at its start.
    struct Case {
        float length, radius;
        Vector from, by;
    } cases[] = {{1e5f, 0.5f, {10, 0.36f, 0.36f}, {99980, -0.007f, -0.007f}},
                 {1e5f, 0.05f, {10, 0.036f, 0.036f}, {99980, -0.0035f, -0.0035f}},
                 {1e6f, 0.5f, {10, 0.36f, 0.36f}, {999980, -0.007f, -0.007f}},
                 {1e6f, 0.05f, {10, 0.036f, 0.036f}, {999980, -0.0035f, -0.0035f}},
                 {1e5f, 0.5f, {-10, 0.3f, 0.3f}, {99980, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << c.length << ", radius " << c.radius << " from (" << c.from.x
                                        << ", " << c.from.y << ", " << c.from.z << ") by (" << c.by.x << ", " << c.by.y
                                        << ", " << c.by.z << ")");
        const float w = 10, l = c.length;
        const std::vector<Tri> faces{{Vector(0, 0, 0), Vector(l, 0, -w), Vector(0, 0, -w)},
                                     {Vector(0, 0, 0), Vector(l, 0, 0), Vector(l, 0, -w)},
                                     {Vector(0, 0, 0), Vector(0, -w, 0), Vector(l, -w, 0)},
                                     {Vector(0, 0, 0), Vector(l, -w, 0), Vector(l, 0, 0)}};
        const Line line(c.from, c.by);
        const RefLine ref{Of(line.o), Of(line.d)};
        const Real length = LengthOf(line);
        auto reference = [&](Real r) { return RefScene(ref, faces, r); };
        ASSERT_NE(reference(c.radius), kNone);
        Collision tris;
        bool hit = false;
        for (const Tri& t : faces)
            hit |= tris.TriangleCollide(line, c.radius, t[0], t[1], t[2]);
        EXPECT_EQ(Check(tris.time, hit, length, c.radius, reference), "") << "triangles";
        Collision box;
        hit = box.BoxCollide(line, c.radius, Box({0, -w, -w}, {l, 0, 0}));
        EXPECT_EQ(Check(box.time, hit, length, c.radius, reference), "") << "box";
    }
}

TEST(ContactPrecision, AStartTouchingTwoShapesMeetsTheDeeperWhicheverComesFirst) {
    // A ball of radius 1 resting 0.0008 into a wall (x = 0) and 0.0004 into the floor (y = 0), moved into the
    // corner and along it: in either order it meets the wall first, at time 0, and its slide keeps 0.001 off both.
    const Tri wall{Vector(0, -50, -50), Vector(0, 50, -50), Vector(0, 50, 50)};
    const Tri wall2{Vector(0, -50, -50), Vector(0, 50, 50), Vector(0, -50, 50)};
    const Tri floor{Vector(-50, 0, -50), Vector(-50, 0, 50), Vector(50, 0, 50)};
    const Tri floor2{Vector(-50, 0, -50), Vector(50, 0, 50), Vector(50, 0, -50)};
    const Vector from{0.9992f, 0.9996f, 0}, to{-2, -3, 5};
    for (bool wall_first : {true, false}) {
        SCOPED_TRACE(wall_first ? "wall first" : "floor first");
        const std::vector<Tri> tris =
            wall_first ? std::vector<Tri>{wall, wall2, floor, floor2} : std::vector<Tri>{floor, floor2, wall, wall2};
        Collision collision;
        const Line line(from, to - from);
        for (const Tri& t : tris)
            collision.TriangleCollide(line, 1, t[0], t[1], t[2]);
        EXPECT_EQ(collision.time, 0.0f);
        EXPECT_EQ(collision.nx, 1);
        EXPECT_EQ(collision.ny, 0);
        for (int response : {1, 2}) {
            const Vector end = MoveAgainst(*TreeOf(tris), from, to, {1, 1, 1}, response);
            if (response == 1) {
                EXPECT_EQ(end.x, from.x);
                EXPECT_EQ(end.y, from.y);
            } else {
                EXPECT_NEAR(end.x, 1.001f, 1e-6f);
                EXPECT_NEAR(end.y, 1.001f, 1e-6f);
            }
        }
    }
}

class ContactPrecisionGameTest : public CollisionPassTest {};

TEST_F(ContactPrecisionGameTest, ThinPicksAtACubesCornerFromFarAway) {
    // A cube of side 32 picked along its diagonal through the corner (16, 16, 16): the exact first contact is at
    // t = (d - r) / 2d.
    Mesh* cube = Mesh::CreateCube();
    cube->ScaleMesh(16, 16, 16);
    cube->EntityPickMode(2);
    struct Case {
        float radius, d;
    } cases[] = {{0.1f, 1000}, {0.4f, 3000}, {1, 10000}, {0.001f, 50000}, {0.01f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " from " << c.d);
        const float k = c.d / std::sqrt(3.0f);
        ASSERT_EQ(Pick::LinePick(16 + k, 16 + k, 16 + k, -2 * k, -2 * k, -2 * k, c.radius), cube);
        EXPECT_NEAR(Pick::picked_time, (c.d - c.radius) / (2 * c.d), std::max(0.001f, 1e-6f * 2 * c.d) / (2 * c.d));
    }
}

TEST_F(ContactPrecisionGameTest, SmallFastBallsStopAtACornerAndAtAnotherBall) {
    // Pivots moved in one step along the diagonal through the cube's corner, or through another small pivot: they
    // stop in front of it instead of passing through.
    struct Case {
        const char* name;
        int method;
        float radius, from;
    } cases[] = {{"ball at a cube's corner", 2, 0.01f, 100},
                 {"ball at a cube's corner from far", 2, 0.1f, 1000},
                 {"ball at a ball", 1, 0.01f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        Global::Collisions(1, 2, c.method, 1);
        const float k = c.from / std::sqrt(3.0f);
        float corner = 0;
        if (c.method == 2) {
            Mesh* cube = Mesh::CreateCube();
            cube->ScaleMesh(16, 16, 16);
            cube->EntityType(2);
            corner = 16;
        } else {
            Ball(0, 0, 0, c.radius, 2);
        }
        Pivot* ball = Ball(corner + k, corner + k, corner + k, c.radius, 1);
        RecordFrame();
        ball->PositionEntity(corner - k, corner - k, corner - k);
        Global::UpdateCollisions();
        const float reach = c.method == 2 ? c.radius : 2 * c.radius; // along the diagonal
        for (float v : {ball->EntityX(), ball->EntityY(), ball->EntityZ()})
            EXPECT_NEAR(v, corner + reach / std::sqrt(3.0f), 0.002f + 1e-5f * c.from);
    }
}

TEST_F(ContactPrecisionGameTest, AGeospheresPoleIsMetByThickPicksFromFar) {
    // Heights 0: the pole is a point of the planet's sphere of radius 16, met by a pick of radius r down the axis
    // when its centre is at 16 + r.
    Geosphere* g = Geosphere::CreateGeosphere(32);
    g->EntityPickMode(2);
    for (float r : {0.4f, 1.0f, 0.001f}) {
        SCOPED_TRACE(testing::Message() << "radius " << r);
        ASSERT_EQ(Pick::LinePick(0, 3000, 0, 0, -6000, 0, r), g);
        EXPECT_NEAR(Pick::picked_time, (3000 - 16 - r) / 6000, 0.001f / 6000);
        EXPECT_NEAR(Pick::picked_y, 16, 0.001f);
    }
}

TEST_F(ContactPrecisionGameTest, DenormalHeightsEndAMoveOnTheGround) {
    // Every height finite, a third of them denormal: an ellipsoid moved 5 units over them meets contacts inside the
    // move only, with finite points and normals, and ends where it ends with those heights taken as 0.
    std::vector<float> heights(65 * 65);
    {
        FILE* f = std::fopen(GRELMOTH_COLLISION_DIR "/terrain-64-vsize30-denormal-heights.bin", "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(heights.data(), sizeof(float), heights.size(), f), heights.size());
        std::fclose(f);
    }
    Vector ends[2];
    for (int flushed = 0; flushed < 2; ++flushed) {
        SCOPED_TRACE(flushed ? "denormals as 0" : "as stored");
        ResetEngine();
        Terrain* terrain = Terrain::CreateTerrain(64);
        terrain->vsize = 30;
        for (int x = 0; x <= 64; ++x)
            for (int z = 0; z <= 64; ++z) {
                const float h = heights[x * 65 + z];
                terrain->ModifyTerrain(x, z, flushed && std::fpclassify(h) == FP_SUBNORMAL ? 0.0f : h);
            }
        terrain->EntityType(2);
        Global::Collisions(1, 2, 2, 2);
        Pivot* p = Ball(32.0639877f, -12.1580877f, -57.0746994f, 10.2706966f, 1);
        p->EntityRadius(10.2706966f, 14.794405f);
        p->ResetEntity();
        RecordFrame();
        p->PositionEntity(32.927906f, -12.1580877f, -52.1322365f);
        Global::UpdateCollisions();
        ends[flushed] = Vector(p->EntityX(), p->EntityY(), p->EntityZ());
        for (const CollisionImpact* impact : p->collision) {
            EXPECT_GE(impact->time, 0);
            EXPECT_LE(impact->time, 1);
            for (float v : {impact->x, impact->y, impact->z, impact->nx, impact->ny, impact->nz})
                EXPECT_TRUE(std::isfinite(v));
        }
        for (float v : {ends[flushed].x, ends[flushed].y, ends[flushed].z})
            EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_NEAR(ends[0].x, ends[1].x, 1e-3f);
    EXPECT_NEAR(ends[0].y, ends[1].y, 1e-3f);
    EXPECT_NEAR(ends[0].z, ends[1].z, 1e-3f);
    // Where the ground the move can reach is split to the grid's own triangles, as it is wherever the move starts.
    EXPECT_NEAR(ends[1].z, -56.51f, 0.01f);
}

TEST_F(ContactPrecisionGameTest, TheCullAgreesOnThinPicksAndBallsFromFar) {
    // Bumpy ground picked by thin lines from up to 10,000 units away and crossed by balls of radius 0.001 to 0.1 in
    // one long step: the collision recursions' cull and the whole split meet the ground at the same time, within
    // the contact tests' own bound, whatever order their triangles come in.
    for (bool planet : {false, true}) {
        SCOPED_TRACE(planet ? "geosphere" : "terrain");
        std::vector<float> runs[2];
        std::vector<float> lengths;
        for (int cull = 0; cull < 2; ++cull) {
            ResetEngine();
            Global::Collisions(1, 2, 2, 1);
            Terrain* t = planet ? static_cast<Terrain*>(Geosphere::CreateGeosphere(32)) : Terrain::CreateTerrain(32);
            const int side = static_cast<int>(t->size) + 1;
            for (int a = 0; a < side; ++a)
                for (int b = 0; b < side; ++b)
                    t->height[a * side + b] = 0.5f + 0.4f * std::sin(0.7f * a) * std::cos(0.5f * b);
            t->HeightsChanged();
            if (!planet) t->PositionEntity(-16, -10, 16);
            t->EntityPickMode(2);
            t->EntityType(2);
            Terrain::collision_cull = cull == 1;
            std::mt19937 rng(5);
            std::uniform_real_distribution<float> u(0, 1), s(-1, 1);
            lengths.clear();
            for (int i = 0; i < 2000; ++i) {
                // From far off towards a point near the ground's middle, past it by as much again.
                const Vector target(s(rng) * 10, planet ? s(rng) * 10 : s(rng) * 3, s(rng) * 10);
                const Vector dir = Normalized(Vector(s(rng), planet ? s(rng) : 0.2f + u(rng), s(rng)));
                const float away = 20 * std::pow(500.0f, u(rng));
                const float radius = 0.001f * std::pow(1000.0f, u(rng));
                const Vector from = target + dir * away, d = dir * (-2 * away);
                const bool hit = Pick::LinePick(from.x, from.y, from.z, d.x, d.y, d.z, radius) != nullptr;
                runs[cull].push_back(hit ? Pick::picked_time : 2.0f);
                lengths.push_back(2 * away);
                if (i % 4 == 0) {
                    // The same line as one step of a ball, which stops in front of what it meets.
                    Pivot* ball = Ball(from.x, from.y, from.z, std::min(radius, 0.1f), 1);
                    RecordFrame();
                    ball->PositionEntity(from.x + d.x, from.y + d.y, from.z + d.z);
                    Global::UpdateCollisions();
                    const Vector end(ball->EntityX(), ball->EntityY(), ball->EntityZ());
                    runs[cull].push_back(Length(end - from) / (2 * away));
                    lengths.push_back(2 * away);
                    ball->FreeEntity();
                }
            }
            Terrain::collision_cull = true;
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        int hits = 0, faults = 0;
        for (size_t k = 0; k < runs[0].size(); ++k) {
            hits += runs[0][k] <= 1;
            const float slack = std::max(0.001f, 1e-6f * lengths[k]) / lengths[k];
            if (std::fabs(runs[1][k] - runs[0][k]) > slack && ++faults <= 5)
                ADD_FAILURE() << "value " << k << ": " << runs[1][k] << " with the cull, " << runs[0][k]
                              << " without, over " << lengths[k] << " units";
        }
        EXPECT_EQ(faults, 0);
        EXPECT_GT(hits, 500);
    }
}
