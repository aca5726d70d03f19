#pragma once
// Checks the flat functions make where an argument enters: an index must stay inside the array it names.
#include "engine/api/RuntimeError.h"
#include "engine/geometry/Surface.h"

/// Throws RuntimeError("<function>: null object") for a null surface and "vertex out of range" for a vertex
/// number that names no vertex of it.
inline Surface* RequireVertex(Surface* surface, int vid, const char* function) {
    RequireObject(surface, function);
    Require(vid >= 0 && vid < surface->no_verts, function, "vertex out of range");
    return surface;
}

/// The same for a triangle number.
inline Surface* RequireTriangle(Surface* surface, int tri, const char* function) {
    RequireObject(surface, function);
    Require(tri >= 0 && tri < surface->no_tris, function, "triangle out of range");
    return surface;
}

/// Throws unless index names one of a brush's eight texture slots.
inline void RequireTextureSlot(int index, const char* function) {
    Require(index >= 0 && index < 8, function, "texture slot out of range");
}
