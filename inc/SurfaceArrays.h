#pragma once
// How the object layer's readers size and fill a surface's raw arrays in either build: the later revision has a
// resize per element type and a float append, the earlier one a single resize and a single append.
#include "engine/api/ClassMemberIds.h"
#include "inc/TSurface.h"
#include "platform/BuildVariant.h"

namespace surface_arrays {

/// Resizes float array varid (3-7, 13-16) to size floats; its data pointer, or null for another varid.
inline float* ResizeFloats(TSurface& s, int varid, int size) {
#if GRELMOTH_EARLIER_REVISION
    // The one resize hands back ints for a bone-number id: that is not a float array.
    if (varid >= SURFACE_vert_bone1_no && varid <= SURFACE_vert_bone4_no) return nullptr;
    return static_cast<float*>(s.SurfaceArrayResize(varid, size));
#else
    return s.SurfaceFloatArrayResize(varid, size);
#endif
}

/// Resizes bone-number array varid (9-12) to size ints; its data pointer, or null for another varid.
inline int* ResizeInts(TSurface& s, int varid, int size) {
#if GRELMOTH_EARLIER_REVISION
    // The one resize hands back floats for a float-array id: that is not a bone-number array.
    if (varid < SURFACE_vert_bone1_no || varid > SURFACE_vert_bone4_no) return nullptr;
    return static_cast<int*>(s.SurfaceArrayResize(varid, size));
#else
    return s.SurfaceIntArrayResize(varid, size);
#endif
}

/// Appends one float to array varid (3-7, 13-16) and reads its field again; another varid does nothing.
inline int AddFloat(TSurface& s, int varid, float value) {
#if GRELMOTH_EARLIER_REVISION
    return s.SurfaceArrayAdd(varid, value);
#else
    return s.SurfaceFloatArrayAdd(varid, value);
#endif
}

} // namespace surface_arrays
