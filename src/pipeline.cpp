// The low-resolution render pipeline: the cameras, the frame's texture and its screen quads, the three render
// passes, the 2D pass's helpers with the scan lines, and the free camera.
#include "inc/TBrush.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TShader.h"
#include "inc/TSurface.h"
#include "inc/functions.h"
#include "platform/Platform.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/inventory.h"
#include "src/map.h"
#include "src/sound.h"

#include <algorithm>

void Game::RepairScreenColor() {
    for (int& c : ScreenColour)
        c = std::clamp(c, 0, 255);
}

void Game::Fix2D() {
    platform::SetAlpha(0);
    platform::DrawText(".", 0, 0);
    platform::SetAlpha(1);
}

void Game::RenderScanlines() {
    if (EnableHD != 0 || !DEFS::EnableScanlines) return;
    const int width = platform::GraphicsWidth(), height = platform::GraphicsHeight();
    platform::SetColor(0, 0, 0);
    platform::SetAlpha(DEFS::ScanlineThickness);
    // Every even window row (with an even height the last line would lie just below the window), in the blend
    // the 2D pass left.
    platform::DrawEvenRows(0, 0, static_cast<float>(width), height);
    platform::SetAlpha(1);
    platform::SetColor(255, 255, 255);
}

void Game::Init() {
    int height = 0;
    if (VirtualHeightFor(platform::GraphicsWidth(), platform::GraphicsHeight(), VirtualWidth, height))
        VirtualHeight = height;
    else
        platform::DebugLog("The window is narrower than the virtual width " + std::to_string(VirtualWidth) +
                           "; the virtual height stays " + std::to_string(VirtualHeight));
    Camera = CreateCamera(nullptr);
    CameraHigh = CreateCamera(nullptr);
    CameraRange(CameraHigh, 1, 2);
    // The upscale pass draws its quads over every window pixel with the depth test off, so its depth clear is
    // never read. Its colour clear shows only through a quad that is not opaque: the colour quad is at alpha 1
    // unless the greyscale quad (always opaque) lies under it, and the copied frame is opaque when the window
    // keeps no alpha. Only then is the clear left out.
    CameraClsMode(CameraHigh, platform::GraphicsAlphaBits() > 0 ? 1 : 0, 0);
    LeftEar = CreatePivot(nullptr);
    RightEar = CreatePivot(nullptr);
    SetCameraFOV(Camera, VirtualHeight <= 360 ? 105.0f : VirtualHeight <= 400 ? 100.0f : 90.0f);
    if (platform::GraphicsWidth() <= 640 || platform::GraphicsHeight() <= 480) DEFS::EnableScanlines = 0;
    CameraViewport(Camera, 0, 0, VirtualWidth, VirtualHeight);
    CameraClsMode(Camera, 0, 1);
    CameraFogMode(Camera, 1);
    CameraFogRange(Camera, 1, 600);
    BackBufferTex = CreateTexture(VirtualWidth, VirtualHeight, 2, 1);
    BackBuffer = CreateScreenQuad(VirtualWidth, VirtualHeight);
    BackBufferL2 = CreateScreenQuad(VirtualWidth, VirtualHeight);
    EntityOrder(BackBuffer, -2);
    EntityOrder(BackBufferL2, -3);
    EntityColor(BackBufferL2, 222, 215, 207);
    World = CreatePivot(nullptr);
    InFront = CreatePivot(nullptr);
    SpawnBoi = CreateSphere(4, World);
    ScaleEntity(SpawnBoi, 0.1f, 0.1f, 0.1f, 0);
    EntityColor(SpawnBoi, 0, 255, 0);
    HideEntity(SpawnBoi);
    Shader_GreyScale = LoadShader("", "src/glsl/default.vert.glsl", "src/glsl/greyscale.frag.glsl");
    if (!Shader_GreyScale) Crash("Could not load the shader 'src/glsl/greyscale.frag.glsl'");
    if (platform::FileType(DEFS::STR_MusicDir + "loadbeat.ogg") != 0)
        SND::LoadBeat = platform::LoadSound(DEFS::STR_MusicDir + "loadbeat.ogg", platform::SOUND_LOOP);
    DebugMode = 1;
}

