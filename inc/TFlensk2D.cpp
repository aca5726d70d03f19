#include "inc/TFlensk2D.h"

#include "engine/api/RuntimeError.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TGlobalGraphics.h"
#include "inc/THardwareInfo.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "platform/DebugLog.h"
#include "platform/GL.h"
#include "platform/Graphics.h"

namespace {

int saved_states = 0;
bool display_open = false;

// The colour matrix stack exists only where the driver lists ARB_imaging (GLEW's own flag can claim it when
// the driver does not). Without it glMatrixMode(GL_COLOR) fails and the push or pop would land on the texture
// stack instead.
bool HasColorMatrix() {
    return THardwareInfo::HasExtension("GL_ARB_imaging");
}

const GLenum kMatrixModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};

int Begin2DVersion(int version) {
    if (version != 0 && version != 1) return 0;
    int x = 0, y = 0, w = 0, h = 0;
    if (version == 1) platform::GetViewport(x, y, w, h);
    if (!TFlensk2D::RestoreState()) return 0;
    if (version == 0) return 0;

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    const int width = TGlobal::width ? *TGlobal::width : platform::GraphicsWidth();
    const int height = TGlobal::height ? *TGlobal::height : platform::GraphicsHeight();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top-left origin, y downwards.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    platform::SetViewport(x, y, w, h);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = 0; unit < units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
    }
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    return 0;
}

int End2DVersion(int version) {
    if (version != 0 && version != 1) return 0;
    if (!TFlensk2D::SaveState()) return 0;
    TGlobalGraphics::EnableStates();
    glDisable(GL_TEXTURE_2D);
    if (TGlobal::alpha_enable) *TGlobal::alpha_enable = 0;
    if (TGlobal::blend_mode) *TGlobal::blend_mode = 1;
    if (TGlobal::fx1) *TGlobal::fx1 = 0;
    // The vertex-colour cache at 1 stands for the colour array and colour material both on. The 2D state just
    // saved may have colour material off, and a renderer that finds the cache at 1 turns nothing on: a model
    // with vertex colours drawn first would light its plain material instead of its colours.
    if (TGlobal::fx2) *TGlobal::fx2 = 1;
    glEnable(GL_COLOR_MATERIAL);
    TGlobalGraphics::FixedSettings();
    if (TGlobal::camera_in_use) {
        for (const auto& cam : TCamera::cam_list) {
            if (cam.get() != TGlobal::camera_in_use.get()) continue;
            // cam_list holds live cameras only: a camera freed with its parent left it.
            if (cam->exists) TGlobal::camera_in_use->UpdateFog();
            break;
        }
    }
    return 0;
}

} // namespace

bool TFlensk2D::SaveState() {
    if (!display_open) {
        platform::DebugLog("End2D: no display is open; nothing pushed");
        return false;
    }
    if (saved_states > 0) {
        platform::DebugLog("End2D: the 2D state is saved already (End2D without Begin2D); nothing pushed");
        return false;
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    for (GLenum mode : kMatrixModes) {
        glMatrixMode(mode);
        glPushMatrix();
    }
    if (HasColorMatrix()) {
        glMatrixMode(GL_COLOR);
        glPushMatrix();
    }
    saved_states = 1;
    return true;
}

bool TFlensk2D::RestoreState() {
    if (saved_states == 0) {
        platform::DebugLog("Begin2D: no 2D state is saved (Begin2D without End2D, or before Graphics3D); "
                           "nothing popped");
        return false;
    }
    glPopClientAttrib();
    glPopAttrib();
    for (GLenum mode : kMatrixModes) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    if (HasColorMatrix()) {
        glMatrixMode(GL_COLOR);
        glPopMatrix();
    }
    saved_states = 0;
    return true;
}

int TFlensk2D::SavedStates() {
    return saved_states;
}

void TFlensk2D::ForgetSavedState() {
    saved_states = 0;
    display_open = false;
}

void TFlensk2D::DisplayOpened() {
    display_open = true;
}

#if !GRELMOTH_EARLIER_REVISION
int TFlensk2D::Begin2D(int version) {
    return Begin2DVersion(version);
}
int TFlensk2D::End2D(int version) {
    return End2DVersion(version);
}

int Begin2D(int version) {
    return TFlensk2D::Begin2D(version);
}
int End2D(int version) {
    return TFlensk2D::End2D(version);
}
#else
int TFlensk2D::Begin2D() {
    return Begin2DVersion(1);
}
int TFlensk2D::End2D() {
    return End2DVersion(1);
}
int TFlensk2D::Begin2DEx() {
    return Begin2DVersion(1);
}
int TFlensk2D::End2DEx() {
    return End2DVersion(1);
}

// The earlier revision's switch takes no version: every call does what version 1 does.
int Begin2D(int /*version*/) {
    return TFlensk2D::Begin2D();
}
int End2D(int /*version*/) {
    return TFlensk2D::End2D();
}
#endif

int CopyList(TList<TEntity>& list) {
    TGlobal::CopyList(list);
    return 0;
}

#if !GRELMOTH_EARLIER_REVISION
int Mipmaps(const std::shared_ptr<TTexture>& tex) {
    Require(tex != nullptr, "Mipmaps", kNullObjectError);
    tex->Mipmaps();
    return 0;
}
#endif

int AddSurface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TSurface>& surf, int anim_surf) {
    Require(mesh != nullptr, "AddSurface", kNullObjectError);
    mesh->MeshListAdd(anim_surf ? mesh->anim_surf_list : mesh->surf_list, surf);
    return 0;
}
