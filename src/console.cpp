#include "src/console.h"

#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "src/extrafuncs.h"
#include "src/game.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr int KeyBackspace = platform::KEY_BACKSPACE;
constexpr int KeyDelete = platform::KEY_DELETE;
constexpr int KeyEnter = platform::KEY_ENTER;
constexpr int KeyLeft = platform::KEY_LEFT;
constexpr int KeyRight = platform::KEY_RIGHT;
constexpr int KeyHome = platform::KEY_HOME;
constexpr int KeyEnd = platform::KEY_END;
constexpr int KeyUp = platform::KEY_UP;
constexpr int KeyDown = platform::KEY_DOWN;

/// Drops the oldest entry of a full list, then appends text.
template <size_t N> void Append(std::array<std::string, N>& lines, uint8_t& size, const std::string& text) {
    if (size == N) {
        for (size_t i = 0; i + 1 < N; ++i)
            lines[i] = lines[i + 1];
        --size;
    }
    lines[size] = text;
    ++size;
}

/// A recalled line is cut to what the 8-bit cursor can address.
std::string Recalled(const std::string& line) {
    return line.substr(0, Console::MaxLineLength);
}

/// Reads one line of a command file: it ends at a line feed, a zero byte or the end; carriage returns go.
std::string ReadBatLine(platform::TStream& file) {
    std::string line;
    unsigned char c = 0;
    while (file.Read(&c, 1) == 1) {
        if (c == '\n' || c == 0) break;
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return line;
}

/// The name a running command file is known by: the path it resolves to, so that two spellings of one file match.
std::string RunningName(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(platform::ResolvePath(path), error);
    return error ? platform::ResolvePath(path) : full.string();
}

} // namespace

void Console::InitStatics() {
    Enable = 0;
    StrHistory.fill(std::string());
    StrHistorySize = 0;
    CmdHistory.fill(std::string());
    CmdHistorySize = 0;
    RepeatHistoryPos = 0;
    CurrentLine.clear();
    CursorPos = 0;
    CharFlashTmr = 0;
    CharFlash = "|";
    KeyRepeat = 0;
    LatestMesh.reset();
    ExecDepth = 0;
    ExecRunning.clear();
    ExecLines = 0;
    ExecStopped = false;
    Keys = {platform::KeyHit, platform::KeyDown, platform::GetChar};
    WireTargets();
}

void Console::AddText(const std::string& TMP_Text) {
    Append(StrHistory, StrHistorySize, TMP_Text);
}

void Console::AddCmd(const std::string& TMP_Text) {
    AddText(TMP_Text);
    Append(CmdHistory, CmdHistorySize, TMP_Text);
}

std::string Console::LastKey() {
    CharFlashTmr = static_cast<uint8_t>(CharFlashTmr + 16);
    CharFlash = CharFlashTmr >= 128 ? " " : "|";
    const int code = (Keys.GetChar ? Keys.GetChar() : 0) & 0xFF;
    if (code == 0) return {};
    if (code == 32) return " ";
    // Trim leaves DEL and the C1 controls, which are control characters as much as those below 32.
    if (code >= 127 && code < 160) return {};
    return platform::Trim(std::string(1, static_cast<char>(code)));
}