std::shared_ptr<TMesh> Game::CreateScreenQuad(int lowWidth, int lowHeight) {
    std::shared_ptr<TMesh> mesh = CreateMesh(nullptr);
    std::shared_ptr<TSurface> surf = CreateSurface(mesh, nullptr);
    const float tw = static_cast<float>(TextureWidth(BackBufferTex));
    const float th = static_cast<float>(TextureHeight(BackBufferTex));
    // With the texture exactly the frame's size these are 0 and 2: v runs from 0 at the top to -1 at the bottom,
    // which wraps onto the copied frame upright.
    const float offsetU = tw > 0 ? (tw - static_cast<float>(lowWidth)) / tw : 0.0f;
    const float offsetV = th > 0 ? (th + static_cast<float>(lowHeight)) / th : 2.0f;
    AddVertex(surf, -0.5f, 0.5f, 0, 0, 0, 0);
    AddVertex(surf, 0.5f, 0.5f, 0, 1 - offsetU, 0, 0);
    AddVertex(surf, -0.5f, -0.5f, 0, 0, 1 - offsetV, 0);
    AddVertex(surf, 0.5f, -0.5f, 0, 1 - offsetU, 1 - offsetV, 0);
    AddTriangle(surf, 0, 1, 2);
    AddTriangle(surf, 1, 3, 2);
    EntityFX(mesh, 33);
    ScaleMesh(mesh, 2,
              2.0f * static_cast<float>(platform::GraphicsHeight()) / static_cast<float>(platform::GraphicsWidth()), 1);
    MoveEntity(mesh, 0, 0, 1);
    return mesh;
}

void Game::LowResRenderWorld() {
    const bool mapLoaded = Map::MapMesh != nullptr;

    HideEntity(CameraHigh);
    ShowEntity(Camera);
    HideEntity(BackBuffer);
    HideEntity(BackBufferL2);

    // Pass 1: the world.
    if (mapLoaded) {
        ShowEntity(Map::Skybox);
        ShowEntity(Map::MapMesh);
    }
    ShowEntity(World);
    HideEntity(InFront);
    RenderWorld();

    // Pass 2: the view model, over the world with only depth cleared.
    HideEntity(World);
    ShowEntity(InFront);
    if (mapLoaded) {
        HideEntity(Map::MapMesh);
        HideEntity(Map::Skybox);
    }
    ShowEntity(InFront);
    RenderWorld();

    // Pass 3: the upscale.
    if (EnableHD == 0) {
        BackBufferToTex(BackBufferTex, 0);
        if (Inventory::SepiaFade < 1) {
            ShaderTexture(Shader_GreyScale, BackBufferTex, "texture0", 0);
            ShadeEntity(BackBuffer, Shader_GreyScale);
            ShowEntity(BackBuffer);
        }
        EntityTexture(BackBufferL2, BackBufferTex, 0, 0);
        // With the window keeping no alpha the copied frame is opaque, and at full colour the quad is too: blending
        // it would give back exactly its own colour, after reading every window pixel to do so.
        const bool opaque = platform::GraphicsAlphaBits() == 0 && *BackBufferL2->brush->alpha >= 1;
        EntityFX(BackBufferL2, opaque ? 1 : 33);
        HideEntity(Camera);
        ShowEntity(CameraHigh);
        ShowEntity(BackBufferL2);
        RenderWorld();
    }

    HideEntity(BackBuffer);
    HideEntity(BackBufferL2);
    if (mapLoaded) {
        ShowEntity(Map::MapMesh);
        ShowEntity(Map::Skybox);
    }
    ShowEntity(World);
    HideEntity(InFront);
}

void Game::UpdateFreeCam() {
    const int cx = platform::GraphicsWidth() / 2, cy = platform::GraphicsHeight() / 2;
    platform::HideMouse();
    if (platform::MouseX() != cx) {
        TurnEntity(Camera, 0, static_cast<float>(cx - platform::MouseX()) * DEFS::MouseSensitivity, 0, 0);
        platform::MoveMouse(cx, platform::MouseY());
    }
    if (platform::MouseY() != cy) {
        TurnEntity(Camera,
                   static_cast<float>(cy - platform::MouseY()) * static_cast<float>(DEFS::InvertMouse) *
                       DEFS::MouseSensitivity,
                   0, 0, 0);
        platform::MoveMouse(platform::MouseX(), cy);
    }
    RotateEntity(Camera, EntityPitch(Camera, 0), EntityYaw(Camera, 0), 0, 0);
    const float speed = platform::KeyDown(platform::KEY_LSHIFT) ? 4.0f
                        : platform::KeyDown(platform::KEY_C)    ? 0.25f
                                                                : 1.0f;
    if (platform::KeyDown(platform::KEY_W))
        MoveEntity(Camera, 0, 0, speed);
    else if (platform::KeyDown(platform::KEY_S))
        MoveEntity(Camera, 0, 0, -speed);
    if (platform::KeyDown(platform::KEY_A))
        MoveEntity(Camera, -speed, 0, 0);
    else if (platform::KeyDown(platform::KEY_D))
        MoveEntity(Camera, speed, 0, 0);
}
