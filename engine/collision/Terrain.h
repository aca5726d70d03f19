#pragma once
// Heightmap terrains: a square grid of heights drawn and collided with a view-dependent split in two.

#include "engine/collision/Geom.h"
#include "engine/core/Entity.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>

class Camera;
class CollisionInfo;
class MeshCollider;
class MeshInfo;
class Shader;

/// A point of the split recursions: grid space (x and z grid coordinates, y the scaled height).
struct TPoint {
    float x = 0, y = 0, z = 0;
};

/// An edge of a collision soup that no other triangle shares: its corners p and q (vertices ip and iq of the
/// soup), and the third corner r of its triangle.
struct OpenEdge {
    Vector p, q, r;
    int ip = 0, iq = 0;
};
/// The edges of mesh's triangles that no other triangle has with the same two corners.
void UnsharedEdges(const MeshInfo& mesh, std::vector<OpenEdge>& out);
/// The grid points a0..a1, b0..b1 of every cell that the box x0..x1, z0..z1 of grid coordinates touches, even
/// at a corner (not clamped into the grid).
void CellsTouching(float x0, float x1, float z0, float z1, int& a0, int& a1, int& b0, int& b1);
/// Appends the triangle a b c (the tree's space) to mesh, wound so that its front faces away from inside, as
/// triangle index, and counts index on; a triangle without area is left out.
void AddWallTriangle(MeshInfo& mesh, int& index, const Vector& a, Vector b, Vector c, const Vector& inside);

/// The lowest and highest stored heights over square blocks of grid points, from blocks of 4 x 4 points up to
/// one block for the whole grid: the collision recursion bounds all that a triangle's subtree can emit with it.
/// Points are numbered a * side + b, as the terrains and geospheres store them.
class HeightRange {
public:
    /// Forgets the blocks; the next query builds them from the heights again.
    void Invalidate() { built_ = false; }
    /// Brings the blocks holding point (a, b) up to date after its height changed (nothing while unbuilt).
    void Update(const std::vector<float>& height, int side, int a, int b);
    /// Checks the blocks of 4 x 4 points holding points (a0..a1, b0..b1) against the heights, each at most once
    /// a round, and mends those that changed and the wider blocks above them: afterwards Range of those points
    /// holds their heights as they stand, whoever wrote them.
    void Verify(const std::vector<float>& height, int side, int a0, int a1, int b0, int b1);
    /// Starts a round of checks (one query): heights may have been written since the last.
    void NewRound();
    /// The lowest and highest heights of the points (a, b) with a0 <= a <= a1 and b0 <= b <= b1 (clamped into
    /// the grid), or of a wider block holding them. NaN heights are left out; with none left, lo > hi.
    void Range(const std::vector<float>& height, int side, int a0, int a1, int b0, int b1, float& lo, float& hi);

private:
    /// Reaches the round count, to bring it to its wrap without 2^32 queries.
    friend struct HeightRangePeer;

    void Build(const std::vector<float>& height, int side);
    void BuildBlock(const std::vector<float>& height, int level, int i, int j);

    bool built_ = false;
    int side_ = 0;
    /// Level k holds blocks of 4 << k points a side, row by row, cells_[k] of them a side.
    std::vector<std::vector<float>> lo_, hi_;
    std::vector<int> cells_;
    /// The round each block of the lowest level was last checked in; 0 for none.
    std::vector<unsigned> checked_;
    unsigned round_ = 1;
};

/// Bytes a terrain keeps per grid point: its height and its normal.
inline constexpr int kBytesPerGridPoint = 4 * sizeof(float);
/// Largest grid a terrain is made with, and the widest heightmap loaded. At 4096 a terrain's arrays take
/// 16 bytes x 4097^2, about 256 MiB; the next size up would take a whole GiB for one entity.
inline constexpr int kMaxTerrainSize = 4096;

