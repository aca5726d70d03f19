// The console's command interpreter: one line split into a command word and arguments, run through the table
// of commands below.
#include "src/console.h"
#include "src/console_vars.h"

#include "inc/TMesh.h"
#include "inc/functions.h"
#include "platform/Automation.h"
#include "platform/Random.h"
#include "platform/Text.h"
#include "src/game.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Args = std::vector<std::string>;

/// One console command: its words, the arguments it needs, the usage lines printed when they are missing,
/// whether it acts on the latest created object, whether the game part it drives is wired, and what it does.
struct Command {
    // Forward compares the first piece of the lowered line with each of these spellings, so one
    // command can answer to several words, as the fog colour command does.
    std::vector<std::string> words;
    // Arguments needed after the command word: Forward runs the command only when the pieces
    // number more than this, so "set" with 2 needs at least three pieces, the word included.
    size_t needed = 0;
    std::vector<std::string> usage;
    // Gets every piece of the line, the command word at index 0, so the arguments start at index
    // 1.
    void (*run)(const Args&) = nullptr;
    // Null means the command is always available; when it is set and returns false, Forward
    // answers with the bad-command text, as for an unknown word.
    bool (*wired)() = nullptr;
    // When set, Forward refuses the command unless LatestMesh is alive, and checks this before it
    // counts the arguments.
    bool latest = false;
};

std::string Usage(const std::string& text) {
    return DEFS::STR_MissingArgsCMD + text;
}
// Keeps the low 8 bits of the integer reading, so "300" gives 44 and "-1" gives 255.
int ToByte(const std::string& text) {
    return Console::ToInt(text) & 0xFF;
}
float Float(const std::string& text) {
    return Console::ToFloat(text);
}
std::string Text(float value) {
    return Console::FloatText(value);
}

/// x, y and z in the float format, joined by ", ".
std::string Xyz(float x, float y, float z) {
    return Text(x) + ", " + Text(y) + ", " + Text(z);
}

struct Place {
    float x, y, z;
};
/// Where the spawn marker stands, relative to its parent.
Place Marker() {
    return {EntityX(Game::SpawnBoi, 0), EntityY(Game::SpawnBoi, 0), EntityZ(Game::SpawnBoi, 0)};
}

/// A freed entity counts as none: the commands never reach through a wrapper whose engine object is gone.
bool Alive(const std::shared_ptr<TEntity>& ent) {
    return ent && ent->exists;
}

// Makes the new entity the one that positionentity and rotateentity act on, then moves it to the
// spawn marker.
void Created(const std::shared_ptr<TEntity>& ent, const std::string& kind) {
    Console::LatestMesh = ent;
    const Place at = Marker();
    PositionEntity(ent, at.x, at.y, at.z, 0);
    Console::AddText(kind + " created at " + Xyz(at.x, at.y, at.z));
}

/// The loaded map's collision model and model; without a map the console says there is no object.
bool LoadedMap(std::shared_ptr<TEntity>& collision, std::shared_ptr<TEntity>& map) {
    collision = Console::Targets.CollisionMap();
    map = Console::Targets.MapMesh();
    if (Alive(collision) && Alive(map)) return true;
    Console::AddText(DEFS::STR_NoOBJCMD);
    return false;
}

// Makes the collision model opaque and the map invisible, then gives each vertex a random colour
// so the faces stand apart; the colouring runs only when the collision entity is a TMesh. Surfaces
// are counted from 1 and vertices from 0.
void ShowCollisionModel() {
    std::shared_ptr<TEntity> collision, map;
    if (!LoadedMap(collision, map)) return;
    EntityAlpha(collision, 1);
    EntityAlpha(map, 0);
    const auto mesh = std::dynamic_pointer_cast<TMesh>(collision);
    if (!mesh) return;
    for (int s = 1; s <= CountSurfaces(mesh); ++s) {
        const auto surf = GetSurface(mesh, s);
        for (int v = 0; v < CountVertices(surf); ++v) {
            const int red = platform::Rand(0, 255);
            const int green = platform::Rand(0, 255);
            const int blue = platform::Rand(0, 255);
            VertexColor(surf, v, static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1);
        }
    }
}

// Run after a load, so the counts describe the tracks just loaded; an empty set is reported with
// the prefix that was searched.
void MusicErrors(bool idle, bool intense) {
    const ConsoleTargets& t = Console::Targets;
    if (idle && t.MusicCount() == 0)
        Console::AddText("Error: No mus_idle found under prefix '" + t.MusicPrefix() + "'");
    if (intense && t.IntenseCount() == 0)
        Console::AddText("Error: No mus_intense found under prefix '" + t.IntensePrefix() + "'");
}

