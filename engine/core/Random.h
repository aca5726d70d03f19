#pragma once

/// The engine's own random numbers, 0 to 32767 like the C library's rand, but the same sequence on every
/// machine for a given seed.
int EngineRand();

/// Restarts the sequence of EngineRand from a seed.
void EngineSeedRand(unsigned int seed);

inline constexpr int ENGINE_RAND_MAX = 32767;
