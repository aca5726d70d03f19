#pragma once
// Small helpers shared by the collision tests: triangle soups and a frame loop over a tree.

#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"

#include <array>
#include <memory>
#include <vector>

using Tri = std::array<Vector, 3>;

/// A tree over the given triangles, all on surface 1, numbered in order.
inline std::unique_ptr<MeshCollider> TreeOf(const std::vector<Tri>& tris) {
    MeshInfo info;
    for (size_t k = 0; k < tris.size(); ++k) {
        for (const Vector& v : tris[k])
            info.AddVertex(v.x, v.y, v.z);
        const int base = static_cast<int>(3 * k);
        info.AddTriangle(static_cast<int>(k), base, base + 1, base + 2, 1);
    }
    return std::unique_ptr<MeshCollider>(MeshCollider::CreateColTree(info));
}

/// Two triangles making the quad a-b-c-d, front face wound a, b, c.
inline void AddQuad(std::vector<Tri>& tris, const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
    tris.push_back({a, b, c});
    tris.push_back({a, c, d});
}

/// One move of an ellipsoid against a tree placed by transform, run as the collision pass runs it.
/// Returns the final position (from when nothing was hit).
inline Vector MoveAgainst(const MeshCollider& tree, const Vector& from, const Vector& to, const Vector& radii,
                          int response, const Transform& transform = Transform(), int* responses = nullptr) {
    CollisionInfo info(to, from, radii);
    int count = 0;
    for (;;) {
        Collision collision;
        if (!info.HitTest(collision, transform, const_cast<MeshCollider*>(&tree), COLLISION_METHOD_POLYGON)) break;
        ++count;
        if (!info.CollisionResponse(collision, response)) break;
    }
    if (responses) *responses = count;
    if (!info.CollisionFinal()) return to;
    return {CollisionFinalX(), CollisionFinalY(), CollisionFinalZ()};
}
