#pragma once
#include <string>

namespace platform {

/// Milliseconds on a clock that starts near 0 with the program, as a 32-bit integer (it wraps like the
/// system's). With the fixed clock on, it moves only at each Flip, by 16.667 ms.
int MilliSecs();
/// The same clock under the name the game calls it by.
inline int timeGetTime() {
    return MilliSecs();
}
/// Sleeps for ms milliseconds.
void Delay(int ms);
/// The local date formatted by strftime (default "%d %b %Y", English month names).
std::string CurrentDate(const std::string& format = "%d %b %Y");
/// The local time as "%H:%M:%S".
std::string CurrentTime();

/// Turns the fixed clock on or off (GRELMOTH_FIXED_CLOCK=1 turns it on at start-up).
void SetFixedClock(bool on);
bool FixedClock();
/// One frame's step of the fixed clock; Flip calls it.
void AdvanceFixedClock();

} // namespace platform
