#include "Glimmerack/Glimmerack.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/Tessaloom.h"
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

TEST_F(Graphics3DHeadlessTest, SwitchWithoutADisplayIsLoggedAndTouchesNoStack) {
    Begin2D(1);
    EXPECT_TRUE(Logged("Begin2D: no 2D state is saved"));
    End2D(1);
    EXPECT_TRUE(Logged("End2D: no display is open"));
    EXPECT_EQ(TFlensk2D::SavedStates(), 0);
}
