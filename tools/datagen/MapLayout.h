#pragma once
// The test map's layout, in file units (1/16 of a world unit), z up. The game turns a file point (x, y, z) into
// about (-16x, 16z, -16y) in the world.
#include <string>
#include <vector>

namespace datagen {

/// An axis-aligned block of the map and the material its faces carry.
struct MapBox {
    float x0, y0, z0, x1, y1, z1;
    std::string material;
    bool bottom = false; ///< whether its underside is a face (off for blocks standing on the floor)
    bool fit_uv = false; ///< each face shows the whole texture once, instead of tiling it
};

/// The floor's half size and the heights the player meets.
inline constexpr float kFloorHalf = 20.0f;
inline constexpr float kLedgeTop = 0.5f;
inline constexpr float kSlabUnder = 0.75f, kSlabTop = 1.0f;
/// Centres of the ledge and the slab, for the checks.
inline constexpr float kLedgeX = 11.0f, kLedgeY = -10.0f;
inline constexpr float kSlabX = -10.0f, kSlabY = -10.0f;

/// Every block of the map; the floor is the top face of the first.
std::vector<MapBox> MapLayout();

} // namespace datagen
