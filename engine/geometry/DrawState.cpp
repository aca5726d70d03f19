/*
 * Turns a brush's settings into fixed-function GL state for one draw. SetFullBright and
 * SetVertexColours check Global::fx1 and fx2 and call GL only when the cached value changes, so
 * those caches must match the real client state. SuspendFog returns true only when it turned fog
 * off, leaving the caller to turn it back on.
 */
#include "engine/geometry/DrawState.h"
#include "engine/core/Global.h"
#include "platform/GL.h"

void SetBlendFunc(int blend) {
    // Blend 6, set by BrushGLBlendFunc, and any other value fall to default and keep whatever
    // function is current.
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
    default:
        break;
    }
}

void SetFullBright(bool on) {
    // Comparing against exactly 1 and 0 means a cached value that is neither forces the GL call in
    // both directions.
    if (on && Global::fx1 != 1) {
        Global::fx1 = 1;
        glDisableClientState(GL_NORMAL_ARRAY);
    } else if (!on && Global::fx1 != 0) {
        Global::fx1 = 0;
        glEnableClientState(GL_NORMAL_ARRAY);
    }
}

void SetAmbientLight(bool full_bright) {
    float ambient[4] = {Global::ambient_red, Global::ambient_green, Global::ambient_blue, 1};
    if (full_bright) ambient[0] = ambient[1] = ambient[2] = 1;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void SetVertexColours(bool on) {
    if (on && Global::fx2 != 1) {
        Global::fx2 = 1;
        glEnableClientState(GL_COLOR_ARRAY);
        glEnable(GL_COLOR_MATERIAL);
    } else if (!on && Global::fx2 != 0) {
        Global::fx2 = 0;
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_COLOR_MATERIAL);
    }
}

bool SuspendFog(int fx) {
    // Both the fx bit 8 and fog_enabled equal to exactly 1 are needed.
    if (!(fx & 8) || Global::fog_enabled != 1) return false;
    glDisable(GL_FOG);
    return true;
}

void SetCulling(int fx) {
    if (fx & 16)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
}

void SetDepthForOrder(int order) {
    glDisable(GL_ALPHA_TEST);
    if (order != 0) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
}

void SetMaterialColour(unsigned int face, const float colour[4], float shine) {
    const float specular[4] = {shine, shine, shine, shine};
    glMaterialfv(face, GL_AMBIENT, colour);
    glMaterialfv(face, GL_DIFFUSE, colour);
    glMaterialfv(face, GL_SPECULAR, specular);
    // Shininess is always 100; shine only sets the specular colour.
    glMaterialf(face, GL_SHININESS, 100);
    glColor4fv(colour);
}
