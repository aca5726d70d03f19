#pragma once

// The minimal-standard Park-Miller generator: state = state * 48271 mod 2147483647.
namespace platform {

/// Seeds the generator. The seed is taken modulo 2147483647; 0 (which would repeat 0 for ever) becomes 1.
/// While GRELMOTH_SEED is set, that seed is used instead, so runs repeat.
void SeedRnd(int seed);
/// The current state.
int RndSeed();
/// The next state, from 1 to 2147483646.
int NextRndState();
/// A double in [0, 1).
double RndDouble();
/// A double between the two bounds (either order); Rnd(x) gives [0, x), Rnd() gives [0, 1).
double Rnd(double minValue = 1.0, double maxValue = 0.0);
/// An integer from min to max inclusive (either order); Rand(n) gives 1 to n.
int Rand(int minValue, int maxValue = 1);

/// Forces every later SeedRnd to use seed (GRELMOTH_SEED), or lifts that when forced is false.
void ForceSeed(bool forced, int seed = 0);

} // namespace platform
