#pragma once
// Geospheres: a terrain wrapped round a sphere, its heights on the unfolded grid of an octahedron.

#include "engine/collision/Terrain.h"

/// A corner of the geosphere recursions: position in local space (GL axes) and grid coordinates (u, v).
struct GPoint {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
};

/// Largest creation size of a geosphere (its grid is half of it).
inline constexpr int kMaxGeosphereSize = 4096;

/// A planet: a sphere of radius S raised by vsize times the stored height at each grid point, drawn and
/// collided by splitting the eight faces of an octahedron into four, nearer the eye more finely.
class Geosphere : public Terrain {
public:
    /// 5 floats per grid point: the normal (nx, ny, nz) and the map coordinates (u, v).
    std::vector<float> grid_points;
    float quarter_size = 0;

    static std::vector<float> vertex_data;

    Entity* CopyEntity(Entity* parent) override;
    void FreeEntity() override;
    void UpdateTerrain() override;
    void TreeCheck(CollisionInfo& info) override;

    /// A smooth sphere of creation size n (grid n / 2); null with a log line when n is below 4 or above
    /// kMaxGeosphereSize.
    static Geosphere* CreateGeosphere(int n, Entity* parent = nullptr);
    /// A planet from a longitude-latitude heightmap; a file that does not decode gives the smooth sphere of
    /// size 256.
    static Geosphere* LoadGeosphere(const std::string& file, Entity* parent = nullptr);
    /// Stores h at the grid point of map coordinates x (0 to 4q round the equator) and z (0 to 2q, north pole
    /// to south pole); coordinates outside are ignored with a log line.
    void ModifyGeosphere(int x, int z, float h);
    /// The stored height at grid point (u, v), clamped into the grid.
    float GeosphereHeight(int u, int v) const;

    void BuildGrid();
    void BuildGridSub(int depth, const GPoint& a, const GPoint& b, const GPoint& c);
    void MapGrid();
    void RecreateROAM();
    void drawsub(int depth, const GPoint& a, const GPoint& b, const GPoint& c);
    void col_tree_sub(int depth, const GPoint& a, const GPoint& b, const GPoint& c);

    /// The split thresholds of a geosphere of creation size n.
    static void SplitThresholds(int n, float out[21]);
    /// Grid point (u, v) of height and grid_points, clamped into the grid.
    int GridElement(int u, int v) const;
    /// The nine root records (positions raised by their heights) in table order.
    void Roots(GPoint r[9]) const;

private:
    /// The lowest and highest radius of any grid point, for the running query; unknown with no heights but NaN.
    bool grid_radii = false;
    double grid_r_lo = 0, grid_r_hi = 0;

    /// The radius a stored height raises a grid point to, in floats: the split's corners, the cull's bounds and
    /// the walls all take it from here, rounded alike.
    float RadiusOf(float h) const;
    void Push(GPoint& m) const;
    void Emit(const GPoint& p);
    /// Whether the subtree of the collision recursion under a b c may hold a triangle the query tests; splits
    /// tells whether the recursion splits it further.
    bool SubtreeReached(const GPoint& a, const GPoint& b, const GPoint& c, bool splits);
    /// Closes the gaps along edges of mesh_info that no other triangle shares with walls towards the centre.
    void CloseCracks();
};