/// An entity shaped by a square grid of N x N cells whose (N + 1) x (N + 1) points are raised by a stored
/// height times vsize. It never enters a render list: the camera walk hands it the camera and it draws itself;
/// collisions and picks rebuild its tree around their line. Base of Geosphere and OcTree.
class Terrain : public Entity {
public:
    float max_scale = 0;
    /// One normal (nx, ny, nz) per grid point, indexed like height.
    std::vector<float> normals;
    float eye_x = 0, eye_y = 0, eye_z = 0;
    float size = 0;
    float vsize = 30;
    float level2dzsize[21] = {};
    /// (N + 1) x (N + 1) stored heights, grid point (x, z) at x * (N + 1) + z. Engine code that writes them
    /// directly calls HeightsChanged (or UpdateNormals) before the next collision or pick; once their address
    /// has been handed out (HeightsHandedOut) they may change at any time and every query checks them.
    std::vector<float> height;
    /// Height bounds over blocks of the grid, for the collision recursion's cull.
    HeightRange height_range;
    MeshCollider* c_col_tree = nullptr;
    Camera* eyepoint = nullptr;
    Shader* ShaderMat = nullptr;

    static std::list<Terrain*> terrain_list;
    static int triangleindex;
    static MeshInfo* mesh_info;
    static std::vector<float> vertex_data;
    /// The line of the latest TreeCheck, in the terrain's grid space.
    static float col_x, col_y, col_z, col_dx, col_dy, col_dz;
    /// How far the swept shape of the latest TreeCheck reaches from its line, in local units.
    static float col_pad;
    /// The segment of the latest TreeCheck as the collision tree's own query sees it, in grid space: a triangle
    /// of the tree is tested only when its box, widened by reach on each axis, meets the segment. A moving
    /// terrain is swept where it stood at the start of the frame and picked where it stands, so it has two.
    struct CullSegment {
        float o[3], d[3], reach[3];
        /// Across the grid (x and z): reach with the allowance for rounding over the grid's extent; 1 / d.
        float pad[3], inv[3];
        /// Heights: the parts of their allowance for rounding that depend on the segment alone.
        float y_reach, y_size;
        /// How much of a step along each grid axis the query's space is sure to count: a distance there is no
        /// shorter than the one over these weighted steps (all of each for a placing whose axes stand at right
        /// angles). The reach of the swept shape there, with its allowance; the largest coordinate of the line
        /// and placing there, and the most the placing stretches a coordinate, which size the face test's side
        /// tolerance. Without near_test (a placing that flattens a direction) only the boxes count.
        double w[3], near_reach, near_size, spread;
        bool near_test;
        /// For that measure: the segment's start and step on the weighted axes, 1 over the step (0 for none), and
        /// its largest coordinate on each axis.
        double wo[3], wd[3], w_inv[3];
        float line_size[3];
        /// How far a box may stand from the segment along each grid axis and still be sure to lie within reach.
        float settled[3];
    };
    static CullSegment cull_seg[2];
    static int cull_segs;
    /// Off, the collision recursions keep every triangle and wall: the whole split, to check the cull against
    /// (a terrain's subtrees the query cannot reach stay whole instead of being dropped).
    static bool collision_cull;

    Terrain() = default;
    ~Terrain() override;

    // --- virtual operations, in slot order ---
    Entity* CopyEntity(Entity* parent) override;
    void FreeEntity() override;
    /// Rebuilds the level of detail for the camera in eyepoint and draws it.
    virtual void UpdateTerrain();
    /// Rebuilds c_col_tree around the line of a move or pick.
    virtual void TreeCheck(CollisionInfo& info);

