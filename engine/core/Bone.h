#pragma once
#include "engine/core/Entity.h"
#include "engine/core/Maths.h"

class AnimationKeys;

/// A joint of a skeletal mesh: an entity in the mesh's tree with a rest pose, its keyframes and the matrices
/// that skin the mesh's vertices. Members after the entity part are in their binding order.
class Bone : public Entity {
public:
    /// Rest position, z negated (drawing orientation).
    float n_px = 0, n_py = 0, n_pz = 0;
    /// Rest scale and angles: kept for the model's sake, never read by the posing.
    float n_sx = 0, n_sy = 0, n_sz = 0;
    float n_rx = 0, n_ry = 0, n_rz = 0;
    /// Rest rotation in the convention Quaternion::QuatToMat reads.
    float n_qw = 0, n_qx = 0, n_qy = 0, n_qz = 0;
    /// The bone's keyframes, owned; none for a bone made by NewBone.
    AnimationKeys* keys = nullptr;
    /// Pose in the mesh's space: the parent bones' pose times this bone's key pose.
    Matrix mat2;
    /// Inverse of the rest-pose mat2, so a bone at rest leaves its vertices where they are.
    Matrix inv_mat;
    /// Skinning matrix, mat2 x inv_mat.
    Matrix tform_mat;
    /// Current key position (z negated) and rotation, rewritten by every posing.
    float kx = 0, ky = 0, kz = 0;
    float kqw = 0, kqx = 0, kqy = 0, kqz = 0;

    Bone() = default;
    ~Bone() override;

    /// A copy of the bone, its keys and its subtree under parent.
    Entity* CopyEntity(Entity* parent) override;
    /// Frees the keys and the subtree, takes the bone off every list and out of the bone list of the mesh
    /// that names it, then releases it.
    void FreeEntity() override;
    void Update() override {}
    void Render() override {}

    /// A bare bone: not attached, not on entity_list, in no mesh; the caller places it.
    static Bone* NewBone();
    /// Takes the freed bones out of the bone list of every mesh on entity_list, in one pass.
    static void UnlistBones(std::vector<Bone*> gone);
};
