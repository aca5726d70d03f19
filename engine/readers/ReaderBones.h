#pragma once
#include "engine/core/Maths.h"

#include <string>

class Entity;
class Mesh;

/// The values the B3D reader gives a bone it makes: the node's fields (z already negated) and its matrices.
struct ReaderBoneSetup {
    std::string name;
    float px = 0, py = 0, pz = 0;
    float sx = 1, sy = 1, sz = 1;
    float rx = 0, ry = 0, rz = 0;
    float qw = 1, qx = 0, qy = 0, qz = 0;
};

/// One key as the B3D reader stores it: position with z negated, rotation as (-w, x, y, -z).
struct ReaderBoneKey {
    int frame = 0;
    int flags = 0;
    float px = 0, py = 0, pz = 0;
    float sx = 0, sy = 0, sz = 0;
    float qw = 0, qx = 0, qy = 0, qz = 0;
};

/// A new bone with class name "Bone", the setup's values as its entity members and its rest pose, and mat, inv_mat,
/// mat2 and tform_mat identity; attached to nothing and in no list. Null when the engine has no bones.
Entity* ReaderNewBone(const ReaderBoneSetup& setup);
/// Gives the bone its rest matrix and that matrix's inverse.
void ReaderSetBoneRest(Entity* bone, const Matrix& mat, const Matrix& inv_mat);
/// True when e is a bone.
bool ReaderIsBone(const Entity* e);
/// Gives the bone new keys for frames 0 to frames, all zero, then adds each key in order (flags are combined).
void ReaderSetBoneKeys(Entity* bone, int frames, const ReaderBoneKey* keys, size_t count);
/// Stores the bone at index of the mesh's bone table, growing the table with empty places.
void ReaderSetMeshBone(Mesh* mesh, int index, Entity* bone);
