/*
 * Builds and draws a voxel sprite: three stacks of square slices through the cube from -1 to +1,
 * one stack across each local axis, each slice a quad carrying 3D texture coordinates from 0 to 1.
 * CreateVoxelSprite fills one surface per stack and records where each thinned index run starts.
 * The first Render uploads the buffers. Each draw then picks a stack from the modelview matrix and
 * a detail level from the distance, binds every material as a 3D texture on its own unit, and
 * draws that level's run of quads before switching the units off again.
 */
#include "engine/geometry/VoxelSprite.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureLayers.h"
#include "platform/GL.h"

#include <algorithm>
#include <cmath>

namespace {
// Each surface holds 4 x (2n + 1) vertices, numbered with 16 bits.
constexpr int kMaxSlices = (SURFACE_MAX_VERTS / 4 - 1) / 2;

// Appends 2n + 1 slices at axis positions k / n for k from -n to n, so n = 2 puts them at -1,
// -0.5, 0, 0.5 and 1 (20 vertices, one quad each). Indices 0 to 4(2n + 1) - 1 draw every slice;
// after them come runs of every 2nd, 4th, 8th ... slice, whose starts go to offsets.
void BuildStack(Surface* s, int axis, int n, int* offsets) {
    const int count = 2 * n + 1;
    for (int k = -n; k <= n; ++k) {
        const float c = static_cast<float>(k) / static_cast<float>(n);
        // The two free axes run (-1,-1), (+1,-1), (+1,+1), (-1,+1).
        const float a[4] = {-1, 1, 1, -1};
        const float b[4] = {-1, -1, 1, 1};
        for (int v = 0; v < 4; ++v) {
            float p[3];
            if (axis == 0) {
                p[0] = c, p[1] = (v == 1 || v == 2) ? 1.0f : -1.0f, p[2] = b[v];
            } else if (axis == 1) {
                p[0] = a[v], p[1] = c, p[2] = b[v];
            } else {
                p[0] = a[v], p[1] = b[v], p[2] = c;
            }
            // The stored z is negated while the 3D texture coordinate uses the unnegated point, so
            // texture z still runs from 0 at p[2] = -1 to 1 at p[2] = +1.
            s->vert_coords.insert(s->vert_coords.end(), {p[0], p[1], -p[2]});
            s->vert_norm.insert(s->vert_norm.end(), {0.0f, 0.0f, -1.0f});
            s->vert_col.insert(s->vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
            s->vert_tex_coords0.insert(s->vert_tex_coords0.end(), {0.0f, 0.0f});
            s->vert_tex_coords1.insert(s->vert_tex_coords1.end(), {(p[0] + 1) / 2, (p[1] + 1) / 2, (p[2] + 1) / 2});
        }
    }
    s->no_verts = 4 * count;
    for (int i = 0; i < 4 * count; ++i)
        s->tris.push_back(static_cast<unsigned short>(i));
    s->no_tris = count;

    if (2 * n <= 1) return;
    offsets[0] = 0;
    // Entry e keeps slices 0, 2^e, 2·2^e and so on; with n = 2, entry 1 takes slices 0, 2 and 4,
    // entry 2 takes 0 and 4, and then the loop stops since 2 < 4. Entries not reached stay 0 and
    // so point at the full run.
    for (int step = 2, entry = 1; entry < 16; step *= 2, ++entry) {
        offsets[entry] = static_cast<int>(s->tris.size());
        for (int slice = 0; slice < count; slice += step)
            for (int v = 0; v < 4; ++v)
                s->tris.push_back(static_cast<unsigned short>(4 * slice + v));
        if (n < step) break;
    }
}

} // namespace

VoxelSprite* VoxelSprite::CreateVoxelSprite(int slices, Entity* parent) {
    auto* v = new VoxelSprite();
    v->class_name = "VoxelSprite";
    v->AddParent(parent);
    entity_list.push_back(v);
    v->UpdateMat(parent == nullptr);
    v->min_x = v->min_y = v->min_z = -1;
    v->max_x = v->max_y = v->max_z = 1;
    v->reset_bounds = 0;
    // Beyond this the vertices could not be numbered with 16 bits.
    const int n = std::min(slices, kMaxSlices);
    for (int axis = 0; axis < 3; ++axis) {
        Surface* s = v->CreateSurface();
        if (n >= 1) BuildStack(s, axis, n, v->lod_offsets[axis]);
    }
    v->reset_bounds = 0;
    // The magnitude √3 is the distance from the centre to a corner of the cube from -1 to +1.
    v->cull_radius = -1.7320508f;
    return v;
}

void VoxelSprite::VoxelSpriteMaterial(Texture* material) {
    if (no_materials >= 8) return;
    materials[no_materials++] = material;
}

int VoxelSprite::ChooseStack(const float m[16]) {
    // For a column-major modelview these are the eye-space z parts of the local x, y and z axes,
    // so the largest magnitude marks the axis nearest the line of sight; ties go to the lower
    // axis.
    const float a = std::fabs(m[2]), b = std::fabs(m[6]), c = std::fabs(m[10]);
    if (a >= b && a >= c) return 0;
    return b >= c ? 1 : 2;
}

int VoxelSprite::DetailLevel(const float m[16], float range_far) {
    // m[14] is the eye-space z of the sprite's origin, negative in front of the camera; with
    // range_far 1000 and z = -250 the level is 4. At or beyond range_far the level is 16 or more
    // and gives -1; behind the camera by more than range_far / 16 also gives -1, while values
    // between -1 and 0 truncate to 0.
    const float level = -16 * m[14] / range_far;
    // Out of the int range (or not a number) counts as out of the 0 to 15 levels.
    if (!(level > -1 && level < 16)) return -1;
    return static_cast<int>(level);
}

void VoxelSprite::Upload() {
    uploaded_ = true;
    for (Surface* s : surf_list) {
        // Surfaces without buffer objects keep drawing from their client-memory arrays.
        if (s->vbo_enabled != 1) continue;
        s->reset_vbo = SURF_CHANGED_COORDS | SURF_CHANGED_NORMALS | SURF_CHANGED_COLORS;
        s->UpdateVBO();
        // Its own stores replace what the upload made; the record follows so a later upload fits in them.
        s->vbo_bytes[2] = s->vert_tex_coords1.size() * sizeof(float);
        glBindBuffer(GL_ARRAY_BUFFER, s->vbo_id[2]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s->vbo_bytes[2]), s->vert_tex_coords1.data(),
                     GL_STATIC_DRAW);
        // The index array holds the detail runs after the full run, so all of it goes up; Render's
        // byte offsets into the element buffer rely on that.
        s->vbo_bytes[5] = s->tris.size() * sizeof(unsigned short);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->vbo_id[5]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s->vbo_bytes[5]), s->tris.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void VoxelSprite::Render() {
    if (surf_list.size() < 3) return;
    // Buffers go up on the first draw, when a GL context is sure to be there.
    if (!uploaded_) Upload();

    glMatrixMode(GL_MODELVIEW);
    // Slices are seen from either side as the view turns, so no face may be culled.
    glDisable(GL_CULL_FACE);
    glPushMatrix();
    glMultMatrixf(mat.data());

    glEnableClientState(GL_NORMAL_ARRAY);
    const float ambient[4] = {Global::ambient_red, Global::ambient_green, Global::ambient_blue, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const float colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
    const float specular[4] = {brush.shine, brush.shine, brush.shine, brush.shine};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);

    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float range_far = Global::camera_in_use ? Global::camera_in_use->range_far : 1000.0f;
    const int level = DetailLevel(m, range_far);
    const int stack = ChooseStack(m);
    Surface* s = surf_list[stack];
    const bool vbo = s->vbo_enabled == 1 && s->vbo_id[0] != 0;

    for (int i = 0; i < no_materials; ++i) {
        const Texture* t = materials[i];
        glActiveTexture(GL_TEXTURE0 + i);
        glClientActiveTexture(GL_TEXTURE0 + i);
        glEnable(GL_TEXTURE_3D);
        glBindTexture(GL_TEXTURE_3D, t ? t->texture : 0);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const int flags = t ? t->flags : 0;
        if (flags & 4)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        // This second filter choice replaces the linear one set just above: flag 8 gives trilinear
        // mipmapped filtering, anything else nearest.
        if (flags & 8) {
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        SetTextureEnvMode(t ? t->blend : 2);
        // Texture coordinate pointers belong to the client-active unit chosen at the top of this
        // loop, so every unit reads the same 3D coordinates.
        if (vbo) {
            glBindBuffer(GL_ARRAY_BUFFER, s->vbo_id[2]);
            glTexCoordPointer(3, GL_FLOAT, 0, nullptr);
        } else {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glTexCoordPointer(3, GL_FLOAT, 0, s->vert_tex_coords1.data());
        }
    }

    const void* indices;
    // Levels outside 0 to 15 start at 0 but then skip the draw below.
    const int start = (level >= 0 && level < 16) ? lod_offsets[stack][level] : 0;
    if (vbo) {
        glBindBuffer(GL_ARRAY_BUFFER, s->vbo_id[0]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, s->vbo_id[3]);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, s->vbo_id[4]);
        glColorPointer(4, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->vbo_id[5]);
        // With an element buffer bound, the index pointer is a byte offset: start indices of two
        // bytes each.
        indices = reinterpret_cast<const void*>(static_cast<size_t>(start) * sizeof(unsigned short));
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 0, s->vert_coords.data());
        glNormalPointer(GL_FLOAT, 0, s->vert_norm.data());
        glColorPointer(4, GL_FLOAT, 0, s->vert_col.data());
        indices = s->tris.data() + start;
    }
    if (level >= 0 && level < 16) {
        // Level 0 draws all 4 × no_tris indices of the full run and each level halves that count;
        // with 17 slices, level 0 draws 68 indices and level 2 draws 17.
        const int count = (4 * s->no_tris) >> level;
        if (count > 0) glDrawElements(GL_QUADS, count, GL_UNSIGNED_SHORT, indices);
    }
    glPopMatrix();

    for (int i = 0; i < no_materials; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        // Each used unit's texture matrix goes back to identity; the loop leaves GL_TEXTURE as the
        // matrix mode and the last material's unit active.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(GL_TEXTURE_3D);
        // Later drawing must not read these coordinates, which go with the sprite.
        glClientActiveTexture(GL_TEXTURE0 + i);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Client pointers set after this are plain memory again.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The normal array is on whatever the caches said.
    Global::ResetRenderCaches();
}
