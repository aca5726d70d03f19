/*
 * Sets up GL once a context is current and reports framebuffer status. GraphicsInit runs its steps
 * in a fixed order: texture filter, entry points, capability probe, buffer-object switch and saved
 * 2D state, then the 3D states from EnableStates and the settings from FixedSettings.
 * CheckFramebufferStatus only logs.
 */
#include "inc/TGlobalGraphics.h"

#include "engine/api/Functions.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/THardwareInfo.h"
#include "platform/DebugLog.h"
#include "platform/GL.h"
#include "platform/GLContext.h"

#include <string>

int TGlobalGraphics::GraphicsInit() {
    // Flags 9 (colour and mipmaps) for every texture path.
    TextureFilter_("", 9);
    platform::LoadGLEntryPoints();
    THardwareInfo::GetInfo();
    // This must follow GetInfo, which sets VBOSupport. It is skipped while InitGlobals has not yet
    // bound the pointer.
    if (TGlobal::vbo_enabled) *TGlobal::vbo_enabled = THardwareInfo::VBOSupport;
    TFlensk2D::DisplayOpened();
    // DisplayOpened must come first, or SaveState would refuse to save. The state saved is the
    // context's own, taken before the 3D states below are turned on.
    TFlensk2D::SaveState();
    EnableStates();
    FixedSettings();
    return 0;
}

int TGlobalGraphics::EnableStates() {
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_NORMALIZE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    return 0;
}

void TGlobalGraphics::FixedSettings() {
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
}

int TGlobalGraphics::CheckFramebufferStatus(int target) {
    GLenum status = 0;
    // Without the extension entry point, status stays 0, which no case matches, so the log reads
    // "FBO unsuccessful: 0".
    if (glCheckFramebufferStatusEXT) status = glCheckFramebufferStatusEXT(static_cast<GLenum>(target));
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT:
        platform::DebugLog("FBO created");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        platform::DebugLog("Incomplete attachment");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        platform::DebugLog("Missing attachment");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        platform::DebugLog("Incomplete dimensions");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        platform::DebugLog("Incomplete formats");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        platform::DebugLog("Incomplete draw buffer");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        platform::DebugLog("Incomplete read buffer");
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        platform::DebugLog("Type is not Supported");
        break;
    default:
        platform::DebugLog("FBO unsuccessful: " + std::to_string(status));
        break;
    }
    return 0;
}
