// Drawing a mesh: each surface with one draw call, from buffer objects or client arrays, with the entity's and
// the surface's brushes combined, and the shared render-state caches kept true.
#include "engine/core/Global.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/DrawState.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureLayers.h"
#include "platform/GL.h"

#include <algorithm>

namespace {

/// Uploads one array, sized for count vertices of stride floats (or indices); an array shorter than that leaves
/// the rest of the buffer undefined rather than reading past its end. A store already big enough is written
/// in place: a posed copy's positions go up every frame, and a new store each time would be made and dropped
/// as often. Only a count that grows past the store makes a new one.
template <class T>
void Upload(GLenum target, GLuint name, std::size_t& store, size_t count, size_t stride, const std::vector<T>& data) {
    glBindBuffer(target, name);
    const size_t bytes = count * stride * sizeof(T);
    const void* source = data.size() >= count * stride ? data.data() : nullptr;
    if (bytes > store) {
        glBufferData(target, static_cast<GLsizeiptr>(bytes), source, GL_STATIC_DRAW);
        store = bytes;
    } else if (source && bytes > 0) {
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), source);
    }
}

/// The first count indices of tris, with every triangle that names a vertex at or past limit (or that tris
/// does not hold) made degenerate: GL would read such a vertex past the end of its arrays.
std::vector<unsigned short> IndicesWithin(const std::vector<unsigned short>& tris, size_t count, int limit) {
    std::vector<unsigned short> safe(count, 0);
    for (size_t t = 0; t + 2 < count && t + 2 < tris.size(); t += 3) {
        if (tris[t] < limit && tris[t + 1] < limit && tris[t + 2] < limit)
            std::copy(tris.begin() + t, tris.begin() + t + 3, safe.begin() + t);
    }
    return safe;
}

/// True when the first count indices of tris are held and all below limit.
bool AllIndicesWithin(const std::vector<unsigned short>& tris, size_t count, int limit) {
    if (tris.size() < count) return false;
    for (size_t i = 0; i < count; ++i)
        if (tris[i] >= limit) return false;
    return true;
}

/// Brings a surface's buffers up to date before a buffered draw.
void PrepareBuffers(Surface* surf) {
    if (surf->reset_vbo != 0 || surf->no_verts != surf->vbo_verts || surf->no_tris != surf->vbo_tris) {
        surf->UpdateVBO();
    } else if (surf->vbo_id[0] == 0) {
        surf->reset_vbo = -1;
        surf->UpdateVBO();
    }
}

void SetBlendFunction(int blend, const Brush& surface_brush) {
    if (blend == 6) {
        // The factors always come from the surface's brush, also when the 6 came from the entity's.
        glBlendFunc(static_cast<GLenum>(surface_brush.sfactor), static_cast<GLenum>(surface_brush.dfactor));
        return;
    }
    SetBlendFunc(blend);
}

