// The player on the test map: engine collision with the map's collision model, keys fed as the input script
// feeds them. World places: the floor's top is y 0; the ledge is 8 high over x -224..-128, z 96..224; the slab's
// underside is 12 up over x 96..224, z 96..224; the target wall's face is at z 264.
#include "game/play/PlayFrames.h"
#include "src/map.h"

#include <cmath>

namespace {

using platform::KEY_C;
using platform::KEY_S;
using platform::KEY_SPACE;
using platform::KEY_W;

class PlayerTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Map::LoadMap("test");
    }
};

TEST_F(PlayerTest, LandsAndStandsEightAboveTheFloor) {
    Spawn(0, 20, 0);
    // The ellipsoid's 8 plus the collision pass's gap.
    EXPECT_NEAR(PlayerY(), 8.0033f, 0.0005f);
    EXPECT_EQ(OBJ_Player::OnGround, 2);
    EXPECT_FLOAT_EQ(OBJ_Player::Gravity, 0.01f);
    // The eye is 5.4 above the pivot, give or take the standing bob's 0.125.
    EXPECT_NEAR(EntityY(Game::Camera, 0), PlayerY() + 5.4f, 0.126f);
}

TEST_F(PlayerTest, AHardLandingDropsTheEyeByTheFullHeightAndItClimbsBack) {
    if (OBJ_Player::Player) OBJ_Player::RemovePlayer();
    OBJ_Player::CreatePlayer(0, 400, 0, 0);
    int frames = 0;
    while (OBJ_Player::OnGround != 2 && frames < 200) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(OBJ_Player::OnGround, 2);
    // The fall speed had reached its cap of 5, past the hard landing's 3.
    EXPECT_FLOAT_EQ(OBJ_Player::SmoothCrouch, -8);
    EXPECT_FLOAT_EQ(OBJ_Player::Gravity, 0.01f);
    Frames(5);
    EXPECT_NEAR(OBJ_Player::SmoothCrouch, -8 + 5 * 0.8f, 1e-4);
    Frames(10);
    EXPECT_FLOAT_EQ(OBJ_Player::SmoothCrouch, 0);
}

TEST_F(PlayerTest, WalksForwardAtTheEasedSpeed) {
    Spawn(0, 20, 0);
    const float z0 = PlayerZ();
    Hold(KEY_W);
    Frames(60);
    // 0.1, 0.2 ... 0.8 over the first eight frames, then 0.8 a frame.
    EXPECT_NEAR(PlayerZ() - z0, 3.6f + 52 * 0.8f, 0.01f);
    EXPECT_NEAR(PlayerX(), 0, 0.001f);
    EXPECT_NEAR(PlayerY(), 8.0033f, 0.0005f);
    EXPECT_FLOAT_EQ(OBJ_Player::MovementSpeed, 0.8f);
    Release(KEY_W);
    Frames(20);
    EXPECT_FLOAT_EQ(OBJ_Player::MovementSpeed, 0);
}

TEST_F(PlayerTest, JumpsOntoTheLedge) {
    Spawn(-176, 20, 60);
    Hold(KEY_W);
    Frames(60);
    // Stopped by the ledge's face.
    EXPECT_NEAR(PlayerZ(), 96 - 2.4f, 0.05f);
    EXPECT_NEAR(PlayerY(), 8.0033f, 0.0005f);
    Hold(KEY_SPACE);
    Frames(1);
    Release(KEY_SPACE);
    Frames(60);
    Release(KEY_W);
    Frames(30);
    EXPECT_GT(PlayerZ(), 100);
    EXPECT_NEAR(PlayerY(), 16.0033f, 0.0005f);
    EXPECT_EQ(OBJ_Player::OnGround, 2);
    EXPECT_EQ(OBJ_Player::IsJumping, 0);
}

TEST_F(PlayerTest, CrouchesUnderTheSlabAndCannotStandUpThere) {
    Spawn(160, 20, 60);
    Hold(KEY_W);
    Frames(80);
    // Standing, the slab's edge at 12 stops the player.
    EXPECT_LT(PlayerZ(), 96);
    Hold(KEY_C);
    Frames(1);
    EXPECT_EQ(OBJ_Player::IsCrouching, 1);
    EXPECT_FLOAT_EQ(OBJ_Player::PlrHeight, 4);
    Frames(60);
    Release(KEY_W);
    Frames(10);
    EXPECT_GT(PlayerZ(), 110);
    // The gap the collision pass leaves shrinks with the ellipsoid.
    EXPECT_NEAR(PlayerY(), 4.0017f, 0.0005f);

    Release(KEY_C);
    Frames(20);
    EXPECT_EQ(OBJ_Player::IsCrouching, 1) << "stood up under the slab";
    EXPECT_EQ(OBJ_Player::CanUnCrouch, 0);
    EXPECT_NEAR(PlayerY(), 4.0017f, 0.0005f);

    // Out in the open, the first free probe stands the player up.
    Hold(KEY_S);
    Frames(80);
    Release(KEY_S);
    Frames(30);
    EXPECT_LT(PlayerZ(), 90);
    EXPECT_EQ(OBJ_Player::IsCrouching, 0);
    EXPECT_FLOAT_EQ(OBJ_Player::PlrHeight, 8);
    EXPECT_NEAR(PlayerY(), 8.0033f, 0.0005f);
}

TEST_F(PlayerTest, AShotKicksTheViewAndTheKickWearsOffInTwelveFrames) {
    Spawn(0, 20, 0);
    Frames(30);
    Click();
    Frames(1);
    EXPECT_NEAR(EntityPitch(Game::Camera, 0), -7, 1e-4);
    Frames(11);
    EXPECT_LT(EntityPitch(Game::Camera, 0), -2.1f);
    Frames(1);
    EXPECT_NEAR(EntityPitch(Game::Camera, 0), -2, 1e-4);
    EXPECT_FLOAT_EQ(OBJ_Player::Pitch, -2);
}

TEST_F(PlayerTest, CreateAndRemoveAnswerWhenThereIsAlreadyOrNoPlayer) {
    if (OBJ_Player::Player) OBJ_Player::RemovePlayer();
    OBJ_Player::Yaw = 0;
    auto first = OBJ_Player::CreatePlayer(0, 20, 0, 90);
    EXPECT_EQ(OBJ_Player::CreatePlayer(5, 5, 5, 0), first);
    EXPECT_NEAR(EntityX(first, 0), 0, 1e-6);
    // The stored look angle wins over the spawn's from the first frame on.
    Frames(1);
    EXPECT_NEAR(EntityYaw(first, 0), 0, 1e-4);

    OBJ_Player::RemovePlayer();
    EXPECT_EQ(OBJ_Player::Player, nullptr);
    EXPECT_EQ(first->exists, 0);
    OBJ_Player::RemovePlayer();
    // Without a player both halves of the frame do nothing.
    Frames(1);
}

TEST_F(PlayerTest, TheWeaponKeysPutAFreshCopyUnderTheAnchor) {
    Spawn(0, 20, 0);
    auto pistol = OBJ_Player::V_Mesh;
    Input("keydown 50");
    Input("keyup 50");
    Frames(1);
    auto shotgun = OBJ_Player::V_Mesh;
    EXPECT_EQ(pistol->exists, 0);
    Input("keydown 49");
    Input("keyup 49");
    Frames(1);
    EXPECT_EQ(shotgun->exists, 0);
    EXPECT_NE(OBJ_Player::V_Mesh, pistol);
    EXPECT_EQ(GetParent(OBJ_Player::V_Mesh), OBJ_Player::V_Model);
}

} // namespace
