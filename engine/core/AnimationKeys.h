#pragma once
#include <memory>
#include <vector>

/// Key flags of AnimationKeys::flags.
enum AnimationKeyFlag : int {
    KEY_POSITION = 1,
    KEY_SCALE = 2,
    KEY_ROTATION = 4,
};

/// The keyframes of one bone: eleven arrays indexed by frame number, 0 to frames. Positions keep z negated
/// (drawing orientation); rotations are in the convention Quaternion::QuatToMat reads. Members are in their
/// binding order.
class AnimationKeys {
public:
    /// The last frame number; every array holds frames + 1 entries.
    int frames = 0;
    std::vector<int> flags;
    std::vector<float> px, py, pz;
    std::vector<float> sx, sy, sz;
    std::vector<float> qw, qx, qy, qz;

    AnimationKeys() = default;
    /// Copies the frames and keys only: the records this one replaced stay with it.
    AnimationKeys(const AnimationKeys& other);
    AnimationKeys& operator=(const AnimationKeys& other);

    /// A new record holding the same frames and keys; the caller owns it.
    AnimationKeys* Copy() const;
    /// Sets every array to n entries; new entries are 0 (no key).
    void Resize(int n);
    /// Makes every array hold frames + 1 entries at least, extending short ones with empty keys (flag 0), so
    /// that no read goes past an array's end; frames follows the arrays when some are longer.
    void Cover();
    /// Number of frames every array holds (after Cover, frames + 1).
    int Held() const { return static_cast<int>(flags.size()); }

    /// Calls f on each of the ten float arrays, in member order.
    template <class F> void ForEachFloatArray(F&& f) {
        for (std::vector<float>* a : {&px, &py, &pz, &sx, &sy, &sz, &qw, &qx, &qy, &qz})
            f(*a);
    }

    /// Takes over old, the record this one replaces on its bone, with the records old had replaced. A wrapper may
    /// still name them, so they live as long as this record does and go with the bone.
    void Replace(AnimationKeys* old);
    /// The records this one replaced, oldest first.
    const std::vector<std::unique_ptr<AnimationKeys>>& Replaced() const { return replaced_; }

private:
    std::vector<std::unique_ptr<AnimationKeys>> replaced_;
};
