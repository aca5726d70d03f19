// Drawing a fluid: the surface is rebuilt for the camera being drawn, in world space, and sent from memory.
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/DrawState.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureLayers.h"
#include "platform/GL.h"

#include <algorithm>

void Fluid::Render() {
    Camera* cam = Global::camera_in_use;
    if (!cam || surf_list.empty()) return;
    // The octree is centred on where the camera really is, also when it hangs below another entity.
    Polygonise(cam->EntityX(true), cam->EntityY(true), cam->EntityZ(true), cam->range_far, cam->frustum);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    Surface* surf = surf_list.front();

    SetDepthForOrder(order);
    SetBlendFunc(brush.blend);
    // The blend function was set behind the cache's back.
    Global::blend_mode = -1;

    const bool full_bright = (brush.fx & 1) != 0;
    SetFullBright(full_bright);
    SetVertexColours(false);
    const bool fog_off = SuspendFog(brush.fx);
    SetCulling(brush.fx);

    SetAmbientLight(full_bright);
    const float colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
    SetMaterialColour(GL_FRONT_AND_BACK, colour, brush.shine * 4);

    const bool shaded = surf->ShaderMat && WorldHooks::shader_turn_on;
    const int layers = std::clamp(brush.no_texs, 0, 8);
    bool cube_used = false;
    if (shaded) {
        surf->reset_vbo = SURF_CHANGED_COORDS | SURF_CHANGED_TEX_COORDS | SURF_CHANGED_NORMALS;
        surf->UpdateVBO();
        WorldHooks::shader_turn_on(surf->ShaderMat, mat.data(), surf, nullptr, &brush);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        for (int i = 0; i < layers; ++i) {
            const Texture* tex = brush.tex[i];
            if (!tex) continue;
            const GLuint name = brush.cache_frame[i];
            SetFlatTextureLayer(*tex, name, i);
            if (tex->flags <= 63) {
                // The fluid has no texture coordinates of its own: they come from the positions.
                glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
                glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
            }
            if (SetCoordinateGeneration(*tex, name, cube_used) && (tex->flags & 128)) cube_used = true;
            SetTextureEnvMode(tex->blend);
            SetTextureMatrix(*tex);
        }
    }

    glMatrixMode(GL_MODELVIEW);
    if (surf->no_verts > 0) {
        glNormalPointer(GL_FLOAT, 0, surf->vert_norm.data());
        glColorPointer(4, GL_FLOAT, 0, surf->vert_col.data());
        glVertexPointer(3, GL_FLOAT, 0, surf->vert_coords.data());
        glDrawArrays(GL_TRIANGLES, 0, surf->no_verts);
    }

    if (!shaded) {
        for (int i = 0; i < layers; ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glClientActiveTexture(GL_TEXTURE0 + i);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glDisable(GL_TEXTURE_2D);
            // Generated coordinates are switched off too: other drawing reads coordinate arrays.
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            if (cube_used) {
                glDisable(GL_TEXTURE_CUBE_MAP);
                glDisable(GL_TEXTURE_GEN_R);
            }
        }
        glMatrixMode(GL_MODELVIEW);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
    }
    if (order != 0) glDepthMask(GL_TRUE);
    if (fog_off) glEnable(GL_FOG);
    if (shaded && WorldHooks::shader_turn_off) WorldHooks::shader_turn_off(surf->ShaderMat);
}
