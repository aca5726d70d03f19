/*
 * Sets up the display and prints overlay text. Graphics3D turns its arguments into the TGlobal
 * values, opens the GL context or checks that one is current, and then runs the engine's graphics
 * start-up. A failure is stored in last_error for Graphics3DError. Text either hands its arguments
 * to the installed sink or draws them with fixed GL state in the colour TextColor stored.
 * InitGlimmerackModule starts the modules it depends on behind the module_ready flag, which
 * ResetGlimmerackModule clears.
 */
#include "Glimmerack/Glimmerack.h"

#include "Glimmerack/TDebug.h"
#include "engine/api/Functions.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TGlobalGraphics.h"
#include "inc/THardwareInfo.h"
#include "inc/Tessaloom.h"
#include "platform/DebugLog.h"
#include "platform/GL.h"
#include "platform/GLContext.h"
#include "platform/Graphics.h"
#include "stbimageloader/StbImageLoader.h"

namespace {
bool module_ready = false;
std::string last_error;
std::function<void(int, int, const std::string&)> text_sink;

bool Fail(const std::string& message) {
    last_error = message;
    platform::DebugLog(message);
    return false;
}
} // namespace

bool Graphics3D(int width, int height, int depth, int mode, int rate, int flags, int usecanvas) {
    // Other negative or positive values pass through unchanged; only -1 and -2 are replaced.
    if (flags == -1)
        flags = 62;
    else if (flags == -2)
        flags = 30;
    // Only mode 1 keeps a depth, and there 0 asks for the desktop's depth; every other mode forces
    // 0.
    if (mode == 1) {
        if (depth == 0) depth = platform::DesktopDepth();
    } else {
        depth = 0;
    }
    TGlobal::InitGlobals();
    *TGlobal::width = width;
    *TGlobal::height = height;
    *TGlobal::depth = depth;
    *TGlobal::Mode = mode;
    *TGlobal::rate = rate;
    platform::SetGraphicsDriver(platform::GL2DDriver(), flags);
    if (!usecanvas) {
        TGlobal::gfx = platform::Graphics(width, height, depth, rate, flags);
        // A new context starts with empty stacks: no saved 2D state is on them.
        TFlensk2D::ForgetSavedState();
        if (!TGlobal::gfx) return Fail("Graphics3D: the graphics context could not be opened");
    } else if (platform::GLVersionText().empty()) {
        TFlensk2D::ForgetSavedState();
        return Fail("Graphics3D: no graphics context is current for the canvas");
    }
    TGlobalGraphics::GraphicsInit();
    Graphics3D_(width, height, depth, mode, rate);
    // Success clears the message, so Graphics3DError only ever reports a failure that has not been
    // followed by a success.
    last_error.clear();
    return true;
}

const std::string& Graphics3DError() {
    return last_error;
}

void SetTextSink(std::function<void(int, int, const std::string&)> sink) {
    text_sink = std::move(sink);
}

void Text(int x, int y, const std::string& txt) {
    if (text_sink) {
        text_sink(x, y, txt);
        return;
    }
    // With VBO support, texture unit 0 is selected for both server and client state before
    // drawing.
    if (THardwareInfo::VBOSupport) {
        glActiveTextureARB(GL_TEXTURE0);
        glClientActiveTextureARB(GL_TEXTURE0);
    }
    glDisable(GL_LIGHTING);
    glColor3ub(TGlobal::txt_r, TGlobal::txt_g, TGlobal::txt_b);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    platform::GLDrawText(txt, x, y);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

void TextColor(uint8_t r, uint8_t g, uint8_t b) {
    TGlobal::txt_r = r;
    TGlobal::txt_g = g;
    TGlobal::txt_b = b;
}

int InitGlimmerackModule() {
    // Later calls return at once until ResetGlimmerackModule clears the flag.
    if (module_ready) return 0;
    module_ready = true;
    InitTessaloomModule();
    InitStbImageLoaderModule();
    THardwareInfo::InitStatics();
    TDebug::InitStatics();
    return 0;
}

void ResetGlimmerackModule() {
    module_ready = false;
}
