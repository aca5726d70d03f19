#include "engine/collision/Geom.h"
#include "engine/collision/Rounding.h"

#include <algorithm>

bool MMatrix::Inverse(MMatrix& out) const {
    const float det = Determinant();
    if (det == 0 || !std::isfinite(det)) {
        out = MMatrix();
        return false;
    }
    // The rows of the inverse are the cross products of the columns, over the determinant.
    const float s = 1.0f / det;
    const Vector r0 = Cross(j, k) * s, r1 = Cross(k, i) * s, r2 = Cross(i, j) * s;
    out = MMatrix({r0.x, r1.x, r2.x}, {r0.y, r1.y, r2.y}, {r0.z, r1.z, r2.z});
    return true;
}

bool Transform::Inverse(Transform& out) const {
    MMatrix inv;
    const bool ok = m.Inverse(inv);
    out = Transform(inv, -(inv * v));
    return ok;
}

Transform Transform::FromGLMatrix(const float m[16]) {
    // GL keeps z negated: flipping the z row and the z column gives the same map in API space.
    return Transform(MMatrix({m[0], m[1], -m[2]}, {m[4], m[5], -m[6]}, {-m[8], -m[9], m[10]}),
                     Vector(m[12], m[13], -m[14]));
}

float PlacementRounding(const Transform& transform, float extent, const Vector& a, const Vector& b) {
    const MMatrix& m = transform.m;
    const double rows[3] = {std::fabs(m.i.x) + std::fabs(m.j.x) + std::fabs(m.k.x),
                            std::fabs(m.i.y) + std::fabs(m.j.y) + std::fabs(m.k.y),
                            std::fabs(m.i.z) + std::fabs(m.j.z) + std::fabs(m.k.z)};
    const double v[3] = {transform.v.x, transform.v.y, transform.v.z};
    float size =
        std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
    for (int k = 0; k < 3; ++k)
        size = std::max(size, static_cast<float>(std::fabs(v[k]) + rows[k] * extent));
    return static_cast<float>(4 * FloatStep(size));
}
