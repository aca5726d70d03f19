#pragma once
// Small value types of the collision and pick code. Everything here is in API space (z not negated).

#include <cmath>

/// A point or direction.
struct Vector {
    float x = 0, y = 0, z = 0;

    Vector() = default;
    Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static Vector* Create(float x, float y, float z) { return new Vector(x, y, z); }
    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    static void Free(Vector* v) { delete v; }
    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }

    float operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
};

inline Vector operator+(const Vector& a, const Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector operator-(const Vector& a, const Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector operator-(const Vector& a) {
    return {-a.x, -a.y, -a.z};
}
inline Vector operator*(const Vector& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vector operator*(float s, const Vector& a) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector& a) {
    return std::sqrt(Dot(a, a));
}
/// The unit vector along a; the zero vector stays zero.
inline Vector Normalized(const Vector& a) {
    const float len = Length(a);
    return len > 0 ? a * (1.0f / len) : a;
}

/// A segment or ray: the point at parameter t is o + t * d.
struct Line {
    Vector o, d;

    Line() = default;
    Line(const Vector& o_, const Vector& d_) : o(o_), d(d_) {}

    static Line* Create(const Vector& o, const Vector& d) { return new Line(o, d); }
    void Set(const Vector& o_, const Vector& d_) {
        o = o_;
        d = d_;
    }
    static void Free(Line* l) { delete l; }

    Vector At(float t) const { return o + d * t; }
};

/// An axis-aligned box. Corner c takes x from hi when bit 0 is set, y when bit 1 is, z when bit 2 is.
struct Box {
    Vector lo, hi;

    Box() = default;
    Box(const Vector& lo_, const Vector& hi_) : lo(lo_), hi(hi_) {}

    static Box* Create(const Vector& lo, const Vector& hi) { return new Box(lo, hi); }
    void Set(const Vector& lo_, const Vector& hi_) {
        lo = lo_;
        hi = hi_;
    }
    static void Free(Box* b) { delete b; }

    Vector Corner(int c) const { return {c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z}; }
    /// True when the two boxes share a point on every axis (touching counts).
    bool Overlaps(const Box& o) const {
        return std::fmin(hi.x, o.hi.x) >= std::fmax(lo.x, o.lo.x) &&
               std::fmin(hi.y, o.hi.y) >= std::fmax(lo.y, o.lo.y) && std::fmin(hi.z, o.hi.z) >= std::fmax(lo.z, o.lo.z);
    }
};

/// A 3x3 matrix by its three axes: M * p = i * p.x + j * p.y + k * p.z.
struct MMatrix {
    Vector i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};

    MMatrix() = default;
    MMatrix(const Vector& i_, const Vector& j_, const Vector& k_) : i(i_), j(j_), k(k_) {}

    static MMatrix* Create(const Vector& i, const Vector& j, const Vector& k) { return new MMatrix(i, j, k); }
    void Set(const Vector& i_, const Vector& j_, const Vector& k_) {
        i = i_;
        j = j_;
        k = k_;
    }
    static void Free(MMatrix* m) { delete m; }

    Vector operator*(const Vector& p) const { return i * p.x + j * p.y + k * p.z; }
    /// This matrix applied after n.
    MMatrix operator*(const MMatrix& n) const { return {*this * n.i, *this * n.j, *this * n.k}; }
    float Determinant() const { return Dot(i, Cross(j, k)); }
    /// The full inverse by cofactors; false (and the identity) when the matrix is singular.
    bool Inverse(MMatrix& out) const;
    /// The same axes scaled to unit length.
    MMatrix NormalizedAxes() const { return {Normalized(i), Normalized(j), Normalized(k)}; }
};

/// The inverse of a 3x3 matrix worked out in double precision from its float axes, kept by rows: a float inverse of
/// a placement far from the origin is off by more than the rounding of the positions it maps.
struct InverseRows {
    double rows[3][3] = {};

    /// The inverse of m; false when m is singular or its determinant is not finite.
    bool Of(const MMatrix& m);
    /// The inverse applied to p.
    void Apply(const double p[3], double out[3]) const {
        for (int a = 0; a < 3; ++a)
            out[a] = rows[a][0] * p[0] + rows[a][1] * p[1] + rows[a][2] * p[2];
    }
    /// The length of row a: how far a unit step in any direction can move a point along axis a of m's space.
    double RowLength(int a) const {
        return std::sqrt(rows[a][0] * rows[a][0] + rows[a][1] * rows[a][1] + rows[a][2] * rows[a][2]);
    }
};

inline bool InverseRows::Of(const MMatrix& m) {
    const double ix[3] = {m.i.x, m.i.y, m.i.z}, jx[3] = {m.j.x, m.j.y, m.j.z}, kx[3] = {m.k.x, m.k.y, m.k.z};
    auto cross = [](const double* a, const double* b, double* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    // The rows of the inverse are the cross products of the columns, over the determinant.
    cross(jx, kx, rows[0]);
    cross(kx, ix, rows[1]);
    cross(ix, jx, rows[2]);
    const double det = ix[0] * rows[0][0] + ix[1] * rows[0][1] + ix[2] * rows[0][2];
    if (det == 0 || !std::isfinite(det)) return false;
    for (auto& row : rows)
        for (double& x : row)
            x /= det;
    return true;
}

/// An affine map: p goes to m * p + v.
struct Transform {
    MMatrix m;
    Vector v;

    Transform() = default;
    Transform(const MMatrix& m_, const Vector& v_) : m(m_), v(v_) {}

    static Transform* Create(const MMatrix& m, const Vector& v) { return new Transform(m, v); }
    void Set(const MMatrix& m_, const Vector& v_) {
        m = m_;
        v = v_;
    }
    static void Free(Transform* t) { delete t; }

    Vector operator*(const Vector& p) const { return m * p + v; }
    /// This transform applied after n.
    Transform operator*(const Transform& n) const { return {m * n.m, m * n.v + v}; }
    /// The full inverse; false when the 3x3 part is singular.
    bool Inverse(Transform& out) const;

    /// An entity world matrix (16 floats, GL order and z) seen in API space.
    static Transform FromGLMatrix(const float mat[16]);
};

/// How far placing a corner by transform may round it, where the corners lie within extent of the origin of the
/// transform's own space and near the line from a to b: four float steps of the sums that place them (and of the
/// line's own coordinates); 0 when those are not finite.
float PlacementRounding(const Transform& transform, float extent, const Vector& a, const Vector& b);
