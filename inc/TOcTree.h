#pragma once
// A distance-ranged tree of meshes that draws and collides like a terrain.
#include "inc/TTerrain.h"

class TMesh;

/// Wrapper of an engine octree.
class TOcTree : public TTerrain {
public:
    /// The wrappers of meshes handed over as blocks: they hang under no entity, so only the world clearing
    /// frees them, and their wrappers must go with them.
    static TList<TEntity> block_list;

    TOcTree();
    ~TOcTree() override;
    static std::shared_ptr<TOcTree> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == OCTREE_class; }
    static void InitStatics();
    void InitFields() override;
    static std::shared_ptr<TOcTree> CreateOcTree(float w, float h, float d,
                                                 const std::shared_ptr<TEntity>& parent_ent = nullptr);
    /// The mesh leaves the scene tree and becomes the block of the cell at level holding (X, Y, Z), drawn between
    /// Near and Far.
    int OctreeBlock(const std::shared_ptr<TMesh>& mesh, int level, float X, float Y, float Z, float Near, float Far);
    /// The mesh moves under the octree and is drawn from the cell at level holding (X, Y, Z) between Near and Far.
    int OctreeMesh(const std::shared_ptr<TMesh>& mesh, int level, float X, float Y, float Z, float Near, float Far);
    /// Unregisters every block's wrapper; the world clearing runs it before the engine frees the blocks.
    static void DropBlocks();
};
