#pragma once
// The engine's shared maths: degree trigonometry, the 4x4 matrix in OpenGL's column layout, quaternion
// helpers and the projection helpers. Pure computation, no GL.

/// Degrees to radians and back, as the engine has always used them.
inline constexpr double DEG_TO_RAD = 0.017453292519943295;
inline constexpr double RAD_TO_DEG = 57.29577951308232;

double CosDeg(double a);
double SinDeg(double a);
double TanDeg(double a);
double ACosDeg(double x);
double ASinDeg(double x);
double ATanDeg(double x);
double ATan2Deg(double y, double x);

/// Length of the vector (x, y, z).
float VectorLength(float x, float y, float z);

/// A 4x4 matrix: grid[i][j] is column i, row j, laid out as OpenGL loads it. Columns 0 to 2 are the axes,
/// column 3 the translation.
class Matrix {
public:
    float grid[4][4];

    Matrix() { LoadIdentity(); }

    /// The 16 floats in OpenGL order.
    float* data() { return &grid[0][0]; }
    const float* data() const { return &grid[0][0]; }

    void LoadIdentity();
    /// A new matrix holding this one's values; the caller owns it.
    Matrix* Copy() const;
    void Overwrite(const Matrix& n);
    /// M = M x N: N applies to points first.
    void Multiply(const Matrix& n);
    /// M = N x M.
    void Multiply2(const Matrix& n);
    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    void RotatePitch(float a);
    void RotateYaw(float a);
    void RotateRoll(float a);
    /// M = M x Ry(yaw) x Rx(pitch) x Rz(roll).
    void Rotate(float pitch, float yaw, float roll);
    /// Inverse of a rigid transform (rotation and translation only) into n.
    void GetInverse(Matrix& n) const;
    /// Inverse of the 3x3 part into n's 3x3 part; n's fourth row and column are left alone.
    void GetInverse2(Matrix& n) const;
    void Transpose();
    void SetTranslate(float x, float y, float z);
    void FromQuaternion(float x, float y, float z, float w);
    /// The quaternion (x, y, z, w) of the 3x3 part.
    void ToQuat(float& x, float& y, float& z, float& w) const;
    float GetPitch() const;
    float GetYaw() const;
    float GetRoll() const;
    /// Transforms (x, y, z) in place in API space (z negated in and out); adds the translation when bit 0 of
    /// flag is set; divides by the sum of the bottom row.
    void TransformVec(float& x, float& y, float& z, int flag) const;
    /// The rotation that turns the unit vector from onto the unit vector to.
    void FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz);
    /// out = the rotation t of the way from identity to n's rotation.
    static void InterpolateMatrix(Matrix& out, const Matrix& n, float t);

    /// Sum of the bottom row: the w every transform by this matrix divides by.
    float W() const { return grid[0][3] + grid[1][3] + grid[2][3] + grid[3][3]; }
};

/// Quaternion record: x, y, z, w in this order.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    /// Results x, y, z, w; the axis is not normalised.
    static void FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z, float& w);
    /// Writes the 3x3 part (transposed layout of Matrix::FromQuaternion) and grid[3][3]; snaps near-zero terms.
    static void QuatToMat(float w, float x, float y, float z, Matrix& m);
    static void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
    /// Components in any order, the same for both inputs and the result.
    static void Slerp(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw, float& cx,
                      float& cy, float& cz, float& cw, float t);
    static void MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                             float& y, float& z, float& w);
};

/// The 4-vector m x v.
void TransformVec4(const float m[16], const float v[4], float out[4]);

/// Window coordinates of a point, as gluProject computes them. Returns 0 (outputs untouched) when clip w is 0.
int ProjectPoint(float x, float y, float z, const float modelview[16], const float projection[16],
                 const int viewport[4], float* wx, float* wy, float* wz);

/// The inverse of ProjectPoint, as gluUnProject computes it. Returns 0 when it cannot be computed.
int UnProjectPoint(float wx, float wy, float wz, const float modelview[16], const float projection[16],
                   const int viewport[4], float* x, float* y, float* z);
