/*
 * Sets up the fixed-function texture units for one surface's layers and switches them off after
 * the draw. TextureLayerOn acts on one unit: it binds the 2D texture, sets alpha test, filtering
 * and wrapping from the flag bits, and switches sphere or cube coordinate generation on. It then
 * sets the environment through ApplyTextureEnv, points the coordinate array at one of two sets,
 * and builds the texture matrix. The caller's tex_gen_used flag is carried across the layers of
 * one surface: a layer that generates coordinates sets it, and a later layer that needs none
 * switches generation off. TextureLayersOff uses the same flag after the draw.
 */
#include "engine/geometry/TextureLayer.h"
#include "engine/geometry/Texture.h"

#include <GL/glew.h>

namespace {

// Bits of Texture::flags read in this file; no lower bit is read here.
constexpr int FLAG_MASKED = 4;
constexpr int FLAG_MIPMAPPED = 8;
constexpr int FLAG_CLAMP_U = 16;
constexpr int FLAG_CLAMP_V = 32;
constexpr int FLAG_SPHERE = 64;
constexpr int FLAG_CUBE = 128;

// Enum values go through glTexEnvf as floats, which hold these enumerants exactly.
void EnvMode(GLenum mode) {
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<float>(mode));
}
void EnvF(GLenum pname, GLenum value) {
    glTexEnvf(GL_TEXTURE_ENV, pname, static_cast<float>(value));
}

void SetGenMode(GLint mode) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
}

// Switches cube mapping and generation of all three coordinates off on the active unit only.
void GenerationOff() {
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
}

} // namespace