void Console::Update() {
    if (!Enable) return;
    platform::SetColor(255, 255, 255);

    // Each condition asks KeyHit first, so a press is used up even when the rest fails; keys of later rows wait.
    auto hit = [](int key) { return Keys.KeyHit ? Keys.KeyHit(key) != 0 : false; };
    auto held = [](int key) { return Keys.KeyDown ? Keys.KeyDown(key) != 0 : false; };
    auto repeatStep = [] {
        if (KeyRepeat > 35) KeyRepeat = 34;
    };
    const auto length = [] { return CurrentLine.size(); };

    if ((hit(KeyBackspace) && CursorPos > 0) || (held(KeyBackspace) && CursorPos > 0 && KeyRepeat > 35)) {
        CurrentLine.erase(CursorPos - 1u, 1);
        --CursorPos;
        repeatStep();
    } else if ((hit(KeyDelete) && CursorPos < length()) ||
               (held(KeyDelete) && CursorPos < length() && KeyRepeat > 35)) {
        CurrentLine.erase(CursorPos, 1);
        repeatStep();
    } else if (hit(KeyEnter) && length() > 0) {
        RepeatHistoryPos = 0;
        Forward();
    } else if ((hit(KeyLeft) && CursorPos > 0) || (held(KeyLeft) && KeyRepeat > 35 && CursorPos > 0)) {
        --CursorPos;
        repeatStep();
    } else if ((hit(KeyRight) && CursorPos < length()) || (held(KeyRight) && CursorPos < length() && KeyRepeat > 35)) {
        ++CursorPos;
        repeatStep();
    } else if (hit(KeyHome) && CursorPos > 0) {
        CursorPos = 0;
    } else if (hit(KeyEnd) && CursorPos < length()) {
        CursorPos = static_cast<uint8_t>(length());
    } else if (hit(KeyUp) && RepeatHistoryPos < CmdHistorySize) {
        CurrentLine = Recalled(CmdHistory[CmdHistorySize - RepeatHistoryPos - 1]);
        CursorPos = static_cast<uint8_t>(CurrentLine.size());
        ++RepeatHistoryPos;
    } else if (hit(KeyDown) && RepeatHistoryPos > 0) {
        --RepeatHistoryPos;
        const int index = CmdHistorySize - RepeatHistoryPos;
        CurrentLine = index < CmdHistorySize ? Recalled(CmdHistory[index]) : std::string();
        CursorPos = static_cast<uint8_t>(CurrentLine.size());
    } else {
        const std::string PressedLetter = LastKey();
        if (!PressedLetter.empty()) {
            RepeatHistoryPos = 0;
            // Past 255 characters the 8-bit cursor could no longer follow, so the line stops growing.
            if (CurrentLine.size() < MaxLineLength) {
                CursorPos = static_cast<uint8_t>(std::min<size_t>(CursorPos, CurrentLine.size()));
                CurrentLine.insert(CursorPos, PressedLetter);
                ++CursorPos;
            }
        }
    }

    if (held(KeyBackspace) || held(KeyLeft) || held(KeyRight) || held(KeyDelete)) {
        KeyRepeat = static_cast<uint8_t>(KeyRepeat + 1);
        if (KeyRepeat == 255) KeyRepeat = 254;
    } else {
        KeyRepeat = 0;
    }
}

std::vector<Console::DrawnLine> Console::DrawLines() {
    std::vector<DrawnLine> lines;
    std::string input = CurrentLine;
    input.insert(std::min<size_t>(CursorPos, input.size()), CharFlash);
    lines.push_back({input, 0, Game::VirtualHeight - 18, 255, 255, 0});
    for (int i = 0; i < StrHistorySize; ++i)
        lines.push_back(
            {StrHistory[StrHistorySize - 1 - i], 0, Game::VirtualHeight - 34 - FontSpacing * i, 255, 192, 0});
    return lines;
}

void Console::Draw() {
    for (const DrawnLine& line : DrawLines())
        DrawBorderText(line.text, static_cast<float>(line.x), static_cast<float>(line.y), line.red, line.green,
                       line.blue);
}

bool Console::Execute(const std::string& TMP_FilePath) {
    const int type = platform::FileType(TMP_FilePath);
    if (type == 0) {
        AddText("Error: Can't read BAT '" + TMP_FilePath + "'");
        return false;
    }
    if (type == 1 && !platform::IsRegularFile(TMP_FilePath)) {
        AddText("Error: Can't read BAT '" + TMP_FilePath + "': not a regular file");
        return false;
    }
    // A file that runs itself, directly or through others, would never end; files that run others several
    // times would multiply their lines. A file already running is not started again, nesting stops at a depth
    // limit, and the lines one outermost file may run in all are bounded.
    const std::string running = RunningName(TMP_FilePath);
    if (std::find(ExecRunning.begin(), ExecRunning.end(), running) != ExecRunning.end()) {
        AddText("Error: BAT '" + TMP_FilePath + "' is already running");
        return true;
    }
    if (ExecDepth >= MaxExecDepth) {
        AddText("Error: BAT '" + TMP_FilePath + "' not run: the nesting limit of " + std::to_string(MaxExecDepth) +
                " command files is reached");
        return true;
    }
    platform::StreamPtr file = platform::ReadFile(TMP_FilePath);
    if (!file) {
        AddText("Error: Can't read BAT '" + TMP_FilePath + "'");
        return false;
    }
    if (ExecDepth == 0) {
        ExecLines = 0;
        ExecStopped = false;
    }
    struct Running {
        explicit Running(const std::string& name) {
            ++ExecDepth;
            ExecRunning.push_back(name);
        }
        ~Running() {
            --ExecDepth;
            ExecRunning.pop_back();
        }
    } guard(running);
    while (!ExecStopped && !file->Eof()) {
        CurrentLine = ReadBatLine(*file);
        if (CurrentLine.empty()) continue;
        if (ExecLines == MaxExecLines) {
            ExecStopped = true;
            AddText("Error: BAT '" + TMP_FilePath + "' stopped: the limit of " + std::to_string(MaxExecLines) +
                    " command file lines for one line is reached");
            break;
        }
        ++ExecLines;
        Forward();
    }
    CurrentLine.clear();
    platform::CloseFile(file);
    return true;
}
