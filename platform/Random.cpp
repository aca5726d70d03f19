/*
 * Keeps one shared Lehmer generator state: SeedRnd and ForceSeed set it through Valid,
 * NextRndState advances it, and RndDouble, Rnd and Rand scale each step into a range.
 */
#include "platform/Random.h"

#include <cstdint>
#include <utility>

namespace platform {
namespace {
constexpr int64_t kModulus = 2147483647;
constexpr int64_t kMultiplier = 48271;
int64_t state = 1;
bool seedForced = false;
int forcedSeed = 1;

// Maps any seed into 1 to kModulus-1: -5 becomes 2147483642, and 0 or any multiple of kModulus
// becomes 1.
int64_t Valid(int64_t seed) {
    seed %= kModulus;
    if (seed < 0) seed += kModulus;
    return seed == 0 ? 1 : seed;
}
} // namespace

void SeedRnd(int seed) {
    state = Valid(seedForced ? forcedSeed : seed);
}

void ForceSeed(bool forced, int seed) {
    seedForced = forced;
    forcedSeed = seed;
    if (forced) state = Valid(seed);
}

int RndSeed() {
    return static_cast<int>(state);
}

int NextRndState() {
    state = state * kMultiplier % kModulus;
    return static_cast<int>(state);
}

double RndDouble() {
    return static_cast<double>(NextRndState() - 1) / static_cast<double>(kModulus - 1);
}

double Rnd(double minValue, double maxValue) {
    // With one value the range runs from 0 to it; the bounds may come in either order.
    if (maxValue < minValue) std::swap(minValue, maxValue);
    return RndDouble() * (maxValue - minValue) + minValue;
}

int Rand(int minValue, int maxValue) {
    int64_t lo = minValue, hi = maxValue;
    if (hi < lo) std::swap(lo, hi);
    // Rand(6) gives lo=1, hi=6: RndDouble times 6 truncates to 0..5, so 1..6; int64_t keeps
    // hi-lo+1 from overflowing.
    return static_cast<int>(lo + static_cast<int64_t>(RndDouble() * static_cast<double>(hi - lo + 1)));
}

} // namespace platform
