#pragma once

class Mesh;

/// Posing of animated meshes.
class Animation {
public:
    /// Poses mesh at a frame time within the sequence from frame first to frame last.
    static void AnimateMesh(Mesh* mesh, float time, int first, int last);
};
