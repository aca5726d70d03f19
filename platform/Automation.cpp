#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Input.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Sound.h"
#include "platform/Stream.h"
#include "platform/Termination.h"

#include <SDL2/SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

namespace platform {

namespace {

struct Settings {
    int frames = 0;
    int maxFrames = 0; // 0: no limit
    bool scripted = false;
    std::map<int, std::string> shots;
    std::string dumpFile;
    std::vector<std::pair<std::string, std::function<std::string()>>> dumps;
    bool dumpWritten = false;
    bool dumpMissed = false;   // the dump was asked for and not written
    bool outputMissed = false; // a dump or a shot asked for was not written
    std::string startFolder;   // noted once, before the change to the program's folder
    std::function<void(int)> frameCheck;
};

Settings& S() {
    static Settings s;
    return s;
}

// One rule for every number setting: digits, after a minus sign at most; no spaces and no plus sign, at either end.
bool ParseInt(const std::string& text, int& out) {
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

std::string CurrentFolder() {
    std::error_code ec;
    const auto folder = std::filesystem::current_path(ec);
    return ec ? std::string() : folder.string();
}

/// "NAME=value", as the user wrote it, to start a problem line.
std::string Setting(const char* name, const std::string& value) {
    return std::string(name) + "=" + value;
}

/// Why the file path (already absolute) cannot be written, or "" when it can be tried.
std::string WriteProblem(const std::string& path) {
    const std::filesystem::path file(WithSlashes(path));
    std::error_code ec;
    if (std::filesystem::is_directory(ResolvePath(file.string()), ec)) return file.string() + " is a folder";
    const std::string folder = file.parent_path().string();
    if (folder.empty() || std::filesystem::is_directory(ResolvePath(folder), ec)) return {};
    return "the folder " + folder + " does not exist";
}

/// The script's lines, loaded into the input queue a piece at a time; problems name the file and each line that is
/// not an event, or a file too large to be a script. The file's name is escaped as its lines are quoted.
void ReadScript(const char* value, std::vector<std::string>& problems) {
    const std::string path = FromStartFolder(value);
    const std::string setting = Setting("GRELMOTH_INPUT_SCRIPT", EscapedText(value));
    const std::string named = EscapedText(path);
    StreamPtr in = ReadStream(path);
    if (!in) {
        problems.push_back(setting + ": cannot read " + named);
        return;
    }
    const std::string tooLarge = setting + ": " + named + " is larger than " +
                                 std::to_string(kInputScriptMaxBytes >> 20) + " MB (" +
                                 std::to_string(kInputScriptMaxBytes) + " bytes), the most a script may hold";
    // A file's size is known before it is read; a pipe's only once it has been read to the limit.
    if (in->Size() > kInputScriptMaxBytes) {
        problems.push_back(tooLarge);
        return;
    }
    InputScriptReader reader;
    std::vector<char> piece(64 * 1024);
    for (int64_t n; (n = in->Read(piece.data(), static_cast<int64_t>(piece.size()))) > 0;)
        if (!reader.Add(std::string_view(piece.data(), static_cast<size_t>(n)))) break;
    if (reader.TooLong()) {
        problems.push_back(tooLarge);
        return;
    }
    // The reader names a few bad lines and counts the rest.
    for (const std::string& skipped : reader.Finish())
        problems.push_back("GRELMOTH_INPUT_SCRIPT " + named + ", " + skipped);
}

void ReadShots(const char* value, std::map<int, std::string>& shots, std::vector<std::string>& problems) {
    std::stringstream list(value);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue; // a trailing or doubled comma
        const size_t colon = item.find(':');
        int frame = 0;
        if (colon == std::string::npos || !ParseInt(item.substr(0, colon), frame) || frame < 1 ||
            colon + 1 == item.size()) {
            problems.push_back("GRELMOTH_SHOT item \"" + item + "\" is not FRAME:FILE with a frame from 1");
            continue;
        }
        const std::string file = FromStartFolder(item.substr(colon + 1));
        if (std::string why = WriteProblem(file); !why.empty())
            problems.push_back("GRELMOTH_SHOT item \"" + item + "\": " + why);
        else
            shots[frame] = file;
    }
}

void DumpAtExit() {
    WriteDump();
}

/// The program's file name, to start the lines it prints before it gives up.
std::string ProgramName() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("program") : exe.filename().string();
}

} // namespace

void RaiseHeapTrimThreshold() {
    // The software GL driver allocates large per-frame buffers; with the default threshold they go back to the
    // system at the end of each frame and fault in again on the next.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
}

std::string ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string StartFolder() {
    return S().startFolder.empty() ? CurrentFolder() : S().startFolder;
}

std::string FromStartFolder(const std::string& path) {
    const std::string slashed = WithSlashes(path);
    const std::string folder = StartFolder();
    if (slashed.empty() || slashed[0] == '/' || folder.empty()) return slashed;
    return (std::filesystem::path(folder) / slashed).lexically_normal().string();
}

