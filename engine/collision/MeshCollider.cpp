#include "engine/collision/MeshCollider.h"
#include "engine/collision/Collision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();

Box EmptyBox() {
    return Box({kInf, kInf, kInf}, {-kInf, -kInf, -kInf});
}

void Grow(Box& box, const Vector& p) {
    box.lo = Vector(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
    box.hi = Vector(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
}

// The bounding box of a box's eight corners moved by t.
Box MoveBox(const Box& box, const Transform& t) {
    Box out = EmptyBox();
    for (int c = 0; c < 8; ++c)
        Grow(out, t * box.Corner(c));
    return out;
}

// Axis of a node's split: the longest extent, ties going to y, then z, then x.
int SplitAxis(const Box& box) {
    const float ex = box.hi.x - box.lo.x, ey = box.hi.y - box.lo.y, ez = box.hi.z - box.lo.z;
    if (ey > ex) return ez > ey ? 2 : 1;
    const float m = ex >= ez ? ex : ez;
    if (m == ey) return 1;
    if (m == ez) return 2;
    return 0;
}

// The query segment in tree space, widened on each axis by how far the moving sphere reaches along it there.
struct Segment {
    Vector o, d, reach;
};

// Whether the widened segment can touch the box: a slab test, so a long segment crossing a big tree skips the
// nodes that only its bounding box reaches. Padded a little for rounding; it only ever lets more through.
bool SegmentMeetsBox(const Segment& s, const Box& box) {
    float t0 = 0, t1 = 1;
    const float o[3] = {s.o.x, s.o.y, s.o.z}, d[3] = {s.d.x, s.d.y, s.d.z};
    const float r[3] = {s.reach.x, s.reach.y, s.reach.z};
    const float lo[3] = {box.lo.x, box.lo.y, box.lo.z}, hi[3] = {box.hi.x, box.hi.y, box.hi.z};
    for (int a = 0; a < 3; ++a) {
        const float size = std::max({std::fabs(lo[a]), std::fabs(hi[a]), std::fabs(o[a]), std::fabs(o[a] + d[a])});
        const float pad = r[a] + size * 1e-5f + 1e-30f;
        const float l = lo[a] - pad, h = hi[a] + pad;
        if (d[a] == 0) {
            if (o[a] < l || o[a] > h) return false;
            continue;
        }
        float ta = (l - o[a]) / d[a], tb = (h - o[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether an edge of u passes through the inside of triangle t.
bool EdgeThroughTriangle(const Vector t[3], const Vector u[3]) {
    const Vector n = Cross(t[1] - t[0], t[2] - t[0]);
    if (Dot(n, n) == 0) return false;
    Vector side[3];
    for (int k = 0; k < 3; ++k)
        side[k] = Cross(t[(k + 1) % 3] - t[k], n);
    for (int k = 0; k < 3; ++k) {
        const Vector p = u[k], q = u[(k + 1) % 3];
        const float denom = Dot(n, q - p);
        if (denom == 0) continue;
        const float s = Dot(n, t[0] - p) / denom;
        if (s < 0 || s > 1) continue;
        const Vector x = p + (q - p) * s;
        bool inside = true;
        for (int j = 0; j < 3 && inside; ++j)
            inside = Dot(x - t[j], side[j]) <= 0;
        if (inside) return true;
    }
    return false;
}

// A triangle as the tree's build orders it: its centroid, its number and its box, kept together so that a node's
// box is read in the order its triangles lie.
struct BuildItem {
    float c[3];
    int tri;
    float lo[3], hi[3];
};

// The order a node lists its triangles in once it is split: by centroid along its own split axis, ties going to
// the order its parent listed them in, and so on up to the root, which lists them by number. An axis met again
// further up decides nothing new, so at most three axes come before the number (an order of fewer repeats its
// first, which decides nothing either). With this order a node takes the half it splits off by selection, and a
// leaf sorts its few triangles by its parent's order, instead of each node sorting all of its triangles: the
// tree, its leaves and the order they list their triangles in are those of a stable sort of every node by its
// axis.
struct SplitOrder {
    int axes[3] = {0, 0, 0};
    int count = 0;

    SplitOrder Then(int axis) const {
        SplitOrder out;
        out.axes[out.count++] = axis;
        for (int i = 0; i < count; ++i)
            if (axes[i] != axis) out.axes[out.count++] = axes[i];
        for (int i = out.count; i < 3; ++i)
            out.axes[i] = axis;
        return out;
    }
    bool operator()(const BuildItem& p, const BuildItem& q) const {
        if (count > 0) {
            for (int i = 0; i < 3; ++i) {
                const float a = p.c[axes[i]], b = q.c[axes[i]];
                if (a < b) return true;
                if (b < a) return false;
            }
        }
        return p.tri < q.tri;
    }
};

template <class T> void Reserve(std::vector<T>& v, std::size_t size) {
    if (size > v.capacity()) v.reserve(std::max(size, 2 * v.capacity()));
}
} // namespace

void MeshInfo::AddSurface(int no_tris, int no_verts, const int* tris, const float* verts, int surface) {
    // Room is made by doubling, not to the exact size: a soup gathered surface by surface would otherwise be
    // copied whole for every surface.
    Reserve(triangles, triangles.size() + std::max(no_tris, 0));
    for (int k = 0; k < no_tris; ++k)
        triangles.push_back({surface, tris[3 * k], tris[3 * k + 1], tris[3 * k + 2], k});
    Reserve(vertices, vertices.size() + std::max(no_verts, 0));
    for (int v = 0; v < no_verts; ++v)
        vertices.emplace_back(verts[3 * v], verts[3 * v + 1], verts[3 * v + 2]);
}

// ---------------------------------------------------------------- building

namespace {
// Builds a tree's nodes over its triangles. A node's box is the union of its triangles' boxes, each worked out
// once; its split axis is its box's longest; it splits off the first half of its triangles in its SplitOrder.
struct TreeBuild {
    MeshCollider& tree;
    // Left unset until Prepare: a query's small tree is built often.
    std::unique_ptr<BuildItem[]> items;

    explicit TreeBuild(MeshCollider& t) : tree(t) {}

    // Works out the triangles' centroids and boxes; false when a centroid is not a number.
    bool Prepare() {
        const int nt = static_cast<int>(tree.triangles.size());
        items.reset(new BuildItem[nt]);
        bool ordered = true;
        for (int k = 0; k < nt; ++k) {
            const ColTriangle& t = tree.triangles[k];
            const Vector &a = tree.vertices[t.a], &b = tree.vertices[t.b], &c = tree.vertices[t.c];
            BuildItem& item = items[k];
            item.c[0] = (a.x + b.x + c.x) * 0.33333334f;
            item.c[1] = (a.y + b.y + c.y) * 0.33333334f;
            item.c[2] = (a.z + b.z + c.z) * 0.33333334f;
            item.tri = k;
            ordered &= !(std::isnan(item.c[0]) || std::isnan(item.c[1]) || std::isnan(item.c[2]));
            item.lo[0] = std::min(std::min(a.x, b.x), c.x);
            item.lo[1] = std::min(std::min(a.y, b.y), c.y);
            item.lo[2] = std::min(std::min(a.z, b.z), c.z);
            item.hi[0] = std::max(std::max(a.x, b.x), c.x);
            item.hi[1] = std::max(std::max(a.y, b.y), c.y);
            item.hi[2] = std::max(std::max(a.z, b.z), c.z);
        }
        return ordered;
    }

    // The node over items [first, first + count), whose parent lists them in `order`.
    int Node(int first, int count, const SplitOrder& order) {
        const int id = static_cast<int>(tree.nodes.size());
        tree.nodes.emplace_back();
        BuildItem* const begin = items.get() + first;
        float lo[3] = {kInf, kInf, kInf}, hi[3] = {-kInf, -kInf, -kInf};
        for (int k = 0; k < count; ++k) {
            const BuildItem& b = begin[k];
            lo[0] = std::min(lo[0], b.lo[0]), lo[1] = std::min(lo[1], b.lo[1]), lo[2] = std::min(lo[2], b.lo[2]);
            hi[0] = std::max(hi[0], b.hi[0]), hi[1] = std::max(hi[1], b.hi[1]), hi[2] = std::max(hi[2], b.hi[2]);
        }
        const Box box({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
        tree.nodes[id].box = box;
        if (count <= MeshCollider::kMaxLeafTriangles) {
            std::sort(begin, begin + count, order);
            for (int k = 0; k < count; ++k)
                tree.tri_order[first + k] = begin[k].tri;
            tree.nodes[id].first_tri = first;
            tree.nodes[id].tri_count = count;
            tree.leaves.push_back(id);
            return id;
        }
        const SplitOrder split = order.Then(SplitAxis(box));
        const int half = count / 2;
        std::nth_element(begin, begin + half, begin + count, split);
        const int left = Node(first, half, split);
        const int right = Node(first + half, count - half, split);
        tree.nodes[id].left = left;
        tree.nodes[id].right = right;
        return id;
    }
};
} // namespace

MeshCollider* MeshCollider::CreateColTree(const MeshInfo& info, MeshCollider* reuse) {
    MeshCollider* tree = reuse ? reuse : new MeshCollider();
    tree->vertices.assign(info.vertices.begin(), info.vertices.end());
    tree->triangles.clear();
    tree->nodes.clear();
    tree->leaves.clear();
    const int nv = static_cast<int>(info.vertices.size());
    tree->triangles.reserve(info.triangles.size());
    for (const ColTriangle& t : info.triangles)
        if (t.a >= 0 && t.a < nv && t.b >= 0 && t.b < nv && t.c >= 0 && t.c < nv) tree->triangles.push_back(t);

    const int nt = static_cast<int>(tree->triangles.size());
    tree->tri_order.resize(nt);
    tree->nodes.reserve(nt > 0 ? 2 * (nt / 8 + 1) : 1);
    tree->leaves.reserve(nt / 8 + 1);
    if (nt <= kMaxLeafTriangles) {
        // One leaf, its triangles in their own order.
        for (int k = 0; k < nt; ++k)
            tree->tri_order[k] = k;
        std::vector<float> none;
        tree->BuildNode(0, nt, none);
        return tree;
    }
    TreeBuild build(*tree);
    if (build.Prepare()) {
        build.Node(0, nt, SplitOrder());
        return tree;
    }
    // A centroid that is not a number orders nothing: such a soup is sorted node by node as it always was.
    std::vector<float> centroids(3 * static_cast<size_t>(nt));
    for (int k = 0; k < nt; ++k) {
        for (int a = 0; a < 3; ++a)
            centroids[3 * k + a] = build.items[k].c[a];
        tree->tri_order[k] = k;
    }
    tree->BuildNode(0, nt, centroids);
    return tree;
}

Box MeshCollider::TriangleBox(int tri) const {
    const ColTriangle& t = triangles[tri];
    Box box(vertices[t.a], vertices[t.a]);
    Grow(box, vertices[t.b]);
    Grow(box, vertices[t.c]);
    return box;
}

int MeshCollider::BuildNode(int first, int count, std::vector<float>& centroids) {
    const int id = static_cast<int>(nodes.size());
    nodes.emplace_back();
    Box box = EmptyBox();
    for (int k = first; k < first + count; ++k) {
        const ColTriangle& t = triangles[tri_order[k]];
        Grow(box, vertices[t.a]);
        Grow(box, vertices[t.b]);
        Grow(box, vertices[t.c]);
    }
    nodes[id].box = box;
    if (count <= kMaxLeafTriangles) {
        nodes[id].first_tri = first;
        nodes[id].tri_count = count;
        leaves.push_back(id);
        return id;
    }
    const int axis = SplitAxis(box);
    std::stable_sort(tri_order.begin() + first, tri_order.begin() + first + count,
                     [&](int p, int q) { return centroids[3 * p + axis] < centroids[3 * q + axis]; });
    const int half = count / 2;
    const int left = BuildNode(first, half, centroids);
    const int right = BuildNode(first + half, count - half, centroids);
    nodes[id].left = left;
    nodes[id].right = right;
    return id;
}

// ---------------------------------------------------------------- queries

bool MeshCollider::Collide(const Line& line, float radius, const Transform& transform, Collision& collision) const {
    if (nodes.empty()) return false;
    // The line goes into tree space in double precision: a float inverse of a transform far from the origin is off
    // by a tenth of a unit there, and the line would pass by the nodes of a wall it runs into.
    InverseRows inverse;
    if (!inverse.Of(transform.m)) return false;
    const double v[3] = {transform.v.x, transform.v.y, transform.v.z};
    auto to_tree = [&](double x, double y, double z, double* out) {
        const double p[3] = {x - v[0], y - v[1], z - v[2]};
        inverse.Apply(p, out);
    };
    double o[3], e[3];
    to_tree(line.o.x, line.o.y, line.o.z, o);
    to_tree(static_cast<double>(line.o.x) + line.d.x, static_cast<double>(line.o.y) + line.d.y,
            static_cast<double>(line.o.z) + line.d.z, e);

    // The triangles are placed in floats, each corner rounded by up to a float step of the sums that place it;
    // the sphere reaches that much further. On each tree axis it reaches that far times the length of that row of
    // the inverse. The corners that matter lie within the sphere's reach of the line, so the sums are sized by the
    // line's own extent in tree space (never beyond the tree's): a far corner elsewhere in the tree, a terrain's
    // ground written a long way down, does not widen the search around every line.
    const float face_reach = collision.FaceReach(line, radius);
    const double row_length[3] = {inverse.RowLength(0), inverse.RowLength(1), inverse.RowLength(2)};
    double near_line = 0;
    for (int a = 0; a < 3; ++a)
        near_line = std::max(near_line, std::max(std::fabs(o[a]), std::fabs(e[a])) + face_reach * row_length[a]);
    const Box& root = RootBox();
    const float extent = std::min(static_cast<float>(near_line),
                                  std::max({std::fabs(root.lo.x), std::fabs(root.lo.y), std::fabs(root.lo.z),
                                            std::fabs(root.hi.x), std::fabs(root.hi.y), std::fabs(root.hi.z)}));
    const double placed = PlacementRounding(transform, extent, line.o, line.o + line.d);
    const double reach_world = face_reach + placed;
    double reach[3];
    for (int a = 0; a < 3; ++a)
        reach[a] = reach_world * row_length[a];

    Segment segment;
    segment.o = Vector(static_cast<float>(o[0]), static_cast<float>(o[1]), static_cast<float>(o[2]));
    segment.d =
        Vector(static_cast<float>(e[0] - o[0]), static_cast<float>(e[1] - o[1]), static_cast<float>(e[2] - o[2]));
    segment.reach = Vector(static_cast<float>(reach[0]), static_cast<float>(reach[1]), static_cast<float>(reach[2]));
    // The query box around the widened segment, padded for the rounding of its floats.
    Box query;
    {
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            const double l = std::min(o[a], e[a]) - reach[a], h = std::max(o[a], e[a]) + reach[a];
            const double pad = std::max(std::fabs(l), std::fabs(h)) * 1e-6;
            lo[a] = static_cast<float>(l - pad);
            hi[a] = static_cast<float>(h + pad);
        }
        query = Box({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
    }

    bool hit = false;
    int stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes[stack[--top]];
        if (!node.box.Overlaps(query) || !SegmentMeetsBox(segment, node.box)) continue;
        if (node.IsLeaf()) {
            for (int k = node.first_tri; k < node.first_tri + node.tri_count; ++k) {
                const int tri = tri_order[k];
                const Box tri_box = TriangleBox(tri);
                if (!tri_box.Overlaps(query) || !SegmentMeetsBox(segment, tri_box)) continue;
                const ColTriangle& t = triangles[tri];
                if (collision.TriangleCollide(line, radius, transform * vertices[t.a], transform * vertices[t.b],
                                              transform * vertices[t.c])) {
                    collision.surface = t.surface;
                    collision.index = t.index;
                    hit = true;
                }
            }
        } else if (node.left >= 0) {
            // The left child goes on top so it is visited first.
            stack[top++] = node.right;
            stack[top++] = node.left;
        }
    }
    return hit;
}

bool MeshCollider::TreeIntersect(const MeshCollider& other, const Transform& transform) const {
    if (nodes.empty() || other.nodes.empty() || triangles.empty() || other.triangles.empty()) return false;
    if (!MoveBox(RootBox(), transform).Overlaps(other.RootBox())) return false;

    std::vector<int> stack;
    Vector moved[kMaxLeafTriangles][3];
    for (int leaf_id : leaves) {
        const Node& leaf = nodes[leaf_id];
        const Box box = MoveBox(leaf.box, transform);
        bool moved_ready = false;
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Node& node = other.nodes[stack.back()];
            stack.pop_back();
            if (!node.box.Overlaps(box)) continue;
            if (!node.IsLeaf()) {
                if (node.left >= 0) {
                    stack.push_back(node.right);
                    stack.push_back(node.left);
                }
                continue;
            }
            if (!moved_ready) {
                for (int k = 0; k < leaf.tri_count; ++k) {
                    const ColTriangle& t = triangles[tri_order[leaf.first_tri + k]];
                    moved[k][0] = transform * vertices[t.a];
                    moved[k][1] = transform * vertices[t.b];
                    moved[k][2] = transform * vertices[t.c];
                }
                moved_ready = true;
            }
            for (int m = node.first_tri; m < node.first_tri + node.tri_count; ++m) {
                const ColTriangle& u = other.triangles[other.tri_order[m]];
                const Vector ut[3] = {other.vertices[u.a], other.vertices[u.b], other.vertices[u.c]};
                for (int k = 0; k < leaf.tri_count; ++k)
                    if (EdgeThroughTriangle(moved[k], ut) || EdgeThroughTriangle(ut, moved[k])) return true;
            }
        }
    }
    return false;
}
