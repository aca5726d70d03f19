#pragma once
// The flat functions of terrains, geospheres and octrees.
// The rules of the whole set are in Functions.h.

class Entity;
class Geosphere;
class Mesh;
class OcTree;
class Terrain;

// --- terrains ---
/// Null (with a log line) for a grid size outside 1 to 2048.
Terrain* CreateTerrain_(int size, Entity* parent);
/// A file that gives no heightmap makes a flat terrain of size 128.
Terrain* LoadTerrain_(const char* file, Entity* parent);
/// Grid points run 0 to the terrain's size on both axes; one outside raises RuntimeError.
void ModifyTerrain_(Terrain* terrain, int x, int z, float height);
/// The stored height, not multiplied by the vertical scale; a grid point outside raises RuntimeError.
float TerrainHeight_(Terrain* terrain, int x, int z);
/// The world point's x in the terrain's space.
float TerrainX_(Terrain* terrain, float x, float y, float z);
/// The terrain's height under the world point, scaled by its vertical scale.
float TerrainY_(Terrain* terrain, float x, float y, float z);
/// The world point's z in the terrain's space.
float TerrainZ_(Terrain* terrain, float x, float y, float z);

// --- geospheres ---
/// Null (with a log line) for a size outside 4 to 4096.
Geosphere* CreateGeosphere_(int size, Entity* parent);
Geosphere* LoadGeosphere_(const char* file, Entity* parent);
/// x runs 0 to 4q round the equator and z 0 to 2q from pole to pole (q a quarter of the creation size); a point
/// outside raises RuntimeError.
void ModifyGeosphere_(Geosphere* geosphere, int x, int z, float height);
/// Stores the vertical scale; nothing else changes until the geosphere is next drawn or collided.
void GeosphereHeight_(Geosphere* geosphere, float height);

// --- octrees ---
OcTree* CreateOcTree_(float width, float height, float depth, Entity* parent);
/// Puts the mesh into the cell at that level holding (x, y, z), drawn between the near and far distances.
void OctreeMesh_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far);
/// The same as a block: the mesh leaves its parent's children.
void OctreeBlock_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far);
