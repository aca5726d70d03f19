// Quorvel: the demo game's main program. It opens the launcher, raises the build number, opens the game's window,
// runs the start-up command file and then the frame loop, whose order every other part of the game relies on.
#include "Glimmerack/Glimmerack.h"
#include "engine/api/RuntimeError.h"
#include "inc/TEntity.h"
#include "inc/TFlensk2D.h"
#include "inc/TLight.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/functions.h"
#include "platform/Platform.h"
#include "src/console.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/hud.h"
#include "src/launcher.h"
#include "src/map.h"
#include "src/obj_light.h"
#include "src/obj_node.h"
#include "src/screenshot.h"
#include "src/sound.h"
#include "src/version.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Per-frame and start-up calls of the game parts still to come, at the places marked GAME-CALLS below:
//   world:    OBJ_Player::Update(); Inventory::Update(); OBJ_Bullet::Update(); the chase of sci while SND::Intensive;
//             OBJ_Player::UpdatePositions()
//   2D pass:  the debug text (OBJ_Player); HUD::UpdateHUD(); Console::Draw() while the console is open
//   dump:     the player's state

namespace {

/// The first test model: it chases the player while the intense music is wanted.
std::shared_ptr<TEntity> sci;
/// The second test model: it carries a looping positional sound.
std::shared_ptr<TEntity> blendertest;

/// The frame at which GRELMOTH_FAULT_FRAME raises a run-time error (0: never), to try the crash screen.
int FaultFrame() {
    static const int frame = [] {
        const char* v = std::getenv("GRELMOTH_FAULT_FRAME");
        return v ? std::atoi(v) : 0;
    }();
    return frame;
}

void Fatal(const std::string& text) {
    platform::Notify(text, true);
    platform::EndProgram(1);
}

/// The two animated test models. A missing file leaves its model out.
void PlaceTestModels() {
    sci = LoadAnimMesh("data\\models\\2.b3d", Game::World);
    if (sci) {
        PositionEntity(sci, 0, 8, 0, 0);
        Collisions(DEFS::Collision_NPC, DEFS::Collision_Map, 2, 2);
        EntityType(sci, DEFS::Collision_NPC, 0);
        EntityRadius(sci, 4, 8);
        ExtractAnimSeq(sci, 2, 41, 0);
        Animate(sci, 1, 0.5f, 1, 0);
    } else {
        platform::DebugLog("The test model data\\models\\2.b3d is missing; left out");
    }
    blendertest = LoadAnimMesh("data\\models\\clocktest.b3d", Game::World);
    if (blendertest) {
        PositionEntity(blendertest, 16, 1, 0, 0);
        ExtractAnimSeq(blendertest, 1, 60, 0);
        Animate(blendertest, 1, 1, 1, 0);
        T3DSound::Create3DSoundOn(4, 1, blendertest, 1, 400, 1);
    } else {
        platform::DebugLog("The test model data\\models\\clocktest.b3d is missing; left out");
    }
}

/// Everything from the build number to the first frame.
void StartUp() {
#if !GRELMOTH_EARLIER_REVISION
    IncrementAutoBuildNumber("src\\versionnum.qnl");
#endif
    platform::AppTitle("Grelmoth Engine Demo Build: " + AutoBuildNumber);
#if !GRELMOTH_EARLIER_REVISION
    const bool opened = Graphics3D(1280, 720, 32, 2, 60, 2, 0);
#else
    // The earlier revision opens its window at the desktop's size.
    const bool opened = Graphics3D(platform::DesktopWidth(), platform::DesktopHeight(), 32, 0, 60, 2, 0);
#endif
    if (!opened) Fatal("The game's display could not be opened: " + Graphics3DError());
    ClearTextureFilters();
#if !GRELMOTH_EARLIER_REVISION
    MeshLoader("cpp", -1);
#else
    MeshLoader("c++", -1);
#endif
    SetIcon();
    AmbientLight(192, 192, 192);
    TextureFilter("M#", 5);
    TextureFilter("m#", 5);
    TextureFilter("A#", 3);
    TextureFilter("a#", 3);
    FrameRate::Init(60);
    platform::SeedRnd(platform::MilliSecs());
    Game::Init();
    HUD::LoadData();
    Console::Execute(DEFS::STR_BatDir + "autoexec.txt");
    CreateLight(1, nullptr);
    PlaceTestModels();
}

/// Places an entity where the camera is and turns it like the camera, roll taken in world space.
void FollowCamera(const std::shared_ptr<TEntity>& ent) {
    const std::shared_ptr<TEntity> cam = Game::Camera;
    PositionEntity(ent, EntityX(cam, 0), EntityY(cam, 0), EntityZ(cam, 0), 0);
    RotateEntity(ent, EntityPitch(cam, 0), EntityYaw(cam, 0), EntityRoll(cam, 1), 0);
}

void Draw2D() {
    Begin2D(1);
    platform::SetVirtualResolution(static_cast<float>(Game::VirtualWidth), static_cast<float>(Game::VirtualHeight));
    Game::Fix2D();
    const auto& tint = Game::ScreenColour;
    if (tint[0] != 255 || tint[1] != 255 || tint[2] != 255) {
        platform::SetBlend(platform::SHADEBLEND);
        platform::SetAlpha(1);
        platform::SetColor(tint[0], tint[1], tint[2]);
        platform::DrawRect(0, 0, static_cast<float>(Game::VirtualWidth), static_cast<float>(Game::VirtualHeight));
    }
    platform::SetBlend(platform::ALPHABLEND);
    platform::SetColor(255, 255, 255);
    // GAME-CALLS: the debug text while Game::DebugMode and a player exist; HUD::UpdateHUD();
    if (static_cast<float>(Game::SubtitleText.size()) * 10 > Game::SubtitleFade) {
        const int h = Game::VirtualWidth / 2 - platform::TextWidth(Game::SubtitleText) / 2;
        platform::SetColor(128, 64, 0);
        platform::DrawText(Game::SubtitleText, static_cast<float>(h + 1), 33);
        platform::SetColor(255, 192, 0);
        platform::DrawText(Game::SubtitleText, static_cast<float>(h), 32);
    }
    OBJ_Node::Update();
    // GAME-CALLS: Console::Draw() while Console::Enable.
    platform::SetVirtualResolution(static_cast<float>(platform::GraphicsWidth()),
                                   static_cast<float>(platform::GraphicsHeight()));
    Game::RenderScanlines();
    End2D(1);
}

/// One pass of the frame loop.
void Frame() {
    if (platform::AppTerminate()) platform::EndProgram(0);
    if (FaultFrame() > 0 && platform::FrameCount() == FaultFrame())
        throw RuntimeError("Forced run-time error at frame " + std::to_string(FaultFrame()));
    Game::ScreenColour = {255, 255, 255};
    if (Game::EnableWorld) {
        Game::SubtitleFade = LinearAct(Game::SubtitleFade, 255, 1);
        if (Game::FreeCam) Game::UpdateFreeCam();
        // GAME-CALLS: OBJ_Player::Update(); Inventory::Update(); OBJ_Bullet::Update(); the chase of sci;
        UpdateWorld(FrameRate::SpeedFactor);
        // GAME-CALLS: OBJ_Player::UpdatePositions();
    }
    FollowCamera(Game::SpawnBoi);
    MoveEntity(Game::SpawnBoi, 0, 0, 5);
    if (Map::Skybox)
        PositionEntity(Map::Skybox, EntityX(Game::Camera, 0), EntityY(Game::Camera, 0), EntityZ(Game::Camera, 0), 0);
    OBJ_Light::Update();
    FollowCamera(Game::LeftEar);
    FollowCamera(Game::RightEar);
    MoveEntity(Game::LeftEar, -1, 0, 0);
    MoveEntity(Game::RightEar, 1, 0, 0);
    SND::UpdateSongs();
    T3DSound::Update3DSounds();
    Game::RepairScreenColor();
    Game::LowResRenderWorld();
    if (platform::KeyHit(platform::KEY_TILDE)) {
        Console::Enable = !Console::Enable;
        Game::EnableWorld = !Game::EnableWorld;
        platform::FlushKeys(true);
    }
    Console::Update();
    Draw2D();
    FrameRate::Update();
    // The screenshot is taken before the flip, while the back buffer still holds this frame.
    if (platform::KeyHit(platform::KEY_F5)) {
        const std::string line = SaveRawScreenshot(ScreenShotFileName());
        Console::AddText(line);
    }
    platform::Flip(Game::VSync);
    platform::Delay(2);
    if (platform::KeyDown(platform::KEY_ESCAPE) || platform::KeyDown(platform::KEY_F1)) platform::EndProgram(0);
}

void RegisterDumps() {
    platform::RegisterDump("entities", [] { return "count " + std::to_string(TEntity::entity_list.Count()); });
    platform::RegisterDump("console", [] {
        std::string text;
        for (int i = 0; i < Console::StrHistorySize; ++i) text += Console::StrHistory[i] + "\n";
        return text;
    });
    // GAME-CALLS: the player's state.
}

/// The console's commands that reach the main program's own parts, and the map the start-up command file loads.
void WireConsoleTargets() {
    Console::Targets.LoadMap = [](const std::string& name) { Map::LoadMap(name); };
    Console::Targets.MapMesh = [] { return std::shared_ptr<TEntity>(Map::MapMesh); };
    Console::Targets.CollisionMap = [] { return std::shared_ptr<TEntity>(Map::CollisionMap); };
    Console::Targets.Crash = [](const std::string& reason) { Game::Crash(reason); };
    Console::Targets.SetFOV = [](float fov) { SetCameraFOV(Game::Camera, fov); };
    Console::Targets.SetTimeScale = [](float rate) { FrameRate::Init(rate); };
    Console::Targets.Screenshot = [] { return SaveViewScreenshot(); };
}

} // namespace

int main() {
    platform::Startup();
    InitGlimmerackModule();
    ResetGameState();
    WireConsoleTargets();
    RegisterDumps();
    // Any error from here on ends on the crash screen (or, before the game's window, on the error stream).
    try {
        Launcher::Init();
        Launcher::Run();
        StartUp();
    } catch (const std::exception& e) {
        Game::Crash(e.what());
    }
    for (;;) {
        try {
            Frame();
        } catch (const std::exception& e) {
            Game::Crash(e.what());
        }
    }
}
