/*
 * Sets up a mesh layer's fixed-function texture unit in separate steps, reading the same flag bits
 * as literals: 4 masked, 8 mipmapped, 16 and 32 clamped, 64 sphere, 128 cube. Only
 * SetFlatTextureLayer and ResetTextureLayers select a unit. SetCoordinateGeneration,
 * SetTextureEnvMode and SetTextureMatrix act on whichever unit is active, so they belong after
 * SetFlatTextureLayer for that unit. The caller carries the generation state from one layer to the
 * next and hands it to ResetTextureLayers after the draw.
 */
#include "engine/geometry/TextureLayers.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

// The result tells only whether this layer generates coordinates. generation_used makes a layer
// without generation switch it off on this unit, so the caller must remember any earlier true
// result.
bool SetCoordinateGeneration(const Texture& tex, unsigned int name, bool generation_used) {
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
        // A cube_mode other than 1 or 2 leaves the unit's previous generation mode in place.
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
        // The loop copies the transposed 3 x 3 into a zeroed matrix, for example back[1] =
        // view[4]. The view's translation is dropped, which makes this the inverse only of a pure
        // rotation.
        float back[16] = {};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                back[c * 4 + r] = view[r * 4 + c];
        back[15] = 1;
        glMultMatrixf(back);
    }
}

// Only blends 0, 1, 3, 4 and 5 are distinct here; 2, and every other value including 6 to 9, give
// modulate. ext_dot3 chooses the extension's dot-product enumerant over the core one.
void SetTextureEnvMode(int blend, bool ext_dot3) {
    switch (blend) {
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
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, ext_dot3 ? GL_DOT3_RGB_EXT : GL_DOT3_RGB);
        break;
    case 5:
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
        break;
    default:
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        break;
    }
}

// Magnification here is always linear, and a texture without mipmaps minifies linearly too.
// Environment, coordinate generation, coordinates and matrix are left to the other calls.
void SetFlatTextureLayer(const Texture& tex, unsigned int name, int unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    if (tex.flags & 4)
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (tex.flags & 8) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (tex.flags & 16) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (tex.flags & 32) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

// When coord_arrays is set, every unit below count loses its coordinate array, not only the last
// one selected; the active unit is left at count - 1.
void ResetTextureLayers(int count, bool generation_used, bool coord_arrays) {
    for (int k = 0; k < count; ++k) {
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
        if (coord_arrays) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}
