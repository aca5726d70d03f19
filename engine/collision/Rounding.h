#pragma once
// How positions stored as floats are rounded, and what the collision code allows for it. The contact tests, the
// responses, the searches for faces near a line and the tests all read these, so that one rule is applied one way.

#include <cmath>

/// The distance from |x|, taken as a float, to the next float up: how far storing a value of that size as a float
/// may move it, twice over (at the largest float, the step below it). 0 when |x| is not a finite float.
inline double FloatStep(double x) {
    const float f = static_cast<float>(std::fabs(x));
    if (!std::isfinite(f)) return 0;
    const float up = std::nextafter(f, INFINITY);
    return std::isfinite(up) ? double(up) - f : double(f) - std::nextafter(f, 0.0f);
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
