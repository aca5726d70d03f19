#pragma once
// The API layer's module set-up and its constants.

/// Runs once (later calls return at once): the binding constants' start-up, then the start values of every
/// static of the API types, their registries and mirrored lists. Returns 0.
int InitTessaloomModule();
/// Puts every static of the API layer back to its start value and lets InitTessaloomModule run again (tests).
void ResetTessaloomModule();

// Values for the flags argument of Graphics3D.
inline constexpr int GRAPHICS_MULTISAMPLE2X = 64;
inline constexpr int GRAPHICS_MULTISAMPLE4X = 128;
inline constexpr int GRAPHICS_MULTISAMPLE8X = 256;
inline constexpr int GRAPHICS_MULTISAMPLE16X = 512;

// The engine's action kinds.
inline constexpr int ACT_COMPLETED = 0;
inline constexpr int ACT_MOVEBY = 1;
inline constexpr int ACT_TURNBY = 2;
inline constexpr int ACT_VECTOR = 3;
inline constexpr int ACT_MOVETO = 4;
inline constexpr int ACT_TURNTO = 5;
inline constexpr int ACT_SCALETO = 6;
inline constexpr int ACT_FADETO = 7;
inline constexpr int ACT_TINTTO = 8;
inline constexpr int ACT_TRACK_BY_POINT = 9;
inline constexpr int ACT_TRACK_BY_DISTANCE = 10;
inline constexpr int ACT_NEWTONIAN = 11;