// Acts on whichever texture unit is active, so the caller selects the unit first; blend values
// outside 0 to 9 fall back to modulate.
void ApplyTextureEnv(const Texture& t) {
    // Only the alpha of the constant colour is ever read: it is the interpolation weight.
    const float constant[4] = {1.0f, 1.0f, 1.0f, t.multitex_factor};
    switch (t.blend) {
    case 0:
        EnvMode(GL_REPLACE);
        break;
    case 1:
        EnvMode(GL_DECAL);
        break;
    case 2:
        EnvMode(GL_MODULATE);
        break;
    case 3:
        EnvMode(GL_ADD);
        break;
    case 4:
        EnvMode(GL_COMBINE);
        EnvF(GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
        break;
    case 5:
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
        break;
    // The environment colour is not set in this case, so GL_BLEND uses whatever colour the unit
    // already holds.
    case 6:
        EnvMode(GL_BLEND);
        break;
    case 7:
        EnvMode(GL_COMBINE);
        EnvF(GL_COMBINE_RGB, GL_SUBTRACT);
        EnvF(GL_SOURCE0_RGB, GL_PREVIOUS);
        EnvF(GL_SOURCE1_RGB, GL_TEXTURE);
        break;
    // GL_INTERPOLATE gives texture * f + previous * (1 - f), with f the constant's alpha: a
    // multitex_factor of 0.25 gives a quarter texture and three quarters previous.
    case 8:
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        EnvMode(GL_COMBINE);
        EnvF(GL_COMBINE_RGB, GL_INTERPOLATE);
        EnvF(GL_SOURCE0_RGB, GL_TEXTURE);
        EnvF(GL_OPERAND0_RGB, GL_SRC_COLOR);
        EnvF(GL_SOURCE1_RGB, GL_PREVIOUS);
        EnvF(GL_OPERAND1_RGB, GL_SRC_COLOR);
        EnvF(GL_SOURCE2_RGB, GL_CONSTANT);
        EnvF(GL_OPERAND2_RGB, GL_SRC_ALPHA);
        break;
    case 9:
        // At most MAX_ENV entries are used even when no_env is larger. Entries with pname 0 are
        // skipped, the scales take the float value, and the environment colour always takes the
        // constant built from multitex_factor, never a value from the table.
        for (int i = 0; i < t.no_env && i < Texture::MAX_ENV; ++i) {
            GLenum target = static_cast<GLenum>(t.env_target[i]);
            GLenum pname = static_cast<GLenum>(t.env_pname[i]);
            if (pname == 0) continue;
            if (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE)
                glTexEnvf(target, pname, t.env_float[i]);
            else if (pname == GL_TEXTURE_ENV_COLOR)
                glTexEnvfv(target, pname, constant);
            else
                glTexEnvf(target, pname, static_cast<float>(t.env_int[i]));
        }
        break;
    default:
        EnvMode(GL_MODULATE);
        break;
    }
}

void TextureLayerOn(int unit, const Texture& t, unsigned int name, const TextureLayerCoords& coords,
                    bool& tex_gen_used) {
    // Both the server and the client unit are selected, because the coordinate array state and
    // pointer set below belong to the client unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);

    // Only switches the alpha test on or off; its function and reference value are left as they
    // are.
    if (t.flags & FLAG_MASKED)
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);

    if (t.flags & FLAG_MIPMAPPED) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (t.flags & FLAG_CLAMP_U) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (t.flags & FLAG_CLAMP_V) ? GL_CLAMP_TO_EDGE : GL_REPEAT);

    // Sphere mapping generates S and T only. When the layer is not also a cube, cube mapping and R
    // generation are switched off in case an earlier layer left them on.
    if (t.flags & FLAG_SPHERE) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        if (!(t.flags & FLAG_CUBE)) {
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_R);
        }
        tex_gen_used = true;
    }
    // The same GL name is bound to the cube target, so a cube texture's name serves both targets.
    // A cube_mode other than 1 or 2 keeps whatever generation mode the unit had before.
    if (t.flags & FLAG_CUBE) {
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
        if (t.cube_mode == 1)
            SetGenMode(GL_REFLECTION_MAP);
        else if (t.cube_mode == 2)
            SetGenMode(GL_NORMAL_MAP);
        tex_gen_used = true;
    } else if (!(t.flags & FLAG_SPHERE) && tex_gen_used) {
        // An earlier layer of this surface left generation on; this unit needs none.
        GenerationOff();
    }

    ApplyTextureEnv(t);

    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Any non-zero coords selects the second set.
    int set = t.coords != 0 ? 1 : 0;
    // Two values a vertex are read, also from a set that holds three.
    if (coords.use_buffers) {
        // The buffer stays bound to GL_ARRAY_BUFFER after the call, and the pointer is offset 0
        // into it.
        glBindBuffer(GL_ARRAY_BUFFER, coords.buffer[set]);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    } else {
        glTexCoordPointer(2, GL_FLOAT, 0, coords.array[set]);
    }

    // The transforms compose in call order, so coordinates are scaled first, then rotated about
    // the origin, then translated. With u_scale 2, angle 90 and u_pos 0.5, the point (1, 0)
    // becomes (2, 0), then (0, 2), then (0.5, 2). The matrix mode is left at GL_TEXTURE.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (t.u_pos != 0 || t.v_pos != 0) glTranslatef(t.u_pos, t.v_pos, 0);
    if (t.angle != 0) glRotatef(t.angle, 0, 0, 1);
    if (t.u_scale != 1 || t.v_scale != 1) glScalef(t.u_scale, t.v_scale, 1);
    if (t.flags & FLAG_SPHERE) glScalef(1, -1, -1);
    if (t.flags & FLAG_CUBE) {
        glScalef(1, -1, -1);
        // Reflection and normal vectors come in eye space: the transposed view rotation turns them back into
        // world space.
        float view[16];
        // Whatever the modelview holds at the moment of this call is used. Only its upper 3 x 3 is
        // transposed and its translation dropped, which inverts it exactly when that part is a
        // pure rotation.
        glGetFloatv(GL_MODELVIEW_MATRIX, view);
        float inverse[16] = {view[0], view[4], view[8],  0, view[1], view[5], view[9], 0,
                             view[2], view[6], view[10], 0, 0,       0,       0,       1};
        glMultMatrixf(inverse);
    }
}

// Each unit below layers is selected and reset. The coordinate array is disabled only once, after
// the loop, so only the last selected client unit loses it; with layers 0, the disable falls on
// whichever client unit was active.
void TextureLayersOff(int layers, bool tex_gen_used) {
    for (int k = 0; k < layers; ++k) {
        glActiveTexture(GL_TEXTURE0 + k);
        glClientActiveTexture(GL_TEXTURE0 + k);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        if (tex_gen_used) GenerationOff();
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
