// Terrain level of detail: the split recursion for drawing (around the camera) and for collision (around a
// moving line), and the fixed-function and material drawing shared by terrains and geospheres.
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/DrawState.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureLayers.h"
#include "platform/GL.h"

#include <algorithm>
#include <cmath>

namespace {
float Dist2(const TPoint& a, const TPoint& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

bool SegmentNear(const float o[3], const float d[3], float cx, float cy, float cz, float r) {
    const float v[3] = {cx - o[0], cy - o[1], cz - o[2]};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(dd > 0)) return false;
    // A move or pick never reaches past either end of its segment, so nothing beyond them is kept.
    const float t = std::clamp((d[0] * v[0] + d[1] * v[1] + d[2] * v[2]) / dd, 0.0f, 1.0f);
    const float e[3] = {v[0] - t * d[0], v[1] - t * d[1], v[2] - t * d[2]};
    // A line through a corner of a triangle meets its sphere exactly at the rim (the corners of a right
    // triangle all lie on the circle round the middle of its long side), where rounding decides. The reach
    // is widened by the rounding of the numbers compared, so such a line always keeps the triangle.
    const float size =
        std::max({std::fabs(cx), std::fabs(cy), std::fabs(cz), std::fabs(o[0]), std::fabs(o[1]), std::fabs(o[2]),
                  std::fabs(o[0] + d[0]), std::fabs(o[1] + d[1]), std::fabs(o[2] + d[2]), r});
    const float reach = r + size * 1e-5f;
    return e[0] * e[0] + e[1] * e[1] + e[2] * e[2] <= reach * reach;
}

void Terrain::FillRoots(TPoint& a, TPoint& b, TPoint& c, TPoint& d) const {
    const float n = size;
    a = {0, vsize * H(0, n), n};
    b = {n, vsize * H(n, n), n};
    c = {n, vsize * H(n, 0), 0};
    d = {0, vsize * H(0, 0), 0};
}

void Terrain::EyeToGrid() {
    TFormPoint(eyepoint->EntityX(true), eyepoint->EntityY(true), eyepoint->EntityZ(true), nullptr, this);
    eye_x = tformed_x;
    eye_y = tformed_y;
    eye_z = -tformed_z;
}

void Terrain::RecreateROAM() {
    triangleindex = 0;
    vertex_data.clear();
    // A terrain no camera has drawn yet has no eye to split around: it gives no triangles.
    if (!eyepoint || size < 1) return;
    EyeToGrid();
    TPoint a, b, c, d;
    FillRoots(a, b, c, d);
    max_scale = GlobalMaxScale();
    drawsub(0, a, b, c);
    drawsub(0, c, d, a);
}

void Terrain::EmitVertex(const TPoint& p) {
    const int e = Element(static_cast<int>(p.x), static_cast<int>(p.z));
    const float* nr = &normals[size_t(e) * 3];
    vertex_data.insert(vertex_data.end(), {p.x, p.y, p.z, nr[0], nr[1], nr[2], p.x, p.z});
}

bool Terrain::OutsideEyeFrustum(float x, float y, float z, float r) const {
    const auto& g = mat.grid;
    const float wx = g[0][0] * x + g[1][0] * y + g[2][0] * z + g[3][0];
    const float wy = g[0][1] * x + g[1][1] * y + g[2][1] * z + g[3][1];
    const float wz = g[0][2] * x + g[1][2] * y + g[2][2] * z + g[3][2];
    for (const auto& pl : eyepoint->frustum)
        if (pl[0] * wx + pl[1] * wy + pl[2] * wz + pl[3] <= -r) return true;
    return false;
}

void Terrain::drawsub(int depth, const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    if (depth <= 19) {
        TPoint m{(p1.x + p3.x) / 2, 0, (p1.z + p3.z) / 2};
        m.y = vsize * H(m.x, m.z);
        const float r = max_scale * std::sqrt(std::max({Dist2(p1, m), Dist2(p2, m), Dist2(p3, m), 0.0f}));
        if (OutsideEyeFrustum(m.x, m.y, m.z, r)) return;
        const TPoint eye{eye_x, eye_y, eye_z};
        if (level2dzsize[depth] > 3e-9 * Dist2(m, eye)) {
            drawsub(depth + 1, p2, m, p1);
            drawsub(depth + 1, p3, m, p2);
            return;
        }
    }
    EmitVertex(p1);
    EmitVertex(p2);
    EmitVertex(p3);
    ++triangleindex;
}

bool Terrain::SetCollisionLine(const CollisionInfo& info) {
    float o[3], d[3], pad = 0;
    if (!LocalLine(info, o, d, pad) || size < 1) return false;
    col_x = o[0];
    col_y = o[1];
    col_z = -o[2];
    col_dx = d[0];
    col_dy = d[1];
    col_dz = -d[2];
    eye_x = col_x;
    eye_y = col_y;
    eye_z = col_z;
    col_pad = pad;
    return true;
}

void Terrain::TreeCheck(CollisionInfo& info) {
    StartMeshInfo();
    if (SetCollisionLine(info)) {
        TPoint a, b, c, e;
        FillRoots(a, b, c, e);
        col_tree_sub(0, a, b, c);
        col_tree_sub(0, c, e, a);
    }
    TakeMeshInfo();
}

void Terrain::col_tree_sub(int depth, const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    if (depth <= 19) {
        TPoint m{(p1.x + p3.x) / 2, 0, (p1.z + p3.z) / 2};
        m.y = vsize * H(m.x, m.z);
        const float r = std::sqrt(std::max({Dist2(p1, m), Dist2(p2, m), Dist2(p3, m), 0.0f}));
        const float o[3] = {col_x, col_y, col_z}, d[3] = {col_dx, col_dy, col_dz};
        // The swept shape's reach widens every triangle's sphere, so nothing it touches is left out.
        if (!SegmentNear(o, d, m.x, m.y, m.z, r + col_pad)) return;
        const TPoint eye{eye_x, eye_y, eye_z};
        if (level2dzsize[depth] > 3e-9 * Dist2(m, eye)) {
            col_tree_sub(depth + 1, p2, m, p1);
            col_tree_sub(depth + 1, p3, m, p2);
            return;
        }
    }
    AddColTriangle(p1, p2, p3);
}

void Terrain::AddColTriangle(const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    const int t = triangleindex;
    mesh_info->AddVertex(p1.x, p1.y, -p1.z);
    mesh_info->AddVertex(p2.x, p2.y, -p2.z);
    mesh_info->AddVertex(p3.x, p3.y, -p3.z);
    mesh_info->AddTriangle(t, 3 * t + 2, 3 * t + 1, 3 * t, 0);
    triangleindex = t + 1;
}

void Terrain::UpdateTerrain() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    RecreateROAM();
    DrawVertexData(vertex_data, triangleindex);
}

