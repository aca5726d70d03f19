/*
 * Vector arithmetic that returns values: Add, Subtract, Multiply, Divide, Cross and Copy each
 * build a new shared vector through Create and leave the receiver untouched. Normalize and
 * SetLength instead rewrite the receiver's components in place. Every vector argument passes
 * through RequireObject with its command's name before any component is read. Construction and
 * destruction each write one maths_log line, so every result made through Create shows up once as
 * new and once as deleted.
 */
#include "inc/TVector.h"

#include "engine/api/RuntimeError.h"
#include "engine/core/Maths.h"
#include "inc/MathsLog.h"

#include <cmath>

TVector::TVector() {
    maths_log::LogNewLine("TVector");
}

TVector::~TVector() {
    maths_log::LogDelLine("TVector");
}

int TVector::Compare(const std::shared_ptr<TVector>& with) const {
    const TVector& q = *RequireObject(with.get(), "TVector.Compare");
    // Each axis is tested in both directions before the next is looked at; e.g. (1, 5, 0) against
    // (1.00005, 2, 0): x differs by 0.00005, under EPSILON, so y decides and the result is 1.
    if (x - q.x > EPSILON) return 1;
    if (q.x - x > EPSILON) return -1;
    if (y - q.y > EPSILON) return 1;
    if (q.y - y > EPSILON) return -1;
    if (z - q.z > EPSILON) return 1;
    if (q.z - z > EPSILON) return -1;
    return 0;
}

// Static twin of Length for loose components, so no vector has to be allocated.
float TVector::Magnitude(float v0, float v1, float v2) {
    return std::sqrt(v0 * v0 + v1 * v1 + v2 * v2);
}

std::shared_ptr<TVector> TVector::Create(float x, float y, float z) {
    // Every result-making method ends here, so each result costs one allocation and one
    // constructor log line.
    auto v = std::make_shared<TVector>();
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}

std::shared_ptr<TVector> TVector::Copy() const {
    return Create(x, y, z);
}

std::shared_ptr<TVector> TVector::Add(const std::shared_ptr<TVector>& vec) const {
    const TVector& v = *RequireObject(vec.get(), "TVector.Add");
    return Create(x + v.x, y + v.y, z + v.z);
}

std::shared_ptr<TVector> TVector::Subtract(const std::shared_ptr<TVector>& vec) const {
    const TVector& v = *RequireObject(vec.get(), "TVector.Subtract");
    return Create(x - v.x, y - v.y, z - v.z);
}

std::shared_ptr<TVector> TVector::Multiply(float val) const {
    return Create(x * val, y * val, z * val);
}

std::shared_ptr<TVector> TVector::Divide(float val) const {
    return Create(x / val, y / val, z / val);
}

float TVector::Dot(const std::shared_ptr<TVector>& vec) const {
    const TVector& v = *RequireObject(vec.get(), "TVector.Dot");
    return x * v.x + y * v.y + z * v.z;
}

std::shared_ptr<TVector> TVector::Cross(const std::shared_ptr<TVector>& vec) const {
    const TVector& v = *RequireObject(vec.get(), "TVector.Cross");
    // Right-handed cross product; e.g. (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1).
    return Create(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

int TVector::Normalize() {
    // One reciprocal replaces three divisions; e.g. (3, 0, 4) has length 5, d is 0.2, giving (0.6,
    // 0, 0.8).
    const float d = 1.0f / std::sqrt(x * x + y * y + z * z);
    x *= d;
    y *= d;
    z *= d;
    return 0;
}

float TVector::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

float TVector::SquaredLength() const {
    // Skips the square root, so comparing two lengths costs less when only their order matters.
    return x * x + y * y + z * z;
}

float TVector::SetLength(float val) {
    // Direction comes from the normalized vector and size from val; e.g. (3, 0, 4) with val 10
    // becomes (6, 0, 8).
    Normalize();
    x *= val;
    y *= val;
    z *= val;
    return 0;
}

float TVector::VectorYaw(float vx, float, float vz) {
    // -vx of 0 is -0, so straight back gives -180 rather than 180.
    return float(ATan2Deg(-vx, vz));
}

float TVector::VectorPitch(float vx, float vy, float vz) {
    // The horizontal length is set against vy and 90 is taken off, so a level direction sits at
    // the zero point.
    float ang = float(ATan2Deg(std::sqrt(vx * vx + vz * vz), vy)) - 90.0f;
    // Snaps results within 0.0001 of zero to exactly 0, so a level direction reports 0 rather than
    // a tiny residue of the subtraction.
    if (ang >= -0.0001f && ang <= 0.0001f) ang = 0;
    return ang;
}
