// Stand-ins for what bones, animation and collision trees provide later. Each is replaced by the real definition
// when that work lands; until then no Bone exists, nothing is posed and no collision tree is built.
#include "engine/core/Animation.h"
#include "engine/geometry/Mesh.h"

void Mesh::CopyBonesList(Entity*, std::vector<Bone*>&) {}

void Animation::AnimateMesh(Mesh*, float, int, int) {}

void Mesh::RebuildColTree() {
    if (reset_col_tree == 1) {
        FreeColTree();
        reset_col_tree = 0;
    }
}

void Mesh::FreeColTree() {
    c_col_tree = nullptr;
}
