// The interval method: each triangle meets the other's plane along a segment of their common line; the
// triangles overlap when those two segments overlap. Plane distances this close to zero count as zero.
#include "engine/collision/TriTri.h"

#include <cmath>
#include <utility>

namespace {
constexpr float kPlaneEpsilon = 1e-6f;

float Snap(float d) {
    return std::fabs(d) < kPlaneEpsilon ? 0.0f : d;
}

// Where the triangle with projected coordinates p and plane distances d meets the other plane, given that
// vertex 0 lies alone on its side.
void Isect(float p0, float p1, float p2, float d0, float d1, float d2, float& lo, float& hi) {
    lo = p0 + (p1 - p0) * d0 / (d0 - d1);
    hi = p0 + (p2 - p0) * d0 / (d0 - d2);
}

// The interval of one triangle on the common line; false when the triangle lies in the other plane.
bool ComputeInterval(const float p[3], const float d[3], float& lo, float& hi) {
    const float d0d1 = d[0] * d[1], d0d2 = d[0] * d[2];
    if (d0d1 > 0) {
        Isect(p[2], p[0], p[1], d[2], d[0], d[1], lo, hi);
    } else if (d0d2 > 0) {
        Isect(p[1], p[0], p[2], d[1], d[0], d[2], lo, hi);
    } else if (d[1] * d[2] > 0 || d[0] != 0) {
        Isect(p[0], p[1], p[2], d[0], d[1], d[2], lo, hi);
    } else if (d[1] != 0) {
        Isect(p[1], p[0], p[2], d[1], d[0], d[2], lo, hi);
    } else if (d[2] != 0) {
        Isect(p[2], p[0], p[1], d[2], d[0], d[1], lo, hi);
    } else {
        return false;
    }
    if (lo > hi) std::swap(lo, hi);
    return true;
}

// 2D crossing of the edge starting at v0 (direction ax, ay) with the edge u0-u1, end points included.
bool EdgeEdge(float ax, float ay, const float v0[2], const float u0[2], const float u1[2]) {
    const float bx = u0[0] - u1[0], by = u0[1] - u1[1];
    const float cx = v0[0] - u0[0], cy = v0[1] - u0[1];
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0) return e >= 0 && e <= f;
        return e <= 0 && e >= f;
    }
    return false;
}

bool EdgeAgainstTriEdges(const float v0[2], const float v1[2], const float u[3][2]) {
    const float ax = v1[0] - v0[0], ay = v1[1] - v0[1];
    return EdgeEdge(ax, ay, v0, u[0], u[1]) || EdgeEdge(ax, ay, v0, u[1], u[2]) || EdgeEdge(ax, ay, v0, u[2], u[0]);
}

// Strictly on the same side of all three edge lines of u.
bool PointInTri(const float v[2], const float u[3][2]) {
    float d[3];
    for (int k = 0; k < 3; ++k) {
        const float* p = u[k];
        const float* q = u[(k + 1) % 3];
        const float a = q[1] - p[1], b = -(q[0] - p[0]);
        const float c = -a * p[0] - b * p[1];
        d[k] = a * v[0] + b * v[1] + c;
    }
    return d[0] * d[1] > 0 && d[0] * d[2] > 0;
}
} // namespace

bool CoplanarTriTri(const Vector& n, const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0,
                    const Vector& u1, const Vector& u2) {
    // Drop the axis along which the plane faces most.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int i0, i1;
    if (ax > ay) {
        if (ax > az) {
            i0 = 1;
            i1 = 2;
        } else {
            i0 = 0;
            i1 = 1;
        }
    } else {
        if (az > ay) {
            i0 = 0;
            i1 = 1;
        } else {
            i0 = 0;
            i1 = 2;
        }
    }
    const float v[3][2] = {{v0[i0], v0[i1]}, {v1[i0], v1[i1]}, {v2[i0], v2[i1]}};
    const float u[3][2] = {{u0[i0], u0[i1]}, {u1[i0], u1[i1]}, {u2[i0], u2[i1]}};
    for (int k = 0; k < 3; ++k)
        if (EdgeAgainstTriEdges(v[k], v[(k + 1) % 3], u)) return true;
    return PointInTri(v[0], u) || PointInTri(u[0], v);
}

bool TriTriIntersect(const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0, const Vector& u1,
                     const Vector& u2) {
    const Vector n1 = Cross(v1 - v0, v2 - v0);
    const float d1 = -Dot(n1, v0);
    const float du[3] = {Snap(Dot(n1, u0) + d1), Snap(Dot(n1, u1) + d1), Snap(Dot(n1, u2) + d1)};
    if (du[0] * du[1] > 0 && du[0] * du[2] > 0) return false;

    const Vector n2 = Cross(u1 - u0, u2 - u0);
    const float d2 = -Dot(n2, u0);
    const float dv[3] = {Snap(Dot(n2, v0) + d2), Snap(Dot(n2, v1) + d2), Snap(Dot(n2, v2) + d2)};
    if (dv[0] * dv[1] > 0 && dv[0] * dv[2] > 0) return false;

    // Work on the coordinate axis closest to the direction of the common line.
    const Vector line = Cross(n1, n2);
    int axis = 0;
    float best = std::fabs(line.x);
    if (std::fabs(line.y) > best) {
        best = std::fabs(line.y);
        axis = 1;
    }
    if (std::fabs(line.z) > best) axis = 2;

    const float vp[3] = {v0[axis], v1[axis], v2[axis]};
    const float up[3] = {u0[axis], u1[axis], u2[axis]};
    float a0, a1, b0, b1;
    if (!ComputeInterval(vp, dv, a0, a1)) return CoplanarTriTri(n1, v0, v1, v2, u0, u1, u2);
    if (!ComputeInterval(up, du, b0, b1)) return CoplanarTriTri(n1, v0, v1, v2, u0, u1, u2);
    return !(a1 < b0 || b1 < a0);
}
