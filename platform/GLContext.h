#pragma once
#include <string>

namespace platform {

/// Loads the GL entry points and extension flags for the context that is current. Returns false (and logs
/// why) when they could not be loaded.
bool LoadGLEntryPoints();

/// The GL_VERSION text of the current context, or "" when there is none.
std::string GLVersionText();

/// True when the current context lists the named extension.
bool HasGLExtension(const char* name);

} // namespace platform
