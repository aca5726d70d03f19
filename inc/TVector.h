#pragma once
// The API layer's three-component vector: plain Floats, no engine object behind it.
#include <memory>

/// A three-component vector with its arithmetic, comparison, yaw and pitch.
class TVector {
public:
    /// Tolerance of Compare.
    static constexpr float EPSILON = 0.0001f;

    float x = 0;
    float y = 0;
    float z = 0;

    TVector();
    ~TVector();
    TVector(const TVector&) = delete;
    TVector& operator=(const TVector&) = delete;

    /// Lexicographic by x, then y, then z; a component within EPSILON does not decide. Not a strict weak
    /// ordering (equality is not transitive): never use it as a container comparator. A null `with` raises
    /// RuntimeError.
    int Compare(const std::shared_ptr<TVector>& with) const;

    /// The length of (v0, v1, v2).
    static float Magnitude(float v0, float v1, float v2);
    /// A new vector (x, y, z).
    static std::shared_ptr<TVector> Create(float x, float y, float z);
    /// A new vector with these components.
    std::shared_ptr<TVector> Copy() const;
    std::shared_ptr<TVector> Add(const std::shared_ptr<TVector>& vec) const;
    std::shared_ptr<TVector> Subtract(const std::shared_ptr<TVector>& vec) const;
    std::shared_ptr<TVector> Multiply(float val) const;
    /// Each component divided by val; no guard against 0.
    std::shared_ptr<TVector> Divide(float val) const;
    float Dot(const std::shared_ptr<TVector>& vec) const;
    std::shared_ptr<TVector> Cross(const std::shared_ptr<TVector>& vec) const;
    /// Scales this vector to length 1 in place; a zero vector becomes not-a-number. Returns 0.
    int Normalize();
    float Length() const;
    float SquaredLength() const;
    /// Normalizes, then scales to val, in place. Returns 0, not the length.
    float SetLength(float val);
    /// The yaw in degrees of the direction (vx, vy, vz); vy is not used.
    static float VectorYaw(float vx, float vy, float vz);
    /// The pitch in degrees of the direction; pointing up gives a negative pitch.
    static float VectorPitch(float vx, float vy, float vz);
};
