#pragma once
// Argument types shared by the flat functions.

/// An on/off flag as the callers pass it: only the low byte counts, so 256 reads as off.
using FlatFlag = unsigned char;

/// A flag widened to the Int the engine operation takes (zero fill).
inline int Widen(FlatFlag flag) {
    return static_cast<int>(flag);
}
