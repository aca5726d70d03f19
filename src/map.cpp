/*
 * Loads a named level and shows its progress. LoadMap starts the loading jingle if one exists and
 * shows the map's thumbnail, or an embedded fallback picture, behind a step text. It then frees
 * the previous map's entities and loads the visible model, the collision model, the sky box and
 * the sky texture; each has a fallback, so MapMesh, CollisionMap and Skybox are never left empty.
 * It ends by running the map's command file, stopping the jingle and clearing input. LoadingScreen
 * logs every step but draws only when a window is open.
 */
#include "src/map.h"

#include "inc/TFlensk2D.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions.h"
#include "platform/Automation.h"
#include "platform/DebugLog.h"
#include "platform/Input.h"
#include "platform/Stream.h"
#include "src/console.h"
#include "src/game.h"
#include "src/sound.h"

#include <algorithm>
#include <cctype>

namespace {

bool Exists(const std::string& path) {
    return platform::FileType(path) != 0;
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

/// The picture with the step's text in its corner, flipped to the window at once: the frame loop is stalled.
void LoadingScreen(const std::string& text, bool clear = true) {
    platform::DebugLog("Map load: " + text);
    if (!platform::GraphicsOpen()) return;
    // The first step passes clear as false because LoadMap has just cleared the screen itself.
    if (clear) platform::Cls();
    Begin2D(1);
    platform::SetVirtualResolution(static_cast<float>(Game::VirtualWidth), static_cast<float>(Game::VirtualHeight));
    if (Map::MapThumb)
        platform::DrawImageRect(Map::MapThumb, 0, 0, static_cast<float>(Game::VirtualWidth),
                                static_cast<float>(Game::VirtualHeight), 0);
    platform::DrawText(text, 0, 0);
    End2D(1);
    platform::Flip(-1);
}

/// Both 3DS models are turned from the file's z-up, mirrored in x, enlarged and turned inside out again.
void PlaceMapModel(const std::shared_ptr<TMesh>& mesh) {
    RotateEntity(mesh, -90, 0, 0, 0);
    ScaleEntity(mesh, -16, 16, 16, 0);
    FlipMesh(mesh);
}

} // namespace

void Map::InitStatics() {
    MapName.clear();
    MapMesh.reset();
    CollisionMap.reset();
    Skybox.reset();
    SkyboxTexture.reset();
    MapThumb.reset();
    ThumbnailFade = 1.0f;
}

int Map::LoadMap(const std::string& TMP_FileName) {
    const std::string& name = TMP_FileName;
    if (SND::LoadBeat) {
        SND::LoadBeatChannel = platform::CueSound(SND::LoadBeat);
        platform::SetChannelVolume(SND::LoadBeatChannel, DEFS::MusicVolume);
        platform::ResumeChannel(SND::LoadBeatChannel);
    }

    ThumbnailFade = 1.0f;
    if (platform::GraphicsOpen()) platform::Cls();

    // The file names keep the case they were given. For "Forest" the thumbnail is "Forest.png" and
    // the collision model "c_Forest.3ds", while the command file read at the end uses the lowered
    // name, "forest.txt".
    const std::string thumb = DEFS::STR_MThumbsDir + name + ".png";
    MapThumb = Exists(thumb) ? platform::LoadImage(thumb, 0) : nullptr;
    // Exists is asked again so the log can tell a file that is present but fails to load from a
    // missing one; both cases end on the embedded picture.
    if (!MapThumb) {
        if (Exists(thumb)) platform::DebugLog("Map thumbnail did not load: " + thumb);
        MapThumb = platform::LoadImage("incbin::src\\crash2.png", 0);
    }
    LoadingScreen("Loading MAP", false);

    // The previous map goes. When its collision model was the map model itself, the second free is a no-op.
    if (MapMesh) FreeEntity(MapMesh);
    MapMesh.reset();
    if (CollisionMap) FreeEntity(CollisionMap);
    CollisionMap.reset();
    if (Skybox) FreeEntity(Skybox);
    Skybox.reset();
    if (SkyboxTexture) FreeTexture(SkyboxTexture);
    SkyboxTexture.reset();
    platform::GCCollect();

    const std::string mapPath = DEFS::STR_MapDir + name + ".3ds";
    if (Exists(mapPath)) {
        MapMesh = LoadAnimMesh(mapPath, nullptr);
        if (MapMesh)
            PlaceMapModel(MapMesh);
        else
            platform::DebugLog("Map model did not load: " + mapPath);
    }
    if (!MapMesh) {
        // A model that is there but does not load is treated as a missing one: the cube stands in.
        MapMesh = CreateCube(Game::World);
        Console::AddText("Error: Map doesn't exist! Map = CreateCube");
    }

    LoadingScreen("Painting MAP");
    // Surfaces are numbered from 1 and vertices from 0, and every vertex is painted white at full
    // alpha.
    for (int s = 1; s <= CountSurfaces(MapMesh); ++s) {
        auto surf = GetSurface(MapMesh, s);
        const int n = CountVertices(surf);
        for (int v = 0; v < n; ++v)
            VertexColor(surf, v, 255, 255, 255, 1.0f);
    }
    EntityFX(MapMesh, 2);

    LoadingScreen("Loading C MAP");
    const std::string collisionPath = DEFS::STR_MapDir + "c_" + name + ".3ds";
    if (Exists(collisionPath)) {
        CollisionMap = LoadAnimMesh(collisionPath, nullptr);
        if (CollisionMap) {
            // The separate collision model is made invisible but keeps the collision type and pick
            // mode set after this branch.
            EntityAlpha(CollisionMap, 0);
            PlaceMapModel(CollisionMap);
            EntityFX(CollisionMap, 7);
        } else {
            platform::DebugLog("Collision model did not load: " + collisionPath);
        }
    }
    if (!CollisionMap) {
        CollisionMap = MapMesh;
        Console::AddText("Warning: C_Map doesn't exist! Just using Map as C_Map");
    }
    // After a map collision the bullets call EntityPick and expect to hit this model, so it is
    // made pickable whichever model it is.
    EntityType(CollisionMap, DEFS::Collision_Map, 0);
    EntityPickMode(CollisionMap, 2, 1);

    const std::string skyboxPath = DEFS::STR_ModelDir + "skybox.b3d";
    Skybox = LoadAnimMesh(skyboxPath, nullptr);
    const bool skyLoaded = Skybox != nullptr;
    if (!skyLoaded) {
        // The render passes show and hide the sky box with the map model, so an empty mesh stands in.
        platform::DebugLog("Sky box did not load: " + skyboxPath);
        Skybox = CreateMesh(nullptr);
    }
    EntityFX(Skybox, 1);
    EntityOrder(Skybox, 2);
    ScaleEntity(Skybox, 4, 4, 4, 0);

    LoadingScreen("Loading Skybox");
    if (skyLoaded) Animate(Skybox, 1, 0.005f, 0, 0);

    const std::string skyPath = DEFS::STR_SkiesDir + name + ".png";
    if (Exists(skyPath)) {
        SkyboxTexture = LoadTexture(skyPath, 3, nullptr);
        if (SkyboxTexture)
            EntityTexture(Skybox, SkyboxTexture, 0, 0);
        else
            platform::DebugLog("Sky texture did not load: " + skyPath);
    } else {
        Console::AddText("Error: Sky texture is missing!");
    }

    MapName = Lower(name);
    LoadingScreen("Loading Map Resources");
    Console::Execute(DEFS::STR_BatDir + DEFS::STR_MapBatDir + MapName + ".txt");

    // The jingle is stopped under the same check that started it at the top.
    if (SND::LoadBeat) {
        platform::StopChannel(SND::LoadBeatChannel);
        SND::LoadBeatChannel.reset();
    }
    platform::GCCollect();

    // Input made during the load is dropped, and the mouse is centred because the player's look
    // reads the mouse's offset from the centre each frame; a pointer left elsewhere would turn the
    // view at once.
    platform::FlushKeys(true);
    platform::FlushMouse();
    platform::MoveMouse(platform::GraphicsWidth() / 2, platform::GraphicsHeight() / 2);
    return 0;
}
