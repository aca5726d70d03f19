#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Start-up, frame counting and the settings for running without a person: GRELMOTH_FIXED_CLOCK,
// GRELMOTH_SEED, GRELMOTH_INPUT_SCRIPT, GRELMOTH_MAX_FRAMES, GRELMOTH_SHOT and GRELMOTH_DUMP.
// Relative paths in them are taken from the folder the program was started in.
namespace platform {

/// Program start: raises the heap trim threshold, notes the folder it was started in, reads the environment
/// settings above, makes the executable's folder the working directory and installs the stop and lost-display
/// handlers (Termination.h). A bad setting (or any line in
/// earlierProblems, the caller's own settings) is printed on the error stream and ends the program with
/// status 2, before any window opens. Safe to call more than once.
void Startup(const std::vector<std::string>& earlierProblems = {});
/// Reads the environment settings again (tests change them). Returns one line for each bad value, naming the
/// setting, its value and, for a file, the full path; a setting with a bad value is left off.
std::vector<std::string> ReadAutomationSettings();
/// Reads the whole-number setting name when it is set: a value that is not a number from low to high adds a
/// line to problems and leaves value as it was.
void ReadNumberSetting(const char* name, int low, int high, int& value, std::vector<std::string>& problems);
/// The folder the program was started in (until Startup notes it, the current folder).
std::string StartFolder();
/// path made absolute from StartFolder(); an absolute path is kept as it is.
std::string FromStartFolder(const std::string& path);
/// Keeps freed heap memory in the process instead of handing it back at the end of every frame.
void RaiseHeapTrimThreshold();
/// The folder of the running executable.
std::string ExecutableFolder();

/// The most bytes an input script may hold (256 MB); a larger one is refused whole. Its events take at most about
/// twice its size, and the file is never held whole.
inline constexpr int64_t kInputScriptMaxBytes = int64_t{256} << 20;

/// Reads an input script, the lines LoadInputScript takes, a piece at a time: a file need not be held whole, and
/// each event waits in 16 bytes (a typed word's bytes beside it).
class InputScriptReader {
public:
    InputScriptReader();
    ~InputScriptReader();
    /// Takes the script's next bytes; false once it holds more than kInputScriptMaxBytes (the rest may be left).
    bool Add(std::string_view bytes);
    /// True once the script holds more than kInputScriptMaxBytes: then nothing of it is queued.
    bool TooLong() const;
    /// Queues the script's events as LoadInputScript does and gives its problem lines, which it does not log
    /// (the caller prints them); a script that is too long gives one line and queues nothing.
    std::vector<std::string> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// text for a problem line: control bytes and bytes that are not UTF-8 as \xHH and a backslash as \\, as a
/// script's bad lines are quoted, so that a name cannot move the cursor or clear the terminal.
std::string EscapedText(std::string_view text);

/// Flips done so far.
int FrameCount();
/// Counts one flip; returns the new count.
int CountFrame();
/// Sets what each flip calls first, before its shot, with the frame it makes (the count it brings the flips to);
/// what that throws leaves the flip undone. An empty one calls nothing.
void SetFrameCheck(std::function<void(int frame)> check);
/// Calls the frame check set, if any, for the flip that makes the count frame.
void CheckFrame(int frame);
/// The screenshot file asked for at the flip that makes the count frame, or "".
std::string ShotFileFor(int frame);
/// True when the run must end after the flip that made the count frame.
bool FrameLimitReached(int frame);
/// True when a script or a frame limit is set: nothing may wait for a person.
bool Unattended();

/// The status a run that would have ended with 0 ends with when a dump or a shot it asked for was not written.
inline constexpr int kMissedOutputStatus = 1;

/// The value of an environment variable, or null when it is unset or empty (an empty value counts as unset).
const char* EnvSetting(const char* name);

/// Adds a section to the GRELMOTH_DUMP file, written when the program ends.
void RegisterDump(const std::string& name, std::function<std::string()> text);
/// Writes the dump file now, once (nothing when GRELMOTH_DUMP is unset). False when it was asked for and could
/// not be written whole: that is reported as ReportMissedOutput does.
bool WriteDump();
/// Says on the error stream, in both builds, that a file the settings asked for (a dump, a shot) could not be
/// written; the run then ends with kMissedOutputStatus instead of 0.
void ReportMissedOutput(const std::string& line);
/// True once an output the settings asked for could not be written.
bool OutputMissed();
/// Ends the program cleanly: writes the dump, closes the sound device and exits with code (kMissedOutputStatus
/// instead of 0 when an output asked for was not written).
[[noreturn]] void EndProgram(int code);

/// Shows a message box; logs the text instead when unattended or when no box can be shown.
void Notify(const std::string& text, bool serious = false);
/// The explicit collection request: memory is reclaimed by reference counts, so there is nothing to do.
int GCCollect();

} // namespace platform
