#pragma once
// The API type of the engine's voxel sprite: a mesh of slices drawn with a 3D-texture material.
#include "inc/TMesh.h"

#include <memory>

class TMaterial;

/// Wrapper of an engine voxel sprite; no fields of its own beyond the mesh's.
class TVoxelSprite : public TMesh {
public:
    TVoxelSprite();
    ~TVoxelSprite() override;
    static std::shared_ptr<TVoxelSprite> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == VOXELSPRITE_class; }
    void InitFields() override;

    /// A voxel sprite of slices slices under parent (Null: the root).
    static std::shared_ptr<TVoxelSprite> CreateVoxelSprite(int slices,
                                                           const std::shared_ptr<TEntity>& parent = nullptr);
    /// Appends mat's 3D texture to the sprite's materials; Null reaches the engine as no texture.
    int VoxelSpriteMaterial(const std::shared_ptr<TMaterial>& mat);
};
