#pragma once
// How positions stored as floats are rounded, and what the collision code allows for it. The contact tests, the
// responses, the searches for faces near a line and the tests all read these, so that one rule is applied one way.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

/// The distance from |x|, taken as a float, to the next float up: how far storing a value of that size as a float
/// may move it, twice over (at the largest float, the step below it). 0 when |x| is not a finite float.
inline double FloatStep(double x) {
    const std::uint32_t exponent = std::bit_cast<std::uint32_t>(static_cast<float>(std::fabs(x))) >> 23;
    if (exponent == 0xff) return 0;
    // A float of biased exponent e has steps of 2^(e - 150), and one below the normal range those of exponent 1:
    // the double of biased exponent e - 150 + 1023.
    return std::bit_cast<double>(std::uint64_t(std::max<std::uint32_t>(exponent, 1) + 873) << 52);
}

/// Whether positions rounded by `rounding` along a direction are rounded too coarsely for a float to hold 0.001
/// there: from the float step at 8,192 units (2^-10) up.
inline bool CoarseRounding(double rounding) {
    return rounding >= 0.0009765625 && std::isfinite(rounding);
}

/// How far a contact may lie behind the start of a line, and how far a slide keeps off a contact plane, for
/// positions rounded by `rounding` along its normal: 0.001, or where that rounding is coarse, four times it.
/// Rounding a position moves it by up to half a step on each axis; a response rounds its positions, the next move
/// starts where an earlier one ended and an ellipsoid's y is scaled and unscaled on the way.
inline double ContactMargin(double rounding) {
    return CoarseRounding(rounding) ? 4 * rounding : 0.001;
}
