#include "src/game.h"

#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TMesh.h"
#include "inc/TTexture.h"
#include "src/FMV.h"
#include "src/console.h"
#include "src/extrafuncs.h"
#include "src/hud.h"
#include "src/inventory.h"
#include "src/launcher.h"
#include "src/map.h"
#include "src/obj_bullet.h"
#include "src/obj_light.h"
#include "src/obj_node.h"
#include "src/obj_player.h"
#include "src/resources.h"
#include "src/sound.h"

namespace {

/// Frees a texture the game made with CreateTexture: the engine lists such a texture nowhere, so clearing the world
/// leaves it and only its maker can free it. A wrapper that is already freed (FreeTexture, or a listed texture taken
/// by ClearWorld) or that a reset of the object layer has dropped is left alone: its engine texture may be gone.
void FreeMadeTexture(const std::shared_ptr<TTexture>& tex) {
    Texture* inst = TTexture::GetInstance(tex);
    if (inst && TTexture::GetObject(inst) == tex) tex->FreeTexture();
}

} // namespace

void Game::InitStatics() {
    EnableWorld = 1;
    DebugMode = 0;
    VSync = 1;
    Camera.reset();
    CameraHigh.reset();
    LeftEar.reset();
    RightEar.reset();
    VirtualWidth = 640;
    VirtualHeight = 480;
    EnableHD = 0;
    FreeMadeTexture(BackBufferTex);
    BackBufferTex.reset();
    BackBuffer.reset();
    BackBufferL2.reset();
    FreeCam = 0;
    SpawnBoi.reset();
    World.reset();
    InFront.reset();
    ScreenColour = {0, 0, 0};
    SubtitleText.clear();
    SubtitleFade = 0;
    Shader_GreyScale.reset();
}

void DEFS::InitStatics() {
    MouseSensitivity = 0.1f;
    InvertMouse = -1;
    EnableScanlines = 1;
    ScanlineThickness = 0.25f;
    SoundVolume = 1.0f;
    MusicVolume = 0.5f;
}

void ResetGameState() {
    DEFS::InitStatics();
    Game::InitStatics();
    FrameRate::InitStatics();
    Launcher::InitStatics();
    Console::InitStatics();
    HUD::InitStatics();
    Inventory::InitStatics();
    SND::InitStatics();
    T3DSound::InitStatics();
    VekhollowMovie::InitStatics();
    OBJ_Node::InitStatics();
    OBJ_Light::InitStatics();
    Resources::InitStatics();
    Map::InitStatics();
    OBJ_Player::InitStatics();
    OBJ_Bullet::InitStatics();
}
