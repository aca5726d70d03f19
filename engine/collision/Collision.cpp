#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Rounding.h"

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
    // A line that came that close only before it began, and had left again by its start, never touches: on a
    // glancing line the tangent plane where it came in can lie a hair behind a start that is well clear.
    if (!(tc + s >= 0)) return false;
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
    // The cylinder in cross products with the edge: |(w + t d) x e| = radius |e|. A move within 1e-12 radians of
    // the edge's direction is taken as running along it: d x e is then below the rounding of its own products.
    const DVec cd = Cross(l.d, e);
    if (Dot(cd, cd) > 1e-24 * Dot(l.d, l.d) * ee) {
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

// How far positions whose coordinates reach size on each axis are rounded along the unit normal n: a float step on
// each axis, with what they carried into this space, in the measure of n.
double RoundingAlong(const DVec& n, const DVec& size, const double carried[3]) {
    return std::fabs(n.x) * (FloatStep(size.x) + carried[0]) + std::fabs(n.y) * (FloatStep(size.y) + carried[1]) +
           std::fabs(n.z) * (FloatStep(size.z) + carried[2]);
}

DVec AbsMax(const DVec& a, const DVec& b) {
    return {std::max(std::fabs(a.x), std::fabs(b.x)), std::max(std::fabs(a.y), std::fabs(b.y)),
            std::max(std::fabs(a.z), std::fabs(b.z))};
}

// The radius a face of unit normal n is met with, its edges and its corners too: a face, its edges and its corners
// take one radius, so a line that passes the face's edge at the face's radius meets the edge and no gap opens
// there. A move keeps a centre at least its radius off a face, but where the positions it stores are rounded along
// n by more than 0.001, a radius smaller than that rounding would let a centre that was clear of the face round
// past it: there the face is met at the rounding's distance at least.
double FaceRadius(const Collision& c, float radius, const DVec& n, const DLine& l) {
    if (!c.keeps_clear) return radius;
    const double rounding = RoundingAlong(n, AbsMax(l.o, l.o + l.d), c.carried);
    if (!CoarseRounding(rounding)) return radius;
    return std::max(static_cast<double>(radius), rounding);
}
} // namespace

// ---------------------------------------------------------------- Collision

bool Collision::Update(const Line& line, double t, double n_x, double n_y, double n_z, double widening) {
    // Written so that a NaN anywhere fails a test and is never taken.
    if (!std::isfinite(t) || !std::isfinite(n_x) || !std::isfinite(n_y) || !std::isfinite(n_z)) return false;
    const DVec n(n_x, n_y, n_z), d(line.d);
    const double nd = Dot(n, d);
    if (!(nd < 0)) return false;
    // The start may lie a little behind the contact plane: n.o - n.(o + t d) = -t (n.d).
    // The allowance follows how far the start's own coordinates are rounded along the normal; a contact widened
    // past the sphere's radius lies that much further out, and a start clear of the sphere's own radius is clear.
    const double behind = t < 0 ? t * nd : 0.0;
    const double allowed = ContactMargin(RoundingAlong(n, AbsMax(DVec(line.o), DVec()), carried)) + widening;
    if (!(behind <= allowed)) return false;
    // A contact behind the start is a sphere already touching: it is met where the move begins, and of two such
    // the deeper comes first, whatever order the shapes are tried in. Only an exact tie goes to the later shape.
    const float taken = t > 0 ? static_cast<float>(t) : 0.0f;
    if (taken > time || (taken == time && behind < depth)) return false;
    time.Set(taken, t);
    nx = n.x;
    ny = n.y;
    nz = n.z;
    depth = behind;
    surface = 0;
    index = 0;
    return true;
}

float Collision::FaceReach(const Line& line, float radius) const {
    const DLine l(line);
    // Rounding along a unit normal is at most the sum of the rounding on each axis.
    const double r = FaceRadius(*this, radius, DVec(1, 1, 1), l);
    return static_cast<float>(std::nextafter(r, INFINITY));
}

void Collision::Set(float t, double n_x, double n_y, double n_z) {
    time = t;
    nx = n_x;
    ny = n_y;
    nz = n_z;
    depth = 0;
}

bool Collision::SphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius) {
    const DLine l(line);
    const double r = static_cast<double>(radius) + dest_radius;
    double t;
    DVec at;
    if (!Approach(l.o - DVec(centre), l.d, r * r, time, t, at)) return false;
    const DVec n = Unit(at);
    return Update(line, t, n.x, n.y, n.z);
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
    return Update(line, t, n.x, n.y, n.z);
}

