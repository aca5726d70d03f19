// The console's command interpreter: one line split into a command word and arguments, run through the table
// of commands below.
#include "src/console.h"
#include "src/console_vars.h"

#include "platform/Automation.h"
#include "platform/Text.h"
#include "src/game.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Args = std::vector<std::string>;

/// One console command: its words, the arguments it needs, the usage lines printed when they are missing,
/// whether the game part it drives is wired, and what it does.
struct Command {
    std::vector<std::string> words;
    size_t needed = 0;
    std::vector<std::string> usage;
    bool (*wired)() = nullptr;
    void (*run)(const Args&) = nullptr;
};

std::string Usage(const std::string& text) {
    return DEFS::STR_MissingArgsCMD + text;
}
int ToByte(const std::string& text) {
    return Console::ToInt(text) & 0xFF;
}

void MusicErrors(bool idle, bool intense) {
    const ConsoleTargets& t = Console::Targets;
    if (idle && t.MusicCount() == 0)
        Console::AddText("Error: No mus_idle found under prefix '" + t.MusicPrefix() + "'");
    if (intense && t.IntenseCount() == 0)
        Console::AddText("Error: No mus_intense found under prefix '" + t.IntensePrefix() + "'");
}

bool MusicWired() {
    const ConsoleTargets& t = Console::Targets;
    return t.LoadMusic && t.MusicCount && t.IntenseCount && t.MusicPrefix && t.IntensePrefix;
}

#define TARGET(name) [] { return static_cast<bool>(Console::Targets.name); }

/// The commands in the order their words are tried.
const std::vector<Command>& Commands() {
    static const std::vector<Command> table = {
        {{"exit"}, 0, {}, TARGET(Exit), [](const Args&) { Console::Targets.Exit(); }},
        {{"set"}, 2, {Usage("Set VariableName$ Value$#!")}, nullptr, [](const Args& a) { SetConsoleVar(a[1], a[2]); }},
        {{"get"}, 1, {Usage("Get VariableName$")}, nullptr, [](const Args& a) { GetConsoleVar(a[1]); }},
        {{"gfx.fov"},
         1,
         {Usage("gfx.fov Value#")},
         TARGET(SetFOV),
         [](const Args& a) {
             const float fov = Console::ToFloat(a[1]);
             Console::Targets.SetFOV(fov);
             Console::AddText("Camera FOV set to: " + Console::FloatText(fov));
         }},
        {{"map"},
         1,
         {Usage("Map FileName$")},
         TARGET(LoadMap),
         [](const Args& a) {
             Console::AddText("Loading map: " + a[1]);
             Console::Targets.LoadMap(a[1]);
         }},
        {{"player.unload"}, 0, {}, TARGET(RemovePlayer), [](const Args&) { Console::Targets.RemovePlayer(); }},
        {{"light.undo"},
         1,
         {Usage("light.undo OnlyLastLight!")},
         TARGET(DeleteLight),
         [](const Args& a) { Console::Targets.DeleteLight(ToByte(a[1])); }},
        {{"node.link"},
         2,
         {Usage("node.link Node1# Node2#")},
         TARGET(LinkNode),
         [](const Args& a) { Console::Targets.LinkNode(ToByte(a[1]), ToByte(a[2])); }},
        {{"exec"}, 1, {Usage("exec FileName$")}, nullptr, [](const Args& a) { Console::Execute(a[1]); }},
        {{"fmv.play"},
         1,
         {Usage("fmv.play FileName$")},
         TARGET(PlayMovie),
         [](const Args& a) { Console::Targets.PlayMovie(DEFS::STR_FMVDir + a[1]); }},
        {{"cls"},
         0,
         {},
         nullptr,
         [](const Args&) {
             for (int i = 0; i < Console::StrHistorySize; ++i)
                 Console::StrHistory[i].clear();
             Console::StrHistorySize = 0;
         }},
        {{"clscmd"},
         0,
         {},
         nullptr,
         [](const Args&) {
             for (int i = 0; i < Console::CmdHistorySize; ++i)
                 Console::CmdHistory[i].clear();
             Console::CmdHistorySize = 0;
         }},
        {{"music.play"},
         0,
         {},
         MusicWired,
         [](const Args&) {
             Console::AddText("Loading music...");
             Console::Targets.LoadMusic(0);
             MusicErrors(true, false);
         }},
        {{"music.playdyn"},
         0,
         {},
         MusicWired,
         [](const Args&) {
             Console::AddText("Loading dynamic music...");
             Console::Targets.LoadMusic(1);
             MusicErrors(true, true);
         }},
        {{"music.unload"},
         0,
         {},
         TARGET(UnloadMusic),
         [](const Args&) {
             Console::Targets.UnloadMusic();
             Console::AddText("Unloaded music.");
         }},
        {{"gfx.screenshot"},
         0,
         {},
         TARGET(Screenshot),
         [](const Args&) { Console::AddText("Saved screenshot to: '" + Console::Targets.Screenshot() + "'"); }},
        {{"gccollect"},
         0,
         {},
         nullptr,
         [](const Args&) {
             platform::GCCollect();
             Console::AddText("Initialised Garbage Collector.");
         }},
        {{"crash"}, 0, {}, TARGET(Crash), [](const Args&) { Console::Targets.Crash("User initiated crash"); }},
        {{"rem"}, 0, {}, nullptr, [](const Args&) {}},
    };
    return table;
}

#undef TARGET

Args Split(const std::string& line) {
    Args pieces;
    size_t start = 0;
    for (;;) {
        const size_t space = line.find(' ', start);
        pieces.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return pieces;
}

} // namespace

void Console::Forward() {
    AddCmd(CurrentLine);
    std::string line = CurrentLine;
    // Runs of spaces fold to one before the split.
    for (size_t pos; (pos = line.find("  ")) != std::string::npos;)
        line.erase(pos, 1);
    // Each run keeps its own pieces: "exec" runs further lines before this one is done.
    const Args CMDArgs = Split(platform::Lower(line));
    CurrentLine.clear();
    CursorPos = 0;

    const Command* found = nullptr;
    for (const Command& command : Commands()) {
        for (const std::string& word : command.words)
            if (word == CMDArgs[0]) found = &command;
        if (found) break;
    }
    if (!found || (found->wired && !found->wired())) {
        AddText(DEFS::STR_BadCMD);
    } else if (CMDArgs.size() <= found->needed) {
        for (const std::string& usage : found->usage)
            AddText(usage);
    } else {
        found->run(CMDArgs);
    }
    CurrentLine.clear();
    CursorPos = 0;
}

int Console::ToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        ++i;
    }
    // Unsigned arithmetic: a number past 32 bits wraps instead of overflowing.
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        if (digit >= base) break;
        value = value * base + digit;
    }
    return static_cast<int>(negative ? 0u - value : value);
}

float Console::ToFloat(const std::string& text) {
    // Only the plain decimal form counts as a number: the C library would also read "inf", "nan" and hex.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const size_t start = i;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const size_t mark = i++;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) i = mark;
    }
    const std::string number = text.substr(start, i - start);
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

std::string Console::FloatText(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%#.9g", static_cast<double>(value));
    return buffer;
}
