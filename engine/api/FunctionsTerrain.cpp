/*
 * Flat wrappers for terrains, geospheres and octrees. Each one checks its object with
 * RequireObject and hands the call to the engine class. Height edits and reads on a terrain go
 * through RequireGridPoint first. Geosphere edits test their own bounds against the quarter size.
 * Creators pass size and parent on as given.
 */
#include "engine/api/FunctionsTerrain.h"

#include "engine/api/RuntimeError.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/OcTree.h"
#include "engine/collision/Terrain.h"
#include "engine/geometry/Mesh.h"

#include <string>

namespace {
Terrain* RequireGridPoint(Terrain* terrain, int x, int z, const char* function) {
    RequireObject(terrain, function);
    const int n = static_cast<int>(terrain->size);
    // A terrain of size n has n + 1 points per axis, so both ends are accepted. For size 128, x =
    // 128 passes and 129 raises. A terrain whose height array is empty rejects every point.
    Require(!terrain->height.empty() && x >= 0 && z >= 0 && x <= n && z <= n, function, "grid point out of range");
    return terrain;
}
} // namespace

// ---------------------------------------------------------------- terrains

Terrain* CreateTerrain_(int size, Entity* parent) {
    // Size and parent go to the engine as given, with no check here.
    return Terrain::CreateTerrain(size, parent);
}

Terrain* LoadTerrain_(const char* file, Entity* parent) {
    // Only the file is required. It is copied into a std::string for the loader.
    return Terrain::LoadTerrain(std::string(RequireObject(file, "LoadTerrain_")), parent);
}

void ModifyTerrain_(Terrain* terrain, int x, int z, float height) {
    RequireGridPoint(terrain, x, z, "ModifyTerrain_")->ModifyTerrain(x, z, height);
}

float TerrainHeight_(Terrain* terrain, int x, int z) {
    return RequireGridPoint(terrain, x, z, "TerrainHeight_")->TerrainHeight(x, z);
}

float TerrainX_(Terrain* terrain, float x, float y, float z) {
    // No range check here. Any world point is converted.
    return RequireObject(terrain, "TerrainX_")->TerrainX(x, y, z);
}

float TerrainY_(Terrain* terrain, float x, float y, float z) {
    return RequireObject(terrain, "TerrainY_")->TerrainY(x, y, z);
}

float TerrainZ_(Terrain* terrain, float x, float y, float z) {
    return RequireObject(terrain, "TerrainZ_")->TerrainZ(x, y, z);
}

// ---------------------------------------------------------------- geospheres

Geosphere* CreateGeosphere_(int size, Entity* parent) {
    return Geosphere::CreateGeosphere(size, parent);
}

Geosphere* LoadGeosphere_(const char* file, Entity* parent) {
    return Geosphere::LoadGeosphere(std::string(RequireObject(file, "LoadGeosphere_")), parent);
}

void ModifyGeosphere_(Geosphere* geosphere, int x, int z, float height) {
    RequireObject(geosphere, "ModifyGeosphere_");
    const int q = static_cast<int>(geosphere->quarter_size);
    // With q = 16, x may be 0 to 64 and z 0 to 32. A quarter size below 1 rejects every point.
    Require(q >= 1 && x >= 0 && z >= 0 && x <= 4 * q && z <= 2 * q, "ModifyGeosphere_", "map point out of range");
    geosphere->ModifyGeosphere(x, z, height);
}

void GeosphereHeight_(Geosphere* geosphere, float height) {
    // This is a plain field store, with no call to the geosphere.
    RequireObject(geosphere, "GeosphereHeight_")->vsize = height;
}

// ---------------------------------------------------------------- octrees

OcTree* CreateOcTree_(float width, float height, float depth, Entity* parent) {
    return OcTree::CreateOcTree(width, height, depth, parent);
}

void OctreeMesh_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far) {
    RequireObject(octree, "OctreeMesh_");
    // The octree is checked before the mesh, and the static call takes the octree pointer itself.
    OcTree::OctreeMesh(octree, RequireObject(mesh, "OctreeMesh_"), level, x, y, z, near, far);
}

void OctreeBlock_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far) {
    RequireObject(octree, "OctreeBlock_");
    OcTree::OctreeBlock(octree, RequireObject(mesh, "OctreeBlock_"), level, x, y, z, near, far);
}
