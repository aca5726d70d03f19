#include "src/console_vars.h"

#include "inc/TCamera.h"
#include "inc/TTexture.h"
#include "inc/functions.h"
#include "platform/Graphics.h"
#include "src/console.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/obj_player.h"
#include "src/sound.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <variant>
#include <vector>

namespace {

enum class Kind { Byte, FloatByte, Int, Float, String };
using Storage = std::variant<int*, uint8_t*, float*, std::string*>;

/// One console variable: its name, how "set" reads the value, the global behind it, what "set" also does,
/// and whether "get" knows it.
struct ConsoleVar {
    const char* name;
    Kind kind;
    Storage storage;
    void (*after_set)() = nullptr;
    bool gettable = true;
};

/// The main camera draws into the window when the high-definition switch is on, else into the virtual size.
void HdViewport() {
    if (Game::EnableHD != 0)
        CameraViewport(Game::Camera, 0, 0, platform::GraphicsWidth(), platform::GraphicsHeight());
    else
        CameraViewport(Game::Camera, 0, 0, Game::VirtualWidth, Game::VirtualHeight);
}

/// The low-resolution frame's texture follows the virtual size; the screen quads keep their coordinates.
void VirtualSize() {
    if (Game::BackBufferTex) FreeTexture(Game::BackBufferTex);
    // Flags 2 (alpha), as the render pipeline first makes it.
    Game::BackBufferTex = CreateTexture(Game::VirtualWidth, Game::VirtualHeight, 2, 1);
    // The virtual size even while the high-definition switch is on.
    CameraViewport(Game::Camera, 0, 0, Game::VirtualWidth, Game::VirtualHeight);
}

/// A new frame-rate target restarts the frame timer from now.
void TimeScale() {
    if (Console::Targets.SetTimeScale) Console::Targets.SetTimeScale(FrameRate::TargetFPS);
}

/// The variables in the order "set" tries their names.
const std::vector<ConsoleVar>& Vars() {
    static const std::vector<ConsoleVar> table = {
        {"enableworld", Kind::Byte, &Game::EnableWorld},
        {"gfx.hd", Kind::Int, &Game::EnableHD, HdViewport},
        {"freecam", Kind::Byte, &Game::FreeCam},
        {"player.noclip", Kind::Byte, &OBJ_Player::NoClip},
        {"player.bobspeed", Kind::Float, &OBJ_Player::BobsPerMovement},
        {"gfx.timescale", Kind::Float, &FrameRate::TargetFPS, TimeScale},
        {"gfx.scanlines", Kind::Byte, &DEFS::EnableScanlines},
        {"gfx.scanlinealpha", Kind::Float, &DEFS::ScanlineThickness},
        {"gfx.virtualwidth", Kind::Int, &Game::VirtualWidth, VirtualSize, false},
        {"gfx.virtualheight", Kind::Int, &Game::VirtualHeight, VirtualSize, false},
        {"music.idle", Kind::String, &SND::Mus_Prefix},
        {"music.intense", Kind::String, &SND::Intense_Prefix},
        {"gfx.vsync", Kind::FloatByte, &Game::VSync},
        {"debug", Kind::Byte, &Game::DebugMode},
    };
    return table;
}

const ConsoleVar* Find(const std::string& name) {
    for (const ConsoleVar& var : Vars())
        if (name == var.name) return &var;
    return nullptr;
}

/// Stores an integer in the global, as a byte when the variable is one.
void StoreInt(const ConsoleVar& var, int value) {
    if (var.kind == Kind::Byte || var.kind == Kind::FloatByte) value &= 0xFF;
    if (auto* p = std::get_if<int*>(&var.storage))
        **p = value;
    else if (auto* b = std::get_if<uint8_t*>(&var.storage))
        **b = static_cast<uint8_t>(value);
}

/// Truncates toward zero, keeping the low 32 bits; a value no integer holds gives 0.
int Truncated(float value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(static_cast<double>(value));
    if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<int>(t);
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(std::fmod(t, 4294967296.0))));
}

} // namespace

void SetConsoleVar(const std::string& name, const std::string& value) {
    const ConsoleVar* var = Find(name);
    if (!var) {
        Console::AddText(DEFS::STR_BadVarCMD + name + DEFS::STR_EndQuoteCMD);
        return;
    }
    switch (var->kind) {
    case Kind::Byte:
    case Kind::Int:
        StoreInt(*var, Console::ToInt(value));
        break;
    case Kind::FloatByte:
        StoreInt(*var, Truncated(Console::ToFloat(value)));
        break;
    case Kind::Float:
        *std::get<float*>(var->storage) = Console::ToFloat(value);
        break;
    case Kind::String:
        *std::get<std::string*>(var->storage) = value;
        break;
    }
    if (var->after_set) var->after_set();
    Console::AddText(DEFS::STR_GetVar1CMD + name + DEFS::STR_SetVarCMD + value);
}

void GetConsoleVar(const std::string& name) {
    const ConsoleVar* var = Find(name);
    if (!var || !var->gettable) {
        Console::AddText(DEFS::STR_BadVarCMD + name + DEFS::STR_EndQuoteCMD);
        return;
    }
    std::string text;
    if (auto* p = std::get_if<int*>(&var->storage))
        text = std::to_string(**p);
    else if (auto* b = std::get_if<uint8_t*>(&var->storage))
        text = std::to_string(**b);
    else if (auto* f = std::get_if<float*>(&var->storage))
        text = Console::FloatText(**f);
    else
        text = *std::get<std::string*>(var->storage);
    Console::AddText(DEFS::STR_GetVar1CMD + name + DEFS::STR_GetVar2CMD + text);
}
