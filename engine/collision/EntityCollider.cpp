#include "engine/collision/EntityCollider.h"
#include "engine/core/Entity.h"

Transform EntityTransform(const Matrix& m) {
    return Transform::FromGLMatrix(m.data());
}

MeshCollider* EntityColTree(Entity*, CollisionInfo&) {
    return nullptr;
}

Surface* EntityHitSurface(Entity*, int) {
    return nullptr;
}
