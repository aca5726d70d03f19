#pragma once
// The matrix and quaternion arithmetic of the flat function set, behind the object layer's matrix and
// quaternion types. Points are row vectors: row 3 of a matrix is its translation. A null matrix raises
// RuntimeError.

class Matrix;

void LoadIdentity_(Matrix* m);
/// A new matrix holding m's values; the engine keeps it in no list.
Matrix* MatrixCopy_(Matrix* m);
void Overwrite_(Matrix* m, Matrix* source);
/// The inverse of a rotation-and-translation m into out; returns m (not out).
Matrix* GetInverse_(Matrix* m, Matrix* out);
/// m = other x m in grid order: points go through other first (glMultMatrix of other onto m).
void Multiply_(Matrix* m, Matrix* other);
/// m = m x other in grid order: points go through m first.
void Multiply2_(Matrix* m, Matrix* other);
/// Moves the translation along m's own axes.
void Translate_(Matrix* m, float x, float y, float z);
void Scale_(Matrix* m, float x, float y, float z);
void SetTranslate_(Matrix* m, float x, float y, float z);
/// Yaw ry, then pitch rx, then roll rz, in degrees.
void Rotate_(Matrix* m, float rx, float ry, float rz);
void RotatePitch_(Matrix* m, float angle);
void RotateYaw_(Matrix* m, float angle);
void RotateRoll_(Matrix* m, float angle);
/// The rotation of (x, y, z, w), not normalised; the translation becomes 0.
void FromQuaternion_(Matrix* m, float x, float y, float z, float w);
/// Transforms (x, y, z) in the API's axes (z negated in and out); the translation only when bit 0 of flags is
/// set; every result divided by the sum of m's fourth column.
void TransformVec_(Matrix* m, float& x, float& y, float& z, int flags);
void Transpose_(Matrix* m);
/// The inverse of m's 3x3 part into out's 3x3 part. A singular part gives the identity there and a log line.
void GetInverse2_(Matrix* m, Matrix* out);
float GetPitch_(Matrix* m);
float GetYaw_(Matrix* m);
float GetRoll_(Matrix* m);
/// The rotation that turns direction (ix, iy, iz) into (jx, jy, jz).
void FromToRotation_(Matrix* m, float ix, float iy, float iz, float jx, float jy, float jz);
/// The quaternion of m's rotation, the inverse of FromQuaternion_.
void ToQuat_(Matrix* m, float& x, float& y, float& z, float& w);

void Quaternion_FromAngleAxis_(float angle, float ax, float ay, float az, float& x, float& y, float& z, float& w);
void Quaternion_MultiplyQuat_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                              float& y, float& z, float& w);
/// m = the rotation factor of the way from the identity to source's rotation.
void InterpolateMatrix_(Matrix* m, Matrix* source, float factor);
void QuatToMat_(float w, float x, float y, float z, Matrix* m);
void QuatToEuler_(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
void Slerp_(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw, float& cx, float& cy,
            float& cz, float& cw, float t);
