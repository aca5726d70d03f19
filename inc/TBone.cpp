#include "inc/TBone.h"

#include "engine/api/Functions.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/geometry/Mesh.h"
#include "inc/TAnimationKeys.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"

namespace {
std::shared_ptr<TMatrix> WrapMatrix(Matrix* address) {
    if (!address) return nullptr;
    if (auto found = TMatrix::GetObject(address)) return found;
    return TMatrix::CreateObject(address);
}
} // namespace

TBone::TBone() {
    LogNew("TBone");
}

TBone::~TBone() {
    LogDel("TBone");
}

std::shared_ptr<TBone> TBone::CreateObject(Entity* inst) {
    return CreateAs<TBone>(inst, "TBone.CreateObject");
}

std::shared_ptr<TBone> TBone::CreateBone(const std::shared_ptr<TMesh>& mesh,
                                         const std::shared_ptr<TEntity>& parent_ent) {
    const char* const fn = "TBone.CreateBone";
    Require(mesh && mesh->exists && mesh->instance, fn, kNullObjectError);
    Require(!parent_ent || parent_ent->exists, fn, kNullObjectError);
    // The mesh type's own steps: the bone mirror, and the first bone rebinds the animation surfaces.
    return std::dynamic_pointer_cast<TBone>(mesh->CreateBone(parent_ent));
}

std::shared_ptr<TBone> TBone::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    Self("TBone.CopyEntity");
    return std::static_pointer_cast<TBone>(TEntity::CopyEntity(parent));
}

void TBone::InitFields() {
    TEntity::InitFields();
    Entity* e = instance;
    n_px = BoneFloat_(e, BONE_n_px);
    n_py = BoneFloat_(e, BONE_n_py);
    n_pz = BoneFloat_(e, BONE_n_pz);
    n_sx = BoneFloat_(e, BONE_n_sx);
    n_sy = BoneFloat_(e, BONE_n_sy);
    n_sz = BoneFloat_(e, BONE_n_sz);
    n_rx = BoneFloat_(e, BONE_n_rx);
    n_ry = BoneFloat_(e, BONE_n_ry);
    n_rz = BoneFloat_(e, BONE_n_rz);
    n_qw = BoneFloat_(e, BONE_n_qw);
    n_qx = BoneFloat_(e, BONE_n_qx);
    n_qy = BoneFloat_(e, BONE_n_qy);
    n_qz = BoneFloat_(e, BONE_n_qz);
    kx = BoneFloat_(e, BONE_kx);
    ky = BoneFloat_(e, BONE_ky);
    kz = BoneFloat_(e, BONE_kz);
    kqw = BoneFloat_(e, BONE_kqw);
    kqx = BoneFloat_(e, BONE_kqx);
    kqy = BoneFloat_(e, BONE_kqy);
    kqz = BoneFloat_(e, BONE_kqz);
    if (AnimationKeys* k = BoneAnimationKeys_(e, BONE_keys)) {
        keys = TAnimationKeys::GetObject(k);
        if (!keys) keys = TAnimationKeys::CreateObject(k);
    }
    mat2 = WrapMatrix(BoneMatrix_(e, BONE_mat2));
    inv_mat = WrapMatrix(BoneMatrix_(e, BONE_inv_mat));
    tform_mat = WrapMatrix(BoneMatrix_(e, BONE_tform_mat));
}

void TBone::ReleaseObjects() {
    if (keys) {
        // The records the bone's keys replaced are still registered: they go with the bone.
        for (const std::unique_ptr<AnimationKeys>& old : keys->instance->Replaced())
            TAnimationKeys::FreeObject(old.get());
        TAnimationKeys::FreeObject(keys->instance);
    }
    keys.reset();
    for (std::shared_ptr<TMatrix>* field : {&mat2, &inv_mat, &tform_mat}) {
        if (*field) TMatrix::FreeObject(TMatrix::GetInstance(*field));
        field->reset();
    }
}

void TBone::LeaveTypeLists() {
    // Runs when the bone goes with its mesh or an ancestor.
    ReleaseObjects();
}

void TBone::FreeEntity() {
    if (!exists) return;
    ReleaseObjects();
    // The engine bone lives on in its mesh, so the mirrors lose the wrapper but keep their cursors: each still
    // counts the engine entries it has dealt with.
    entity_list.Remove(this);
    animate_list.Remove(this);
    TPick::ent_list.Remove(this);
    if (std::shared_ptr<TEntity> par = parent.lock())
        par->child_list.Remove(this);
    else if (TGlobal::root_ent)
        TGlobal::root_ent->child_list.Remove(this);
    child_list_queue.Remove(this);
    TEntity::FreeObject(instance);
    exists = 0;
}
