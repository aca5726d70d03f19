#pragma once
// A skinned arm for both B3D readers: a shoulder bone under the mesh and an elbow bone under the shoulder, the
// elbow turned a quarter turn at frame 1. The posed vertices are worked out by hand below.
#include "support/ModelWriters.h"

#include <string>

namespace bent_arm {

/// The arm lies along x in the plane z = 0. The shoulder sits at x 1 in the mesh, the elbow 2 further along the
/// shoulder (x 3 in the mesh). Vertex 0 (x 1.5) hangs on the shoulder; vertices 1 to 3 on the elbow.
inline std::string File() {
    B3DWriter w;
    w.Header();
    w.Node("arm");
    w.Mesh(-1);
    std::vector<B3DWriter::Vertex> verts(4);
    const float xy[4][2] = {{1.5f, 0}, {3, 0}, {4, 0}, {4, 1}};
    for (int i = 0; i < 4; ++i) {
        verts[size_t(i)].x = xy[i][0];
        verts[size_t(i)].y = xy[i][1];
    }
    w.Vrts(0, 0, 0, verts);
    w.Tris(-1, {0, 1, 3, 1, 2, 3});
    w.End(); // MESH
    w.Anim(1);
    w.Node("shoulder", 1, 0, 0);
    w.Bone({{0, 1}});
    w.Node("elbow", 2, 0, 0);
    w.Bone({{1, 1}, {2, 1}, {3, 1}});
    // File quaternion (w, x, y, z): still at frame 0, a quarter turn about z at frame 1.
    B3DWriter::Key still, turned;
    turned.frame = 1;
    turned.q[0] = 0.70710678f;
    turned.q[3] = 0.70710678f;
    w.Keys(4, {still, turned});
    w.EndAll();
    return w.bytes;
}

/// Posed x and y of the four vertices (z stays 0) at frames 0 and 1.
///
/// Rest matrices: shoulder T(1, 0, 0) (its parent is no bone), elbow = shoulder's times T(2, 0, 0) = T(3, 0, 0);
/// inv_mat undoes each. At frame 1 the elbow's key is stored as (-w, x, y, -z) = (-c, 0, 0, -c), c = sqrt(1/2),
/// and QuatToMat gives grid[0][1] = 2(xy - wz) = -1, grid[1][0] = 2(xy + wz) = 1, so R takes (x, y) to (y, -x).
/// The shoulder has no keys and stays at rest: its tform_mat is identity and vertex 0 does not move. The elbow's
/// mat2 = T(1) x [R | (2, 0, 0)] = [R | (3, 0, 0)], and tform_mat = mat2 x T(-3): p goes to R(p - (3, 0)) + (3, 0).
/// Vertex 1 (3, 0) stays; vertex 2 (4, 0) -> R(1, 0) + (3, 0) = (3, -1); vertex 3 (4, 1) -> R(1, 1) + (3, 0) = (4, -1).
constexpr float kPosed[2][4][2] = {
    {{1.5f, 0}, {3, 0}, {4, 0}, {4, 1}},
    {{1.5f, 0}, {3, 0}, {3, -1}, {4, -1}},
};

} // namespace bent_arm
