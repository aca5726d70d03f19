#pragma once
#include "engine/geometry/Mesh.h"

class Texture;

/// A mesh showing a volume texture inside the cube from -1 to +1 of its local space as a stack of textured
/// slices. Three stacks, one across each local axis; drawing picks the one facing the viewer most squarely and
/// thins it with distance. Members are in their binding order.
class VoxelSprite : public Mesh {
public:
    /// The volume textures, one per texture unit; not owned.
    Texture* materials[8] = {};
    int no_materials = 0;
    /// Per stack, where each detail level's run of indices starts in the surface's index array.
    int lod_offsets[3][16] = {};

    void Render() override;

    /// A new voxel sprite of 2 x slices + 1 slices per stack under parent (the root pivot when null). Slice
    /// counts below 1 give empty stacks.
    static VoxelSprite* CreateVoxelSprite(int slices, Entity* parent = nullptr);
    /// Adds a volume texture on the next texture unit; past the eighth it is ignored.
    void VoxelSpriteMaterial(Texture* material);

    /// The stack (0 to 2) drawn for a modelview matrix m: the local axis pointing most along the view.
    static int ChooseStack(const float m[16]);
    /// The detail level for a modelview matrix and the camera's far range.
    static int DetailLevel(const float m[16], float range_far);

private:
    /// Sends the slices to buffer objects on the first draw of a surface that uses them.
    void Upload();
    bool uploaded_ = false;
};
