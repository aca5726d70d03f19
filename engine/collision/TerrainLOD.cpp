// Terrain level of detail: the split recursion for drawing (around the camera) and for collision (around a
// moving line), and the fixed-function and material drawing shared by terrains and geospheres.
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Texture.h"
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
    return e[0] * e[0] + e[1] * e[1] + e[2] * e[2] <= r * r;
}

void Terrain::FillRoots(TPoint& a, TPoint& b, TPoint& c, TPoint& d) const {
    const float n = size;
    a = {0, vsize * H(0, n), n};
    b = {n, vsize * H(n, n), n};
    c = {n, vsize * H(n, 0), 0};
    d = {0, vsize * H(0, 0), 0};
}

void Terrain::RecreateROAM() {
    triangleindex = 0;
    vertex_data.clear();
    // A terrain no camera has drawn yet has no eye to split around: it gives no triangles.
    if (!eyepoint || size < 1) return;
    TFormPoint(eyepoint->EntityX(true), eyepoint->EntityY(true), eyepoint->EntityZ(true), nullptr, this);
    eye_x = tformed_x;
    eye_y = tformed_y;
    eye_z = -tformed_z;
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

void Terrain::drawsub(int depth, const TPoint& p1, const TPoint& p2, const TPoint& p3) {
    if (depth <= 19) {
        TPoint m{(p1.x + p3.x) / 2, 0, (p1.z + p3.z) / 2};
        m.y = vsize * H(m.x, m.z);
        const float r = max_scale * std::sqrt(std::max({Dist2(p1, m), Dist2(p2, m), Dist2(p3, m), 0.0f}));
        const auto& g = mat.grid;
        const float wx = g[0][0] * m.x + g[1][0] * m.y + g[2][0] * m.z + g[3][0];
        const float wy = g[0][1] * m.x + g[1][1] * m.y + g[2][1] * m.z + g[3][1];
        const float wz = g[0][2] * m.x + g[1][2] * m.y + g[2][2] * m.z + g[3][2];
        for (const auto& pl : eyepoint->frustum)
            if (pl[0] * wx + pl[1] * wy + pl[2] * wz + pl[3] <= -r) return;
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

void Terrain::TreeCheck(CollisionInfo& info) {
    StartMeshInfo();
    float o[3], d[3], pad = 0;
    if (LocalLine(info, o, d, pad) && size >= 1) {
        // The line and the eye in grid space (z the other way round from the API's).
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
    glDisable(GL_ALPHA_TEST);
    if (order != 0) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    switch (brush.blend) {
    case 0:
    case 1:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
    case 3:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    default:
        break;
    }
    const int fx = brush.fx;
    float ambient[4] = {1, 1, 1, 1};
    if (fx & 1) {
        if (Global::fx1 != 1) {
            Global::fx1 = 1;
            glDisableClientState(GL_NORMAL_ARRAY);
        }
    } else {
        if (Global::fx1 != 0) {
            Global::fx1 = 0;
            glEnableClientState(GL_NORMAL_ARRAY);
        }
        ambient[0] = Global::ambient_red;
        ambient[1] = Global::ambient_green;
        ambient[2] = Global::ambient_blue;
    }
    if (Global::fx2 != 0) {
        Global::fx2 = 0;
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_COLOR_MATERIAL);
    }
    glShadeModel((fx & 4) ? GL_FLAT : GL_SMOOTH);
    const bool no_fog = (fx & 8) && Global::fog_enabled == 1;
    if (no_fog) glDisable(GL_FOG);
    if (fx & 16)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const float colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
    const float shine[4] = {brush.shine, brush.shine, brush.shine, brush.shine};
    const float shininess = 100;
    glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, shine);
    glMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    // The current colour is not restored reliably by every driver: set it for this draw.
    glColor4fv(colour);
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
            const int flags = tex->flags;
            glActiveTexture(GL_TEXTURE0 + i);
            glClientActiveTexture(GL_TEXTURE0 + i);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, name);
            if (flags & 4)
                glEnable(GL_ALPHA_TEST);
            else
                glDisable(GL_ALPHA_TEST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (flags & 8) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & 16) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & 32) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            if (flags & 64) {
                glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
                if (!(flags & 128)) {
                    glDisable(GL_TEXTURE_CUBE_MAP);
                    glDisable(GL_TEXTURE_GEN_R);
                }
                tex_gen = true;
            }
            if (flags & 128) {
                glEnable(GL_TEXTURE_CUBE_MAP);
                glBindTexture(GL_TEXTURE_CUBE_MAP, name);
                glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
                glEnable(GL_TEXTURE_GEN_R);
                const GLint mode = tex->cube_mode == 1 ? GL_REFLECTION_MAP : (tex->cube_mode == 2 ? GL_NORMAL_MAP : 0);
                if (mode) {
                    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
                    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
                    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
                }
                tex_gen = true;
            }
            if (!(flags & (64 | 128)) && tex_gen) {
                glDisable(GL_TEXTURE_CUBE_MAP);
                glDisable(GL_TEXTURE_GEN_S);
                glDisable(GL_TEXTURE_GEN_T);
                glDisable(GL_TEXTURE_GEN_R);
            }
            switch (tex->blend) {
            case 0:
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                break;
            case 1:
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
                break;
            case 3:
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
                break;
            case 4:
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
                break;
            case 5:
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
                glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
                break;
            default:
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                break;
            }
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 32, base ? base + 6 : nullptr);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            if (tex->u_pos != 0 || tex->v_pos != 0) glTranslatef(tex->u_pos, tex->v_pos, 0);
            if (tex->angle != 0) glRotatef(tex->angle, 0, 0, 1);
            if (tex->u_scale != 1 || tex->v_scale != 1) glScalef(tex->u_scale, tex->v_scale, 1);
            if (flags & 64) glScalef(1, -1, -1);
            if (flags & 128) {
                glScalef(1, -1, -1);
                float mv[16];
                glGetFloatv(GL_MODELVIEW_MATRIX, mv);
                const float rot[16] = {mv[0], mv[4], mv[8],  0, mv[1], mv[5], mv[9], 0,
                                       mv[2], mv[6], mv[10], 0, 0,     0,     0,     1};
                glMultMatrixf(rot);
            }
        }
        draw();
        for (int i = 0; i < layers; ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glClientActiveTexture(GL_TEXTURE0 + i);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glDisable(GL_TEXTURE_2D);
            if (tex_gen) {
                glDisable(GL_TEXTURE_CUBE_MAP);
                glDisable(GL_TEXTURE_GEN_S);
                glDisable(GL_TEXTURE_GEN_T);
                glDisable(GL_TEXTURE_GEN_R);
            }
        }
        // Mesh drawing expects the model-view matrix to be current.
        glMatrixMode(GL_MODELVIEW);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (no_fog) glEnable(GL_FOG);
    if (ShaderMat) ShaderMat->TurnOff();
}
