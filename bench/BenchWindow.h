#pragma once
// The hidden off-screen window and GL context the drawing benchmarks share, opened once per program.
#include "engine/core/Global.h"
#include "platform/Window.h"

#include <cstdlib>
#include <memory>

/// The benchmark program's window (null when none could be opened), with the engine's GL start state set.
inline platform::Window* SharedWindow(const char* title) {
    static std::unique_ptr<platform::Window> window = [title] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        platform::WindowSettings settings;
        settings.width = 320;
        settings.height = 240;
        settings.title = title;
        settings.hidden = true;
        auto w = platform::Window::Open(settings);
        if (w) {
            Global::width = w->Width();
            Global::height = w->Height();
            Global::Graphics3D();
        }
        return w;
    }();
    return window.get();
}
