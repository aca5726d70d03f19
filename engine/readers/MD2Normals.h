#pragma once
// The MD2 format's published table of unit normals, which frame vertices pick by number. Both the engine's
// reader and the object layer's read it from here, so the two cannot drift apart.

/// Entries in the table; a vertex's normal number is valid below this.
inline constexpr int kMD2NormalCount = 162;
/// The normals as the format gives them (x, y, z), before any axis change.
extern const float kMD2Normals[kMD2NormalCount][3];
