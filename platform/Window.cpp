#include "platform/Window.h"
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/GLContext.h"
#include "platform/Termination.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

namespace platform {

namespace {

/// With no video driver named, the video system falls back to drivers that show nothing when no display answers,
/// and the program would wait for ever for a click on a window nobody sees. Then only drivers that show a window
/// are tried; true when that choice was made here.
bool AskForVisibleDrivers() {
    if (EnvSetting("SDL_VIDEODRIVER")) return false;
    // Without a runtime folder the Wayland client library can find no server, and complains on the terminal.
    const char* drivers = EnvSetting("WAYLAND_DISPLAY") || EnvSetting("XDG_RUNTIME_DIR") ? "x11,wayland" : "x11";
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE);
    return true;
}

/// Says, in both builds, that no display answered and what to do about it. The run script starts a virtual
/// display only when DISPLAY is unset.
void SayNoDisplay() {
    const char* display = EnvSetting("DISPLAY");
    if (!display)
        std::fprintf(stderr, "No display can be opened: DISPLAY is not set. Set DISPLAY to a running X server, or "
                             "start the game with tools/run.sh, which runs it on a virtual display.\n");
    else
        std::fprintf(stderr,
                     "No display can be opened: no display server answers at DISPLAY=%s. Set DISPLAY to a running X "
                     "server, or unset it and start the game with tools/run.sh, which runs it on a virtual "
                     "display.\n",
                     display);
}

/// The video system's start as the program makes it.
int StartVideoSystem() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

/// Starts the video system through start, trying again after each pause while a display is named: a refusal
/// may pass, but with none named nothing will answer later. False once every try has failed, SDL's error
/// holding the last try's reason.
bool StartVideo(int (*start)()) {
    if (start() == 0) return true;
    if (!EnvSetting("DISPLAY") && !EnvSetting("WAYLAND_DISPLAY")) return false;
    for (int pause : kVideoStartRetryMs) {
        // A stop asked for meanwhile is not kept waiting.
        if (StopSignal()) return false;
        Delay(pause);
        if (start() == 0) return true;
    }
    return false;
}

void AskForContext() {
    // A compatibility context: the engine draws with the fixed-function pipeline.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
} // namespace

int (*Window::startVideo_)() = StartVideoSystem;

std::unique_ptr<Window> Window::Open(const WindowSettings& settings) {
    const bool visibleOnly = AskForVisibleDrivers();
    if (!StartVideo(startVideo_)) {
        DebugLog(std::string("The video system could not start: ") + SDL_GetError());
        if (visibleOnly) SayNoDisplay();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    AskForContext();
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  settings.width, settings.height, flags);
    if (!w->window_) {
        DebugLog(std::string("The window could not open: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        DebugLog(std::string("The GL context could not be made: ") + SDL_GetError());
        w->Close();
        return nullptr;
    }
    // Again for each window, once the video system and the GL driver have connected: either may have set a
    // handler of its own on the way.
    WatchDisplayConnection();
    if (!LoadGLEntryPoints()) {
        w->Close();
        return nullptr;
    }
    return w;
}

Window::~Window() {
    Close();
}

void Window::MakeCurrent() {
    if (window_) SDL_GL_MakeCurrent(window_, context_);
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

bool Window::SetSwapInterval(int interval) {
    return window_ && SDL_GL_SetSwapInterval(interval) == 0;
}

int Window::Width() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::Close() {
    if (!window_) return;
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace platform
