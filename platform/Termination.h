#pragma once

// How the program ends when it is asked to stop (SIGTERM, SIGINT, SIGHUP) or when its display goes away.
//
// A stop request ends the program through EndProgram at the next event pump (every flip, loading screen and wait
// for a key pumps), with status 128 + the signal. Work that pumps no events for longer than kStopGraceSeconds
// (a long load, a display that no longer answers) is cut short with the same status; a second request ends the
// program at once. A lost display connection ends it at once with status 1, unless a stop was asked for: then the
// status is the stop's (a Ctrl-C reaches a virtual display started in the same terminal too).
namespace platform {

/// Seconds a stop request leaves for the clean end before the program ends without it.
inline constexpr int kStopGraceSeconds = 2;
/// The status the program ends with when its display connection is lost.
inline constexpr int kDisplayLostStatus = 1;

/// Installs the stop-signal handlers (a signal the parent process ignores stays ignored) and the lost-display
/// handler. Call it before the video system starts; safe to call more than once.
void InstallTerminationHandlers();
/// Makes a lost display connection end the program at once, with a line on the error stream and the debug log,
/// instead of running teardown that would wait for ever on the dead connection. Each window reinstalls it.
void WatchDisplayConnection();
/// The stop signal received so far, or 0.
int StopSignal();
/// Ends the program through EndProgram once a stop signal has come; does nothing otherwise.
void EndIfStopRequested();

} // namespace platform
