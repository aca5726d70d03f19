#pragma once
// Per-mesh collision trees: a bounding-box tree over a triangle soup, queried by a swept sphere.

#include "engine/collision/Geom.h"

#include <vector>

class Collision;

/// One triangle of a collision soup.
struct ColTriangle {
    int surface = 0; ///< 1-based surface number (terrains pass their own value)
    int a = 0, b = 0, c = 0;
    int index = 0; ///< triangle number within its surface
};

/// The plain triangle soup a tree is built from.
class MeshInfo {
public:
    std::vector<ColTriangle> triangles;
    std::vector<Vector> vertices;

    static MeshInfo* Create() { return new MeshInfo(); }
    static void Free(MeshInfo* info) { delete info; }

    void AddVertex(float x, float y, float z) { vertices.emplace_back(x, y, z); }
    void AddTriangle(int index, int a, int b, int c, int surface) { triangles.push_back({surface, a, b, c, index}); }
    /// Appends no_tris triangles (3 indices each, used as given: the caller adds the vertex count already in the
    /// soup) and no_verts vertices (3 floats each). Indices are full ints so large soups do not wrap.
    void AddSurface(int no_tris, int no_verts, const int* tris, const float* verts, int surface);
};

/// A bounding-box tree over a triangle soup, at most 16 triangles in a leaf, in the owner's local space.
class MeshCollider {
public:
    static constexpr int kMaxLeafTriangles = 16;

    /// A tree node. A leaf holds tri_count triangles from tri_order[first_tri]; an inner node holds none.
    struct Node {
        Box box;
        int left = -1, right = -1;
        int first_tri = 0;
        int tri_count = 0;
        bool IsLeaf() const { return tri_count > 0; }
    };

    std::vector<Vector> vertices;
    std::vector<ColTriangle> triangles;
    /// nodes[0] is the root.
    std::vector<Node> nodes;
    /// Leaf nodes in the order they were created.
    std::vector<int> leaves;
    /// Triangle numbers as the leaves list them.
    std::vector<int> tri_order;

    /// Builds a tree from the soup; triangles naming a vertex that is not there are left out. Given a tree in
    /// reuse, builds into its storage and returns it (the tree it was is gone, as after FreeColTree).
    static MeshCollider* CreateColTree(const MeshInfo& info, MeshCollider* reuse = nullptr);
    static void FreeColTree(MeshCollider* collider) { delete collider; }

    /// The swept sphere (line, radius, in the caller's space) against the triangles placed by transform.
    bool Collide(const Line& line, float radius, const Transform& transform, Collision& collision) const;
    /// Whether a triangle of this tree, moved by transform into other's space, crosses one of other's.
    bool TreeIntersect(const MeshCollider& other, const Transform& transform) const;

    const Box& RootBox() const { return nodes.front().box; }

private:
    Box TriangleBox(int tri) const;
    int BuildNode(int first, int count, std::vector<float>& centroids);
};
