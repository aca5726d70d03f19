#pragma once
#include "engine/geometry/Mesh.h"

#include <list>
#include <memory>
#include <vector>

class Blob;
class FieldArray;

/// Field samples shared by the caller and the field arrays reading them: the caller may change the values at any
/// time, and the samples last as long as either side holds them.
using FluidGrid = std::shared_ptr<std::vector<float>>;

/// The field a fluid is the iso-surface of, sampled at world points in API axes.
using FluidFieldFunction = float (*)(float x, float y, float z);

/// A mesh whose one surface is rebuilt at every draw: the iso-surface of a scalar field, polygonised by
/// marching cubes over an octree centred on the camera, fine near it and coarse far away, with the cracks
/// between cubes of different sizes patched. The field comes from the fluid's blobs (the default), from a
/// field array, or from a function of the caller's. Fluid members are in their binding order.
class Fluid : public Mesh {
public:
    /// Octree levels the hand-over stores hold: cubes are subdivided at levels 0 to 19 only.
    static constexpr int kLevels = 20;
    /// Lattice columns per axis in a store; the camera's line is column 31.
    static constexpr int kColumns = 62;

    int level_origin[kLevels];
    /// Lattice values handed from a cube to the same-size cube above it along y, z and x, per level and column.
    std::vector<float> share_y, share_z, share_x;
    FluidFieldFunction field_function;
    /// The blobs feeding the fluid, in creation order; not owned.
    std::list<Blob*> blobs;
    /// What drawing prepares before sampling: 0 the blob list, 2 the field array.
    int field_mode = 0;
    /// The grid in use (made by FluidArray), or null.
    FieldArray* field_array = nullptr;
    float threshold = 0.5f;
    /// Every field array made for this fluid; they go with it.
    std::list<FieldArray*> field_arrays;

    // --- virtual operations ---
    /// Frees the fluid and the field arrays made for it; its blobs stay, feeding nothing.
    void FreeEntity() override;
    /// Rebuilds the surface for the camera being drawn, then draws it.
    void Render() override;

    /// A new fluid under the root pivot, fed by blobs, with threshold 0.5.
    static Fluid* CreateFluid();
    /// Makes the fluid read a grid of width x height x depth samples (x fastest, then y, then z), one unit apart
    /// in the fluid's local space. The field array shares data with the caller, who may go on changing the
    /// values. Returns the new field array; a previous one stays until the fluid is freed.
    FieldArray* FluidArray(FluidGrid data, int width, int height, int depth);
    /// Makes the fluid read the caller's function; the field mode stays as it was.
    void FluidFunction(FluidFieldFunction function);
    void FluidThreshold(float value) { threshold = value; }

    /// Rebuilds the surface around the eye (API axes) with a root cube of half-size range. frustum holds six
    /// planes (a, b, c, d) in GL axes, or is null for no culling. Drawing calls it with the camera's values.
    void Polygonise(float eye_x, float eye_y, float eye_z, float range, const float (*frustum)[4]);

    // --- the field functions, reading the working state of the fluid being built ---
    static float BlobFieldFunction(float x, float y, float z);
    static float ArrayFieldFunction(float x, float y, float z);
    /// The value given to the centre of a face whose neighbour is coarser, so that the surface crossing the
    /// fine side meets the coarse side's: corners A (-,-), B (+,-), C (-,+), D (+,+) in the face's two axes.
    static float FaceValue(float a, float b, float c, float d, float threshold);
    /// Marching cubes on one leaf between (x0, y0, z0) and (x1, y1, z1); c holds the values at the octree corners
    /// (bit 0 x, bit 1 y, bit 2 z; a set bit is the upper side). Appends to the first surface.
    void MarchCube(float x0, float y0, float z0, float x1, float y1, float z1, const float c[8]);

    /// Working state shared by the field functions during one build.
    static std::vector<Blob*> field_blobs;
    static FieldArray* field_source;
    static float field_eye[3];
    static int field_level;

private:
    Fluid();
    /// Allocates the hand-over stores.
    void InitBuffers();
    /// One cube of the octree: dropped, marched as a leaf, or subdivided.
    void PolygoniseCube(const float p[3], float h, const float c[8]);
    /// True when a cube centred at p of half-size h at the current level is not subdivided.
    bool IsLeaf(float px, float py, float pz, float h) const;

    /// Per store entry: the pass that wrote it and the lattice plane it was written on, so only values handed
    /// on by the cube right below in this pass are taken over.
    struct ShareMark {
        unsigned pass = 0;
        long long plane = 0;
    };
    std::vector<ShareMark> marks_[3];
    unsigned pass_ = 0;
    const float (*frustum_)[4] = nullptr;
    bool flat_normals_ = false;
};

/// A metaball: adds radius / d² to its fluid's field at distance d from its world position.
class Blob : public Entity {
public:
    float radius = 0;
    Fluid* fluid = nullptr;

    Entity* CopyEntity(Entity* parent) override;
    /// Leaves its fluid's list, then goes.
    void FreeEntity() override;

    /// A new blob feeding fluid (which may be null) under parent (the root pivot when null).
    static Blob* CreateBlob(Fluid* fluid, float radius, Entity* parent = nullptr);
};

/// A grid of field samples read by a fluid. mat maps API-axis world points into grid coordinates; drawing sets
/// it from the fluid. It is in no entity list and has no parent: it exists only through its fluid.
class FieldArray : public Entity {
public:
    /// The samples (width x height x depth, x fastest), shared with the caller.
    FluidGrid grid;
    int grid_width = 0, grid_height = 0, grid_depth = 0;
    /// The fluid that made it, or null once that is gone.
    Fluid* fluid = nullptr;

    /// Field arrays are not copied.
    Entity* CopyEntity(Entity*) override { return nullptr; }
    /// Leaves its fluid, then goes; the samples are the caller's.
    void FreeEntity() override;

    /// The value at API-axis world point (x, y, z): trilinear inside the grid's cells, 0 outside them and 0
    /// everywhere while the shared samples are fewer than the grid needs.
    float Sample(float x, float y, float z) const;
};
