/*
 * Binds the API terrain wrapper to an engine terrain and passes each terrain operation to the
 * engine's flat functions. CreateObject wraps an engine entity, and InitFields then binds size,
 * vsize and the level-of-detail table as live pointers, reads the eyepoint camera and material
 * wrappers once, and steps terrain_list. Each operation resolves the receiver through Self, giving
 * its own name for errors, and casts to Terrain before calling the engine. Heights are fetched
 * lazily: TerrainHeights asks the engine for its pointer on the first conversion and keeps it.
 */
#include "inc/TTerrain.h"

#include "engine/api/Functions.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "inc/TCamera.h"
#include "inc/TShader.h"

#include <vector>

TList<TEntity> TTerrain::terrain_list;
int TTerrain::terrain_list_id = 0;
int* TTerrain::triangleindex = nullptr;

namespace {
constexpr const char* kNullObject = "Attempt to access field or method of Null object";

// Unchecked downcast; it relies on the wrapper having been made for a terrain kind (terrain,
// geosphere or octree).
Terrain* AsTerrain(Entity* inst) {
    return static_cast<Terrain*>(inst);
}
} // namespace

TTerrain::TTerrain() {
    LogNew("TTerrain");
}

TTerrain::~TTerrain() {
    LogDel("TTerrain");
}

std::shared_ptr<TTerrain> TTerrain::CreateObject(Entity* inst) {
    return CreateAs<TTerrain>(inst, "TTerrain.CreateObject");
}

int TTerrain::InitGlobals() {
    // Binds the engine's class-level triangle index; InitStatics sets it back to null.
    triangleindex = StaticInt_(TERRAIN_class, TERRAIN_triangleindex);
    return 0;
}

void TTerrain::InitStatics() {
    terrain_list.Clear();
    terrain_list_id = 0;
    triangleindex = nullptr;
}

void TTerrain::InitFields() {
    TEntity::InitFields();
    size = TerrainFloat_(instance, TERRAIN_size);
    vsize = TerrainFloat_(instance, TERRAIN_vsize);
    level2dzsize = TerrainFloat_(instance, TERRAIN_level2dzsize);
    // The height view keeps only its owner; data_ is cleared so that a rebound wrapper asks the
    // engine again instead of reusing an earlier pointer.
    height.owner_ = this;
    height.data_ = nullptr;
    // dynamic_pointer_cast yields null when the eyepoint has no wrapper or its wrapper is not a
    // TCamera.
    eyepoint = std::dynamic_pointer_cast<TCamera>(GetObject(TerrainEntity_(instance, TERRAIN_eyepoint)));
    ShaderMat = TShader::GetObject(TerrainMaterial_(instance, TERRAIN_ShaderMat));
    AddList_(terrain_list);
}

TerrainHeights::operator float*() const {
    // Null before InitFields sets the owner and once exists drops to 0; after the first read, the
    // cached pointer is returned without asking the engine again.
    if (!owner_ || !owner_->exists) return nullptr;
    if (!data_) data_ = TerrainFloat_(owner_->instance, TERRAIN_height);
    return data_;
}

void TTerrain::AddList_(TList<TEntity>& list) {
    // The static lists' shared bookkeeping covers terrain_list as well.
    TEntity::AddList_(list);
}

int TTerrain::CopyList_(TList<TEntity>& list) {
    // Only terrain_list mirrors an engine list, so any other list is emptied and 0 returned.
    if (&list != &terrain_list) {
        list.Clear();
        return 0;
    }
    return TEntity::CopyList_(list);
}

void TTerrain::ReleaseWrappers() {
    TEntity::ReleaseWrappers();
    // Also drops the camera reference, so a freed terrain does not keep its eyepoint wrapper
    // alive.
    eyepoint.reset();
}

// The cursor is lowered only when an entry was actually removed, and never below 0.
void TTerrain::LeaveTypeLists() {
    // Runs for every terrain of a freed subtree, so one freed with an ancestor leaves terrain_list too.
    if (terrain_list.Remove(this) && terrain_list_id > 0) --terrain_list_id;
}

// --- creation and copy ---

std::shared_ptr<TTerrain> TTerrain::CreateTerrain(int size, const std::shared_ptr<TEntity>& parent) {
    // A null parent means the root; a freed parent raises the null-object error before the engine
    // is called.
    Require(!parent || parent->exists, "TTerrain.CreateTerrain", kNullObject);
    return CreateObject(CreateTerrain_(size, GetInstance(parent)));
}

std::shared_ptr<TTerrain> TTerrain::LoadTerrain(const std::string& file, const std::shared_ptr<TEntity>& parent) {
    Require(!parent || parent->exists, "TTerrain.LoadTerrain", kNullObject);
    return CreateObject(LoadTerrain_(file.c_str(), GetInstance(parent)));
}

std::shared_ptr<TTerrain> TTerrain::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    Entity* inst = Self("TTerrain.CopyEntity");
    Require(!parent || parent->exists, "TTerrain.CopyEntity", kNullObject);
    // The copy's own engine class picks its wrapper: a geosphere's copy is a TGeosphere.
    return CreateObject(CopyEntity_(inst, GetInstance(parent)));
}

// --- heights ---

int TTerrain::ModifyTerrain(int x, int z, float new_height) {
    ModifyTerrain_(AsTerrain(Self("TTerrain.ModifyTerrain")), x, z, new_height);
    return 0;
}

float TTerrain::TerrainHeight(int x, int z) {
    return TerrainHeight_(AsTerrain(Self("TTerrain.TerrainHeight")), x, z);
}

float TTerrain::TerrainX(float x, float y, float z) {
    return TerrainX_(AsTerrain(Self("TTerrain.TerrainX")), x, y, z);
}

float TTerrain::TerrainY(float x, float y, float z) {
    return TerrainY_(AsTerrain(Self("TTerrain.TerrainY")), x, y, z);
}

float TTerrain::TerrainZ(float x, float y, float z) {
    return TerrainZ_(AsTerrain(Self("TTerrain.TerrainZ")), x, y, z);
}

// --- level-of-detail steps ---

int TTerrain::UpdateTerrain() {
    UpdateTerrain_(AsTerrain(Self("TTerrain.UpdateTerrain")));
    return 0;
}

int TTerrain::RecreateROAM() {
    RecreateROAM_(AsTerrain(Self("TTerrain.RecreateROAM")));
    return 0;
}

// The corner arrays go to the engine unchanged, with no size check here.
int TTerrain::drawsub(int l, const float* v1, const float* v2, const float* v3) {
    drawsub_(AsTerrain(Self("TTerrain.drawsub")), l, v1, v2, v3);
    return 0;
}

int TTerrain::UpdateNormals() {
    TerrainUpdateNormals_(AsTerrain(Self("TTerrain.UpdateNormals")));
    return 0;
}

int TTerrain::col_tree_sub(int l, const float* v1, const float* v2, const float* v3) {
    col_tree_sub_(AsTerrain(Self("TTerrain.col_tree_sub")), l, v1, v2, v3);
    return 0;
}
