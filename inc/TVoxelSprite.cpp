/*
 * Binds the mesh wrapper to the engine's voxel sprite: creation makes the engine object first and
 * then wraps it through CreateAs, and the material command resolves the receiver's engine object
 * and the material's texture before forwarding.
 */
#include "inc/TVoxelSprite.h"

#include "engine/api/Functions.h"
#include "engine/geometry/VoxelSprite.h"
#include "inc/TMaterial.h"

TVoxelSprite::TVoxelSprite() {
    LogNew("TVoxelSprite");
}

TVoxelSprite::~TVoxelSprite() {
    LogDel("TVoxelSprite");
}

std::shared_ptr<TVoxelSprite> TVoxelSprite::CreateObject(Entity* inst) {
    return CreateAs<TVoxelSprite>(inst, "TVoxelSprite.CreateObject");
}

void TVoxelSprite::InitFields() {
    TMesh::InitFields();
}

std::shared_ptr<TVoxelSprite> TVoxelSprite::CreateVoxelSprite(int slices, const std::shared_ptr<TEntity>& parent) {
    // Arguments are evaluated first, so the engine sprite exists before CreateObject wraps it.
    return CreateObject(CreateVoxelSprite_(slices, LiveOrNull(parent, "TVoxelSprite.CreateVoxelSprite")));
}

int TVoxelSprite::VoxelSpriteMaterial(const std::shared_ptr<TMaterial>& mat) {
    VoxelSprite* inst = static_cast<VoxelSprite*>(Self("TVoxelSprite.VoxelSpriteMaterial"));
    // A Null material passes; a freed one is refused with the null-object error.
    Require(!mat || mat->exists, "TVoxelSprite.VoxelSpriteMaterial", kNullObjectError);
    VoxelSpriteMaterial_(inst, TTexture::GetInstance(mat.get()));
    return 0;
}
