/*
 * Flat wrappers for matrix and quaternion maths. Each matrix argument is checked with
 * RequireObject and the call is handed to Matrix or Quaternion. Results come back either in a
 * matrix passed in or through float references. The quaternion helpers take no object, so they
 * check nothing.
 */
#include "engine/api/MatrixFunctions.h"

#include "engine/api/RuntimeError.h"
#include "engine/core/Maths.h"
#include "platform/DebugLog.h"

#include <cmath>

void LoadIdentity_(Matrix* m) {
    RequireObject(m, "LoadIdentity_")->LoadIdentity();
}

Matrix* MatrixCopy_(Matrix* m) {
    return RequireObject(m, "MatrixCopy_")->Copy();
}

void Overwrite_(Matrix* m, Matrix* source) {
    RequireObject(m, "Overwrite_")->Overwrite(*RequireObject(source, "Overwrite_"));
}

Matrix* GetInverse_(Matrix* m, Matrix* out) {
    RequireObject(m, "GetInverse_")->GetInverse(*RequireObject(out, "GetInverse_"));
    // The inverse is written into out by GetInverse. The source m is checked before out.
    return m;
}

void Multiply_(Matrix* m, Matrix* other) {
    RequireObject(m, "Multiply_")->Multiply(*RequireObject(other, "Multiply_"));
}

void Multiply2_(Matrix* m, Matrix* other) {
    RequireObject(m, "Multiply2_")->Multiply2(*RequireObject(other, "Multiply2_"));
}

void Translate_(Matrix* m, float x, float y, float z) {
    RequireObject(m, "Translate_")->Translate(x, y, z);
}

void Scale_(Matrix* m, float x, float y, float z) {
    RequireObject(m, "Scale_")->Scale(x, y, z);
}

void SetTranslate_(Matrix* m, float x, float y, float z) {
    RequireObject(m, "SetTranslate_")->SetTranslate(x, y, z);
}

void Rotate_(Matrix* m, float rx, float ry, float rz) {
    RequireObject(m, "Rotate_")->Rotate(rx, ry, rz);
}

void RotatePitch_(Matrix* m, float angle) {
    RequireObject(m, "RotatePitch_")->RotatePitch(angle);
}

void RotateYaw_(Matrix* m, float angle) {
    RequireObject(m, "RotateYaw_")->RotateYaw(angle);
}

void RotateRoll_(Matrix* m, float angle) {
    RequireObject(m, "RotateRoll_")->RotateRoll(angle);
}

void FromQuaternion_(Matrix* m, float x, float y, float z, float w) {
    RequireObject(m, "FromQuaternion_")->FromQuaternion(x, y, z, w);
}

void TransformVec_(Matrix* m, float& x, float& y, float& z, int flags) {
    RequireObject(m, "TransformVec_")->TransformVec(x, y, z, flags);
}

void Transpose_(Matrix* m) {
    RequireObject(m, "Transpose_")->Transpose();
}

void GetInverse2_(Matrix* m, Matrix* out) {
    RequireObject(m, "GetInverse2_");
    RequireObject(out, "GetInverse2_");
    const auto& g = m->grid;
    // This is the determinant of the upper-left 3×3, expanded along the first row in double. The
    // identity gives 1, and a diagonal of 2, 3, 4 gives 24.
    const double det = double(g[0][0]) * (double(g[1][1]) * g[2][2] - double(g[1][2]) * g[2][1]) -
                       double(g[0][1]) * (double(g[1][0]) * g[2][2] - double(g[1][2]) * g[2][0]) +
                       double(g[0][2]) * (double(g[1][0]) * g[2][1] - double(g[1][1]) * g[2][0]);
    // The determinant is not tested: a singular part leaves infinities or not-a-number in out, as the arithmetic
    // gives them. Only the log says so.
    if (det == 0 || !std::isfinite(1.0 / det)) platform::DebugLog("GetInverse2_: singular matrix");
    // The inverse is computed whether or not the log line was written.
    m->GetInverse2(*out);
}

float GetPitch_(Matrix* m) {
    return RequireObject(m, "GetPitch_")->GetPitch();
}

float GetYaw_(Matrix* m) {
    return RequireObject(m, "GetYaw_")->GetYaw();
}

float GetRoll_(Matrix* m) {
    return RequireObject(m, "GetRoll_")->GetRoll();
}

void FromToRotation_(Matrix* m, float ix, float iy, float iz, float jx, float jy, float jz) {
    RequireObject(m, "FromToRotation_")->FromToRotation(ix, iy, iz, jx, jy, jz);
}

void ToQuat_(Matrix* m, float& x, float& y, float& z, float& w) {
    RequireObject(m, "ToQuat_")->ToQuat(x, y, z, w);
}

void Quaternion_FromAngleAxis_(float angle, float ax, float ay, float az, float& x, float& y, float& z, float& w) {
    // Outputs come back through the four references. Nothing is checked.
    Quaternion::FromAngleAxis(angle, ax, ay, az, x, y, z, w);
}

void Quaternion_MultiplyQuat_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                              float& y, float& z, float& w) {
    // The first quaternion's x, y, z, w come first, then the second's, then the result references.
    Quaternion::MultiplyQuat(x1, y1, z1, w1, x2, y2, z2, w2, x, y, z, w);
}

void InterpolateMatrix_(Matrix* m, Matrix* source, float factor) {
    Matrix::InterpolateMatrix(*RequireObject(m, "InterpolateMatrix_"), *RequireObject(source, "InterpolateMatrix_"),
                              factor);
}

void QuatToMat_(float w, float x, float y, float z, Matrix* m) {
    // The order is w first, then x, y, z. FromQuaternion_ takes x, y, z, w instead.
    Quaternion::QuatToMat(w, x, y, z, *RequireObject(m, "QuatToMat_"));
}

void QuatToEuler_(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
    Quaternion::QuatToEuler(w, x, y, z, pitch, yaw, roll);
}

void Slerp_(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw, float& cx, float& cy,
            float& cz, float& cw, float t) {
    // The factor t comes last, after the result references.
    Quaternion::Slerp(ax, ay, az, aw, bx, by, bz, bw, cx, cy, cz, cw, t);
}
