/*
 * Builds stencil masks from meshes and uses them to clear a screen region and confine later
 * drawing to it. CreateStencil reads the stencil depth and registers the stencil in live;
 * StencilMesh moves meshes out of the scene walk into the stencil's two parallel lists; the
 * setters hold the clear's colour, alpha, modes and test. UseStencil draws the mask into the
 * stencil buffer, clears the region with a screen-filling quad and leaves the test enabled.
 * ForgetEntity and ClearStencils keep live consistent as entities and the scene are freed.
 */
#include "engine/geometry/Stencil.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "platform/GL.h"

int Stencil::stencil_mid = 0;
std::list<Stencil*> Stencil::live;

// stencil_mid is recomputed on every creation and shared by all stencils.
Stencil* Stencil::CreateStencil() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    stencil_mid = (bits - 1) ^ 2;
    auto* stencil = new Stencil();
    live.push_back(stencil);
    return stencil;
}

void Stencil::FreeStencil(Stencil* stencil) {
    if (!stencil) return;
    // Only the stencil's own lists go; the mask meshes are not freed.
    live.remove(stencil);
    stencil->meshes.clear();
    stencil->modes.clear();
    delete stencil;
}

void Stencil::StencilMesh(Stencil* stencil, Mesh* mesh, int mode) {
    if (!stencil || !mesh) return;
    // A mesh without a parent is looked for in the root's child list; its parent pointer is left
    // as it was.
    Entity* holder = mesh->parent ? mesh->parent : static_cast<Entity*>(Global::root_ent);
    if (holder) holder->child_list.remove(mesh);
    stencil->meshes.push_back(mesh);
    stencil->modes.push_back(mode);
}

void Stencil::StencilClsColor(float red, float green, float blue) {
    constexpr float kStep = 0.003921569f;
    cls_r = red * kStep;
    cls_g = green * kStep;
    cls_b = blue * kStep;
}

void Stencil::StencilClsMode(int color, int zbuffer) {
    cls_color = color != 0 ? 1 : 0;
    cls_zbuffer = zbuffer != 0 ? 1 : 0;
}

void Stencil::StencilAlpha(float a) {
    alpha = a;
}

void Stencil::StencilMode(int ref, int func) {
    stencil_ref = ref;
    stencil_func = func;
}

void Stencil::UseStencil(Stencil* stencil) {
    if (!stencil) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    // Every count starts from stencil_mid, so decrements stay above zero.
    glClearStencil(stencil_mid);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    // The masks are plain positions: other arrays could be read past the ends of a mesh's.
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    // modes runs in step with meshes, one mode per mesh.
    auto mode = stencil->modes.begin();
    for (Mesh* mesh : stencil->meshes) {
        switch (*mode++) {
        case 1:
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            mesh->UpdateShadow();
            break;
        case -1:
            glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            mesh->UpdateShadow();
            break;
        // Mode 2 first draws back faces to decrement, then front faces to increment, so the count
        // rises only where front faces are not matched by back faces; -2 does the reverse.
        case 2:
            glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            glCullFace(GL_FRONT);
            mesh->UpdateShadow();
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            glCullFace(GL_BACK);
            mesh->UpdateShadow();
            break;
        case -2:
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            glCullFace(GL_FRONT);
            mesh->UpdateShadow();
            glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            glCullFace(GL_BACK);
            mesh->UpdateShadow();
            break;
        // Any other mode draws the mesh with the last stencil operation set, which is an increment
        // unless an earlier mode changed it.
        default:
            mesh->UpdateShadow();
            break;
        }
    }

    // With cls_color 0 only alpha is written, so the clear leaves the colour untouched.
    if (stencil->cls_color == 1)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    else
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    static const GLenum kFuncs[4] = {GL_NOTEQUAL, GL_EQUAL, GL_LEQUAL, GL_GEQUAL};
    // Example: ref 1 with func 1 passes where the count is stencil_mid + 1, that is one more
    // incrementing mesh than decrementing.
    if (stencil->stencil_func >= 0 && stencil->stencil_func <= 3)
        glStencilFunc(kFuncs[stencil->stencil_func], stencil_mid + stencil->stencil_ref, ~0u);
    // The clear quad must not change the counts it is tested against.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    // With both matrices reset, the ortho maps 0 to 1 onto the whole viewport, with y downwards.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, 0, 1);

    // StencilClsColor has already scaled the clear colour from 0 to 255 down to 0 to 1.
    const float ambient[4] = {stencil->cls_r, stencil->cls_g, stencil->cls_b, stencil->alpha};
    const float diffuse[4] = {0, 0, 0, 0.5f};
    const float specular[4] = {0, 0, 0, 0.5f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 0);
    if (stencil->alpha < 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (stencil->cls_zbuffer == 1) {
        // A depth range of 1 to 1 with an always-passing test writes the far depth, which clears
        // depth inside the region.
        glDepthRange(1, 1);
        glDepthFunc(GL_ALWAYS);
        glColor4f(0, 0, 0, 1);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // The current colour would stand in for the clear's material while vertex colours are on.
    glDisable(GL_COLOR_MATERIAL);

    static const float quad[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

    // Depth is set back to a range of 0 to 1 with a less-or-equal test.
    if (stencil->cls_zbuffer == 1) {
        glDepthRange(0, 1);
        glDepthFunc(GL_LEQUAL);
    } else {
        glEnable(GL_DEPTH_TEST);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (stencil->cls_color == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Blending and the client arrays were changed behind the renderers' backs.
    Global::ResetRenderCaches();
}

void Stencil::ForgetEntity(Entity* entity) {
    for (Stencil* stencil : live) {
        auto mode = stencil->modes.begin();
        // Erasing returns the next element of each list, so both iterators stay paired.
        for (auto it = stencil->meshes.begin(); it != stencil->meshes.end();) {
            if (*it == entity) {
                it = stencil->meshes.erase(it);
                mode = stencil->modes.erase(mode);
                continue;
            }
            // A mask mesh is off its parent's child list, so the parent's freeing would leave it pointing there.
            if ((*it)->parent == entity) (*it)->parent = nullptr;
            ++it;
            ++mode;
        }
    }
}

void Stencil::ClearStencils() {
    // FreeStencil takes the front out of live, so the loop ends once every stencil has been freed.
    while (!live.empty())
        FreeStencil(live.front());
    stencil_mid = 0;
}