void SetTextureEnvironment(const Texture& tex) {
    // Only the alpha of the constant colour is read (blend 8); the colour part is GL's own default.
    const float constant[4] = {0, 0, 0, tex.multitex_factor};
    auto mode = [](GLenum m) { glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<float>(m)); };
    auto combine = [&mode](GLenum rgb) {
        mode(GL_COMBINE);
        glTexEnvf(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<float>(rgb));
        // A unit that drew a doubled modulate before keeps its scale otherwise.
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    };
    switch (tex.blend) {
    case 0:
        mode(GL_REPLACE);
        break;
    case 1:
        mode(GL_DECAL);
        break;
    case 3:
        mode(GL_ADD);
        break;
    case 4:
        combine(GL_DOT3_RGB_EXT);
        break;
    case 5:
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
        break;
    case 6:
        mode(GL_BLEND);
        break;
    case 7:
        combine(GL_SUBTRACT);
        glTexEnvf(GL_TEXTURE_ENV, GL_SOURCE0_RGB, static_cast<float>(GL_PREVIOUS));
        glTexEnvf(GL_TEXTURE_ENV, GL_SOURCE1_RGB, static_cast<float>(GL_TEXTURE));
        break;
    case 8:
        // texture * f + previous * (1 - f), f the constant colour's alpha.
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        combine(GL_INTERPOLATE);
        glTexEnvf(GL_TEXTURE_ENV, GL_SOURCE0_RGB, static_cast<float>(GL_TEXTURE));
        glTexEnvf(GL_TEXTURE_ENV, GL_OPERAND0_RGB, static_cast<float>(GL_SRC_COLOR));
        glTexEnvf(GL_TEXTURE_ENV, GL_SOURCE1_RGB, static_cast<float>(GL_PREVIOUS));
        glTexEnvf(GL_TEXTURE_ENV, GL_OPERAND1_RGB, static_cast<float>(GL_SRC_COLOR));
        glTexEnvf(GL_TEXTURE_ENV, GL_SOURCE2_RGB, static_cast<float>(GL_CONSTANT));
        glTexEnvf(GL_TEXTURE_ENV, GL_OPERAND2_RGB, static_cast<float>(GL_SRC_ALPHA));
        break;
    case 9:
        for (int i = 0; i < std::min(tex.no_env, 12); ++i) {
            const GLenum target = static_cast<GLenum>(tex.env_target[i]);
            const GLenum pname = static_cast<GLenum>(tex.env_pname[i]);
            if (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE)
                glTexEnvf(target, pname, tex.env_float[i]);
            else if (pname == GL_TEXTURE_ENV_COLOR)
                glTexEnvfv(target, pname, constant);
            else if (pname != 0)
                glTexEnvf(target, pname, static_cast<float>(tex.env_int[i]));
        }
        break;
    default:
        mode(GL_MODULATE);
        break;
    }
}

/// What the texture layers of one surface switched on, for the draw and the clean-up after it.
struct Layers {
    int count = 0;                ///< units the clean-up visits
    bool generation_used = false; ///< some layer generates coordinates
    int coord_sets = 0;           ///< bit 0: set 0 is read, bit 1: set 1 is read
};

/// Sets up the texture layers of one surface.
Layers SetTextureLayers(const Brush& ent_brush, const Surface& surf, bool use_buffers) {
    Layers used;
    const Brush& surf_brush = *surf.brush;
    used.count = std::clamp(std::max(ent_brush.no_texs, surf_brush.no_texs), 0, 8);
    for (int i = 0; i < used.count; ++i) {
        // A texture in the entity's slot overrides the surface's slot.
        const Texture* tex = ent_brush.tex[i];
        GLuint name = ent_brush.cache_frame[i];
        if (!tex) {
            tex = surf_brush.tex[i];
            name = surf_brush.cache_frame[i];
        }
        if (!tex) continue;

        glActiveTexture(GL_TEXTURE0 + i);
        glClientActiveTexture(GL_TEXTURE0 + i);
        if (tex->flags & 4)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        // A cube texture is bound and set up by the coordinate generation below; GL refuses it as a flat one.
        if (!(tex->flags & 128)) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, name);
            if (tex->flags & 8) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            } else {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (tex->flags & 16) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (tex->flags & 32) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        if (SetCoordinateGeneration(*tex, name, used.generation_used)) used.generation_used = true;
        SetTextureEnvironment(*tex);

        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const int set = tex->coords != 0 ? 1 : 0;
        used.coord_sets |= 1 << set;
        if (use_buffers) {
            glBindBuffer(GL_ARRAY_BUFFER, surf.vbo_id[1 + set]);
            glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        } else {
            glTexCoordPointer(2, GL_FLOAT, 0, set ? surf.vert_tex_coords1.data() : surf.vert_tex_coords0.data());
        }
        SetTextureMatrix(*tex);
    }
    return used;
}

void CleanUpTextureLayers(const Layers& layers) {
    // Every unit's coordinate array goes off, not only the last one's: an array left on would be read by later
    // draws through a pointer into this surface, which may be gone by then.
    ResetTextureLayers(layers.count, layers.generation_used, true);
}

} // namespace

