#include "engine/core/AnimationKeys.h"

#include <algorithm>

AnimationKeys* AnimationKeys::Copy() const {
    return new AnimationKeys(*this);
}

void AnimationKeys::Resize(int n) {
    n = std::max(n, 0);
    flags.resize(n, 0);
    ForEachFloatArray([n](std::vector<float>& a) { a.resize(n, 0.0f); });
}

void AnimationKeys::Cover() {
    const std::size_t want = static_cast<std::size_t>(std::max(frames, 0)) + 1;
    std::size_t shortest = flags.size(), longest = flags.size();
    ForEachFloatArray([&](std::vector<float>& a) {
        shortest = std::min(shortest, a.size());
        longest = std::max(longest, a.size());
    });
    if (shortest >= want && shortest == longest && static_cast<std::size_t>(frames) + 1 == longest) return;
    // Arrays a reader or a sequence left short read as frames without keys, never past their ends.
    const std::size_t n = std::max(want, longest);
    Resize(static_cast<int>(n));
    frames = static_cast<int>(n) - 1;
}
