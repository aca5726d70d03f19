/*
 * Gives the program's millisecond clock: real time since start-up from the steady clock or, with
 * the fixed clock on, the frame count as whole sixtieths of a second. Also sleeps and formats
 * local date and time.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace platform {
namespace {
using Steady = std::chrono::steady_clock;
const Steady::time_point start = Steady::now();
bool fixedOn = false;
int64_t fixedFrames = 0;
} // namespace

int MilliSecs() {
    // Whole frames of 1000/60 ms, so 60 frames are exactly one second.
    if (fixedOn) return static_cast<int>(static_cast<uint32_t>(fixedFrames * 1000 / 60));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
    return static_cast<int>(static_cast<uint32_t>(ms));
}

void Delay(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string CurrentDate(const std::string& format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    size_t n = std::strftime(text, sizeof text, format.c_str(), &local);
    return std::string(text, n);
}

std::string CurrentTime() {
    return CurrentDate("%H:%M:%S");
}

void SetFixedClock(bool on) {
    // Turning it on from off restarts at frame 0; turning it on again while on keeps the count.
    if (on && !fixedOn) fixedFrames = 0;
    fixedOn = on;
}
bool FixedClock() {
    return fixedOn;
}
void AdvanceFixedClock() {
    if (fixedOn) ++fixedFrames;
}

} // namespace platform
