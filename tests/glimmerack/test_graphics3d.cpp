/*
 * Tests what Graphics3D and the 2D switch commands do when no graphics context is current. Each
 * test starts from a reset object layer and a freshly initialised Glimmerack module. TearDown
 * resets the object layer again before the engine fixture closes. The checks cover the error text
 * and log line of a failed call, and the display values that still reach TGlobal. They also cover
 * the depth and driver flags each mode settles on, and that Begin2D and End2D log instead of
 * saving state.
 */
#include "Glimmerack/Glimmerack.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/Tessaloom.h"
#include "platform/Graphics.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

namespace {
class Graphics3DHeadlessTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetTessaloomModule();
        ResetGlimmerackModule();
        InitGlimmerackModule();
    }
    void TearDown() override {
        ResetTessaloomModule();
        EngineTest::TearDown();
    }
};
} // namespace

TEST_F(Graphics3DHeadlessTest, ACanvasWithoutAContextIsAClearFailure) {
    EXPECT_FALSE(Graphics3D(1280, 720, 32, 1, 60, -1, 1));
    EXPECT_EQ(Graphics3DError(), "Graphics3D: no graphics context is current for the canvas");
    EXPECT_TRUE(Logged("no graphics context"));
    // The display values still reached the engine; nothing was saved on GL stacks that do not exist.
    ASSERT_NE(TGlobal::width, nullptr);
    EXPECT_EQ(*TGlobal::width, 1280);
    EXPECT_EQ(*TGlobal::Mode, 1);
    EXPECT_EQ(*TGlobal::depth, 32);
    EXPECT_EQ(TGlobal::gfx, nullptr);
    EXPECT_EQ(TFlensk2D::SavedStates(), 0);
}

TEST_F(Graphics3DHeadlessTest, ModeSettlesTheDepthAndFlagsStandInForTheirSets) {
    struct Row {
        int depth, mode, flags, settled_depth, settled_flags;
    };
    // Each row gives the requested depth, mode and flags, then the depth and GL2DDriver default
    // flags expected afterwards.
    const Row rows[] = {
        {0, 1, -1, platform::DesktopDepth(), 62},
        {16, 1, -2, 16, 30},
        {32, 2, 2, 0, 2},
        {32, 0, 8, 0, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Graphics3D(320, 200, row.depth, row.mode, 60, row.flags, 1);
        EXPECT_EQ(*TGlobal::depth, row.settled_depth);
        EXPECT_EQ(platform::GL2DDriver().defaultFlags, row.settled_flags);
    }
    // Reinstalls GL2DDriver as the backbuffer driver after the rows above have changed its default
    // flags.
    platform::SetGraphicsDriver(platform::GL2DDriver(), platform::GRAPHICS_BACKBUFFER);
}

TEST_F(Graphics3DHeadlessTest, SwitchWithoutADisplayIsLoggedAndTouchesNoStack) {
    Begin2D(1);
    EXPECT_TRUE(Logged("Begin2D: no 2D state is saved"));
    End2D(1);
    EXPECT_TRUE(Logged("End2D: no display is open"));
    EXPECT_EQ(TFlensk2D::SavedStates(), 0);
}
