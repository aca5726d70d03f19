#pragma once
#include <functional>
#include <string>

// Start-up, frame counting and the settings for running without a person: GRELMOTH_FIXED_CLOCK,
// GRELMOTH_SEED, GRELMOTH_INPUT_SCRIPT, GRELMOTH_MAX_FRAMES, GRELMOTH_SHOT and GRELMOTH_DUMP.
namespace platform {

/// Program start: raises the heap trim threshold, makes the executable's folder the working directory, reads the
/// environment settings above and installs the stop and lost-display handlers (Termination.h). Safe to call more
/// than once.
void Startup();
/// Reads the environment settings again (tests change them).
void ReadAutomationSettings();
/// Keeps freed heap memory in the process instead of handing it back at the end of every frame.
void RaiseHeapTrimThreshold();
/// The folder of the running executable.
std::string ExecutableFolder();

/// Flips done so far.
int FrameCount();
/// Counts one flip; returns the new count.
int CountFrame();
/// The screenshot file asked for at the flip that makes the count frame, or "".
std::string ShotFileFor(int frame);
/// True when the run must end after the flip that made the count frame.
bool FrameLimitReached(int frame);
/// True when a script or a frame limit is set: nothing may wait for a person.
bool Unattended();

/// Adds a section to the GRELMOTH_DUMP file, written when the program ends.
void RegisterDump(const std::string& name, std::function<std::string()> text);
/// Writes the dump file now (nothing when GRELMOTH_DUMP is unset).
void WriteDump();
/// Ends the program cleanly: writes the dump, closes the sound device and exits with code.
[[noreturn]] void EndProgram(int code);

/// Shows a message box; logs the text instead when unattended or when no box can be shown.
void Notify(const std::string& text, bool serious = false);
/// The explicit collection request: memory is reclaimed by reference counts, so there is nothing to do.
int GCCollect();

} // namespace platform
