#pragma once
// The launcher window shown before the game opens its own, and the window icon.
#include "platform/Platform.h"

#include <string>
#include <vector>

/// The launcher: a picture with looping music until the left mouse button is clicked.
struct Launcher {
    static inline platform::ChannelPtr Music;
    static inline platform::ImagePtr BG;

    /// The start values (none).
    static void InitStatics();
    /// Opens the launcher's window and starts its music (silent when the music file is missing).
    static void Init();
    /// Shows the picture until a click; a close request ends the program. Then stops the music and closes the
    /// window.
    static void Run();
};

/// Gives the window its small icon; only the earlier revision carries one.
void SetIcon();

/// The four lines of the crash screen for a reason.
std::vector<std::string> CrashScreenLines(const std::string& TMP_CrashReason);
