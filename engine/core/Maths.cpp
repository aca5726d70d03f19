/*
 * Supplies the engine's degree-based trigonometry, a 4x4 Matrix stored as grid[column][row] with
 * the translation in grid[3], flat-argument quaternion helpers, and window-coordinate projection.
 * Translate, Scale, the Rotate family and Multiply all post-multiply, so each new step acts in the
 * matrix's local frame; Multiply2 pre-multiplies instead. Quaternions move into matrices through
 * FromQuaternion or QuatToMat and back through ToQuat, and InterpolateMatrix and Slerp blend
 * rotations through them. Much of the arithmetic runs in double and is narrowed to float only when
 * stored. ProjectPoint and UnProjectPoint work on flat column-major arrays, not on Matrix.
 */
#include "engine/core/Maths.h"

#include <cmath>

double CosDeg(double a) {
    return std::cos(a * DEG_TO_RAD);
}
double SinDeg(double a) {
    return std::sin(a * DEG_TO_RAD);
}
double TanDeg(double a) {
    return std::tan(a * DEG_TO_RAD);
}
// x must lie in -1 to 1, where the square root is real; the result runs from 0 to 180, e.g.
// ACosDeg(0.5) is atan2(0.866, 0.5), which is 60.
double ACosDeg(double x) {
    return std::atan2(std::sqrt(1.0 - x * x), x) * RAD_TO_DEG;
}
// Same domain as ACosDeg; because the second atan2 argument is never negative, the result runs
// from -90 to 90.
double ASinDeg(double x) {
    return std::atan2(x, std::sqrt(1.0 - x * x)) * RAD_TO_DEG;
}
// atan2 with a second argument of 1 is the plain arctangent, so the result stays between -90 and
// 90.
double ATanDeg(double x) {
    return std::atan2(x, 1.0) * RAD_TO_DEG;
}
double ATan2Deg(double y, double x) {
    return std::atan2(y, x) * RAD_TO_DEG;
}

// Squares and sums in double before the root, so large components lose less to float rounding.
float VectorLength(float x, float y, float z) {
    return static_cast<float>(std::sqrt(double(x) * x + double(y) * y + double(z) * z));
}

void Matrix::LoadIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            grid[i][j] = i == j ? 1.0f : 0.0f;
}

// The returned matrix is allocated with new, so the caller owns it and must delete it.
Matrix* Matrix::Copy() const {
    Matrix* m = new Matrix();
    m->Overwrite(*this);
    return m;
}

void Matrix::Overwrite(const Matrix& n) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            grid[i][j] = n.grid[i][j];
}