bool Collision::TriangleCollide(const Line& line, float radius, const Vector& a, const Vector& b, const Vector& c) {
    const DVec corner[3] = {DVec(a), DVec(b), DVec(c)};
    const DVec face = Cross(corner[1] - corner[0], corner[2] - corner[0]);
    if (!(Dot(face, face) > 0)) return false; // degenerate triangle
    const DVec n = Unit(face);
    const DLine l(line);
    // A move parallel to the face never meets the face itself, but its edges and corners are still in the way.
    if (Dot(n, l.d) > 0) return false;

    const double r = FaceRadius(*this, radius, n, l), widening = r - radius;
    double t;
    switch (FaceTest(l, r, corner, 3, n, time, t)) {
    case FaceResult::kLater:
        return false;
    case FaceResult::kInside:
        return Update(line, t, n.x, n.y, n.z, widening);
    default:
        break;
    }
    if (!(r > 0)) return false;

    // All three edges run: a later one may be met earlier.
    bool hit = EdgeAt(a, b, line, r, widening);
    hit |= EdgeAt(b, c, line, r, widening);
    hit |= EdgeAt(c, a, line, r, widening);
    return hit;
}

bool Collision::EdgeTest(const Vector& e0, const Vector& e1, const Line& line, float radius) {
    return EdgeAt(e0, e1, line, radius, 0);
}

