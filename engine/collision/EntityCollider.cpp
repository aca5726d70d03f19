#include "engine/collision/EntityCollider.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Entity.h"
#include "engine/geometry/Mesh.h"

Transform EntityTransform(const Matrix& m) {
    return Transform::FromGLMatrix(m.data());
}

MeshCollider* EntityColTree(Entity* e, CollisionInfo& info) {
    if (auto* mesh = dynamic_cast<Mesh*>(e)) {
        mesh->TreeCheck();
        return mesh->c_col_tree;
    }
    // Terrains, geospheres and octrees rebuild their tree around the move or line in info.
    return Terrain::TerrainColTree(e, info);
}

Surface* EntityHitSurface(Entity* e, int surface_no) {
    auto* mesh = dynamic_cast<Mesh*>(e);
    return mesh ? mesh->GetSurface(surface_no) : nullptr;
}
