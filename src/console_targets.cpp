// Where the console's commands reach the game's other parts. A part not yet in the game leaves its target
// empty, and its commands answer as unknown words until the line that wires it is added here.
#include "src/console.h"

#include "inc/TCamera.h"
#include "inc/TFlensk2D.h"
#include "inc/TMesh.h"
#include "inc/functions.h"
#include "platform/Automation.h"
#include "platform/Graphics.h"
#include "platform/Pixmap.h"
#include "platform/Stream.h"
#include "src/FMV.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/map.h"
#include "src/obj_light.h"
#include "src/obj_node.h"
#include "src/obj_player.h"
#include "src/screenshot.h"
#include "src/sound.h"

namespace {

/// The 3D view alone, drawn again without the 2D layer, saved under the date and time.
bool TakeScreenshot(std::string& path) {
    // The screen is cleared so that only this fresh render of the 3D view is grabbed.
    platform::Cls();
    // The weapon is left out of the shot.
    const std::shared_ptr<TEntity> weapon = OBJ_Player::V_Mesh;
    // The weapon's alpha goes to 0 for the render and back to 1 at the end, whether or not the
    // save succeeds.
    if (weapon) EntityAlpha(weapon, 0);
    Game::LowResRenderWorld();
    platform::CreateDir(DEFS::STR_ScreenShotDir);
    // The path is filled in before the grab, so the caller can report the file name even when
    // saving fails.
    path = ScreenShotFileName();
    Begin2D(1);
    platform::SetBlend(platform::ALPHABLEND);
    platform::PixmapPtr shot = platform::GrabPixmap(0, 0, platform::GraphicsWidth(), platform::GraphicsHeight());
    // A failed grab leaves shot empty, so no save is tried and the result is false.
    const bool saved = shot && platform::SavePixmapPNG(shot, path, 9);
    shot.reset();
    End2D(1);
    if (weapon) EntityAlpha(weapon, 1);
    return saved;
}

} // namespace

void Console::WireTargets() {
    // Starting from a fresh ConsoleTargets means a second call drops any target that an earlier
    // wiring set and this one does not.
    Targets = ConsoleTargets{};
    ConsoleTargets& t = Targets;
    t.Exit = [] { platform::EndProgram(0); };
    t.Crash = [](const std::string& reason) { Game::Crash(reason); };
    t.SetFOV = [](float fov) { SetCameraFOV(Game::Camera, fov); };
    // The rate goes to FrameRate::Init, which sets the target frame rate and measures the next
    // frame from now.
    t.SetTimeScale = [](float rate) { FrameRate::Init(rate); };
    t.LoadMap = [](const std::string& name) { Map::LoadMap(name); };
    t.MapMesh = [] { return std::shared_ptr<TEntity>(Map::MapMesh); };
    t.CollisionMap = [] { return std::shared_ptr<TEntity>(Map::CollisionMap); };
    t.CreatePlayer = [](float x, float y, float z, float yaw) { return OBJ_Player::CreatePlayer(x, y, z, yaw); };
    t.RemovePlayer = [] { OBJ_Player::RemovePlayer(); };
    t.CreateLight = [](int type, float x, float y, float z, float range, float scale, int r, int g, int b) {
        // The casts keep the low eight bits, so a colour of 300 arrives as 44 and a type of 256 as
        // 0.
        const auto light =
            OBJ_Light::CreateFake(static_cast<uint8_t>(type), x, y, z, range, scale, static_cast<uint8_t>(r),
                                  static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        // A failed creation gives null, which the console receives as no entity.
        return light ? light->Entity : nullptr;
    };
    t.DeleteLight = [](int flag) { OBJ_Light::DeleteLight(static_cast<uint8_t>(flag)); };
    t.CreateNode = [](float x, float y, float z) {
        const auto node = OBJ_Node::CreateNode(x, y, z);
        return node ? node->Entity : nullptr;
    };
    t.LinkNode = [](int a, int b) { OBJ_Node::LinkNode(static_cast<uint8_t>(a), static_cast<uint8_t>(b)); };
    t.PlayMovie = [](const std::string& path) {
        // The movie plays inside its own 2D pass, opened and closed around the call.
        Begin2D(1);
        VekhollowMovie::Play(path, 1, 0);
        End2D(1);
    };
    t.LoadMusic = [](int dynamic) { SND::LoadMus(static_cast<uint8_t>(dynamic)); };
    t.MusicCount = [] { return SND::MusicCount; };
    t.IntenseCount = [] { return SND::IntenseCount; };
    t.MusicPrefix = [] { return SND::Mus_Prefix; };
    t.IntensePrefix = [] { return SND::Intense_Prefix; };
    t.UnloadMusic = [] { SND::UnloadMusic(); };
    // TakeScreenshot already has the target's shape: it writes the path and returns whether the
    // picture was saved.
    t.Screenshot = TakeScreenshot;
    t.CreatePlayer = [](float x, float y, float z, float yaw) { return OBJ_Player::CreatePlayer(x, y, z, yaw); };
    t.RemovePlayer = [] { OBJ_Player::RemovePlayer(); };
}
