#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace platform {

/// The pauses before each further try to start the video system (750 ms in all). An X server can refuse a
/// connection that comes right after another client of the program (the launcher's window) has gone, and take
/// it a moment later.
inline constexpr int kVideoStartRetryMs[] = {50, 100, 200, 400};

/// How a window is opened.
struct WindowSettings {
    int width = 640;
    int height = 480;
    std::string title;
    bool fullscreen = false;
    /// Opened without being shown (tests and off-screen drawing).
    bool hidden = false;
};

/// One window with its OpenGL compatibility context (24-bit depth, 8-bit stencil, double-buffered) and the GL
/// entry points loaded. Closing it (or destroying it) releases the context and the window.
class Window {
public:
    /// Opens the window and makes its context current; null, with a debug-log line, when that fails. Unless
    /// SDL_VIDEODRIVER names a driver, only drivers that show a window are tried, and when no display answers a
    /// line on the error stream says so in both builds. While a display is named, a refused start of the video
    /// system is tried again after each pause of kVideoStartRetryMs; the failure is said only once every try
    /// has failed, so a start that a later try rescues says nothing.
    static std::unique_ptr<Window> Open(const WindowSettings& settings);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void MakeCurrent();
    /// Shows the back buffer.
    void Swap();
    /// Asks for vertical sync (1) or none (0); false when the driver refuses. Never rely on it for pacing.
    bool SetSwapInterval(int interval);
    /// Size of the drawable area in pixels.
    int Width() const;
    int Height() const;
    bool IsOpen() const { return window_ != nullptr; }
    /// The SDL window, for the rest of the platform layer (null once closed).
    SDL_Window* Handle() const { return window_; }
    void Close();

private:
    /// Lets tests stand in for the video system's start, to refuse the first tries.
    friend struct WindowPeer;
    /// Starts the video system: 0 when it started, as SDL_InitSubSystem.
    static int (*startVideo_)();

    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace platform
