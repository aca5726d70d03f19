// Drawing a mesh: each surface with one draw call, from buffer objects or client arrays, with the entity's and
// the surface's brushes combined, and the shared render-state caches kept true.
#include "engine/core/Global.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <algorithm>

namespace {

/// Uploads one array whole; an array shorter than the buffer leaves the buffer's contents undefined rather
/// than reading past its end.
template <class T> void Upload(GLenum target, GLuint name, size_t bytes, const std::vector<T>& data) {
    glBindBuffer(target, name);
    const void* source = data.size() * sizeof(T) >= bytes ? data.data() : nullptr;
    glBufferData(target, static_cast<GLsizeiptr>(bytes), source, GL_STATIC_DRAW);
}

/// Brings a surface's buffers up to date before a buffered draw.
void PrepareBuffers(Surface* surf) {
    if (surf->reset_vbo != 0) {
        surf->UpdateVBO();
    } else if (surf->vbo_id[0] == 0) {
        surf->reset_vbo = -1;
        surf->UpdateVBO();
    }
}

void SetBlendFunction(int blend, const Brush& surface_brush) {
    switch (blend) {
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
    case 6:
        // The factors always come from the surface's brush, also when the 6 came from the entity's.
        glBlendFunc(static_cast<GLenum>(surface_brush.sfactor), static_cast<GLenum>(surface_brush.dfactor));
        break;
    default:
        break;
    }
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

/// Generates coordinates for sphere and cube maps; returns true when this layer switched generation on.
bool SetCoordinateGeneration(const Texture& tex, GLuint name, bool generation_used) {
    const bool sphere = (tex.flags & 64) != 0;
    const bool cube = (tex.flags & 128) != 0;
    if (sphere) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        if (!cube) {
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_R);
        }
    }
    if (cube) {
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
        const GLint gen = tex.cube_mode == 1 ? GL_REFLECTION_MAP : tex.cube_mode == 2 ? GL_NORMAL_MAP : 0;
        if (gen != 0) {
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, gen);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, gen);
            glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, gen);
        }
    }
    if (sphere || cube) return true;
    if (generation_used) {
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
    }
    return false;
}

void SetTextureMatrix(const Texture& tex) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (tex.u_pos != 0 || tex.v_pos != 0) glTranslatef(tex.u_pos, tex.v_pos, 0);
    if (tex.angle != 0) glRotatef(tex.angle, 0, 0, 1);
    if (tex.u_scale != 1 || tex.v_scale != 1) glScalef(tex.u_scale, tex.v_scale, 1);
    if (tex.flags & 64) glScalef(1, -1, -1);
    if (tex.flags & 128) {
        glScalef(1, -1, -1);
        // Reflection and normal vectors come out in eye space: the view's rotation, transposed, turns them back
        // into world space.
        float view[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, view);
        float back[16] = {};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                back[c * 4 + r] = view[r * 4 + c];
        back[15] = 1;
        glMultMatrixf(back);
    }
}

/// Sets up the texture layers of one surface. Returns the number of units the clean-up must visit, and
/// whether some layer switched coordinate generation on.
int SetTextureLayers(const Brush& ent_brush, const Surface& surf, bool use_buffers, bool& generation_used) {
    const Brush& surf_brush = *surf.brush;
    const int layers = std::clamp(std::max(ent_brush.no_texs, surf_brush.no_texs), 0, 8);
    for (int i = 0; i < layers; ++i) {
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
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, name);
        if (tex->flags & 4)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        if (tex->flags & 8) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (tex->flags & 16) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (tex->flags & 32) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        if (SetCoordinateGeneration(*tex, name, generation_used)) generation_used = true;
        SetTextureEnvironment(*tex);

        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const int set = tex->coords != 0 ? 1 : 0;
        if (use_buffers) {
            glBindBuffer(GL_ARRAY_BUFFER, surf.vbo_id[1 + set]);
            glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        } else {
            glTexCoordPointer(2, GL_FLOAT, 0, set ? surf.vert_tex_coords1.data() : surf.vert_tex_coords0.data());
        }
        SetTextureMatrix(*tex);
    }
    return layers;
}

