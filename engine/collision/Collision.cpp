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

// Smaller root of a t^2 + b t + c = 0; false when there is none or it comes after the current time.
bool SolveQuadratic(float a, float b, float c, float current_time, float& t) {
    if (a == 0) return false;
    const float disc = b * b - 4 * a * c;
    if (disc < 0) return false;
    const float root = std::sqrt(disc);
    const float t1 = (root - b) * 0.5f / a;
    const float t2 = (b + root) * -0.5f / a;
    t = t1 < t2 ? t1 : t2;
    return t <= current_time;
}

// Outward normal of the side plane through edge p0-p1, perpendicular to a face with normal n.
Vector SideNormal(const Vector& p0, const Vector& p1, const Vector& n) {
    return Normalized(Cross(p1 - p0, n));
}

// How far past a side plane a contact point may lie and still count as on it. The point and the planes carry
// rounding of the size of the coordinates, so a point on an edge shared by two faces could otherwise fall
// outside both of them and a ray slip through the seam.
float SideTolerance(const Vector* corner, int count, const Vector& p) {
    float size = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    for (int k = 0; k < count; ++k) {
        const Vector& q = corner[k];
        size = std::max({size, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    }
    return size * 1e-5f;
}

// Corners of each face of a box, each face wound so that its normal points out.
constexpr int kBoxFaces[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {7, 6, 4, 5}, {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
} // namespace

// ---------------------------------------------------------------- Collision

bool Collision::Update(const Line& line, float t, const Vector& n) {
    // Written so that a NaN anywhere fails a test and is never taken.
    if (!(t <= time)) return false;
    if (!(Dot(n, line.d) < 0)) return false;
    const Vector p = line.At(t);
    if (!(Dot(n, line.o) - Dot(n, p) >= -0.001f)) return false;
    time = t;
    nx = n.x;
    ny = n.y;
    nz = n.z;
    surface = 0;
    index = 0;
    return true;
}

bool Collision::SphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius) {
    const float r = radius + dest_radius;
    const Vector w = line.o - centre;
    float t;
    if (!SolveQuadratic(Dot(line.d, line.d), 2 * Dot(line.d, w), Dot(w, w) - r * r, time, t)) return false;
    return Update(line, t, Normalized(w + line.d * t));
}

bool Collision::ScaledSphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius,
                                    float y_scale) {
    const float r = radius + dest_radius;
    const float ry = radius + dest_radius * y_scale;
    if (!(ry > 0) || !(r > 0)) return SphereCollide(line, radius, centre, dest_radius);
    // Stretching y by k makes the combined ellipsoid a sphere of radius r; times along the line do not change.
    const float k = r / ry;
    auto stretch = [k](const Vector& v) { return Vector(v.x, v.y * k, v.z); };
    const Vector d = stretch(line.d);
    const Vector w = stretch(line.o) - stretch(centre);
    float t;
    if (!SolveQuadratic(Dot(d, d), 2 * Dot(d, w), Dot(w, w) - r * r, time, t)) return false;
    // The normal goes back through the transpose of the stretch.
    const Vector n = stretch(w + d * t);
    return Update(line, t, Normalized(n));
}

bool Collision::TriangleCollide(const Line& line, float radius, const Vector& a, const Vector& b, const Vector& c) {
    const Vector face = Cross(b - a, c - a);
    if (Dot(face, face) == 0) return false; // degenerate triangle
    const Vector n = Normalized(face);
    const float nd = Dot(n, line.d);
    if (nd > 0) return false;
    const Vector corner[3] = {a, b, c};
    Vector side[3];
    for (int k = 0; k < 3; ++k)
        side[k] = SideNormal(corner[k], corner[(k + 1) % 3], n);

    // A move parallel to the face never meets the face itself, but its edges and corners are still in the way.
    if (nd < 0) {
        const float t = (Dot(n, a) + radius - Dot(n, line.o)) / nd;
        if (t > time) return false;
        const Vector p = line.At(t);
        const float tolerance = SideTolerance(corner, 3, p);
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            if (Dot(p - corner[k], side[k]) > tolerance) inside = false;
        if (inside) return Update(line, t, n);
    }
    if (radius <= 0) return false;

    bool hit = false;
    for (int k = 0; k < 3; ++k)
        hit |= EdgeTest(corner[k], corner[(k + 1) % 3], n, side[k], line, radius);
    return hit;
}

bool Collision::EdgeTest(const Vector& e0, const Vector& e1, const Vector& face_normal, const Vector& side_normal,
                         const Line& line, float radius) {
    const Vector edge = e1 - e0;
    const float len = Length(edge);
    if (len == 0) return false;
    const Vector u = edge * (1.0f / len);
    // Local frame: x the side normal, y along the edge, z the face normal.
    auto local = [&](const Vector& v) { return Vector(Dot(v, side_normal), Dot(v, u), Dot(v, face_normal)); };
    const Vector ls = local(line.o - e0);
    const Vector ld = local(line.o + line.d - e0) - ls;

    float t;
    if (!SolveQuadratic(ld.x * ld.x + ld.z * ld.z, 2 * (ls.x * ld.x + ls.z * ld.z),
                        ls.x * ls.x + ls.z * ls.z - radius * radius, time, t))
        return false;
    const float h = ls.y + t * ld.y;
    if (h > len) return false;
    Vector nl;
    if (h >= 0) {
        nl = Vector(ls.x + t * ld.x, 0, ls.z + t * ld.z);
    } else {
        if (!SolveQuadratic(Dot(ld, ld), 2 * Dot(ls, ld), Dot(ls, ls) - radius * radius, time, t)) return false;
        nl = ls + ld * t;
    }
    const Vector n = Normalized(side_normal * nl.x + u * nl.y + face_normal * nl.z);
    return Update(line, t, n);
}

bool Collision::BoxCollide(const Line& line, float radius, const Box& box) {
    Vector corners[8];
    for (int c = 0; c < 8; ++c)
        corners[c] = box.Corner(c);
    return HexahedronCollide(line, radius, corners, false);
}

bool Collision::HexahedronCollide(const Line& line, float radius, const Vector corners[8], bool mirrored) {
    bool hit = false;
    for (const auto& face : kBoxFaces) {
        Vector q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = corners[face[mirrored ? 3 - k : k]];
        const Vector n = Normalized(Cross(q[1] - q[0], q[2] - q[0]));
        const float nd = Dot(n, line.d);
        if (nd >= 0) continue;
        const float t = (Dot(n, q[0]) + radius - Dot(n, line.o)) / nd;
        // A front face reached after the current time puts the whole box after it. Faces accepted earlier in
        // this test still count as a hit.
        if (t > time) return hit;

        Vector side[4];
        bool inside = true;
        const Vector p = line.At(t);
        const float tolerance = SideTolerance(q, 4, p);
        for (int k = 0; k < 4; ++k) {
            side[k] = SideNormal(q[k], q[(k + 1) % 4], n);
            if (Dot(p - q[k], side[k]) > tolerance) inside = false;
        }
        if (inside) {
            hit |= Update(line, t, n);
        } else if (radius > 0) {
            for (int k = 0; k < 4; ++k)
                hit |= EdgeTest(q[k], q[(k + 1) % 4], n, side[k], line, radius);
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
    const float b = (plane_dist - Dot(n, o)) / nd;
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