void Terrain::DrawVertexData(const std::vector<float>& data, int triangles) {
    SetDepthForOrder(order);
    SetBlendFunc(brush.blend);
    const int fx = brush.fx;
    SetFullBright(fx & 1);
    SetVertexColours(false);
    glShadeModel((fx & 4) ? GL_FLAT : GL_SMOOTH);
    const bool no_fog = SuspendFog(fx);
    SetCulling(fx);
    SetAmbientLight(fx & 1);
    const float colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
    // Terrains light their front faces only.
    SetMaterialColour(GL_FRONT, colour, brush.shine);
    glEnableClientState(GL_VERTEX_ARRAY);

    const float* base = data.empty() ? nullptr : data.data();
    auto draw = [&] {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(mat.data());
        glVertexPointer(3, GL_FLOAT, 32, base);
        glNormalPointer(GL_FLOAT, 32, base ? base + 3 : nullptr);
        if (base && triangles > 0) glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);
        glPopMatrix();
    };

    if (ShaderMat) {
        ShaderMat->TurnOn(mat.data(), nullptr, base, &brush);
        draw();
    } else {
        bool tex_gen = false;
        const int layers = std::clamp(brush.no_texs, 0, 8);
        for (int i = 0; i < layers; ++i) {
            const Texture* tex = brush.tex[i];
            if (!tex) continue;
            const GLuint name = brush.cache_frame[i];
            SetFlatTextureLayer(*tex, name, i);
            if (SetCoordinateGeneration(*tex, name, tex_gen)) tex_gen = true;
            SetTextureEnvMode(tex->blend, true);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 32, base ? base + 6 : nullptr);
            SetTextureMatrix(*tex);
        }
        draw();
        // Only the last unit's coordinate array goes off, after this.
        ResetTextureLayers(layers, tex_gen, false);
        // Mesh drawing expects the model-view matrix to be current.
        glMatrixMode(GL_MODELVIEW);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (no_fog) glEnable(GL_FOG);
    if (ShaderMat) ShaderMat->TurnOff();
}
