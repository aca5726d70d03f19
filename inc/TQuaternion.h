#pragma once
// The API layer's view of an engine Quaternion: x, y, z and w point straight at the engine's Floats.
#include <map>
#include <memory>

struct Quaternion;
class TMatrix;

/// An engine quaternion bound to the API layer, with the quaternion helpers that take plain Floats.
class TQuaternion {
    struct Key {};

public:
    /// Engine address -> its current wrapper.
    static std::map<Quaternion*, std::shared_ptr<TQuaternion>> quaternion_map;

    float* x = nullptr;
    float* y = nullptr;
    float* z = nullptr;
    float* w = nullptr;
    /// The engine quaternion.
    Quaternion* instance = nullptr;

    /// Only CreateObject constructs wrappers.
    explicit TQuaternion(Key);
    ~TQuaternion();
    TQuaternion(const TQuaternion&) = delete;
    TQuaternion& operator=(const TQuaternion&) = delete;

    /// Wraps inst and registers the wrapper (replacing an earlier one); null for a null address.
    static std::shared_ptr<TQuaternion> CreateObject(Quaternion* inst);
    /// Drops inst's registry entry; the engine quaternion is left alone. Returns 0.
    static int FreeObject(Quaternion* inst);
    /// The registered wrapper of inst, or null.
    static std::shared_ptr<TQuaternion> GetObject(Quaternion* inst);
    /// The wrapper's engine quaternion, or null for a null wrapper.
    static Quaternion* GetInstance(const std::shared_ptr<TQuaternion>& obj);
    /// Binds x, y, z and w to the engine quaternion.
    void InitFields();

    /// A new quaternion with all four values 0, owned by its wrappers.
    static std::shared_ptr<TQuaternion> NewQuaternion();
    /// Writes the rotation of (w, x, y, z) into mat's 3x3 part and grid[15]; the translation stays. Note the
    /// w-first order.
    static void QuatToMat(float w, float x, float y, float z, const std::shared_ptr<TMatrix>& mat);
    /// Pitch, yaw and roll in degrees of (w, x, y, z). Note the w-first order.
    static void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
    /// C = A and B interpolated at t, along the shorter way, not normalised.
    static void Slerp(float Ax, float Ay, float Az, float Aw, float Bx, float By, float Bz, float Bw, float& Cx,
                      float& Cy, float& Cz, float& Cw, float t);

private:
    // Set when the API layer made the engine quaternion itself: the wrappers bound to it own it.
    std::shared_ptr<Quaternion> owned_;
};
