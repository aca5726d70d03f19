#pragma once
// TGlobal's display type functions: the GL set-up that runs once the graphics context is open.
#include "inc/TObject.h"

/// Holder of TGlobal's display type functions; it has no instances.
class TGlobalGraphics : public TObject {
public:
    /// The default texture filter, GL entry points, the capability probe, buffer-object use, the saved 2D
    /// state, then the 3D start state with its fixed settings. Needs a current context. Returns 0.
    static int GraphicsInit();
    /// Turns on the engine's 3D states and client arrays. Returns 0.
    static int EnableStates();
    /// The fixed light-model, depth, hint and alpha settings of the 3D view (also restored by End2D).
    static void FixedSettings();
    /// Logs the status of the framebuffer bound to target, in words. Returns 0 whatever the status.
    static int CheckFramebufferStatus(int target);
};