void Surface::UpdateVBO() {
    if (vbo_id[0] == 0) {
        glGenBuffers(SURFACE_VBO_MADE, vbo_id);
        // New buffers hold nothing yet: every array goes up, whatever the change bits say.
        reset_vbo = -1;
        std::fill(std::begin(vbo_bytes), std::end(vbo_bytes), 0);
    }
    // Buffers filled for other counts could be read past their ends by the triangles: all of them go up again.
    if (no_verts != vbo_verts || no_tris != vbo_tris) reset_vbo = -1;
    if (reset_vbo == -1) reset_vbo = SURF_CHANGED_EVERY;
    const size_t verts = static_cast<size_t>(std::max(no_verts, 0));
    if (reset_vbo & SURF_CHANGED_COORDS) Upload(GL_ARRAY_BUFFER, vbo_id[0], vbo_bytes[0], verts, 3, vert_coords);
    if (reset_vbo & SURF_CHANGED_TEX_COORDS) {
        Upload(GL_ARRAY_BUFFER, vbo_id[1], vbo_bytes[1], verts, 2, vert_tex_coords0);
        // Set 1 goes up two floats a vertex even when it holds three.
        Upload(GL_ARRAY_BUFFER, vbo_id[2], vbo_bytes[2], verts, 2, vert_tex_coords1);
    }
    if (reset_vbo & SURF_CHANGED_NORMALS) Upload(GL_ARRAY_BUFFER, vbo_id[3], vbo_bytes[3], verts, 3, vert_norm);
    if (reset_vbo & SURF_CHANGED_COLORS) Upload(GL_ARRAY_BUFFER, vbo_id[4], vbo_bytes[4], verts, 4, vert_col);
    if (reset_vbo & SURF_CHANGED_TRIS) {
        const size_t count = static_cast<size_t>(std::max(no_tris, 0)) * 3;
        Upload(GL_ELEMENT_ARRAY_BUFFER, vbo_id[5], vbo_bytes[5], count, 1, IndicesWithin(tris, count, no_verts));
    }
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision uploads tangents and bitangents too; nothing draws from them.
    if (reset_vbo & SURF_CHANGED_TANGENTS) {
        Upload(GL_ARRAY_BUFFER, vbo_id[6], vbo_bytes[6], verts, 3, vert_tan);
        Upload(GL_ARRAY_BUFFER, vbo_id[7], vbo_bytes[7], verts, 3, vert_bitan);
    }
#endif
    vbo_verts = no_verts;
    vbo_tris = no_tris;
    reset_vbo = 0;
}

