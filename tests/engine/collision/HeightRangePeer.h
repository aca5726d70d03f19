#pragma once
// The round count of a terrain's height bounds, for tests that bring it to its wrap.

#include "engine/collision/Terrain.h"

struct HeightRangePeer {
    static unsigned round(const HeightRange& range) { return range.round_; }
    static void set_round(HeightRange& range, unsigned r) { range.round_ = r; }
};
