/*
 * Checks how Tab drives the inventory through Inventory::UpdateWith. The fade goes to grey in
 * steps of 0.1 and the game slows toward 0.25, with the alpha of the back-buffer quad following
 * the fade. A second Tab restores all of them to exactly 1. Input comes from a script loaded for
 * the current frame and applied by PollSystem, so a press is seen by the next update.
 */
#include "engine/core/Entity.h"
#include "inc/IncFixture.h"
#include "inc/TMesh.h"
#include "inc/functions.h"
#include "platform/Automation.h"
#include "platform/Input.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/inventory.h"

#include <string>

namespace {

class InventoryTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        ResetGameState();
        platform::ResetInput();
        // The quad whose brush alpha QuadAlpha reads. The fixture needs this mesh to exist before
        // any update.
        Game::BackBufferL2 = CreateMesh(nullptr);
    }
    void TearDown() override {
        platform::ResetInput();
        ResetGameState();
        IncTest::TearDown();
    }
    static void PressTab() {
        const std::string frame = std::to_string(platform::FrameCount());
        // Key code 9 is pressed and released within the same frame, which registers one hit.
        platform::LoadInputScript(frame + " keydown 9\n" + frame + " keyup 9\n");
        platform::PollSystem();
    }
    // The brush of the engine entity behind the game's mesh holds the alpha the inventory writes.
    static float QuadAlpha() { return TEntity::GetInstance(Game::BackBufferL2)->brush.alpha; }
};

} // namespace

TEST_F(InventoryTest, TabFadesToGreyAndSlowsTheGameThenBackToExactlyOne) {
    PressTab();
    Inventory::UpdateWith(true);
    EXPECT_EQ(Inventory::IsInInventory, 1);
    EXPECT_FLOAT_EQ(Inventory::SepiaFade, 0.9f);
    EXPECT_FLOAT_EQ(FrameRate::host_timescale, 0.9f);
    EXPECT_FLOAT_EQ(QuadAlpha(), 0.9f);

    // Steps of 0.1 per frame at real speed, whatever the slow motion: grey after ten frames, a quarter after eight.
    int frames = 1;
    while (Inventory::SepiaFade > 0 && frames < 30) {
        Inventory::UpdateWith(true);
        ++frames;
    }
    // The first update brought the fade to 0.9, so nine more steps of 0.1 reach 0 on frame 10.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(Inventory::SepiaFade, 0.0f);
    EXPECT_EQ(FrameRate::host_timescale, 0.25f);
    EXPECT_EQ(QuadAlpha(), 0.0f);

    PressTab();
    // Twelve updates leave room for the ten steps back to full colour, plus slack.
    for (int i = 0; i < 12; ++i)
        Inventory::UpdateWith(true);
    EXPECT_EQ(Inventory::IsInInventory, 0);
    EXPECT_EQ(Inventory::SepiaFade, 1.0f);
    EXPECT_EQ(FrameRate::host_timescale, 1.0f);
    EXPECT_EQ(QuadAlpha(), 1.0f);

    // Once back at full colour the quad's alpha is left alone.
    EntityAlpha(Game::BackBufferL2, 0.5f);
    // At a fade of exactly 1 the update no longer writes the alpha, so the 0.5 set by hand
    // survives.
    Inventory::UpdateWith(true);
    EXPECT_EQ(QuadAlpha(), 0.5f);
}

TEST_F(InventoryTest, WithoutAPlayerTheFadeResetsButTheSlowMotionAndTheFlagStay) {
    PressTab();
    for (int i = 0; i < 4; ++i)
        Inventory::UpdateWith(true);
    const float slowed = FrameRate::host_timescale;
    ASSERT_LT(slowed, 1.0f);

    // Without a player the fade and the quad snap back to 1, but the slowed timescale and the flag
    // keep their values.
    Inventory::UpdateWith(false);
    EXPECT_EQ(Inventory::SepiaFade, 1.0f);
    EXPECT_EQ(QuadAlpha(), 1.0f);
    EXPECT_EQ(Inventory::IsInInventory, 1);
    EXPECT_EQ(FrameRate::host_timescale, slowed);

    // Tab is not read while there is no player.
    PressTab();
    Inventory::UpdateWith(false);
    EXPECT_EQ(Inventory::IsInInventory, 1);
    // The hit on Tab stays unread, so it is still counted after the update.
    EXPECT_EQ(platform::KeyHit(9), 1);
}
