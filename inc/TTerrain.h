#pragma once
// The API type of the engine's heightmap terrain, base of the geosphere and octree types.
#include "inc/TEntity.h"

#include <memory>
#include <string>

class TCamera;
class TShader;

class TTerrain;

/// A terrain's stored heights, asked of the engine the first time they are read. Once handed out they may be
/// written through at any time, so every collision and pick over the terrain checks the heights it relies on;
/// a terrain whose heights nobody reads keeps its collisions at full speed. Reads as a float*: `height[i]`,
/// `float* h = terrain->height`. Null before the terrain is bound and once it is freed. It cannot be copied or
/// moved: a copy would name its terrain after the terrain and its wrapper are gone.
class TerrainHeights {
public:
    TerrainHeights() = default;
    TerrainHeights(const TerrainHeights&) = delete;
    TerrainHeights& operator=(const TerrainHeights&) = delete;
    operator float*() const;

private:
    friend class TTerrain;
    const TTerrain* owner_ = nullptr;
    mutable float* data_ = nullptr;
};

/// Wrapper of an engine terrain entity; mirrors the engine's terrain list.
class TTerrain : public TEntity {
public:
    // Live engine members, bound once by InitFields (the height grid keeps its size for the terrain's life).
    float* size = nullptr;
    float* vsize = nullptr;
    /// First of the 21 floats of the level-of-detail table.
    float* level2dzsize = nullptr;
    /// First of the (size + 1) x (size + 1) stored heights, grid point (x, z) at x * (size + 1) + z.
    TerrainHeights height;
    /// The camera the terrain was refined for, read when the fields were bound.
    std::shared_ptr<TCamera> eyepoint;
    /// The terrain's own material, read when the fields were bound.
    std::shared_ptr<TShader> ShaderMat;

    static TList<TEntity> terrain_list;
    static int terrain_list_id;
    static int* triangleindex;

    TTerrain();
    ~TTerrain() override;
    /// Wraps a terrain kind with the type of its own class (a geosphere gets a TGeosphere); Null for null.
    static std::shared_ptr<TTerrain> CreateObject(Entity* inst);
    static bool Accepts(int class_id) {
        return class_id == TERRAIN_class || class_id == GEOSPHERE_class || class_id == OCTREE_class;
    }
    static int InitGlobals();
    static void InitStatics();
    void InitFields() override;
    /// Also steps terrain_list.
    void AddList_(TList<TEntity>& list) override;
    /// Rebuilds terrain_list from the engine in one pass; any other list is only emptied.
    static int CopyList_(TList<TEntity>& list);

    // --- creation and copy (parent Null: under the root) ---
    static std::shared_ptr<TTerrain> CreateTerrain(int size, const std::shared_ptr<TEntity>& parent = nullptr);
    /// A terrain from a grey-scale heightmap; one that does not decode gives a flat terrain.
    static std::shared_ptr<TTerrain> LoadTerrain(const std::string& file,
                                                 const std::shared_ptr<TEntity>& parent = nullptr);
    /// A copy with its own heights, wrapped with the receiver's own type.
    std::shared_ptr<TTerrain> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    /// Nothing to update on the API side.
    int Update() override { return 0; }

    // --- heights (stored 0 to 1; the engine scales them by vsize) ---
    /// A grid point outside 0..size on either axis is the run-time error.
    int ModifyTerrain(int x, int z, float new_height);
    float TerrainHeight(int x, int z);
    float TerrainX(float x, float y, float z);
    /// The terrain's height under the world point.
    float TerrainY(float x, float y, float z);
    float TerrainZ(float x, float y, float z);

    // --- the engine's level-of-detail steps, exposed as they are ---
    int UpdateTerrain();
    int RecreateROAM();
    /// Each array holds one corner (x, y, z).
    int drawsub(int l, const float* v1, const float* v2, const float* v3);
    int UpdateNormals();
    int col_tree_sub(int l, const float* v1, const float* v2, const float* v3);

protected:
    void LeaveTypeLists() override;
    void ReleaseWrappers() override;
};
