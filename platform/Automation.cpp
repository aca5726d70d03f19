#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/Sound.h"
#include "platform/Stream.h"
#include "platform/Termination.h"

#include <SDL2/SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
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
};

Settings& S() {
    static Settings s;
    return s;
}

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

void DumpAtExit() {
    WriteDump();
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

void ReadAutomationSettings() {
    Settings& s = S();
    s.maxFrames = 0;
    s.scripted = false;
    s.shots.clear();
    s.dumpFile.clear();
    SetFixedClock(Env("GRELMOTH_FIXED_CLOCK") && std::string(Env("GRELMOTH_FIXED_CLOCK")) != "0");
    int value = 0;
    if (const char* seed = Env("GRELMOTH_SEED")) {
        if (ParseInt(seed, value))
            ForceSeed(true, value);
        else
            DebugLog(std::string("GRELMOTH_SEED is not a number: ") + seed);
    } else {
        ForceSeed(false);
    }
    if (const char* frames = Env("GRELMOTH_MAX_FRAMES")) {
        if (ParseInt(frames, value) && value > 0)
            s.maxFrames = value;
        else
            DebugLog(std::string("GRELMOTH_MAX_FRAMES is not a positive number: ") + frames);
    }
    if (const char* script = Env("GRELMOTH_INPUT_SCRIPT")) {
        s.scripted = true;
        StreamPtr in = ReadStream(script);
        if (in) {
            std::vector<uint8_t> bytes = ReadRemaining(*in);
            LoadInputScript(std::string(bytes.begin(), bytes.end()));
        } else
            DebugLog(std::string("GRELMOTH_INPUT_SCRIPT cannot be read: ") + script);
    }
    if (const char* shots = Env("GRELMOTH_SHOT")) {
        std::stringstream list(shots);
        std::string item;
        while (std::getline(list, item, ',')) {
            size_t colon = item.find(':');
            int frame = 0;
            if (colon == std::string::npos || !ParseInt(item.substr(0, colon), frame) || colon + 1 == item.size())
                DebugLog("GRELMOTH_SHOT item skipped: " + item);
            else
                s.shots[frame] = item.substr(colon + 1);
        }
    }
    if (const char* dump = Env("GRELMOTH_DUMP")) {
        static bool registered = false;
        s.dumpFile = dump;
        s.dumpWritten = false;
        if (!registered) registered = std::atexit(DumpAtExit) == 0;
    }
}

void Startup() {
    RaiseHeapTrimThreshold();
    const std::string folder = ExecutableFolder();
    if (!folder.empty() && chdir(folder.c_str()) != 0) DebugLog("Could not change to the program's folder: " + folder);
    ReadAutomationSettings();
    InstallTerminationHandlers();
}

int FrameCount() {
    return S().frames;
}
int CountFrame() {
    return ++S().frames;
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

void RegisterDump(const std::string& name, std::function<std::string()> text) {
    S().dumps.emplace_back(name, std::move(text));
}

void WriteDump() {
    Settings& s = S();
    if (s.dumpFile.empty() || s.dumpWritten) return;
    s.dumpWritten = true;
    StreamPtr out = WriteStream(s.dumpFile);
    if (!out) {
        DebugLog("Could not write the dump file: " + s.dumpFile);
        return;
    }
    out->WriteString("frames " + std::to_string(s.frames) + "\n");
    for (auto& [name, text] : s.dumps)
        out->WriteString("[" + name + "]\n" + (text ? text() : std::string()) + "\n");
    out->Close();
}

void EndProgram(int code) {
    WriteDump();
    ShutdownAudio();
    std::exit(code);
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
