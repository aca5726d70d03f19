// The window's start when the display refuses the first connections: a start that a later try rescues says
// nothing, and a display that never answers is said once, after the last try.
#include "platform/DebugLog.h"
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform {
/// Puts a stand-in in place of the video system's start.
struct WindowPeer {
    static void SetStart(int (*start)()) { Window::startVideo_ = start; }
    static int (*Start())() { return Window::startVideo_; }
};
} // namespace platform

namespace {
using namespace platform;

/// Tries made so far, and how many are refused before the display answers.
int tries = 0;
int refusals = 0;

/// A display that refuses the first connections and then answers; the off-screen driver stands in for the
/// X server that answers, so the window really opens.
int RefuseFirstTries() {
    if (++tries <= refusals) return SDL_SetError("x11 not available");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

/// Sets an environment variable (null unsets it) and puts the old value back at the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(WindowStart, FailureIsSaidOnlyOnceEveryTryHasFailed) {
    const int allTries = 1 + int(std::size(kVideoStartRetryMs));
    struct Row {
        const char* display; // null: unset
        int refusals;
        bool opens;
        int tries;
        const char* said; // the advice on the error stream, or null for none
    };
    const Row rows[] = {
        // Refused right after the launcher's window went, answering on the last try: silent.
        {":95", allTries - 1, true, allTries, nullptr},
        {":95", allTries, false, allTries, "No display can be opened: no display server answers at DISPLAY=:95."},
        // Nothing named that could answer later: said at once.
        {nullptr, allTries, false, 1, "No display can be opened: DISPLAY is not set."},
    };
    const auto realStart = WindowPeer::Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("DISPLAY=") + (row.display ? row.display : "(unset)") + ", " +
                     std::to_string(row.refusals) + " refusals");
        // No driver named: only drivers that show a window are asked for, the case that gives the advice.
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr), display("DISPLAY", row.display),
            wayland("WAYLAND_DISPLAY", nullptr);
        tries = 0;
        refusals = row.refusals;
        WindowPeer::SetStart(RefuseFirstTries);
        std::vector<std::string> log;
        SetDebugLogSink([&log](const std::string& line) { log.push_back(line); });
        WindowSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.hidden = true;

        testing::internal::CaptureStderr();
        std::unique_ptr<Window> window = Window::Open(settings);
        const std::string err = testing::internal::GetCapturedStderr();
        const bool opened = window != nullptr;
        window.reset();
        SetDebugLogSink({});
        WindowPeer::SetStart(realStart);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);

        EXPECT_EQ(opened, row.opens);
        EXPECT_EQ(tries, row.tries);
        int startFailures = 0;
        for (const std::string& line : log)
            startFailures += Count(line, "The video system could not start");
        EXPECT_EQ(startFailures, row.opens ? 0 : 1);
        EXPECT_EQ(Count(err, "No display can be opened"), row.said ? 1 : 0) << err;
        if (row.said) {
            EXPECT_NE(err.find(row.said), std::string::npos) << err;
            EXPECT_NE(err.find("Set DISPLAY"), std::string::npos) << err;
        }
    }
}

} // namespace
