// Stand-ins for what collision trees provide later. Each is replaced by the real definition when that work
// lands; until then no collision tree is built.
#include "engine/geometry/Mesh.h"

void Mesh::RebuildColTree() {
    if (reset_col_tree == 1) {
        FreeColTree();
        reset_col_tree = 0;
    }
}

void Mesh::FreeColTree() {
    c_col_tree = nullptr;
}