bool Collision::EdgeAt(const Vector& e0, const Vector& e1, const Line& line, double radius, double widening) {
    double t;
    DVec n;
    return EdgeContact(DLine(line), radius, DVec(e0), DVec(e1), time, t, n) && Update(line, t, n.x, n.y, n.z, widening);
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
        Vector corner[4];
        DVec q[4];
        for (int k = 0; k < 4; ++k) {
            corner[k] = corners[face[mirrored ? 3 - k : k]];
            q[k] = DVec(corner[k]);
        }
        const DVec n = Unit(Cross(q[1] - q[0], q[2] - q[0]));
        if (!(Dot(n, l.d) < 0)) continue;
        const double r = FaceRadius(*this, radius, n, l), widening = r - radius;
        double t;
        switch (FaceTest(l, r, q, 4, n, time, t)) {
        case FaceResult::kLater:
            // A front face reached after the current time puts the whole box after it. Faces accepted earlier
            // in this test still count as a hit.
            return hit;
        case FaceResult::kInside:
            hit |= Update(line, t, n.x, n.y, n.z, widening);
            break;
        default:
            if (r > 0) {
                // Corners placed in floats need not lie in one plane: the last lies off the plane through the other
                // three, and so do the two edges it ends. They are met that much further out, so that no gap
                // opens between the face and them.
                const double warp = std::fabs(Dot(n, q[3] - q[0]));
                for (int k = 0; k < 4; ++k) {
                    const double off = k >= 2 ? warp : 0.0;
                    hit |= EdgeAt(corner[k], corner[(k + 1) % 4], line, r + off, widening + off);
                }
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
    collision.keeps_clear = true;
    CarriedRounding(collision.carried);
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
    const DVec o(coll_line.o), d(coll_line.d);
    const DVec n(collision.nx, collision.ny, collision.nz);
    const double t = collision.PlaneTime();

    const DVec centre = o + d * collision.time;
    const DVec contact = centre - n * radius;
    last_hit.impact = DVec(contact.x, contact.y * y_scale_inv, contact.z).ToVector();

    if (previous_hits == 9) return false;

    // The plane through the centre at contact, pushed out a little so the next step starts clear of it; a contact
    // met behind the start keeps its own plane. Worked out in double precision from the float positions, which
    // are rounded only where they are stored, and never through n.o - n.o, which far from the origin rounds the
    // gap away.
    const DVec target(dv);
    const double contact_dist = Dot(n, o) + t * Dot(n, d);
    // The push follows how far the positions this response stores are rounded along the normal: the centre where
    // it meets the plane and the end of a slide over it.
    const DVec slide_end = target - n * (Dot(n, target) - contact_dist);
    double carried_rounding[3];
    CarriedRounding(carried_rounding);
    const double push = ContactMargin(RoundingAlong(n, AbsMax(centre, slide_end), carried_rounding));
    const double nd = Dot(n, d);
    const double plane_dist = contact_dist + push;
    // Where the centre reaches that plane, (plane_dist - n.o) / (n.d); a move that grazes the plane so closely
    // that n.d comes out as nothing does not reach it.
    const double b = nd < 0 ? t + push / nd : 0.0;
    if (b > 0) {
        sv = (o + d * b).ToVector();
        td *= static_cast<float>(1 - b);
        td_xz *= static_cast<float>(1 - b);
    }

    auto stop = [this] {
        dv = sv;
        return false;
    };
    if (response == COLLISION_RESPONSE_STOP) return stop();

    auto in_front = [this](int plane, const DVec& p) {
        const double* k = planes[plane];
        return k[0] * p.x + k[1] * p.y + k[2] * p.z + k[3] >= 0;
    };
    const DVec q = target - n * (Dot(n, target) - plane_dist);
    // The planes met earlier in this move (this contact's plane is stored only once the step is taken).
    const int stored = n_hit;
    DVec to;
    // The direction the slide runs along: within the contact plane, or along the crease of two planes.
    DVec crease_dir;
    bool in_crease = false;
    if (n_hit == 0) {
        to = q;
    } else if (n_hit == 1) {
        if (in_front(0, q)) {
            to = q;
            n_hit = 0;
        } else {
            const DVec w(planes[0][0], planes[0][1], planes[0][2]);
            if (std::fabs(static_cast<float>(Dot(n, w))) >= 0.999999f) {
                hits = 10; // parallel planes: the move cannot get out, so it is undone
                return false;
            }
            // Slide along the crease of the two planes: find a point on it, then project the target onto it.
            const DVec c = Unit(Cross(n, w));
            const DVec foot = n * plane_dist;
            const DVec across = Cross(n, c);
            const double s = -(Dot(w, foot) + planes[0][3]) / Dot(w, across);
            const DVec crease = foot + across * s;
            to = crease + c * (Dot(c, target - crease) / Dot(c, c));
            crease_dir = c;
            in_crease = true;
        }
    } else {
        if (in_front(0, q) && in_front(1, q)) {
            to = q;
            n_hit = 0;
        } else {
            return stop();
        }
    }

    // The step from the stored start also carries the push off the plane(s) and the rounding of the start; only
    // its part along them is the slide, and only the slide is judged: a slide that does not follow the move, or
    // does not move, stops.
    const DVec from(sv);
    const DVec e = to - from;
    const DVec slide = in_crease ? crease_dir * Dot(crease_dir, e) : e - n * Dot(n, e);
    DVec judged = slide;
    // A slide over this plane that only takes a start resting nearer an earlier plane of the move than the push
    // back out to it is no slide either.
    for (int k = 0; k < stored && !in_crease; ++k) {
        const DVec w(planes[k][0], planes[k][1], planes[k][2]);
        const double gap = -(Dot(w, from) + planes[k][3]);
        const double away = Dot(judged, w);
        if (!(gap > 0) || !(away > 0)) continue;
        const DVec u = w - n * Dot(n, w);
        const double uw = Dot(u, w);
        if (uw > 1e-12) judged = judged - u * (std::min(away, gap) / uw);
    }
    if (Dot(judged, DVec(dir)) <= 0) return stop();
    DVec step = e;
    if (response == COLLISION_RESPONSE_SLIDE) {
        if (Dot(judged, judged) <= 1e-12) return stop();
        const double len = std::sqrt(Dot(e, e));
        if (len > td) step = e * (td / len);
    } else if (response == COLLISION_RESPONSE_SLIDE_XZ) {
        if (judged.x * judged.x + judged.z * judged.z <= 1e-12) return stop();
        const double h = std::sqrt(e.x * e.x + e.z * e.z);
        if (h > td_xz) step = e * (td_xz / h);
    }
    dv = sv + step.ToVector();

    coll_line = Line(sv, step.ToVector());
    double* plane = planes[n_hit];
    plane[0] = n.x;
    plane[1] = n.y;
    plane[2] = n.z;
    plane[3] = -plane_dist;
    ++n_hit;
    return true;
}

float CollisionInfo::UnscaledY(float y) const {
    if (y_scale == 1) return y;
    // The next move scales the position again: a y that comes back as the same scaled y does not creep a float
    // step at each round trip, which at rest against a floor would take the centre into it frame by frame. A y
    // that did not move stays where it was.
    const float near = y * y_scale_inv;
    for (float candidate : {start.y, near, std::nextafter(near, -INFINITY), std::nextafter(near, INFINITY)})
        if (candidate * y_scale == y) return candidate;
    return near;
}

bool CollisionInfo::CollisionFinal() {
    if (hits == 0) return false;
    if (hits > 9) {
        last_hit.final_pos = start;
    } else {
        last_hit.final_pos = Vector(dv.x, UnscaledY(dv.y), dv.z);
    }
    return true;
}

float CollisionInfo::FaceReach() const {
    Collision c;
    c.keeps_clear = true;
    CarriedRounding(c.carried);
    return c.FaceReach(coll_line, radius);
}

void CollisionInfo::CarriedRounding(double out[3]) const {
    out[0] = carried.x;
    out[1] = static_cast<double>(carried.y) * y_scale;
    out[2] = carried.z;
}

void CollisionInfo::CarryWorldRounding(const MMatrix& inverse, const Vector& a, const Vector& b) {
    auto step = [](float p, float q) { return static_cast<float>(FloatStep(std::max(std::fabs(p), std::fabs(q)))); };
    const Vector w(step(a.x, b.x), step(a.y, b.y), step(a.z, b.z));
    auto along = [&w](float i, float j, float k) {
        return std::fabs(i) * w.x + std::fabs(j) * w.y + std::fabs(k) * w.z;
    };
    carried = Vector(along(inverse.i.x, inverse.j.x, inverse.k.x), along(inverse.i.y, inverse.j.y, inverse.k.y),
                     along(inverse.i.z, inverse.j.z, inverse.k.z));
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