// MusicErrors calls the counts and prefixes as well as the loader, so all five must be set before
// either music command may run.
bool MusicWired() {
    const ConsoleTargets& t = Console::Targets;
    return t.LoadMusic && t.MusicCount && t.IntenseCount && t.MusicPrefix && t.IntensePrefix;
}
bool MapWired() {
    return Console::Targets.MapMesh && Console::Targets.CollisionMap;
}

// A lambda without captures converts to the bool function pointer that Command::wired holds.
#define TARGET(name) [] { return static_cast<bool>(Console::Targets.name); }

void Exit(const Args&) {
    Console::Targets.Exit();
}
// Name and value arrive lowercased, because Forward lowers the whole line before the split.
void Set(const Args& a) {
    SetConsoleVar(a[1], a[2]);
}
void Get(const Args& a) {
    GetConsoleVar(a[1]);
}

void Fov(const Args& a) {
    const float fov = Float(a[1]);
    Console::Targets.SetFOV(fov);
    Console::AddText("Camera FOV set to: " + Text(fov));
}

void Ambient(const Args& a) {
    const int red = Console::ToInt(a[1]), green = Console::ToInt(a[2]), blue = Console::ToInt(a[3]);
    AmbientLight(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
    Console::AddText("AmbientLight set to: " + Text(static_cast<float>(red)));
}

// The near plane stays at 1 while the far plane of the view and the end of the fog both take the
// new distance.
void RenderDistance(const Args& a) {
    const float distance = Float(a[1]);
    CameraRange(Game::Camera, 1, distance);
    CameraFogRange(Game::Camera, 1, distance);
    Console::AddText("Camera Render Distance set to: " + Text(distance));
}

// The file name arrives lowercased, because Forward lowers the whole line.
void LoadMap(const Args& a) {
    Console::AddText("Loading map: " + a[1]);
    Console::Targets.LoadMap(a[1]);
}

void HideCollisionModel(const Args&) {
    std::shared_ptr<TEntity> collision, map;
    if (!LoadedMap(collision, map)) return;
    EntityAlpha(collision, 0);
    EntityAlpha(map, 1);
}

// The player takes the marker's place and its yaw.
void PlayerCreate(const Args&) {
    const Place at = Marker();
    Console::LatestMesh = Console::Targets.CreatePlayer(at.x, at.y, at.z, EntityYaw(Game::SpawnBoi, 0));
}

// Type and the three colour values are cut to one byte each; range and sprite scale stay floats.
void LightCreate(const Args& a) {
    const Place at = Marker();
    Console::LatestMesh = Console::Targets.CreateLight(ToByte(a[1]), at.x, at.y, at.z, Float(a[2]), Float(a[3]),
                                                       ToByte(a[4]), ToByte(a[5]), ToByte(a[6]));
    Console::AddText("Light created at " + Xyz(at.x, at.y, at.z));
}

void NodeCreate(const Args&) {
    const Place at = Marker();
    Console::LatestMesh = Console::Targets.CreateNode(at.x, at.y, at.z);
    Console::AddText("Node created at " + Xyz(at.x, at.y, at.z));
}

// The name given is taken relative to the movie folder.
void MovieRun(const Args& a) {
    Console::Targets.PlayMovie(DEFS::STR_FMVDir + a[1]);
}

// Only reached with a live LatestMesh, because this command sets the latest flag.
void EntityPlace(const Args& a) {
    const float x = Float(a[1]), y = Float(a[2]), z = Float(a[3]);
    PositionEntity(Console::LatestMesh, x, y, z, 0);
    Console::AddText("Entity Repositioned at: " + Xyz(x, y, z));
}

void EntityTurn(const Args& a) {
    const float pitch = Float(a[1]), yaw = Float(a[2]), roll = Float(a[3]);
    RotateEntity(Console::LatestMesh, pitch, yaw, roll, 0);
    Console::AddText("Entity Rotated at: " + Xyz(pitch, yaw, roll));
}

void CameraPlace(const Args& a) {
    const float x = Float(a[1]), y = Float(a[2]), z = Float(a[3]);
    PositionEntity(Game::Camera, x, y, z, 0);
    Console::AddText("Camera Repositioned at: " + Xyz(x, y, z));
}

void FogColour(const Args& a) {
    const int red = Console::ToInt(a[1]), green = Console::ToInt(a[2]), blue = Console::ToInt(a[3]);
    CameraFogColor(Game::Camera, static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
    Console::AddText("Set fog colour to: " + std::to_string(red) + ", " + std::to_string(green) + ", " +
                     std::to_string(blue));
}

void SpawnPos(const Args& a) {
    PositionEntity(Game::SpawnBoi, Float(a[1]), Float(a[2]), Float(a[3]), 0);
    RotateEntity(Game::SpawnBoi, Float(a[4]), Float(a[5]), Float(a[6]), 0);
    Console::AddText("SpawnBoi Repositioned");
}

// Empties the used slots and the count, so the next line AddText appends goes to slot 0.
void ClearScrollBack(const Args&) {
    for (int i = 0; i < Console::StrHistorySize; ++i)
        Console::StrHistory[i].clear();
    Console::StrHistorySize = 0;
}

void ClearHistory(const Args&) {
    for (int i = 0; i < Console::CmdHistorySize; ++i)
        Console::CmdHistory[i].clear();
    Console::CmdHistorySize = 0;
}

void GridOn(const Args&) {
    ShowEntity(Game::SpawnBoi);
    Console::AddText("Grid helper enabled.");
}

void GridOff(const Args&) {
    HideEntity(Game::SpawnBoi);
    Console::AddText("Grid helper disabled.");
}

void MusicPlay(const Args&) {
    Console::AddText("Loading music...");
    Console::Targets.LoadMusic(0);
    MusicErrors(true, false);
}

void MusicPlayDyn(const Args&) {
    Console::AddText("Loading dynamic music...");
    Console::Targets.LoadMusic(1);
    MusicErrors(true, true);
}

void MusicUnload(const Args&) {
    Console::Targets.UnloadMusic();
    Console::AddText("Unloaded music.");
}

// The target fills in the path even when saving fails, so both messages can name the file.
void Screenshot(const Args&) {
    std::string path;
    if (Console::Targets.Screenshot(path))
        Console::AddText("Saved screenshot to: '" + path + "'");
    else
        Console::AddText("Error: Could not save screenshot to: '" + path + "'");
}

void Collect(const Args&) {
    platform::GCCollect();
    Console::AddText("Initialised Garbage Collector.");
}

// clang-format off
/// The commands in the order their words are tried.
const std::vector<Command>& Commands() {
    // Forward takes the first entry whose words match, so the order here decides between entries.
    // "rem" does nothing and lets a command file carry remarks; "exec" runs a command file, whose
    // lines come back through Forward before the line that ran it is done.
    static const std::vector<Command> table = {
        {{"exit"}, 0, {}, Exit, TARGET(Exit)},
        {{"set"}, 2, {Usage("Set VariableName$ Value$#!")}, Set},
        {{"get"}, 1, {Usage("Get VariableName$")}, Get},
        {{"gfx.fov"}, 1, {Usage("gfx.fov Value#")}, Fov, TARGET(SetFOV)},
        {{"gfx.ambientlight"}, 3, {Usage("gfx.ambientlight Red# Green# Blue#")}, Ambient},
        {{"gfx.renderdistance"}, 1, {Usage("gfx.renderdistance Value#")}, RenderDistance},
        {{"map"}, 1, {Usage("Map FileName$")}, LoadMap, TARGET(LoadMap)},
        {{"map.showcmodel"}, 0, {}, [](const Args&) { ShowCollisionModel(); }, MapWired},
        {{"map.hidecmodel"}, 0, {}, HideCollisionModel, MapWired},
        {{"player.create"}, 0, {}, PlayerCreate, TARGET(CreatePlayer)},
        {{"player.unload"}, 0, {}, [](const Args&) { Console::Targets.RemovePlayer(); }, TARGET(RemovePlayer)},
        {{"createcube"}, 0, {}, [](const Args&) { Created(CreateCube(nullptr), "Cube"); }},
        {{"createsphere"}, 0, {}, [](const Args&) { Created(CreateSphere(8, nullptr), "Sphere"); }},
        {{"createcylinder"}, 0, {}, [](const Args&) { Created(CreateCylinder(8, 1, nullptr), "Cylinder"); }},
        {{"light.createsw"}, 6, {Usage("light.createsw Type# Range#"), "SpriteScale# Red# Green# Blue#"}, LightCreate,
         TARGET(CreateLight)},
        {{"light.undo"}, 1, {Usage("light.undo OnlyLastLight!")},
         [](const Args& a) { Console::Targets.DeleteLight(ToByte(a[1])); }, TARGET(DeleteLight)},
        {{"node.create"}, 0, {}, NodeCreate, TARGET(CreateNode)},
        {{"node.link"}, 2, {Usage("node.link Node1# Node2#")},
         [](const Args& a) { Console::Targets.LinkNode(ToByte(a[1]), ToByte(a[2])); }, TARGET(LinkNode)},
        {{"exec"}, 1, {Usage("exec FileName$")}, [](const Args& a) { Console::Execute(a[1]); }},
        {{"fmv.play"}, 1, {Usage("fmv.play FileName$")}, MovieRun, TARGET(PlayMovie)},
        {{"positionentity"}, 3, {Usage("PositionEntity X# Y# Z#")}, EntityPlace, nullptr, true},
        {{"rotateentity"}, 3, {Usage("RotateEntity Pitch# Yaw# Roll#")}, EntityTurn, nullptr, true},
        {{"positioncamera"}, 3, {Usage("PositionCamera X# Y# Z#")}, CameraPlace},
        {{"gfx.fogcolor", "gfx.fogcolour"}, 3, {Usage("gfx.fogcolour Red# Green# Blue#")}, FogColour},
        {{"spawnpos"}, 6, {Usage("SpawnPos X# Y# Z# Pitch# Yaw# Roll#")}, SpawnPos},
        {{"cls"}, 0, {}, ClearScrollBack},
        {{"clscmd"}, 0, {}, ClearHistory},
        {{"grid.enable"}, 0, {}, GridOn},
        {{"grid.disable"}, 0, {}, GridOff},
        {{"music.play"}, 0, {}, MusicPlay, MusicWired},
        {{"music.playdyn"}, 0, {}, MusicPlayDyn, MusicWired},
        {{"music.unload"}, 0, {}, MusicUnload, TARGET(UnloadMusic)},
        {{"gfx.screenshot"}, 0, {}, Screenshot, TARGET(Screenshot)},
        {{"gccollect"}, 0, {}, Collect},
        {{"crash"}, 0, {}, [](const Args&) { Console::Targets.Crash("User initiated crash"); }, TARGET(Crash)},
        {{"rem"}, 0, {}, [](const Args&) {}},
    };
    return table;
}
// clang-format on

#undef TARGET

// Splits at each single space and always gives at least one piece: "" gives [""], "get a" gives
// ["get", "a"], and a trailing space adds an empty piece, so "get " gives ["get", ""], which
// passes the argument count with an empty name.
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

// The line enters both histories before it is parsed, so even an unknown or incomplete command can
// be recalled.
void Console::Forward() {
    AddCmd(CurrentLine);
    std::string line = CurrentLine;
    // Runs of spaces fold to one before the split.
    for (size_t pos; (pos = line.find("  ")) != std::string::npos;)
        line.erase(pos, 1);
    // Each run keeps its own pieces: "exec" runs further lines before this one is done.
    const Args CMDArgs = Split(platform::Lower(line));
    // The line is emptied before the command runs and again after it, because exec puts each file
    // line into CurrentLine while it runs.
    CurrentLine.clear();
    CursorPos = 0;

    const Command* found = nullptr;
    // The inner loop tries every spelling of an entry, and the search stops at the first entry
    // with a match.
    for (const Command& command : Commands()) {
        for (const std::string& word : command.words)
            if (word == CMDArgs[0]) found = &command;
        if (found) break;
    }
    // A command whose game part is not wired answers exactly like an unknown word.
    if (!found || (found->wired && !found->wired())) {
        AddText(DEFS::STR_BadCMD);
    } else if (found->latest && !Alive(LatestMesh)) {
        // Checked before the arguments; a freed object counts as none.
        AddText(DEFS::STR_NoOBJCMD);
    } else if (CMDArgs.size() <= found->needed) {
        // A command can print more than one usage line, as light.createsw does.
        for (const std::string& usage : found->usage)
            AddText(usage);
    } else {
        found->run(CMDArgs);
    }
    CurrentLine.clear();
    CursorPos = 0;
}

// "$ff" gives 255, "%101" gives 5, "-$10" gives -16, and "12ab" gives 12, because 'a' is digit 10,
// which is not below base 10. A sign or prefix with no digits after it gives 0.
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
        // Any letter from a to f ends a decimal number, and any digit from 2 up ends a binary one.
        if (digit >= base) break;
        value = value * base + digit;
    }
    // The sign is applied in unsigned arithmetic too, so "-2147483648" does not overflow on the
    // way to int.
    return static_cast<int>(negative ? 0u - value : value);
}

float Console::ToFloat(const std::string& text) {
    // Only the plain decimal form counts as a number: the C library would also read "inf", "nan" and hex.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const size_t start = i;
    // Advances i past a run of decimal digits and returns how many it passed.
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
    // At least one digit is needed on either side of the point: ".5" reads as 0.5, while "." and
    // "-" read as 0.
    if (mantissa == 0) return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const size_t mark = i++;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent without digits is dropped, so "2e" and "2e+" both read as 2.
        if (digits() == 0) i = mark;
    }
    // The piece passed to strtod begins at the sign, or at the first digit or point when there is
    // no sign, and ends where the checks above stopped.
    const std::string number = text.substr(start, i - start);
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

std::string Console::FloatText(float value) {
    char buffer[64];
    // Nine significant digits, and "#" keeps the point and any trailing zeros, so 1 is written
    // "1.00000000" and 90 is written "90.0000000".
    std::snprintf(buffer, sizeof buffer, "%#.9g", static_cast<double>(value));
    return buffer;
}