void Mesh::Render() {
    glDisable(GL_ALPHA_TEST);
    bool depth_restore = false;
    bool fog_restore = false;
    if (order != 0) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        depth_restore = true;
        if (surf_list.empty()) {
            glDepthMask(GL_TRUE);
            return;
        }
    } else {
        glEnable(GL_DEPTH_TEST);
        if (surf_list.empty()) return;
    }

    for (size_t i = 0; i < surf_list.size(); ++i) {
        Surface* surf = surf_list[i];
        const Brush& surf_brush = *surf->brush;
        Surface* anim_surf = anim != 0 && i < anim_surf_list.size() ? anim_surf_list[i] : nullptr;

        const bool use_buffers = surf->vbo_enabled == 1 && surf->no_tris >= Global::vbo_min_tris;
        if (use_buffers) {
            PrepareBuffers(surf);
            if (anim_surf) PrepareBuffers(anim_surf);
        } else if (surf->vbo_id[0] != 0) {
            surf->FreeVBO();
        }

        if (surf->alpha_enable == 1) {
            if (Global::alpha_enable != 1) {
                glEnable(GL_BLEND);
                Global::alpha_enable = 1;
            }
            glDepthMask(GL_FALSE);
            depth_restore = true;
        } else if (Global::alpha_enable != 0) {
            glDisable(GL_BLEND);
            Global::alpha_enable = 0;
        }

        const int blend = brush.blend != 0 ? brush.blend : surf_brush.blend;
        if (blend != Global::blend_mode) {
            Global::blend_mode = blend;
            SetBlendFunction(blend, surf_brush);
        }

        const int fx = brush.fx | surf_brush.fx;
        SetFullBright(fx & 1);
        const bool vertex_colours = (fx & 2) != 0;
        SetVertexColours(vertex_colours);
        glShadeModel((fx & 4) ? GL_FLAT : GL_SMOOTH);
        if (SuspendFog(fx)) fog_restore = true;
        SetCulling(fx);

        // Positions come from the posed copy when the animation is drawn; everything else from the surface.
        // A posed copy holding fewer vertices than the surface would be read past its end, so it is not used then.
        const Surface* positions = surf;
        if (anim_render != 0 && anim_surf &&
            (use_buffers ? anim_surf->vbo_verts >= surf->vbo_verts
                         : anim_surf->VertsIn(anim_surf->vert_coords, 3) >= surf->VertsIn(surf->vert_coords, 3)))
            positions = anim_surf;
        if (use_buffers) {
            glBindBuffer(GL_ARRAY_BUFFER, positions->vbo_id[0]);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surf->vbo_id[5]);
            glBindBuffer(GL_ARRAY_BUFFER, surf->vbo_id[3]);
            glNormalPointer(GL_FLOAT, 0, nullptr);
            if (vertex_colours) {
                glBindBuffer(GL_ARRAY_BUFFER, surf->vbo_id[4]);
                glColorPointer(4, GL_FLOAT, 0, nullptr);
            }
        } else {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glVertexPointer(3, GL_FLOAT, 0, positions->vert_coords.data());
            glNormalPointer(GL_FLOAT, 0, surf->vert_norm.data());
            glColorPointer(4, GL_FLOAT, 0, vertex_colours ? surf->vert_col.data() : nullptr);
        }

        const float colour[4] = {brush.red * surf_brush.red, brush.green * surf_brush.green,
                                 brush.blue * surf_brush.blue, brush.alpha * surf_brush.alpha};
        float shine = brush.shine != 0 ? brush.shine : surf_brush.shine;
        if (shine != 0 && surf_brush.shine != 0) shine *= surf_brush.shine;
        SetAmbientLight(fx & 1);
        SetMaterialColour(GL_FRONT_AND_BACK, colour, shine);

        Layers layers;
        const bool shaded = surf->ShaderMat && WorldHooks::shader_turn_on;
        if (shaded)
            WorldHooks::shader_turn_on(surf->ShaderMat, mat.data(), surf, nullptr, &brush);
        else
            layers = SetTextureLayers(brush, *surf, use_buffers);

        // The buffers were filled so that no triangle reads past them. Client arrays are read in place: a
        // triangle naming a vertex that some array in use does not hold is dropped from this draw.
        const unsigned short* indices = nullptr;
        std::vector<unsigned short> safe_indices;
        size_t count = static_cast<size_t>(std::max(use_buffers ? surf->vbo_tris : surf->no_tris, 0)) * 3;
        if (!use_buffers) {
            int held = positions->VertsIn(positions->vert_coords, 3);
            if (!(fx & 1)) held = std::min(held, surf->VertsIn(surf->vert_norm, 3));
            if (vertex_colours) held = std::min(held, surf->VertsIn(surf->vert_col, 4));
            if (layers.coord_sets & 1) held = std::min(held, surf->VertsIn(surf->vert_tex_coords0, 2));
            if (layers.coord_sets & 2) held = std::min(held, surf->VertsIn(surf->vert_tex_coords1, 2));
            indices = surf->tris.data();
            if (!AllIndicesWithin(surf->tris, count, held)) {
                safe_indices = IndicesWithin(surf->tris, count, held);
                indices = safe_indices.data();
            }
        }
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(sprite_matrix ? mat_sp.data() : mat.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
        glPopMatrix();

        CleanUpTextureLayers(layers);
        if (depth_restore) glDepthMask(GL_TRUE);
        if (Global::fog_enabled == 1 && fog_restore) {
            glEnable(GL_FOG);
            fog_restore = false;
        }
        if (shaded && WorldHooks::shader_turn_off) WorldHooks::shader_turn_off(surf->ShaderMat);
        depth_restore = false;
    }
    if (Global::fog_enabled == 1 && fog_restore) glEnable(GL_FOG);
}
