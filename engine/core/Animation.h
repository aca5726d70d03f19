#pragma once

class Mesh;

/// Posing of animated meshes: skeletal poses, vertex frames, baked frames, transitions and skinning.
class Animation {
public:
    /// Poses mesh at a frame time within the sequence from frame first to frame last.
    static void AnimateMesh(Mesh* mesh, float time, int first, int last);
    /// One transition step from the current pose toward the pose at frame first.
    static void AnimateMesh2(Mesh* mesh, float factor, int first, int last);
    /// Poses a skinned mesh from its bones as they stand (manual bones).
    static void AnimateMesh3(Mesh* mesh);
    /// Skins every animation surface from the bones' tform_mat.
    static void VertexDeform(Mesh* mesh);
};
