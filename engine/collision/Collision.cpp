#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"

#include <algorithm>
#include <cmath>

namespace {
// The last-hit record.
struct LastHit {
    Vector final_pos;
    Vector impact;
    Vector normal;
    float time = 0;
    int surface = 0;
    int triangle = 0;
} last_hit;

// The contact tests run in double precision. Their inputs are floats, whose differences are exact in double, and
// every quadratic is solved about its point of closest approach rather than from the line's start: from the start,
// the squared distance of a long move swamps the squared radius and a small sphere slips past corners and edges.
struct DVec {
    double x = 0, y = 0, z = 0;
    DVec() = default;
    DVec(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit DVec(const Vector& v) : x(v.x), y(v.y), z(v.z) {}
    Vector ToVector() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
};
DVec operator+(const DVec& a, const DVec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
DVec operator-(const DVec& a, const DVec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
DVec operator*(const DVec& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const DVec& a, const DVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
DVec Cross(const DVec& a, const DVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit vector along a; the zero vector (and one that is not finite) stays as it is.
DVec Unit(const DVec& a) {
    const double len = std::sqrt(Dot(a, a));
    return len > 0 ? a * (1 / len) : a;
}
double MaxAbs(const DVec& a) {
    return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
}

// Whether a contact at t is no later than the current time. Times are kept as floats, and a contact whose time
// rounds to the current one is as early as it: equal times go to the shape tested last.
bool NoLater(double t, float current_time) {
    return static_cast<float>(t) <= current_time;
}

// The line in double precision.
struct DLine {
    DVec o, d;
    explicit DLine(const Line& line) : o(line.o), d(line.d) {}
};

// The first time a point starting at w (relative to the target) and moving by d comes within sqrt(rr) of it, where
// the distance is |w + t d| (both vectors may be scaled alike, with rr scaled by the square of that). Solved about
// the closest approach. Gives the time and the vector from the target to the point at that time, at the same
// scale. False when the point never comes that close, moves parallel (a zero d), or comes too late.
bool Approach(const DVec& w, const DVec& d, double rr, float current_time, double& t, DVec& at) {
    const double a = Dot(d, d);
    if (!(a > 0)) return false;
    const double tc = -Dot(w, d) / a;
    const DVec m = w + d * tc;
    const double q = rr - Dot(m, m);
    if (!(q >= 0)) return false;
    const double s = std::sqrt(q / a);
    t = tc - s;
    if (!NoLater(t, current_time)) return false;
    at = m - d * s;
    return true;
}

// How far past a side plane a contact point may lie and still count as on it. The point and the planes carry
// rounding of the size of the coordinates, so a point on an edge shared by two faces could otherwise fall outside
// both of them and a ray slip through the seam.
double SideTolerance(const DVec* corner, int count, const DVec& p) {
    double size = MaxAbs(p);
    for (int k = 0; k < count; ++k)
        size = std::max(size, MaxAbs(corner[k]));
    return size * 1e-12;
}

// Corners of each face of a box, each face wound so that its normal points out.
constexpr int kBoxFaces[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {7, 6, 4, 5}, {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};

// A flat polygon (corners q, unit normal n) against the moving sphere: the time t the sphere touches its plane, and
// whether it touches it inside the polygon, on the inner side of the plane through each edge perpendicular to the
// face. kAway, with no time, when the polygon faces away or the move runs along it.
enum class FaceResult { kAway, kLater, kInside, kOutside };
FaceResult FaceTest(const DLine& line, double radius, const DVec* q, int count, const DVec& n, float current_time,
                    double& t) {
    const double nd = Dot(n, line.d);
    if (!(nd < 0)) return FaceResult::kAway;
    t = (Dot(n, q[0] - line.o) + radius) / nd;
    if (!NoLater(t, current_time)) return FaceResult::kLater;
    const double tolerance = SideTolerance(q, count, line.o + line.d * t);
    for (int k = 0; k < count; ++k) {
        const DVec side = Unit(Cross(q[(k + 1) % count] - q[k], n));
        if (Dot((line.o - q[k]) + line.d * t, side) > tolerance) return FaceResult::kOutside;
    }
    return FaceResult::kInside;
}
// The edge e0-e1 (a cylinder) and its corner e0 (a sphere) against the moving sphere. The corner is tried when the
// cylinder is first met before the edge's start, or when the move runs along the edge and so never enters or
// leaves the cylinder; the far corner belongs to the next edge.
bool EdgeContact(const DLine& l, double radius, const DVec& e0, const DVec& e1, float current_time, double& t,
                 DVec& n) {
    const DVec e = e1 - e0;
    const double ee = Dot(e, e);
    if (!(ee > 0)) return false;
    const DVec w = l.o - e0;
    DVec at;
    // The cylinder in cross products with the edge: |(w + t d) x e| = radius |e|.
    const DVec cd = Cross(l.d, e);
    if (Dot(cd, cd) > 1e-24 * Dot(l.d, l.d) * ee * ee) {
        if (!Approach(Cross(w, e), cd, radius * radius * ee, current_time, t, at)) return false;
        const double h = Dot(w + l.d * t, e) / ee;
        if (h > 1) return false;
        if (h >= 0) {
            // (p x e) x e = -|e|^2 p' for the part p' of p across the edge, so e x (p x e) points from the edge out.
            n = Unit(Cross(e, at));
            return true;
        }
    }
    if (!Approach(w, l.d, radius * radius, current_time, t, at)) return false;
    n = Unit(at);
    return true;
}
} // namespace

// ---------------------------------------------------------------- Collision

bool Collision::Update(const Line& line, float t, const Vector& n) {
    return Accept(line, t, n.x, n.y, n.z);
}

bool Collision::Accept(const Line& line, double t, double nx_, double ny_, double nz_) {
    // Written so that a NaN anywhere fails a test and is never taken.
    if (!NoLater(t, time) || !std::isfinite(t)) return false;
    const DVec n(nx_, ny_, nz_), d(line.d);
    const double nd = Dot(n, d);
    if (!(nd < 0)) return false;
    // The start may lie a little behind the contact plane: n.o - n.(o + t d) = -t (n.d).
    if (!(-t * nd >= -0.001)) return false;
    // A contact behind the start is a sphere already touching: it is met where the move begins.
    const float taken = t > 0 ? static_cast<float>(t) : 0.0f;
    const Vector nf = n.ToVector();
    if (!std::isfinite(nf.x) || !std::isfinite(nf.y) || !std::isfinite(nf.z)) return false;
    time = taken;
    nx = nf.x;
    ny = nf.y;
    nz = nf.z;
    surface = 0;
    index = 0;
    return true;
}

bool Collision::SphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius) {
    const DLine l(line);
    const double r = static_cast<double>(radius) + dest_radius;
    double t;
    DVec at;
    if (!Approach(l.o - DVec(centre), l.d, r * r, time, t, at)) return false;
    const DVec n = Unit(at);
    return Accept(line, t, n.x, n.y, n.z);
}

bool Collision::ScaledSphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius,
                                    float y_scale) {
    const double r = static_cast<double>(radius) + dest_radius;
    const double ry = static_cast<double>(radius) + static_cast<double>(dest_radius) * y_scale;
    if (!(ry > 0) || !(r > 0)) return SphereCollide(line, radius, centre, dest_radius);
    // Stretching y by k makes the combined ellipsoid a sphere of radius r; times along the line do not change.
    const double k = r / ry;
    auto stretch = [k](const DVec& v) { return DVec(v.x, v.y * k, v.z); };
    const DLine l(line);
    double t;
    DVec at;
    if (!Approach(stretch(l.o - DVec(centre)), stretch(l.d), r * r, time, t, at)) return false;
    // The normal goes back through the transpose of the stretch.
    const DVec n = Unit(stretch(at));
    return Accept(line, t, n.x, n.y, n.z);
}

bool Collision::TriangleCollide(const Line& line, float radius, const Vector& a, const Vector& b, const Vector& c) {
    const DVec corner[3] = {DVec(a), DVec(b), DVec(c)};
    const DVec face = Cross(corner[1] - corner[0], corner[2] - corner[0]);
    if (!(Dot(face, face) > 0)) return false; // degenerate triangle
    const DVec n = Unit(face);
    const DLine l(line);
    // A move parallel to the face never meets the face itself, but its edges and corners are still in the way.
    if (Dot(n, l.d) > 0) return false;

    double t;
    switch (FaceTest(l, radius, corner, 3, n, time, t)) {
    case FaceResult::kLater:
        return false;
    case FaceResult::kInside:
        return Accept(line, t, n.x, n.y, n.z);
    default:
        break;
    }
    if (!(radius > 0)) return false;

    bool hit = false;
    DVec n_edge;
    for (int k = 0; k < 3; ++k)
        if (EdgeContact(l, radius, corner[k], corner[(k + 1) % 3], time, t, n_edge))
            hit |= Accept(line, t, n_edge.x, n_edge.y, n_edge.z);
    return hit;
}

bool Collision::EdgeTest(const Vector& e0, const Vector& e1, const Vector& /*face_normal*/,
                         const Vector& /*side_normal*/, const Line& line, float radius) {
    // The edge's frame of side normal, edge and face normal only turns the test; it is solved in world axes.
    double t;
    DVec n;
    return EdgeContact(DLine(line), radius, DVec(e0), DVec(e1), time, t, n) && Accept(line, t, n.x, n.y, n.z);
}

bool Collision::BoxCollide(const Line& line, float radius, const Box& box) {
    Vector corners[8];
    for (int c = 0; c < 8; ++c)
        corners[c] = box.Corner(c);
    return HexahedronCollide(line, radius, corners, false);
}

bool Collision::HexahedronCollide(const Line& line, float radius, const Vector corners[8], bool mirrored) {
    const DLine l(line);
    bool hit = false;
    for (const auto& face : kBoxFaces) {
        DVec q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = DVec(corners[face[mirrored ? 3 - k : k]]);
        const DVec n = Unit(Cross(q[1] - q[0], q[2] - q[0]));
        if (!(Dot(n, l.d) < 0)) continue;
        double t;
        switch (FaceTest(l, radius, q, 4, n, time, t)) {
        case FaceResult::kLater:
            // A front face reached after the current time puts the whole box after it. Faces accepted earlier
            // in this test still count as a hit.
            return hit;
        case FaceResult::kInside:
            hit |= Accept(line, t, n.x, n.y, n.z);
            break;
        default:
            if (radius > 0) {
                DVec n_edge;
                for (int k = 0; k < 4; ++k)
                    if (EdgeContact(l, radius, q[k], q[(k + 1) % 4], time, t, n_edge))
                        hit |= Accept(line, t, n_edge.x, n_edge.y, n_edge.z);
            }
            break;
        }
    }
    return hit;
}

// ---------------------------------------------------------------- CollisionInfo

CollisionInfo::CollisionInfo(const Vector& new_position, const Vector& old_position, const Vector& radii_)
    : radii(radii_), start(old_position), radius(radii_.x) {
    Vector to = new_position, from = old_position;
    // Only a real ellipsoid is scaled: a zero or negative radius would give an infinite or mirrored scale.
    if (radii_.x != radii_.y && radii_.x > 0 && radii_.y > 0) {
        y_scale = radii_.x / radii_.y;
        y_scale_inv = 1 / y_scale;
        y_tform.m.j = Vector(0, y_scale, 0);
        to.y *= y_scale;
        from.y *= y_scale;
    }
    dv = to;
    sv = from;
    coll_line = Line(sv, dv - sv);
    dir = dv - sv;
    td = Length(dir);
    td_xz = std::sqrt(dir.x * dir.x + dir.z * dir.z);
}

void CollisionInfo::SetMove(const Vector& target, const Vector& start_position) {
    dv = target;
    sv = start_position;
    start = start_position;
    coll_line = Line(start_position, target - start_position);
    dir = target - start_position;
    td = Length(dir);
    td_xz = std::sqrt(dir.x * dir.x + dir.z * dir.z);
}

void CollisionInfo::SetDestShape(float radius_, float min_x, float min_y, float min_z, float max_x, float max_y,
                                 float max_z) {
    dest_radius = radius_;
    dest_box = Box({min_x, min_y, min_z}, {max_x, max_y, max_z});
}

bool CollisionInfo::CollisionTest(const Line& line, float radius_, const Transform& dest, MeshCollider* collider,
                                  int method, Collision& collision) const {
    switch (method) {
    case COLLISION_METHOD_POLYGON:
        return collider && collider->Collide(line, radius_, dest, collision);
    case COLLISION_METHOD_SPHERE:
        // The destination sphere is squashed with the rest of the scaled space, as its centre is.
        if (y_scale != 1) return collision.ScaledSphereCollide(line, radius_, dest.v, dest_radius, y_scale);
        return collision.SphereCollide(line, radius_, dest.v, dest_radius);
    case COLLISION_METHOD_BOX: {
        // The box turns with its entity but never takes its scale. The y scaling of an ellipsoid move is
        // taken out before the axes are normalised and put back after, so the box is squashed with the rest
        // of the scaled space and the moving shape stays a sphere.
        MMatrix axes = dest.m;
        if (y_scale != 1)
            axes = MMatrix({axes.i.x, axes.i.y * y_scale_inv, axes.i.z}, {axes.j.x, axes.j.y * y_scale_inv, axes.j.z},
                           {axes.k.x, axes.k.y * y_scale_inv, axes.k.z});
        axes = axes.NormalizedAxes();
        if (y_scale != 1)
            axes = MMatrix({axes.i.x, axes.i.y * y_scale, axes.i.z}, {axes.j.x, axes.j.y * y_scale, axes.j.z},
                           {axes.k.x, axes.k.y * y_scale, axes.k.z});
        Vector corners[8];
        for (int c = 0; c < 8; ++c)
            corners[c] = axes * dest_box.Corner(c) + dest.v;
        return collision.HexahedronCollide(line, radius_, corners, axes.Determinant() < 0);
    }
    default:
        return false;
    }
}

bool CollisionInfo::HitTest(Collision& collision, const Transform& dest_transform, MeshCollider* collider, int method) {
    const Transform dest = y_scale != 1 ? y_tform * dest_transform : dest_transform;
    if (!CollisionTest(coll_line, radius, dest, collider, method, collision)) return false;
    last_hit.time = collision.time;
    // The record reports the surface's own normal: a normal of the scaled space is tilted on slopes.
    const Vector n = collision.Normal();
    last_hit.normal = y_scale != 1 ? Normalized(Vector(n.x, n.y * y_scale, n.z)) : n;
    last_hit.surface = collision.surface;
    last_hit.triangle = collision.index;
    return true;
}

bool CollisionInfo::CollisionResponse(const Collision& collision, int response) {
    const int previous_hits = hits++;
    const Vector o = coll_line.o, d = coll_line.d;
    const Vector n = collision.Normal();
    const float t = collision.time;

    Vector contact = o + d * t - n * radius;
    contact.y *= y_scale_inv;
    last_hit.impact = contact;

    if (previous_hits == 9) return false;

    // The plane through the centre at contact, pushed out a little so the next step starts clear of it.
    const float plane_dist = Dot(n, o + d * t) + 0.001f;
    const float nd = Dot(n, d);
    // Where the centre reaches that plane: (plane_dist - n.o) / (n.d), written so that far from the origin the
    // size of n.o does not round the small gap away. A move that grazes the plane so closely that n.d rounds to
    // nothing in floats does not reach it.
    const float b = nd < 0 ? t + 0.001f / nd : 0.0f;
    if (b > 0) {
        sv = o + d * b;
        td *= 1 - b;
        td_xz *= 1 - b;
    }

    auto stop = [this] {
        dv = sv;
        return false;
    };
    if (response == COLLISION_RESPONSE_STOP) return stop();

    const Vector q = dv - n * (Dot(n, dv) - plane_dist);
    if (n_hit == 0) {
        dv = q;
    } else if (n_hit == 1) {
        if (InFront(0, q)) {
            dv = q;
            n_hit = 0;
        } else {
            const Vector& w = plane_n[0];
            if (std::fabs(Dot(n, w)) >= 0.999999f) {
                hits = 10; // parallel planes: the move cannot get out, so it is undone
                return false;
            }
            // Slide along the crease of the two planes: find a point on it, then project the target onto it.
            const Vector c = Normalized(Cross(n, w));
            const Vector foot = n * plane_dist;
            const Vector across = Cross(n, c);
            const float s = -(Dot(w, foot) + plane_d[0]) / Dot(w, across);
            const Vector crease = foot + across * s;
            dv = crease + c * (Dot(c, dv - crease) / Dot(c, c));
        }
    } else {
        if (InFront(0, q) && InFront(1, q)) {
            dv = q;
            n_hit = 0;
        } else {
            return stop();
        }
    }

    Vector e = dv - sv;
    if (Dot(e, dir) <= 0) return stop();
    if (response == COLLISION_RESPONSE_SLIDE) {
        const float ee = Dot(e, e);
        if (ee <= 1e-12f) return stop();
        const float len = std::sqrt(ee);
        if (len > td) e = e * (td / len);
    } else if (response == COLLISION_RESPONSE_SLIDE_XZ) {
        const float hh = e.x * e.x + e.z * e.z;
        if (hh <= 1e-12f) return stop();
        const float h = std::sqrt(hh);
        if (h > td_xz) e = e * (td_xz / h);
    }
    dv = sv + e;

    coll_line = Line(sv, e);
    plane_n[n_hit] = n;
    plane_d[n_hit] = -plane_dist;
    ++n_hit;
    return true;
}

bool CollisionInfo::CollisionFinal() {
    if (hits == 0) return false;
    if (hits > 9) {
        last_hit.final_pos = start;
    } else {
        last_hit.final_pos = Vector(dv.x, dv.y * y_scale_inv, dv.z);
    }
    return true;
}

bool CollisionInfo::PickTest(const Line& line, float radius_, Collision& collision, const Transform& dest_transform,
                             MeshCollider* collider, int method) {
    if (!CollisionTest(line, radius_, dest_transform, collider, method, collision)) return false;
    const Vector n = collision.Normal();
    last_hit.time = collision.time;
    last_hit.normal = n;
    last_hit.surface = collision.surface;
    last_hit.triangle = collision.index;
    last_hit.impact = line.At(collision.time) - n * radius_;
    return true;
}

// ---------------------------------------------------------------- last-hit getters

float CollisionFinalX() {
    return last_hit.final_pos.x;
}
float CollisionFinalY() {
    return last_hit.final_pos.y;
}
float CollisionFinalZ() {
    return last_hit.final_pos.z;
}
float CollisionImpactX() {
    return last_hit.impact.x;
}
float CollisionImpactY() {
    return last_hit.impact.y;
}
float CollisionImpactZ() {
    return last_hit.impact.z;
}
float CollisionNormalX() {
    return last_hit.normal.x;
}
float CollisionNormalY() {
    return last_hit.normal.y;
}
float CollisionNormalZ() {
    return last_hit.normal.z;
}
float CollisionHitTime() {
    return last_hit.time;
}
int CollisionHitSurface() {
    return last_hit.surface;
}
int CollisionHitTriangle() {
    return last_hit.triangle;
}
