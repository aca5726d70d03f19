/*
 * A linear congruential generator whose 32-bit state wraps, returning bits 16 to 30.
 */
#include "engine/core/Random.h"

#include <cstdint>

namespace {
std::uint32_t g_rand_state = 1;
}

int EngineRand() {
    g_rand_state = g_rand_state * 1103515245u + 12345u;
    return static_cast<int>((g_rand_state / 65536u) % 32768u);
}

void EngineSeedRand(unsigned int seed) {
    g_rand_state = seed;
}
