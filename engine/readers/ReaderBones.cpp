#include "engine/readers/ReaderBones.h"

// The engine has no bones yet: a model's bones are read and dropped, and its meshes keep their skin weights.

Entity* ReaderNewBone(const ReaderBoneSetup&) {
    return nullptr;
}

bool ReaderIsBone(const Entity*) {
    return false;
}

void ReaderSetBoneKeys(Entity*, int, const ReaderBoneKey*, size_t) {}

void ReaderSetMeshBone(Mesh*, int, Entity*) {}
