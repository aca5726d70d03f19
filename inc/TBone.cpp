#include "inc/TBone.h"

#include "engine/api/Functions.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/geometry/Mesh.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBrush.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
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
    // Runs when the bone goes with its mesh or an ancestor; the engine takes it out of every mesh's bones.
    ReleaseObjects();
    LeaveBoneMirrors();
}

void TBone::LeaveBoneMirrors() {
    // A bone's mesh is almost always an ancestor; only a bone hung elsewhere costs a walk over every mesh.
    bool found = false;
    for (Entity* up = EntityEntity_(instance, ENTITY_parent); up; up = EntityEntity_(up, ENTITY_parent))
        if (auto* mesh = dynamic_cast<TMesh*>(GetObject(up).get()))
            while (mesh->bones.Remove(this))
                found = true;
    if (found) return;
    for (const std::shared_ptr<TEntity>& e : entity_list)
        if (auto* mesh = dynamic_cast<TMesh*>(e.get()))
            while (mesh->bones.Remove(this)) {
            }
}

void TBone::FreeEntity() {
    if (!exists) return;
    ReleaseObjects();
    // The entity's own matrices and brush go with the wrapper too: nothing can reach them once it is gone, and
    // the engine frees them with the bone, under addresses a later object may take.
    for (std::shared_ptr<TMatrix>* field : {&mat, &rotmat, &old_mat}) {
        if (*field) TMatrix::FreeObject(TMatrix::GetInstance(*field));
        field->reset();
    }
    if (brush) TBrush::FreeObject(TBrush::GetInstance(brush));
    brush.reset();
    // The engine bone lives on in its mesh, so the mirrors lose the wrapper but their cursors still count it.
    KeepCounted(*this);
    LeaveBoneMirrors();
    if (std::shared_ptr<TEntity> par = parent.lock())
        par->child_list.Remove(this);
    else if (TGlobal::root_ent)
        TGlobal::root_ent->child_list.Remove(this);
    parent.reset();
    // Its wrapped children now hang under an entity without a wrapper.
    for (const std::shared_ptr<TEntity>& child : child_list)
        child->parent.reset();
    child_list.Clear();
    child_list_id = 0;
    child_list_queue.Remove(this);
    TEntity::FreeObject(instance);
    exists = 0;
}
