// Quorvel: the demo game's main program. It opens the launcher, raises the build number, opens the game's window,
// runs the start-up command file and then the frame loop, whose order every other part of the game relies on.
#include "Glimmerack/Glimmerack.h"
#include "engine/api/RuntimeError.h"
#include "inc/TCamera.h"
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
#include "src/inventory.h"
#include "src/launcher.h"
#include "src/map.h"
#include "src/obj_bullet.h"
#include "src/obj_light.h"
#include "src/obj_node.h"
#include "src/obj_player.h"
#include "src/screenshot.h"
#include "src/sound.h"
#include "src/version.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// The first test model: it chases the player while the intense music is wanted.
std::shared_ptr<TEntity> sci;
/// The second test model: it carries a looping positional sound.
std::shared_ptr<TEntity> blendertest;

/// The frame at which GRELMOTH_FAULT_FRAME raises a run-time error (0: never), to try the crash screen. Read
/// once at start, with the platform's settings.
int faultFrame = 0;

/// Raises the GRELMOTH_FAULT_FRAME error at the flip that makes the count of frames faultFrame, as shots and the
/// frame limit count them, wherever the program is: the launcher, a loading screen or the world. Once: the crash
/// screen flips too.
void CheckFaultFrame(int frame) {
    if (faultFrame <= 0 || frame != faultFrame) return;
    faultFrame = 0;
    throw RuntimeError("Forced run-time error at frame " + std::to_string(frame));
}

void Fatal(const std::string& text) {
    platform::Notify(text, true);
    platform::EndProgram(1);
}

