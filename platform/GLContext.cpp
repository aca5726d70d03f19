#include "platform/GLContext.h"
#include "platform/DebugLog.h"
#include "platform/GL.h"

namespace platform {

bool LoadGLEntryPoints() {
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // Debian's GLEW is built for GLX only: under an EGL context it reports "no GLX display" after it has
    // already loaded every entry point and extension flag, so that result counts as success too.
    if (result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY) return true;
    DebugLog(std::string("GL entry points could not be loaded: ") +
             reinterpret_cast<const char*>(glewGetErrorString(result)));
    return false;
}

std::string GLVersionText() {
    const GLubyte* text = glGetString(GL_VERSION);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool HasGLExtension(const char* name) {
    return glewIsSupported(name) == GL_TRUE;
}

} // namespace platform
