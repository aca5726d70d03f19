#include "platform/Termination.h"
#include "platform/Automation.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Both are written by signal handlers on whichever thread the signal lands.
std::atomic<int> stopSignal{0};
std::atomic<int> watchdogStatus{0}; // what the watchdog ends with; 0 while none is armed
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers may only touch lock-free atomics");

/// Writes text to the error stream; safe inside a signal handler.
void Say(const char* text) {
    if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
}

const char* StopLine(int sig) {
    switch (sig) {
    case SIGTERM:
        return "Asked to stop (SIGTERM): the program ends\n";
    case SIGINT:
        return "Asked to stop (SIGINT): the program ends\n";
    default:
        return "Asked to stop (SIGHUP): the program ends\n";
    }
}

/// Ends the process with status once seconds have passed, whatever the main thread is doing then.
void ArmWatchdog(int status, int seconds) {
    watchdogStatus.store(status);
    alarm(static_cast<unsigned>(seconds));
}

void OnStopSignal(int sig) {
    int first = 0;
    if (!stopSignal.compare_exchange_strong(first, sig)) {
        Say("Asked to stop again: the program ends now\n");
        _exit(128 + first);
    }
    Say(StopLine(sig));
    ArmWatchdog(128 + sig, kStopGraceSeconds);
}

void OnWatchdog(int) {
    const int status = watchdogStatus.load();
    if (status == 0) return;
    Say("The program did not end in time: it ends now without closing down\n");
    _exit(status);
}

/// The stop signal received, or one sent to the process that no handler has taken yet (the stop that took the
/// display with it may still be on its way); 0 when none was sent.
int StopAsked() {
    sigset_t pending;
    if (stopSignal.load() == 0 && sigpending(&pending) == 0) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            int none = 0;
            if (sigismember(&pending, sig) != 1 || !stopSignal.compare_exchange_strong(none, sig)) continue;
            Say(StopLine(sig));
            // Taken here: dropped, so that its handler does not count it as a second request.
            signal(sig, SIG_IGN);
        }
    }
    return stopSignal.load();
}

/// Ends a stopped program whose display has gone too: with the stop's status, and no word of the display.
[[noreturn]] void EndStopped(int sig) {
    ArmWatchdog(128 + sig, kStopGraceSeconds);
    try {
        WriteDump();
    } catch (...) {
    }
    std::fflush(nullptr);
    _exit(128 + sig);
}

int OnDisplayLost(Display* display) {
    // Xlib's own handler calls exit(), whose teardown closes the window over the dead connection and waits for
    // ever. Nothing here may talk to the display server again.
    // A Ctrl-C in a terminal also reaches a virtual display started there, which then drops the connection: the
    // program was asked to stop, and the display's end is only a consequence.
    if (const int sig = StopAsked()) EndStopped(sig);
    ArmWatchdog(kDisplayLostStatus, kStopGraceSeconds);
    try {
        const char* name = display ? DisplayString(display) : nullptr;
        const std::string line =
            std::string("The connection to the display ") + (name ? name : "") + " was lost: the program ends";
        // The debug build's log is the error stream; the release build keeps the line there all the same.
        if constexpr (build::kDebugSupport)
            DebugLog(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        WriteDump();
    } catch (...) {
        Say("The connection to the display was lost: the program ends\n");
    }
    std::fflush(nullptr);
    _exit(kDisplayLostStatus);
}

void Handle(int sig, void (*handler)(int), bool keepIgnored) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    // A program started in the background or under nohup is meant to ignore the signal.
    if (keepIgnored && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

} // namespace

void InstallTerminationHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The video system would turn these signals into a quit event, which nothing reads while a map loads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        Handle(sig, OnStopSignal, true);
    Handle(SIGALRM, OnWatchdog, false);
    // A write to a display server that has gone would raise SIGPIPE and end the program without a word; ignored,
    // the write fails and the lost-display handler says why the program ends.
    struct sigaction broken {};
    if (sigaction(SIGPIPE, nullptr, &broken) == 0 && broken.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
    WatchDisplayConnection();
}

void WatchDisplayConnection() {
    XSetIOErrorHandler(OnDisplayLost);
}

int StopSignal() {
    return stopSignal.load();
}

void EndIfStopRequested() {
    static bool ending = false;
    const int sig = StopSignal();
    if (sig == 0 || ending) return;
    ending = true;
    EndProgram(128 + sig);
}

} // namespace platform
