#pragma once
// The least of the game a fuzz target needs to run console commands and load maps without a window: the engine
// and object layer started, the game's state reset, and a world pivot, spawn sphere and camera.
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/Tessaloom.h"
#include "inc/functions.h"
#include "platform/DebugLog.h"
#include "src/console.h"
#include "src/game.h"
#include "support/EngineFixture.h"

#include <string>

inline void StartFuzzGameWorld() {
    InitTessaloomModule();
    TGlobal::InitGlobals();
    ResetGameState();
    Console::Targets = ConsoleTargets{};
    Game::World = CreatePivot(nullptr);
    Game::SpawnBoi = CreateSphere(4, Game::World);
    HideEntity(Game::SpawnBoi);
    Game::Camera = CreateCamera(nullptr);
}

/// The first call silences the debug log and starts the world; later calls do nothing.
inline void StartFuzzGameWorldOnce() {
    static const bool ready = [] {
        platform::SetDebugLogSink([](const std::string&) {});
        StartFuzzGameWorld();
        return true;
    }();
    (void)ready;
}

/// Empties the game, the object layer and the engine, then starts the world again: the next input starts clean.
inline void RestartFuzzGameWorld() {
    ResetGameState();
    ResetTessaloomModule();
    ResetEngine();
    StartFuzzGameWorld();
}