    /// A flat terrain of grid size n under parent; null (with a log line) outside 1 to kMaxTerrainSize.
    static Terrain* CreateTerrain(int n, Entity* parent = nullptr);
    /// A terrain from a grey-scale heightmap whose width is the grid size; a file that does not decode, or a
    /// picture wider than kMaxTerrainSize, gives a flat terrain of size 128 and a log line.
    static Terrain* LoadTerrain(const std::string& file, Entity* parent = nullptr);
    /// Stores h at grid point (x, z); points outside the grid are ignored with a log line.
    void ModifyTerrain(int x, int z, float h);
    /// Tells the collision recursion that heights were written straight into height.
    void HeightsChanged() { height_range.Invalidate(); }
    /// The address of height has left the engine: from now on each query checks the height bounds it drops
    /// anything by against the heights as they stand.
    void HeightsHandedOut() { heights_out = true; }
    bool HeightsAreHandedOut() const { return heights_out; }
    /// The stored value at grid point (x, z) (clamped into the grid), not multiplied by vsize.
    float TerrainHeight(int x, int z) const;
    /// The local x of a world point: its grid x.
    float TerrainX(float x, float y, float z) const;
    /// The surface height under a world point in local units: the ground collisions and picks meet there, and the
    /// camera draws near it (GroundY).
    float TerrainY(float x, float y, float z) const;
    /// The local z of a world point (API convention): minus its grid z.
    float TerrainZ(float x, float y, float z) const;
    void UpdateNormals();

    void RecreateROAM();
    void drawsub(int depth, const TPoint& p1, const TPoint& p2, const TPoint& p3);
    void col_tree_sub(int depth, const TPoint& p1, const TPoint& p2, const TPoint& p3);

    /// The split thresholds of a terrain of grid size n.
    static void SplitThresholds(int n, float out[21]);

    // --- seams of the world passes ---
    /// The camera walk's terrain seam: true when entity is a terrain kind; a visible one draws itself.
    static bool RenderTerrain(Entity* entity, Camera* camera);
    /// The collision tree a terrain kind offers for info's line, or null when entity is not one.
    static MeshCollider* TerrainColTree(Entity* entity, CollisionInfo& info);
    /// Drops a freed material from every terrain.
    static void ForgetShader(Shader* material);
    /// Drops a freed entity from every terrain kind (cameras in eyepoint, meshes in octrees).
    static void ForgetEntity(Entity* entity);
    /// Frees what the scene clearing cannot reach through the root pivot.
    static void ClearTerrains();