namespace {
// r = a x b, in double, written after both inputs are read (r may alias either).
void Product(const Matrix& a, const Matrix& b, Matrix& r) {
    double out[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += double(a.grid[k][j]) * b.grid[i][k];
            out[i][j] = s;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.grid[i][j] = static_cast<float>(out[i][j]);
}
} // namespace

// this = this x n: n acts first on a point, inside this matrix's local frame.
void Matrix::Multiply(const Matrix& n) {
    Product(*this, n, *this);
}

// this = n x this: n is applied after this matrix, in the frame it maps into.
void Matrix::Multiply2(const Matrix& n) {
    Product(n, *this, *this);
}

// Adds x, y and z along the matrix's own first three columns, a post-multiplied translation; e.g.
// on a matrix rotated 90 degrees about z, Translate(1, 0, 0) moves the origin along +y.
void Matrix::Translate(float x, float y, float z) {
    for (int j = 0; j < 3; ++j)
        grid[3][j] =
            static_cast<float>(grid[3][j] + double(x) * grid[0][j] + double(y) * grid[1][j] + double(z) * grid[2][j]);
}

// Scales the first three columns in rows 0 to 2 only, a post-multiplied scale; the translation
// column is left as it was.
void Matrix::Scale(float x, float y, float z) {
    for (int j = 0; j < 3; ++j) {
        grid[0][j] *= x;
        grid[1][j] *= y;
        grid[2][j] *= z;
    }
}

namespace {
// Replaces columns a and b (rows 0 to 2) by c*a + s*b and c*b - s*a.
void RotateColumns(Matrix& m, int a, int b, double angle) {
    // Each rotation is post-multiplied and right-handed: for pitch, column 1 becomes c*col1 +
    // s*col2, turning the local y axis toward local z.
    const double c = CosDeg(angle), s = SinDeg(angle);
    for (int j = 0; j < 3; ++j) {
        const double ca = m.grid[a][j], cb = m.grid[b][j];
        m.grid[a][j] = static_cast<float>(c * ca + s * cb);
        m.grid[b][j] = static_cast<float>(c * cb - s * ca);
    }
}
} // namespace

void Matrix::RotatePitch(float a) {
    RotateColumns(*this, 1, 2, a);
}

void Matrix::RotateYaw(float a) {
    // new col0 = c*col0 - s*col2, new col2 = s*col0 + c*col2: the pair (2, 0) in RotateColumns' terms.
    RotateColumns(*this, 2, 0, a);
}

void Matrix::RotateRoll(float a) {
    RotateColumns(*this, 0, 1, a);
}

// Post-multiplies yaw, then pitch, then roll, giving this x Ry x Rx x Rz; from identity, GetPitch,
// GetYaw and GetRoll read the three angles back while pitch stays inside -90 to 90.
void Matrix::Rotate(float pitch, float yaw, float roll) {
    RotateYaw(yaw);
    RotatePitch(pitch);
    RotateRoll(roll);
}

// Uses the transpose of the 3x3 part and -R^T t for the translation, so the result is the inverse
// only when that 3x3 part is orthonormal (no scale or shear).
void Matrix::GetInverse(Matrix& n) const {
    const double t0 = grid[3][0], t1 = grid[3][1], t2 = grid[3][2];
    // Built in a temporary, so n may be this same matrix.
    Matrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.grid[i][j] = grid[j][i];
    for (int i = 0; i < 3; ++i) {
        r.grid[3][i] = static_cast<float>(-(grid[i][0] * t0 + grid[i][1] * t1 + grid[i][2] * t2));
        r.grid[i][3] = 0;
    }
    r.grid[3][3] = 1;
    n.Overwrite(r);
}

// Inverts the 3x3 part through the adjugate over the determinant, so scale and shear are handled;
// only the 3x3 entries of n are written, its translation and fourth row keep their values.
void Matrix::GetInverse2(Matrix& n) const {
    // a[r][c] is row r, column c of the 3x3 part.
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = grid[c][r];
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    const double inv = 1.0 / det;
    double b[3][3];
    b[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    b[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    b[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    b[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    b[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    b[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    b[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    b[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    b[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            n.grid[c][r] = static_cast<float>(b[r][c]);
}

// Swaps all sixteen entries across the diagonal, translation column and fourth row included.
void Matrix::Transpose() {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const float t = grid[i][j];
            grid[i][j] = grid[j][i];
            grid[j][i] = t;
        }
}

// Replaces the translation outright, whereas Translate moves it along the local axes.
void Matrix::SetTranslate(float x, float y, float z) {
    grid[3][0] = x;
    grid[3][1] = y;
    grid[3][2] = z;
}

namespace {
// Expects a unit quaternion; whatever the matrix held before, it ends with zero translation and a
// fourth row of (0, 0, 0, 1).
void RotationFromQuat(Matrix& m, double x, double y, double z, double w) {
    m.grid[0][0] = static_cast<float>(1 - 2 * (y * y + z * z));
    m.grid[0][1] = static_cast<float>(2 * (x * y + w * z));
    m.grid[0][2] = static_cast<float>(2 * (x * z - w * y));
    m.grid[1][0] = static_cast<float>(2 * (x * y - w * z));
    m.grid[1][1] = static_cast<float>(1 - 2 * (x * x + z * z));
    m.grid[1][2] = static_cast<float>(2 * (y * z + w * x));
    m.grid[2][0] = static_cast<float>(2 * (x * z + w * y));
    m.grid[2][1] = static_cast<float>(2 * (y * z - w * x));
    m.grid[2][2] = static_cast<float>(1 - 2 * (x * x + y * y));
    for (int i = 0; i < 3; ++i) {
        m.grid[3][i] = 0;
        m.grid[i][3] = 0;
    }
    m.grid[3][3] = 1;
}
} // namespace

void Matrix::FromQuaternion(float x, float y, float z, float w) {
    RotationFromQuat(*this, x, y, z, w);
}

void Matrix::ToQuat(float& x, float& y, float& z, float& w) const {
    const double d0 = grid[0][0], d1 = grid[1][1], d2 = grid[2][2];
    const double t = d0 + d1 + d2 + 1;
    // The trace branch gives w = sqrt(trace + 1) / 2, e.g. identity: t = 4, w = 1, x = y = z = 0;
    // near 180 degree turns t nears 0 and w is too small to divide by, so the largest diagonal
    // entry picks another branch.
    if (t > 0.0001) {
        const double root = std::sqrt(t);
        const double f = 0.5 / root;
        w = static_cast<float>(root / 2);
        x = static_cast<float>(f * (grid[1][2] - grid[2][1]));
        y = static_cast<float>(f * (grid[2][0] - grid[0][2]));
        z = static_cast<float>(f * (grid[0][1] - grid[1][0]));
    } else if (d0 > d1 && d0 > d2) {
        const double s = 2 * std::sqrt(1 + d0 - d1 - d2);
        x = static_cast<float>(s / 4);
        y = static_cast<float>((grid[1][0] + grid[0][1]) / s);
        z = static_cast<float>((grid[2][0] + grid[0][2]) / s);
        w = static_cast<float>((grid[1][2] - grid[2][1]) / s);
    } else if (d1 > d2) {
        const double s = 2 * std::sqrt(1 + d1 - d0 - d2);
        y = static_cast<float>(s / 4);
        x = static_cast<float>((grid[1][0] + grid[0][1]) / s);
        z = static_cast<float>((grid[2][1] + grid[1][2]) / s);
        w = static_cast<float>((grid[2][0] - grid[0][2]) / s);
    } else {
        const double s = 2 * std::sqrt(1 + d2 - d0 - d1);
        z = static_cast<float>(s / 4);
        x = static_cast<float>((grid[2][0] + grid[0][2]) / s);
        y = static_cast<float>((grid[2][1] + grid[1][2]) / s);
        w = static_cast<float>((grid[0][1] - grid[1][0]) / s);
    }
}

// grid[2] is the local z axis; for Rotate(30, 0, 0) from identity it is (0, -0.5, 0.866), and
// -atan2(-0.5, 0.866) is 30.
float Matrix::GetPitch() const {
    return static_cast<float>(
        -ATan2Deg(grid[2][1], std::sqrt(double(grid[2][0]) * grid[2][0] + double(grid[2][2]) * grid[2][2])));
}

float Matrix::GetYaw() const {
    return static_cast<float>(ATan2Deg(grid[2][0], grid[2][2]));
}

// Reads the y components of the local x and y axes, cos(pitch) times sin and cos of roll, so the
// pitch factor cancels while cos(pitch) is positive.
float Matrix::GetRoll() const {
    return static_cast<float>(ATan2Deg(grid[0][1], grid[1][1]));
}

void Matrix::TransformVec(float& x, float& y, float& z, int flag) const {
    // z is negated on the way in and out, so the caller's z runs opposite to the matrix's own; bit
    // 1 of flag adds the translation (a point), without it only the rotation and scale apply (a
    // direction).
    const double ix = x, iy = y, iz = -double(z);
    double r[3];
    for (int j = 0; j < 3; ++j) {
        r[j] = grid[0][j] * ix + grid[1][j] * iy + grid[2][j] * iz;
        if (flag & 1) r[j] += grid[3][j];
    }
    // Example before this division: identity rotation with translation (1, 2, 3), flag 1 and input
    // (0, 0, 5) give r = (1, 2, -2).
    const double w = W();
    x = static_cast<float>(r[0] / w);
    y = static_cast<float>(r[1] / w);
    z = static_cast<float>(-(r[2] / w));
}

// Builds the rotation taking f onto to, with zero translation; both must be unit length for the
// result to be a rotation.
void Matrix::FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz) {
    const double f[3] = {fx, fy, fz}, to[3] = {tx, ty, tz};
    const double e = f[0] * to[0] + f[1] * to[1] + f[2] * to[2];
    double m[3][3]; // m[row][column]
    // For nearly parallel or opposite vectors the cross product vanishes and 1 + e may near 0, so
    // this branch composes two reflections through a helper axis a instead.
    if (std::fabs(e) > 0.999999) {
        double a[3] = {0, 0, 0};
        const double ax = std::fabs(f[0]), ay = std::fabs(f[1]), az = std::fabs(f[2]);
        // a is a coordinate axis along which f has its smallest component; e.g. f = (0, 0, 1)
        // picks y.
        if (ay > ax) {
            a[ax < az ? 0 : 2] = 1;
        } else {
            a[ay < az ? 1 : 2] = 1;
        }
        double u[3], v[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = a[i] - f[i];
            v[i] = a[i] - to[i];
        }
        const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const double c1 = uu == 0 ? 10000 : 2 / uu;
        const double c2 = vv == 0 ? 10000 : 2 / vv;
        const double c3 = c1 * c2 * (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m[r][k] = (r == k ? 1.0 : 0.0) - c1 * u[r] * u[k] - c2 * v[r] * v[k] + c3 * v[r] * u[k];
    } else {
        // General case: v = f x to, e = f . to and h = 1 / (1 + e); e.g. f = (1, 0, 0), to = (0,
        // 1, 0) give e = 0, v = (0, 0, 1), m[1][0] = 1 and m[0][1] = -1, a 90 degree turn about z.
        const double v[3] = {f[1] * to[2] - f[2] * to[1], f[2] * to[0] - f[0] * to[2], f[0] * to[1] - f[1] * to[0]};
        const double h = 1 / (1 + e);
        m[0][0] = e + h * v[0] * v[0];
        m[0][1] = h * v[0] * v[1] - v[2];
        m[0][2] = h * v[0] * v[2] + v[1];
        m[1][0] = h * v[0] * v[1] + v[2];
        m[1][1] = e + h * v[1] * v[1];
        m[1][2] = h * v[1] * v[2] - v[0];
        m[2][0] = h * v[0] * v[2] - v[1];
        m[2][1] = h * v[1] * v[2] + v[0];
        m[2][2] = e + h * v[2] * v[2];
    }
    LoadIdentity();
    // m is indexed [row][column], so it is written transposed into grid's [column][row] layout.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            grid[k][r] = static_cast<float>(m[r][k]);
}

// Produces the rotation from identity toward n's rotation by fraction t of its angle, with zero
// translation; n's translation is dropped except when w is exactly 0, where out becomes a full
// copy of n.
void Matrix::InterpolateMatrix(Matrix& out, const Matrix& n, float t) {
    out.LoadIdentity();
    float qx, qy, qz, qw;
    n.ToQuat(qx, qy, qz, qw);
    double x = qx, y = qy, z = qz, w = qw;
    if (w == 0) {
        out.Overwrite(n);
        return;
    }
    const double s = x * x + y * y + z * z + w * w;
    if (w > 1 && s != 0) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
    }
    // ACosDeg(w) * 2 is the full angle and h is half of t times it; e.g. n turning 90 degrees
    // about z has w = 0.7071, so t = 0.5 gives h = 22.5 and out turns 45 degrees.
    const double h = ACosDeg(w) * 2 * t * 0.5;
    const double f = std::sqrt(1 - w * w);
    // f is the sine of the half angle; dividing by it makes the axis unit length, skipped near
    // zero angle where the axis is undefined.
    if (f >= 0.001) {
        x /= f;
        y /= f;
        z /= f;
    }
    const double sh = SinDeg(h);
    RotationFromQuat(out, x * sh, y * sh, z * sh, CosDeg(h));
}

// The axis must be unit length for a unit quaternion; e.g. 180 degrees about (0, 1, 0) gives (0,
// 1, 0, 0).
void Quaternion::FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z, float& w) {
    const double s = SinDeg(angle * 0.5), c = CosDeg(angle * 0.5);
    x = static_cast<float>(s * ax);
    y = static_cast<float>(s * ay);
    z = static_cast<float>(s * az);
    w = static_cast<float>(c);
}

namespace {
double Snap(double v) {
    return (v > -0.0001 && v < 0.0001) ? 0.0 : v;
}
} // namespace

// Takes w first, unlike FromQuaternion, and snaps entries within 0.0001 of zero to 0; only the 3x3
// part and grid[3][3] are written, and that 3x3 is the transpose of FromQuaternion's for the same
// quaternion, so the two turn by opposite angles.
void Quaternion::QuatToMat(float w, float x, float y, float z, Matrix& m) {
    const double dw = w, dx = x, dy = y, dz = z;
    m.grid[0][0] = static_cast<float>(Snap(1 - 2 * (dy * dy + dz * dz)));
    m.grid[0][1] = static_cast<float>(Snap(2 * (dx * dy - dw * dz)));
    m.grid[0][2] = static_cast<float>(Snap(2 * (dw * dy + dx * dz)));
    m.grid[1][0] = static_cast<float>(Snap(2 * (dx * dy + dw * dz)));
    m.grid[1][1] = static_cast<float>(Snap(1 - 2 * (dx * dx + dz * dz)));
    m.grid[1][2] = static_cast<float>(Snap(2 * (dy * dz - dw * dx)));
    m.grid[2][0] = static_cast<float>(Snap(2 * (dx * dz - dw * dy)));
    m.grid[2][1] = static_cast<float>(Snap(2 * (dw * dx + dy * dz)));
    m.grid[2][2] = static_cast<float>(Snap(1 - 2 * (dx * dx + dy * dy)));
    m.grid[3][3] = 1;
}

// For FromAngleAxis(30, 1, 0, 0), x = sin 15 and w = cos 15, so a = 0.5, b = 0, c = 0.866 and
// pitch comes out 30.
void Quaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
    const double dw = w, dx = x, dy = y, dz = z;
    const double a = Snap(2 * (dy * dz + dw * dx));
    const double b = Snap(2 * (dx * dz - dw * dy));
    const double c = Snap(1 - 2 * (dx * dx + dy * dy));
    const double d = Snap(2 * (dx * dy - dw * dz));
    const double e = Snap(1 - 2 * (dx * dx + dz * dz));
    pitch = static_cast<float>(ATan2Deg(a, std::sqrt(b * b + c * c)));
    yaw = static_cast<float>(ATan2Deg(b, c));
    roll = static_cast<float>(ATan2Deg(d, e));
}

void Quaternion::Slerp(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw, float& cx,
                       float& cy, float& cz, float& cw, float t) {
    // Nearly equal inputs return a unchanged, which also keeps the sine below from being zero.
    if (std::fabs(ax - bx) < 0.001f && std::fabs(ay - by) < 0.001f && std::fabs(az - bz) < 0.001f &&
        std::fabs(aw - bw) < 0.001f) {
        cx = ax;
        cy = ay;
        cz = az;
        cw = aw;
        return;
    }
    double b[4] = {bx, by, bz, bw};
    double c = double(ax) * bx + double(ay) * by + double(az) * bz + double(aw) * bw;
    // q and -q are the same rotation; negating b when the dot product is not positive makes the
    // blend take the shorter arc.
    if (c <= 0) {
        c = -c;
        for (double& v : b)
            v = -v;
    }
    double k1, k2;
    // E.g. identity and 90 degrees about z: c = 0.7071, theta = 45, k1 = k2 = 0.5412, giving z =
    // 0.3827, w = 0.9239, a 45 degree turn; near c = 1 the sine is tiny, so plain linear weights
    // are used and the result is not renormalised.
    if (c < 0.9999) {
        const double theta = ACosDeg(c);
        const double s = SinDeg(theta);
        k1 = SinDeg((1 - t) * theta) / s;
        k2 = SinDeg(t * theta) / s;
    } else {
        k1 = 1 - t;
        k2 = t;
    }
    cx = static_cast<float>(k1 * ax + k2 * b[0]);
    cy = static_cast<float>(k1 * ay + k2 * b[1]);
    cz = static_cast<float>(k1 * az + k2 * b[2]);
    cw = static_cast<float>(k1 * aw + k2 * b[3]);
}

// Traced: with q1 the identity (0, 0, 0, 1) the result is q2, and with q2 the identity it is (-x1,
// -y1, -z1, w1), the conjugate of q1.
void Quaternion::MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                              float& y, float& z, float& w) {
    // These exact terms are what callers of the flat function set rely on; they are not the Hamilton product.
    const float rw = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
    const float rx = w1 * x2 - x1 * w2 - y1 * z2 - z1 * y2;
    const float ry = w1 * y2 - y1 * w2 - z1 * x2 - x1 * z2;
    const float rz = w1 * z2 - z1 * w2 - x1 * y2 - y1 * x2;
    x = rx;
    y = ry;
    z = rz;
    w = rw;
}

// m is column-major, m[4c + r]; out = m x v is computed in full before writing, so out may be the
// same array as v.
void TransformVec4(const float m[16], const float v[4], float out[4]) {
    double r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = double(m[j]) * v[0] + double(m[4 + j]) * v[1] + double(m[8 + j]) * v[2] + double(m[12 + j]) * v[3];
    for (int j = 0; j < 4; ++j)
        out[j] = static_cast<float>(r[j]);
}

namespace {
// Column-major 4x4 product a x b, in double.
void Mul4(const double a[16], const double b[16], double r[16]) {
    // r is written while a and b are still being read, so it must be a different array from both.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + j] * b[i * 4 + k];
            r[i * 4 + j] = s;
        }
}

// General 4x4 inverse by cofactors; false when singular.
bool Invert4(const double m[16], double inv[16]) {
    // inv is filled with the adjugate (transposed cofactors) entry by entry; dividing by det below
    // turns it into the inverse.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expands the determinant down m's first column using the cofactors already in inv.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero counts as singular; a nearly singular matrix still divides.
    if (det == 0) return false;
    for (int i = 0; i < 16; ++i)
        inv[i] /= det;
    return true;
}
} // namespace

// Maps a point through modelview then projection, divides by clip w and fits x and y to the
// viewport and depth to 0 to 1; e.g. identity matrices, viewport (0, 0, 640, 480) and point (0, 0,
// 0) give (320, 240, 0.5). Returns 0, outputs unwritten, when clip w is 0.
int ProjectPoint(float x, float y, float z, const float modelview[16], const float projection[16],
                 const int viewport[4], float* wx, float* wy, float* wz) {
    double mv[16], pr[16], eye[4], clip[4];
    for (int i = 0; i < 16; ++i) {
        mv[i] = modelview[i];
        pr[i] = projection[i];
    }
    const double in[4] = {x, y, z, 1};
    for (int j = 0; j < 4; ++j)
        eye[j] = mv[j] * in[0] + mv[4 + j] * in[1] + mv[8 + j] * in[2] + mv[12 + j] * in[3];
    for (int j = 0; j < 4; ++j)
        clip[j] = pr[j] * eye[0] + pr[4 + j] * eye[1] + pr[8 + j] * eye[2] + pr[12 + j] * eye[3];
    if (clip[3] == 0) return 0;
    *wx = static_cast<float>(viewport[0] + viewport[2] * (clip[0] / clip[3] + 1) / 2);
    *wy = static_cast<float>(viewport[1] + viewport[3] * (clip[1] / clip[3] + 1) / 2);
    *wz = static_cast<float>((clip[2] / clip[3] + 1) / 2);
    return 1;
}

// Reverses ProjectPoint: window coordinates go back to -1 to 1, then through the inverse of
// projection x modelview; (320, 240, 0.5) with the same identity setup returns (0, 0, 0). Returns
// 0 when that product is singular or the result's w is 0.
int UnProjectPoint(float wx, float wy, float wz, const float modelview[16], const float projection[16],
                   const int viewport[4], float* x, float* y, float* z) {
    double mv[16], pr[16], pm[16], inv[16];
    for (int i = 0; i < 16; ++i) {
        mv[i] = modelview[i];
        pr[i] = projection[i];
    }
    Mul4(pr, mv, pm);
    if (!Invert4(pm, inv)) return 0;
    const double ndc[4] = {2.0 * (wx - viewport[0]) / viewport[2] - 1, 2.0 * (wy - viewport[1]) / viewport[3] - 1,
                           2.0 * wz - 1, 1};
    double out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = inv[j] * ndc[0] + inv[4 + j] * ndc[1] + inv[8 + j] * ndc[2] + inv[12 + j] * ndc[3];
    if (out[3] == 0) return 0;
    *x = static_cast<float>(out[0] / out[3]);
    *y = static_cast<float>(out[1] / out[3]);
    *z = static_cast<float>(out[2] / out[3]);
    return 1;
}
