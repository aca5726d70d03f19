// The HUD's bars and tint as drawn, and the console variables that rebuild the frame's texture and the camera's
// viewport, on an off-screen window of the game's virtual size.
#include "engine/core/Global.h"
#include "inc/TCamera.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TTexture.h"
#include "inc/Tessaloom.h"
#include "inc/functions.h"
#include "platform/GL.h"
#include "platform/Graphics.h"
#include "platform/Pixmap.h"
#include "src/console.h"
#include "src/game.h"
#include "src/hud.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

constexpr int kWidth = 640, kHeight = 360;

class HudConsoleGL : public EngineTest {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(platform::Graphics(kWidth, kHeight, 0, 60));
    }
    static void TearDownTestSuite() { platform::EndGraphics(); }

    void SetUp() override {
        EngineTest::SetUp();
        Global::width = kWidth;
        Global::height = kHeight;
        Global::Graphics3D();
        ResetTessaloomModule();
        InitTessaloomModule();
        TGlobal::InitGlobals();
        TFlensk2D::DisplayOpened();
        ResetGameState();
        platform::SetVirtualResolution(kWidth, kHeight);
        platform::SetBlend(platform::ALPHABLEND);
        platform::SetAlpha(1);
        platform::SetColor(255, 255, 255);
    }
    void TearDown() override {
        ResetGameState();
        if (TFlensk2D::SavedStates()) TFlensk2D::RestoreState();
        TFlensk2D::ForgetSavedState();
        ResetTessaloomModule();
        EngineTest::TearDown();
    }

    /// A 16 x 8 picture of one colour.
    static platform::ImagePtr Bar(uint32_t argb) {
        platform::PixmapPtr pixmap = platform::CreatePixmap(16, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                pixmap->WritePixel(x, y, argb);
        return platform::LoadImage(pixmap, 0);
    }
    /// The window's pixel at (x, y) counted from the top-left corner.
    static std::array<int, 3> Pixel(int x, int y) {
        unsigned char rgb[3] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    static void Clear(int red, int green, int blue) {
        platform::SetClsColor(red, green, blue);
        platform::Cls();
    }
};

constexpr std::array<int, 3> kBlack{0, 0, 0}, kBack{0, 0, 255}, kFront{255, 0, 0};

TEST_F(HudConsoleGL, HealthBarFillsFromTheBottomOverItsBack) {
    HUD::Health_b = Bar(0xFF0000FF);
    HUD::Health_f = Bar(0xFFFF0000);
    HUD::View view;
    view.player = true;
    view.width = kWidth;
    view.height = kHeight;
    platform::ImagePtr noThumb;
    float fade = 1;

    // The back stands at (8, 344) and the bar at (14, 343), both 16 x 8.
    struct Case {
        float health;
        std::array<int, 3> upper, lower;
    };
    const Case cases[] = {{0, kBack, kBack}, {50, kBack, kFront}, {100, kFront, kFront}, {-3, kBack, kBack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Clear(0, 0, 0);
        view.health = c.health;
        HUD::Draw(view, noThumb, fade);
        EXPECT_EQ(Pixel(20, 345), c.upper);
        EXPECT_EQ(Pixel(20, 349), c.lower);
        EXPECT_EQ(Pixel(10, 349), kBack);
        EXPECT_EQ(Pixel(20, 351), kBack);
    }

    // Without a player nothing of it is drawn.
    Clear(0, 0, 0);
    view.player = false;
    view.health = 100;
    HUD::Draw(view, noThumb, fade);
    EXPECT_EQ(Pixel(20, 349), kBlack);
}

TEST_F(HudConsoleGL, TheOpenInventoryTintsTheScreenWarm) {
    HUD::View view;
    view.player = true;
    view.inventory = true;
    view.width = kWidth;
    view.height = kHeight;
    platform::ImagePtr noThumb;
    float fade = 1;
    Clear(255, 255, 255);
    HUD::Draw(view, noThumb, fade);
    const std::array<int, 3> tint = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(tint[0], 255, 3);
    EXPECT_NEAR(tint[1], 220, 3);
    EXPECT_NEAR(tint[2], 180, 3);
    EXPECT_EQ(platform::GetBlend(), platform::ALPHABLEND);
}

TEST_F(HudConsoleGL, VirtualSizeAndHighDefinitionVariablesSetTheCameraAndTheFrameTexture) {
    Game::Camera = CreateCamera(nullptr);
    Game::VirtualWidth = 640;
    Game::VirtualHeight = 360;
    Game::BackBufferTex = CreateTexture(640, 360, 2, 1);
    const auto old = Game::BackBufferTex;
    auto viewport = [] {
        return std::array<int, 4>{*Game::Camera->vx, *Game::Camera->vy, *Game::Camera->vwidth, *Game::Camera->vheight};
    };

    Console::CurrentLine = "set gfx.virtualwidth 320";
    Console::Forward();
    Console::CurrentLine = "set gfx.virtualheight 180";
    Console::Forward();
    EXPECT_FALSE(old->exists);
    ASSERT_TRUE(Game::BackBufferTex);
    EXPECT_EQ(TextureWidth(Game::BackBufferTex), 320);
    EXPECT_EQ(TextureHeight(Game::BackBufferTex), 180);
    EXPECT_EQ(*Game::BackBufferTex->flags & 2, 2);
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 320, 180}));

    Console::CurrentLine = "set gfx.hd 1";
    Console::Forward();
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, kWidth, kHeight}));
    // A new virtual size sets the virtual viewport even in high definition.
    Console::CurrentLine = "set gfx.virtualwidth 160";
    Console::Forward();
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 160, 180}));
    Console::CurrentLine = "set gfx.hd 0";
    Console::Forward();
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 160, 180}));
}

TEST_F(HudConsoleGL, TheConsoleDrawsItsInputLineInYellowAboveTheBottom) {
    Game::VirtualHeight = kHeight;
    Console::CurrentLine = "MMMM";
    Console::CursorPos = 4;
    Clear(0, 0, 0);
    Console::Draw();
    // Somewhere in the input line's row (y 342 to 349) a glyph pixel is yellow; the scroll-back is empty.
    bool yellow = false;
    for (int y = kHeight - 18; y < kHeight - 10 && !yellow; ++y)
        for (int x = 0; x < 40 && !yellow; ++x) {
            const auto p = Pixel(x, y);
            yellow = p[0] > 200 && p[1] > 200 && p[2] < 50;
        }
    EXPECT_TRUE(yellow);
    bool lit = false;
    for (int y = 0; y < kHeight - 40 && !lit; y += 2)
        for (int x = 0; x < 40 && !lit; x += 2)
            lit = Pixel(x, y) != kBlack;
    EXPECT_FALSE(lit);
}

} // namespace
