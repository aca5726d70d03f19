#include "engine/collision/EntityCollider.h"
#include "engine/core/Entity.h"
#include "engine/geometry/Mesh.h"

Transform EntityTransform(const Matrix& m) {
    return Transform::FromGLMatrix(m.data());
}

MeshCollider* EntityColTree(Entity* e, CollisionInfo&) {
    if (auto* mesh = dynamic_cast<Mesh*>(e)) {
        mesh->TreeCheck();
        return mesh->c_col_tree;
    }
    // Terrains, geospheres and octrees join here: they rebuild their tree around the move or line in info.
    return nullptr;
}

Surface* EntityHitSurface(Entity* e, int surface_no) {
    auto* mesh = dynamic_cast<Mesh*>(e);
    return mesh ? mesh->GetSurface(surface_no) : nullptr;
}
