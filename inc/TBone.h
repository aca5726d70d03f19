#pragma once
#include "inc/TEntity.h"

class TAnimationKeys;
class TMesh;

/// Wrapper of an engine bone: a joint of a skeletal mesh, with its rest pose, keys and skinning matrices.
class TBone : public TEntity {
public:
    // Pointers into the engine bone, bound once by InitFields.
    float *n_px = nullptr, *n_py = nullptr, *n_pz = nullptr;
    float *n_sx = nullptr, *n_sy = nullptr, *n_sz = nullptr;
    float *n_rx = nullptr, *n_ry = nullptr, *n_rz = nullptr;
    float *n_qw = nullptr, *n_qx = nullptr, *n_qy = nullptr, *n_qz = nullptr;
    std::shared_ptr<TAnimationKeys> keys;
    std::shared_ptr<TMatrix> mat2;
    std::shared_ptr<TMatrix> inv_mat;
    std::shared_ptr<TMatrix> tform_mat;
    float *kx = nullptr, *ky = nullptr, *kz = nullptr;
    float *kqw = nullptr, *kqx = nullptr, *kqy = nullptr, *kqz = nullptr;

    TBone();
    ~TBone() override;
    /// Wraps a bone; Null for null; RuntimeError for an engine object of another class.
    static std::shared_ptr<TBone> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == BONE_class; }
    /// A new bone named "Bone" of mesh, under parent_ent (Null: the root); the mesh's bone mirror follows.
    static std::shared_ptr<TBone> CreateBone(const std::shared_ptr<TMesh>& mesh,
                                             const std::shared_ptr<TEntity>& parent_ent = nullptr);
    /// A copy of the bone with its keys (and its subtree) under parent.
    std::shared_ptr<TBone> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    void InitFields() override;
    /// Unregisters the wrapper and its keys and matrices; the engine bone stays in its mesh. A second call does
    /// nothing.
    void FreeEntity() override;

protected:
    void LeaveTypeLists() override;

private:
    /// Drops the keys and matrix wrappers and empties their fields.
    void ReleaseObjects();
    /// Takes the wrapper out of the bone mirror of every mesh that lists it (their cursors still count the bone).
    void LeaveBoneMirrors();
};
