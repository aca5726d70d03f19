#pragma once
// Octrees: meshes placed in cubic cells, shown by distance from the camera, and blocks that fill their cells.

#include "engine/collision/Terrain.h"

#include <list>

class Mesh;

/// One cell of an octree: its centre and half extents in the octree's local space (API convention), an
/// optional mesh with its near and far distances, and eight subcells or none.
class OcTreeChild {
public:
    /// Child i lies on the + side of x for bit 0 of i, of y for bit 1, of z for bit 2.
    OcTreeChild* child[8] = {};
    int block = 0;
    float x = 0, y = 0, z = 0;
    float w = 0, h = 0, d = 0;
    float near_sq = 0;
    float far_sq = 1000000;
    Mesh* mesh = nullptr;

    /// True when the point lies in the cell; the low faces belong to it, the high faces do not.
    bool Holds(float px, float py, float pz) const;

    /// Puts mesh into the cell at depth level below node that holds (px, py, pz), making cells on the way.
    static void AddToOctree(OcTreeChild* node, Mesh* mesh, int level, float px, float py, float pz, float near,
                            float far, int block);
    /// A copy of node and its subcells; only blocks are carried over.
    static OcTreeChild* CopyChild(const OcTreeChild* node);
    /// Frees node's subcells, then node.
    static void FreeChild(OcTreeChild* node);
};

/// A terrain kind that organises meshes in a tree of cells. A plain mesh stays a hidden child of the octree and
/// is listed where it stands; a block is a unit-size template drawn scaled into every cell that holds it and
/// taking part in the octree's collisions.
class OcTree : public Terrain {
public:
    OcTreeChild root;
    /// Temporary copies of blended blocks made by the latest drawing pass; owned.
    std::list<Mesh*> block_copies;
    /// Plain meshes opened for collision by the latest TreeCheck.
    std::list<Mesh*> col_meshes;

    /// Every mesh some octree has taken as a block: blocks hang under no entity, so the scene clearing frees
    /// them from here.
    static std::list<Mesh*> block_list;

    ~OcTree() override;
    Entity* CopyEntity(Entity* parent) override;
    void FreeEntity() override;
    void UpdateTerrain() override;
    void TreeCheck(CollisionInfo& info) override;

    /// A new octree whose root cell is centred on its origin with half extents w, h, d.
    static OcTree* CreateOcTree(float w, float h, float d, Entity* parent = nullptr);
    /// Puts a plain mesh into the cell at depth level holding (x, y, z); it becomes a hidden child of octree.
    static void OctreeMesh(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near = 0,
                           float far = 1000);
    /// Puts a block into the cell at depth level holding (x, y, z).
    static void OctreeBlock(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near = 0,
                            float far = 1000);

    void RenderChild(OcTreeChild* node);
    void TreeCheckChild(OcTreeChild* node);

    /// Takes a freed mesh out of every cell, collision list and block list of every octree.
    static void ForgetMesh(Entity* entity);
    /// Frees every block (the scene is being cleared).
    static void FreeBlocks();

private:
    /// Releases the temporary block copies (not their surfaces, which are the blocks').
    void ReleaseCopies();
    float RadiusFactor() const;
    float eye_lx = 0, eye_ly = 0, eye_lz = 0;
    float radius_k = 0;
    float line_o[3] = {}, line_d[3] = {};
    /// The latest TreeCheck's line was in the octree's own space, so cells stay where they are.
    bool line_local_ = false;
};
