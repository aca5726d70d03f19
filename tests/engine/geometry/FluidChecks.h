#pragma once
// Checks on triangle soups: welding corners that meet, and the edges that are left open.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace fluid_checks {

using Point = std::array<float, 3>;
using Tri = std::array<Point, 3>;

/// Corners closer than eps become one vertex; returns vertex numbers per corner.
inline std::vector<std::array<int, 3>> Weld(const std::vector<Tri>& tris, float eps, std::vector<Point>* points) {
    std::map<std::tuple<long, long, long>, std::vector<int>> grid;
    std::vector<std::array<int, 3>> out;
    auto cell = [eps](float v) { return static_cast<long>(std::floor(v / eps)); };
    for (const Tri& t : tris) {
        std::array<int, 3> ids{};
        for (int c = 0; c < 3; ++c) {
            const Point& p = t[c];
            int found = -1;
            const long cx = cell(p[0]), cy = cell(p[1]), cz = cell(p[2]);
            for (long dx = -1; dx <= 1 && found < 0; ++dx)
                for (long dy = -1; dy <= 1 && found < 0; ++dy)
                    for (long dz = -1; dz <= 1 && found < 0; ++dz) {
                        auto it = grid.find({cx + dx, cy + dy, cz + dz});
                        if (it == grid.end()) continue;
                        for (int id : it->second) {
                            const Point& q = (*points)[id];
                            if (std::fabs(q[0] - p[0]) < eps && std::fabs(q[1] - p[1]) < eps &&
                                std::fabs(q[2] - p[2]) < eps) {
                                found = id;
                                break;
                            }
                        }
                    }
            if (found < 0) {
                found = static_cast<int>(points->size());
                points->push_back(p);
                grid[{cx, cy, cz}].push_back(found);
            }
            ids[c] = found;
        }
        out.push_back(ids);
    }
    return out;
}

/// Edge use after welding: for each undirected edge, the count of uses in each direction.
struct EdgeReport {
    int edges = 0;
    int open = 0;       ///< used once
    int overused = 0;   ///< used more than twice
    int miswound = 0;   ///< used twice in the same direction
    int degenerate = 0; ///< triangles that weld to fewer than three vertices
};

inline EdgeReport Edges(const std::vector<Tri>& tris, float eps) {
    std::vector<Point> points;
    const auto ids = Weld(tris, eps, &points);
    std::map<std::pair<int, int>, std::pair<int, int>> uses;
    EdgeReport r;
    for (const auto& t : ids) {
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) {
            ++r.degenerate;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const int a = t[c], b = t[(c + 1) % 3];
            auto& u = uses[{std::min(a, b), std::max(a, b)}];
            (a < b ? u.first : u.second)++;
        }
    }
    for (const auto& [edge, u] : uses) {
        ++r.edges;
        const int n = u.first + u.second;
        if (n == 1) ++r.open;
        if (n > 2) ++r.overused;
        if (n == 2 && u.first != 1) ++r.miswound;
    }
    return r;
}

/// Signed volume enclosed by the triangles (positive when they face outward, counter-clockwise seen from
/// outside).
inline double SignedVolume(const std::vector<Tri>& tris) {
    double v = 0;
    for (const Tri& t : tris) {
        const auto& a = t[0];
        const auto& b = t[1];
        const auto& c = t[2];
        v += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
              double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
              double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
             6.0;
    }
    return v;
}

} // namespace fluid_checks

namespace fluid_checks {

/// The widest gap along the open edges: for each edge used once, how far its midpoint lies from the nearest
/// other open edge. 0 when every open edge is a split piece of a neighbour's longer edge (a T-junction).
inline float WidestGap(const std::vector<Tri>& tris, float eps) {
    std::vector<Point> points;
    const auto ids = Weld(tris, eps, &points);
    std::map<std::pair<int, int>, int> uses;
    for (const auto& t : ids)
        for (int c = 0; c < 3; ++c) {
            const int a = t[c], b = t[(c + 1) % 3];
            if (a != b) ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::pair<int, int>> open;
    for (const auto& [e, n] : uses)
        if (n == 1) open.push_back(e);
    float widest = 0;
    for (size_t i = 0; i < open.size(); ++i) {
        const Point& a = points[open[i].first];
        const Point& b = points[open[i].second];
        const Point m = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        float nearest = 1e9f;
        for (size_t j = 0; j < open.size(); ++j) {
            if (j == i) continue;
            const Point& p = points[open[j].first];
            const Point& q = points[open[j].second];
            float d[3], w[3];
            for (int k = 0; k < 3; ++k)
                d[k] = q[k] - p[k], w[k] = m[k] - p[k];
            const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            float t = len2 > 0 ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            float dist2 = 0;
            for (int k = 0; k < 3; ++k)
                dist2 += (w[k] - t * d[k]) * (w[k] - t * d[k]);
            nearest = std::min(nearest, std::sqrt(dist2));
        }
        widest = std::max(widest, nearest);
    }
    return widest;
}

} // namespace fluid_checks

namespace fluid_checks {

/// How many separate pieces the triangles form, joined where they share a corner.
inline int Pieces(const std::vector<Tri>& tris, float eps) {
    std::vector<Point> points;
    const auto ids = Weld(tris, eps, &points);
    std::vector<int> root(points.size());
    for (size_t i = 0; i < root.size(); ++i)
        root[i] = static_cast<int>(i);
    auto find = [&root](int i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    for (const auto& t : ids) {
        root[find(t[1])] = find(t[0]);
        root[find(t[2])] = find(t[0]);
    }
    int pieces = 0;
    for (size_t i = 0; i < root.size(); ++i)
        pieces += find(static_cast<int>(i)) == static_cast<int>(i);
    return pieces;
}

} // namespace fluid_checks
