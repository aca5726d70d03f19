/*
 * Keeps one bone's keyframe arrays usable and owns the records the bone's keys replaced. Copying
 * and assignment take the frame count and the eleven arrays but leave replaced_ with its owner.
 * Replace flattens every chain of replaced records into one list owned by the newest record.
 * Resize and Cover keep the arrays the same length, so a read by frame number stays inside them.
 */
#include "engine/core/AnimationKeys.h"

#include <algorithm>

AnimationKeys::AnimationKeys(const AnimationKeys& other)
    : frames(other.frames), flags(other.flags), px(other.px), py(other.py), pz(other.pz), sx(other.sx), sy(other.sy),
      sz(other.sz), qw(other.qw), qx(other.qx), qy(other.qy), qz(other.qz) {}

// As with the copy constructor, this record keeps its own replaced_ and takes none of other's.
AnimationKeys& AnimationKeys::operator=(const AnimationKeys& other) {
    frames = other.frames;
    flags = other.flags;
    px = other.px;
    py = other.py;
    pz = other.pz;
    sx = other.sx;
    sy = other.sy;
    sz = other.sz;
    qw = other.qw;
    qx = other.qx;
    qy = other.qy;
    qz = other.qz;
    return *this;
}

// After this call the record owns old and deletes it with itself. A null old or this record itself
// is ignored, so no record comes to own itself.
void AnimationKeys::Replace(AnimationKeys* old) {
    if (!old || old == this) return;
    // One flat list however often a bone's keys are replaced, so freeing it never recurses.
    for (std::unique_ptr<AnimationKeys>& earlier : old->replaced_)
        replaced_.push_back(std::move(earlier));
    // The moves leave null pointers behind in old's list, so it is emptied rather than kept
    // holding them.
    old->replaced_.clear();
    replaced_.emplace_back(old);
}

AnimationKeys* AnimationKeys::Copy() const {
    return new AnimationKeys(*this);
}

void AnimationKeys::Resize(int n) {
    // A negative n empties every array.
    n = std::max(n, 0);
    flags.resize(n, 0);
    ForEachFloatArray([n](std::vector<float>& a) { a.resize(n, 0.0f); });
}

void AnimationKeys::Cover() {
    // A negative frames still asks for one entry.
    const std::size_t want = static_cast<std::size_t>(std::max(frames, 0)) + 1;
    std::size_t shortest = flags.size(), longest = flags.size();
    ForEachFloatArray([&](std::vector<float>& a) {
        shortest = std::min(shortest, a.size());
        longest = std::max(longest, a.size());
    });
    // With frames 3 and every array at 4 entries, nothing changes. If px holds 2 and the rest 4, n
    // is 4 and px is padded. If qw holds 6, n is 6, every array grows to 6 and frames becomes 5.
    if (shortest >= want && shortest == longest && static_cast<std::size_t>(frames) + 1 == longest) return;
    // Arrays a reader or a sequence left short read as frames without keys, never past their ends.
    const std::size_t n = std::max(want, longest);
    Resize(static_cast<int>(n));
    frames = static_cast<int>(n) - 1;
}
