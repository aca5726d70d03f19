#pragma once
// The world part of the game's frame loop for tests of the player and the bullets, with input fed through the
// platform's input script.
#include "game/play/PlayFixture.h"
#include "src/extrafuncs.h"
#include "src/obj_bullet.h"
#include "src/obj_player.h"
#include "src/sound.h"

class FrameTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        FrameRate::SpeedFactor = 1;
    }

    /// Input as the script gives it, due now.
    static void Input(const std::string& event) {
        platform::LoadInputScript(std::to_string(platform::FrameCount()) + " " + event);
        platform::PollSystem();
    }
    static void Hold(int key) { Input("keydown " + std::to_string(key)); }
    static void Release(int key) { Input("keyup " + std::to_string(key)); }
    static void Click() { Input("click 1"); }

    /// The world part of the frame loop, in its order, n times at the speed factor that FrameRate holds. The render
    /// stays: it is where the engine records where each entity's next collision sweep starts.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            platform::CountFrame();
            platform::AdvanceFixedClock();
            platform::PollSystem();
            OBJ_Player::Update();
            OBJ_Bullet::Update();
            UpdateWorld(FrameRate::SpeedFactor);
            OBJ_Player::UpdatePositions();
            SND::UpdateSongs();
            RenderWorld();
        }
    }

    /// A player at (x, y, z) that has landed on what is below it.
    static void Spawn(float x, float y, float z) {
        if (OBJ_Player::Player) OBJ_Player::RemovePlayer();
        OBJ_Player::CreatePlayer(x, y, z, 0);
        Frames(90);
    }

    static float PlayerX() { return EntityX(OBJ_Player::Player, 0); }
    static float PlayerY() { return EntityY(OBJ_Player::Player, 0); }
    static float PlayerZ() { return EntityZ(OBJ_Player::Player, 0); }
};
