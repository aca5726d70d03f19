#pragma once
// The API type of the engine's fluid: a mesh whose one surface the engine rebuilds as the isosurface of a field
// fed by blobs, a float grid or a field function.
#include "engine/geometry/Fluid.h"
#include "inc/TMesh.h"

#include <memory>

/// Wrapper of an engine fluid; no fields of its own beyond the mesh's.
class TFluid : public TMesh {
public:
    TFluid();
    ~TFluid() override;
    static std::shared_ptr<TFluid> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == FLUID_class; }
    void InitFields() override;

    /// A new fluid named "Fluid" under the root, with one surface.
    static std::shared_ptr<TFluid> CreateFluid();
    /// The fluid samples a w x h x d grid (x fastest) from Array. The fluid keeps its own share of the storage,
    /// so it stays valid whatever the caller does with its share, and the caller's later writes are what the next
    /// rebuild reads. Null storage or fewer floats than the grid needs is the run-time error.
    int FluidArray(const FluidGrid& Array, int w, int h, int d);
    /// The fluid samples FieldFunction at (x, y, z); a null function is the run-time error.
    int FluidFunction(FluidFieldFunction FieldFunction);
    /// The isosurface level.
    int FluidThreshold(float threshold);
};
