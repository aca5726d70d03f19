#pragma once
// Small helpers of the API layer that belong to no object type.
#include "inc/TObject.h"

/// Holder of helper type functions; it has no instances.
class TUtility : public TObject {
public:
    /// One easing step from Current towards destination: rate 1 arrives at once, rate 0 stays.
    static float UpdateValue(float Current, float destination, float rate);
};