void ReadNumberSetting(const char* name, int low, int high, int& value, std::vector<std::string>& problems) {
    const char* text = EnvSetting(name);
    if (!text) return;
    int number = 0;
    if (ParseInt(text, number) && number >= low && number <= high)
        value = number;
    else
        problems.push_back(Setting(name, text) + ": not a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high));
}

std::vector<std::string> ReadAutomationSettings() {
    Settings& s = S();
    std::vector<std::string> problems;
    s.maxFrames = 0;
    s.scripted = false;
    s.shots.clear();
    s.dumpFile.clear();
    s.outputMissed = false;
    bool fixed = false;
    if (const char* clock = EnvSetting("GRELMOTH_FIXED_CLOCK")) {
        fixed = std::string(clock) == "1";
        if (!fixed && std::string(clock) != "0")
            problems.push_back(Setting("GRELMOTH_FIXED_CLOCK", clock) + ": not 0 or 1");
    }
    SetFixedClock(fixed);
    if (EnvSetting("GRELMOTH_SEED")) {
        int seed = 0;
        const size_t before = problems.size();
        ReadNumberSetting("GRELMOTH_SEED", INT_MIN, INT_MAX, seed, problems);
        ForceSeed(problems.size() == before, seed);
    } else {
        ForceSeed(false);
    }
    ReadNumberSetting("GRELMOTH_MAX_FRAMES", 1, INT_MAX, s.maxFrames, problems);
    if (const char* script = EnvSetting("GRELMOTH_INPUT_SCRIPT")) {
        s.scripted = true;
        ReadScript(script, problems);
    }
    if (const char* shots = EnvSetting("GRELMOTH_SHOT")) ReadShots(shots, s.shots, problems);
    if (const char* dump = EnvSetting("GRELMOTH_DUMP")) {
        static bool registered = false;
        const std::string file = FromStartFolder(dump);
        if (std::string why = WriteProblem(file); !why.empty()) {
            problems.push_back(Setting("GRELMOTH_DUMP", dump) + ": " + why);
        } else {
            s.dumpFile = file;
            s.dumpWritten = false;
            s.dumpMissed = false;
            if (!registered) registered = std::atexit(DumpAtExit) == 0;
        }
    }
    return problems;
}

void Startup(const std::vector<std::string>& earlierProblems) {
    RaiseHeapTrimThreshold();
    Settings& s = S();
    if (s.startFolder.empty()) s.startFolder = CurrentFolder();
    std::vector<std::string> problems = earlierProblems;
    for (std::string& line : ReadAutomationSettings())
        problems.push_back(std::move(line));
    if (!problems.empty()) {
        // On the error stream in both builds (the release build has no debug log): a run that went on without
        // the limit or the script it was given could wait for a person for ever.
        const std::string program = ProgramName();
        for (const std::string& line : problems)
            std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str());
        std::fprintf(stderr, "%s: not started; correct or unset the settings above\n", program.c_str());
        s.dumpFile.clear();
        std::exit(2);
    }
    const std::string folder = ExecutableFolder();
    if (!folder.empty() && chdir(folder.c_str()) != 0) DebugLog("Could not change to the program's folder: " + folder);
    InstallTerminationHandlers();
}

int FrameCount() {
    return S().frames;
}
int CountFrame() {
    return ++S().frames;
}
void SetFrameCheck(std::function<void(int frame)> check) {
    S().frameCheck = std::move(check);
}
void CheckFrame(int frame) {
    if (S().frameCheck) S().frameCheck(frame);
}

std::string ShotFileFor(int frame) {
    auto it = S().shots.find(frame);
    return it == S().shots.end() ? std::string() : it->second;
}

bool FrameLimitReached(int frame) {
    return S().maxFrames > 0 && frame >= S().maxFrames;
}

bool Unattended() {
    return S().scripted || S().maxFrames > 0;
}

const char* EnvSetting(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

void RegisterDump(const std::string& name, std::function<std::string()> text) {
    S().dumps.emplace_back(name, std::move(text));
}

bool WriteDump() {
    Settings& s = S();
    if (s.dumpFile.empty() || s.dumpWritten) return !s.dumpMissed;
    s.dumpWritten = true;
    std::string text = "frames " + std::to_string(s.frames) + "\n";
    for (auto& [name, section] : s.dumps)
        text += "[" + name + "]\n" + (section ? section() : std::string()) + "\n";
    errno = 0;
    StreamPtr out = WriteStream(s.dumpFile);
    const int64_t size = static_cast<int64_t>(text.size());
    const bool written = out && out->Write(text.data(), size) == size;
    if (out && out->Close() && written) return true;
    s.dumpMissed = true;
    const std::string why = errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string();
    ReportMissedOutput("Could not write the dump file: " + s.dumpFile + why);
    return false;
}

void ReportMissedOutput(const std::string& line) {
    // Both builds: whoever asked for the file reads this instead, and the status says the run fell short.
    S().outputMissed = true;
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool OutputMissed() {
    return S().outputMissed;
}

void EndProgram(int code) {
    WriteDump();
    ShutdownAudio();
    std::exit(code == 0 && OutputMissed() ? kMissedOutputStatus : code);
}

void Notify(const std::string& text, bool serious) {
    if (Unattended() || !SDL_WasInit(SDL_INIT_VIDEO) ||
        SDL_ShowSimpleMessageBox(serious ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, "", text.c_str(),
                                 nullptr) != 0) {
        // Kept in both builds: the release build has no debug log, and the notice must not be lost.
        std::fprintf(stderr, "Notify: %s\n", text.c_str());
    }
}

int GCCollect() {
    return 0;
}

} // namespace platform