void CleanUpTextureLayers(int layers, bool generation_used) {
    for (int k = 0; k < layers; ++k) {
        glActiveTexture(GL_TEXTURE0 + k);
        glClientActiveTexture(GL_TEXTURE0 + k);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        if (generation_used) {
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
        }
        // Every unit's coordinate array goes off, not only the last one's: an array left on would be read by
        // later draws through a pointer into this surface, which may be gone by then.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

} // namespace

void Surface::UpdateVBO() {
    if (vbo_id[0] == 0) {
        glGenBuffers(6, vbo_id);
        // New buffers hold nothing yet: every array goes up, whatever the change bits say.
        reset_vbo = -1;
    }
    if (reset_vbo == -1) reset_vbo = 31;
    const size_t verts = static_cast<size_t>(std::max(no_verts, 0));
    if (reset_vbo & 1) Upload(GL_ARRAY_BUFFER, vbo_id[0], verts * 12, vert_coords);
    if (reset_vbo & 2) {
        Upload(GL_ARRAY_BUFFER, vbo_id[1], verts * 8, vert_tex_coords0);
        // Set 1 goes up two floats a vertex even when it holds three.
        Upload(GL_ARRAY_BUFFER, vbo_id[2], verts * 8, vert_tex_coords1);
    }
    if (reset_vbo & 4) Upload(GL_ARRAY_BUFFER, vbo_id[3], verts * 12, vert_norm);
    if (reset_vbo & 8) Upload(GL_ARRAY_BUFFER, vbo_id[4], verts * 16, vert_col);
    if (reset_vbo & 16) Upload(GL_ELEMENT_ARRAY_BUFFER, vbo_id[5], static_cast<size_t>(std::max(no_tris, 0)) * 6, tris);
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
        float ambient[4] = {Global::ambient_red, Global::ambient_green, Global::ambient_blue, 1};
        if (fx & 1) {
            if (Global::fx1 != 1) {
                glDisableClientState(GL_NORMAL_ARRAY);
                Global::fx1 = 1;
            }
            ambient[0] = ambient[1] = ambient[2] = 1;
        } else if (Global::fx1 != 0) {
            glEnableClientState(GL_NORMAL_ARRAY);
            Global::fx1 = 0;
        }

        const bool vertex_colours = (fx & 2) != 0;
        if (vertex_colours && Global::fx2 != 1) {
            glEnableClientState(GL_COLOR_ARRAY);
            Global::fx2 = 1;
            glEnable(GL_COLOR_MATERIAL);
        } else if (!vertex_colours && Global::fx2 != 0) {
            glDisableClientState(GL_COLOR_ARRAY);
            Global::fx2 = 0;
            glDisable(GL_COLOR_MATERIAL);
        }

        glShadeModel((fx & 4) ? GL_FLAT : GL_SMOOTH);
        if ((fx & 8) && Global::fog_enabled == 1) {
            glDisable(GL_FOG);
            fog_restore = true;
        }
        if (fx & 16)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);

        // Positions come from the posed copy when the animation is drawn; everything else from the surface.
        // A posed copy with fewer vertices than the surface would be read past its end, so it is not used then.
        const Surface* positions = surf;
        if (anim_render != 0 && anim_surf &&
            anim_surf->vert_coords.size() >= static_cast<size_t>(std::max(surf->no_verts, 0)) * 3)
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
        const float specular[4] = {shine, shine, shine, shine};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
        // The current colour is set each time: a state restore elsewhere cannot be trusted to bring it back.
        glColor4fv(colour);

        int layers = 0;
        bool generation_used = false;
        const bool shaded = surf->ShaderMat && WorldHooks::shader_turn_on;
        if (shaded)
            WorldHooks::shader_turn_on(surf->ShaderMat, mat.data(), surf, nullptr, &brush);
        else
            layers = SetTextureLayers(brush, *surf, use_buffers, generation_used);

        const GLsizei count = static_cast<GLsizei>(
            use_buffers ? std::max(surf->no_tris, 0) * 3
                        : std::min<size_t>(static_cast<size_t>(std::max(surf->no_tris, 0)) * 3, surf->tris.size()));
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(sprite_matrix ? mat_sp.data() : mat.data());
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, use_buffers ? nullptr : surf->tris.data());
        glPopMatrix();

        CleanUpTextureLayers(layers, generation_used);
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