/// The two animated test models. A missing file leaves its model out.
void PlaceTestModels() {
    sci = LoadAnimMesh("data\\models\\2.b3d", Game::World);
    if (sci) {
        // Ahead of the test map's spawn and off to its left, facing it: at the world's origin the player, who
        // spawns there, would stand inside the figure.
        PositionEntity(sci, -40, 8, 64, 0);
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

/// While the intense music is wanted, sci turns to the player, closes in to within 10 units and steps in time
/// with its walk.
void ChaseOfSci() {
    const std::shared_ptr<TEntity>& player = OBJ_Player::Player;
    if (!sci || !player) return;
    RotateEntity(sci, 0, FaceYaw(sci, player), 0, 0);
    if (EntityDistance(sci, player) > 10)
        MoveEntity(sci, 0, -0.1f * FrameRate::SpeedFactor, -0.2f * FrameRate::SpeedFactor);
    const int time = static_cast<int>(AnimTime(sci));
    if (time == 0 || time == AnimLength(sci) / 2) T3DSound::Create3DSoundOn(0, 0, sci, 0.5f, 100, 1);
}

/// The desktop's size, read while the launcher's window keeps the video system up (it stops with the last window).
int desktopWidth = 0, desktopHeight = 0;

/// Everything from the build number to the first frame.
void StartUp() {
#if !GRELMOTH_EARLIER_REVISION
    IncrementAutoBuildNumber("src\\versionnum.qnl");
#endif
    platform::AppTitle("Grelmoth Engine Demo Build: " + AutoBuildNumber);
    const auto open = [] {
#if !GRELMOTH_EARLIER_REVISION
        return Graphics3D(1280, 720, 32, 2, 60, 2, 0);
#else
        // The earlier revision opens its window at the desktop's size.
        return Graphics3D(desktopWidth, desktopHeight, 32, 0, 60, 2, 0);
#endif
    };
    // The video system stops with the launcher's window and starts again here; the window's opening tries a
    // refused connection again itself.
    if (!open()) Fatal("The game's display could not be opened: " + Graphics3DError());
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
    const std::string autoexec = DEFS::STR_BatDir + "autoexec.txt";
    // The console is closed at start: without the error stream nobody would learn that the file was not run.
    if (!Console::Execute(autoexec)) std::fprintf(stderr, "Error: Can't read BAT '%s'\n", autoexec.c_str());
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
    if (Game::DebugMode && OBJ_Player::Player) {
        const std::shared_ptr<TEntity>& p = OBJ_Player::Player;
        const auto f = [](float v) { return Console::FloatText(v); };
        platform::DrawText("X: " + f(EntityX(p, 0)) + " Y: " + f(EntityY(p, 0)) + " Z: " + f(EntityZ(p, 0)) +
                               " Pitch: " + f(OBJ_Player::Pitch) + " Yaw: " + f(OBJ_Player::Yaw),
                           0, 0);
        platform::DrawText("FPS: " + std::to_string(FrameRate::FPSStable) + " Intensive: " + f(SND::IntensiveAmount) +
                               " SideBoxX: " + f(OBJ_Player::SideBobX) + " SideBoxY: " + f(OBJ_Player::SideBobY),
                           0, 8);
    }
    HUD::UpdateHUD();
    if (static_cast<float>(Game::SubtitleText.size()) * 10 > Game::SubtitleFade) {
        const int h = Game::VirtualWidth / 2 - platform::TextWidth(Game::SubtitleText) / 2;
        platform::SetColor(128, 64, 0);
        platform::DrawText(Game::SubtitleText, static_cast<float>(h + 1), 33);
        platform::SetColor(255, 192, 0);
        platform::DrawText(Game::SubtitleText, static_cast<float>(h), 32);
    }
    OBJ_Node::Update();
    if (Console::Enable) Console::Draw();
    platform::SetVirtualResolution(static_cast<float>(platform::GraphicsWidth()),
                                   static_cast<float>(platform::GraphicsHeight()));
    Game::RenderScanlines();
    End2D(1);
}

/// One pass of the frame loop.
void Frame() {
    if (platform::AppTerminate()) platform::EndProgram(0);
    Game::ScreenColour = {255, 255, 255};
    if (Game::EnableWorld) {
        Game::SubtitleFade = LinearAct(Game::SubtitleFade, 255, 1);
        if (Game::FreeCam) Game::UpdateFreeCam();
        OBJ_Player::Update();
        Inventory::Update();
        OBJ_Bullet::Update();
        if (SND::Intensive) ChaseOfSci();
        UpdateWorld(FrameRate::SpeedFactor);
        OBJ_Player::UpdatePositions();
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
        for (int i = 0; i < Console::StrHistorySize; ++i)
            text += Console::StrHistory[i] + "\n";
        return text;
    });
    platform::RegisterDump("player", [] {
        const std::shared_ptr<TEntity>& p = OBJ_Player::Player;
        if (!p) return std::string("none\n");
        const auto f = [](float v) { return Console::FloatText(v); };
        return "position " + f(EntityX(p, 1)) + " " + f(EntityY(p, 1)) + " " + f(EntityZ(p, 1)) + "\npitch " +
               f(OBJ_Player::Pitch) + " yaw " + f(OBJ_Player::Yaw) + "\nhealth " + f(OBJ_Player::Health) + " stamina " +
               f(OBJ_Player::Stamina) + "\non ground " + std::to_string(OBJ_Player::OnGround) + " crouching " +
               std::to_string(OBJ_Player::IsCrouching) + "\n";
    });
    platform::RegisterDump("figure", [] {
        if (!sci || !sci->exists) return std::string("none\n");
        const auto f = [](float v) { return Console::FloatText(v); };
        std::string text = "at " + f(EntityX(sci, 1)) + " " + f(EntityY(sci, 1)) + " " + f(EntityZ(sci, 1)) + "\n";
        if (OBJ_Player::Player) text += "player distance " + f(EntityDistance(sci, OBJ_Player::Player)) + "\n";
        if (Game::Camera)
            text += "camera distance " + f(EntityDistance(sci, Game::Camera)) + " in view " +
                    std::to_string(EntityInView(sci, Game::Camera) ? 1 : 0) + "\n";
        return text;
    });
}

} // namespace

int main() {
    std::vector<std::string> problems;
    platform::ReadNumberSetting("GRELMOTH_FAULT_FRAME", 0, INT_MAX, faultFrame, problems);
    platform::Startup(problems);
    platform::SetFrameCheck(CheckFaultFrame);
    InitGlimmerackModule();
    ResetGameState();
    RegisterDumps();
    // Any error from here on ends on the crash screen (or, before the game's window, on the error stream).
    try {
        Launcher::Init();
        desktopWidth = platform::DesktopWidth();
        desktopHeight = platform::DesktopHeight();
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