    /// Grid point (x, z) of height, clamped into the grid.
    int Element(int x, int z) const;
    /// The stored value at a recursion point (truncated to its grid point).
    float H(float x, float z) const;
    /// The stored height of the ground at grid coordinates (gx, gz), clamped into the grid: within a cell, on the
    /// triangle of it that holds the point, the cell cut along the diagonal the split's own triangles of it have.
    /// Where the split reaches the grid's own triangles, it is GroundY over vsize.
    float SurfaceHeight(float gx, float gz) const;
    /// The y (grid space) at grid coordinates (gx, gz), clamped into the grid, of the finest triangle the split
    /// makes there: the ground collisions and picks meet, and the camera draws near it.
    float GroundY(float gx, float gz) const;
    /// The y (grid space) the split recursions give a point they add at grid coordinates (x, z): a grid point's
    /// height, or the ground of the cell holding a point between grid points.
    float SplitPointHeight(float x, float z) const;
    /// Whether a triangle at depth whose long side runs from p1 to p3 is ever split, by the drawing or the
    /// collision recursion: not below the grid's own triangles, past depth 19, nor where the threshold is 0.
    /// The collision recursion splits every such triangle the query may reach, the drawing recursion those
    /// near enough to the camera.
    bool SplitsFurther(int depth, const TPoint& p1, const TPoint& p3) const;

protected:
    /// Decodes a heightmap found through the resource path into one grey byte per pixel (row-major, top row
    /// first); false, with the reason in error, when there is none. A picture wider than max_width (when above 0)
    /// is refused from its header, before anything is decoded.
    static bool ReadHeightmap(const std::string& file, std::vector<unsigned char>& grey, int& width, int& height,
                              std::string& error, int max_width = 0);
    /// Creation steps shared by every terrain kind: thresholds left to the caller, material, tree, parent, list.
    void InitTerrainPart(Entity* parent);
    /// The list and tree steps of every terrain kind's copy.
    void CopyTerrainPart(const Terrain& source, Entity* parent);
    /// Frees the tree, leaves terrain_list and the entity lists; the caller deletes the object.
    void FreeTerrainPart();
    /// Largest absolute global scale factor.
    float GlobalMaxScale() const;
    /// Smallest absolute global scale factor.
    float GlobalMinScale() const;
    /// Draws triangles vertices of 8 floats (position, normal, uv) with the brush and material; the shared drawing.
    void DrawVertexData(const std::vector<float>& data, int triangles);
    /// True when the sphere of radius r round local point (x, y, z) lies wholly outside one of the eyepoint's
    /// frustum planes: the level-of-detail recursion drops it.
    bool OutsideEyeFrustum(float x, float y, float z, float r) const;
    /// Puts the eyepoint's position into eye_x, eye_y and eye_z, in grid space (z the other way round).
    void EyeToGrid();
    /// The line of info in this entity's local space, API convention; false when it has no length.
    bool LocalLine(const CollisionInfo& info, float o[3], float d[3], float& pad) const;
    /// Sets the collision line, its reach and the eye in grid space (z the other way round from the API's) from
    /// the latest TreeCheck's line; false when there is nothing to test (no line, or a terrain under one cell).
    bool SetCollisionLine(const CollisionInfo& info);
    /// Replaces c_col_tree with a tree of the latest mesh_info (built in the storage of the tree StartMeshInfo
    /// put aside) and lets mesh_info go.
    void TakeMeshInfo();
    /// Whether a query of the latest TreeCheck can reach the grid-space box lo to hi; true for a box that holds
    /// every triangle of a subtree means the subtree may hold one the query tests.
    static bool CullBoxReached(const float lo[3], const float hi[3]);
    /// The lowest and highest stored heights over grid points (a0..a1, b0..b1), clamped into the grid, or over
    /// a wider block; with fresh, checked against the heights first when they may have been written unseen.
    void HeightBounds(int a0, int a1, int b0, int b1, float& lo, float& hi, bool fresh = false);
    /// Whether a subtree whose content lies within the height bounds of grid points (a0..a1, b0..b1) may be
    /// reached, reached(lo, hi) telling it for bounds lo to hi: first on the bounds as kept; where those say no
    /// and the heights were handed out, on the bounds checked against the heights.
    template <class Reached> bool BoundsReached(int a0, int a1, int b0, int b1, Reached reached) {
        float lo, hi;
        HeightBounds(a0, a1, b0, b1, lo, hi);
        if (reached(lo, hi)) return true;
        if (!heights_out) return false;
        HeightBounds(a0, a1, b0, b1, lo, hi, true);
        return reached(lo, hi);
    }
    /// Whether a subtree whose heights come from grid points span steps apart is kept without a look at them:
    /// with the heights handed out, one that splits further and spans more than kCheckedSpan. Its parts decide,
    /// most of them on a test that reads no heights, so a query reads the heights near its line only.
    bool KeptUnchecked(int span, bool splits) const { return heights_out && splits && span > kCheckedSpan; }
    /// The lowest and highest of every stored height, read as they stand when they were handed out. NaN heights
    /// are left out; with none left, lo > hi.
    void GridHeightBounds(float& lo, float& hi);
    /// The lowest and highest heights of grid points (a0..a1, b0..b1) (clamped into the grid), each read as it
    /// stands. NaN heights are left out; with none left, lo > hi.
    void HeightsAsTheyStand(int a0, int a1, int b0, int b1, float& lo, float& hi) const;
    /// The widest span of grid points whose heights the cull checks at once. Checking a subtree reads at most
    /// 9 x 9 blocks of 16 heights, each once a query, and usually drops it whole: that costs less than walking
    /// the levels below it along the line, which is what a narrower span makes the cull do.
    static constexpr int kCheckedSpan = 32;
    /// Starts a query: heights handed out may have changed since the last one.
    void NewHeightStamp() {
        if (heights_out) height_range.NewRound();
    }
    bool heights_out = false;
    /// Starts an empty mesh_info and puts the old tree aside for TakeMeshInfo.
    void StartMeshInfo();
    /// The tree of the previous query while the next is gathered.
    MeshCollider* spare_tree = nullptr;
    /// Ends a branch of the collision recursion: the triangle p1 p2 p3 (grid space) goes into mesh_info with z
    /// turned back to the API's and its corners wound the other way.
    static void AddColTriangle(const TPoint& p1, const TPoint& p2, const TPoint& p3);

private:
    /// The stored height of the ground at (gx, gz) within the grid of n cells (heights side = n + 1 a row): on the
    /// triangle of its cell that holds the point, as SurfaceHeight gives it.
    static float CellHeight(const float* h, int n, float gx, float gz) {
        const int ix = std::min(static_cast<int>(gx), n - 1), iz = std::min(static_cast<int>(gz), n - 1);
        const float fx = gx - ix, fz = gz - iz;
        const size_t side = size_t(n) + 1, at = size_t(ix) * side + size_t(iz);
        const float h00 = h[at], h10 = h[at + side], h01 = h[at + 1], h11 = h[at + side + 1];
        // The cell is cut as the split cuts the grid into its own triangles: along the diagonal whose ends (x, z)
        // have x + z of the same parity as n, as the ends of the root diagonal (0, n) and (n, 0) have.
        if ((ix + iz + n) % 2 == 1)
            return fx + fz <= 1 ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                                : h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
        return fz <= fx ? h00 + fx * (h10 - h00) + fz * (h11 - h10) : h00 + fz * (h01 - h00) + fx * (h11 - h01);
    }
    /// SplitPointHeight of a point the split recursions add, which lies within the grid, on a terrain whose
    /// heights hold the grid (GridHeld): the same number, without the steps that bring a point into the grid.
    [[gnu::always_inline]] float InnerPointHeight(float x, float z) const {
        const int ix = static_cast<int>(x), iz = static_cast<int>(z), n = static_cast<int>(size);
        if (x == static_cast<float>(ix) && z == static_cast<float>(iz))
            return vsize * height[size_t(ix) * (size_t(n) + 1) + size_t(iz)];
        return vsize * CellHeight(height.data(), n, x, z);
    }
    /// Whether the heights hold every point of a grid of at least one cell.
    bool GridHeld() const {
        const size_t side = static_cast<size_t>(size >= 1 ? size : 0) + 1;
        return size >= 1 && height.size() >= side * side;
    }
    void FillRoots(TPoint& a, TPoint& b, TPoint& c, TPoint& d) const;
    /// Appends the drawn triangle p1 p2 p3 to vertex_data, each corner with the normal of its grid point.
    void EmitTriangle(const TPoint& p1, const TPoint& p2, const TPoint& p3);
    /// Sets cull_seg from info's line, as the collision tree's query will see it.
    void SetCullSegments(const CollisionInfo& info);
    /// Whether the subtree of the collision recursion under p1 p2 p3 may hold a triangle the query tests; splits
    /// tells whether the recursion splits it further.
    bool SubtreeReached(const TPoint& p1, const TPoint& p2, const TPoint& p3, bool splits);
    /// Where each cull segment meets a subtree's box across the grid: bit k of across when segment k does,
    /// within t0[k] to t1[k] of its length.
    struct CullSpan {
        float t0[2], t1[2];
        unsigned across;
        /// The subtree's box across the grid: x and z.
        float lo[2], hi[2];
    };
    /// The rest of SubtreeReached for a subtree some segment meets across the grid, whose content takes its
    /// heights from grid points (a0..a1, b0..b1): whether one meets its heights.
    bool HeightsReached(const TPoint& p1, const TPoint& p2, const TPoint& p3, int a0, int a1, int b0, int b1,
                        const CullSpan& span);
    /// Closes the cracks where triangles of different depth meet in mesh_info with upright walls.
    void CloseCracks();
};
