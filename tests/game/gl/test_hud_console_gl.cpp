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
#include "support/TempDir.h"
#include "tools/datagen/DataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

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
    /// What the HUD is given for a player in a window of the test's size.
    static HUD::View PlayerView() {
        HUD::View view;
        view.player = true;
        view.width = kWidth;
        view.height = kHeight;
        return view;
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
    HUD::View view = PlayerView();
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

TEST_F(HudConsoleGL, TheDataSetsBarsBothReadOverTheirBacksAtAnyFill) {
    // The generated pictures, loaded as the game loads them.
    TempDir dir(true);
    datagen::Output out(dir.path());
    datagen::WritePictures(out);
    HUD::LoadData();
    ASSERT_TRUE(HUD::Health_b && HUD::Health_f && HUD::Stamina_b && HUD::Stamina_f);
    const platform::PixmapPtr health = platform::LoadPixmap(DEFS::STR_TextureDir + "health_f.png");
    const platform::PixmapPtr stamina = platform::LoadPixmap(DEFS::STR_TextureDir + "stamina_f.png");
    ASSERT_TRUE(health && stamina);

    HUD::View view = PlayerView();
    platform::ImagePtr noThumb;
    float fade = 1;
    const std::array<int, 3> ground{100, 100, 100};

    // Each opaque pixel of a bar picture, where the HUD puts the bar: the bar's own colour in the rows its fill
    // draws, and its back (anything but the bare screen) in the rows it leaves out.
    struct Placed {
        const char* name;
        const platform::PixmapPtr& picture;
        int x, y;
        int hue; ///< the channel that leads in the bar's colour
    };
    const Placed bars[] = {{"health", health, 14, kHeight - health->height - 9, 0},
                           {"stamina", stamina, 8, kHeight - stamina->height - 16, 2}};
    const float fills[][2] = {{100, 100}, {0, 0}, {50, 100}, {100, 25}, {0, 100}, {100, 0}};
    for (const auto& fill : fills) {
        view.health = fill[0];
        view.stamina = fill[1];
        Clear(ground[0], ground[1], ground[2]);
        HUD::Draw(view, noThumb, fade);
        for (int b = 0; b < 2; ++b) {
            const Placed& bar = bars[b];
            SCOPED_TRACE(std::string("the ") + bar.name + " bar, health " + std::to_string(fill[0]) + ", stamina " +
                         std::to_string(fill[1]));
            const int cut = HUD::TopBarCut(bar.picture->height, fill[b]);
            int opaque = 0, drawn = 0, hidden = 0, led = 0, bare = 0;
            for (int y = 0; y < bar.picture->height; ++y)
                for (int x = 0; x < bar.picture->width; ++x) {
                    const uint32_t argb = bar.picture->ReadPixel(x, y);
                    if (argb >> 24 != 0xFF) continue;
                    ++opaque;
                    const std::array<int, 3> want{static_cast<int>(argb >> 16 & 0xFF),
                                                  static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF)};
                    const std::array<int, 3> got = Pixel(bar.x + x, bar.y + y);
                    int off_bar = 0, off_ground = 0;
                    for (int c = 0; c < 3; ++c) {
                        off_bar = std::max(off_bar, std::abs(got[c] - want[c]));
                        off_ground += std::abs(got[c] - ground[c]);
                    }
                    if (cut >= 0 && y >= cut) {
                        ++drawn;
                        hidden += off_bar > 3;
                        led += got[bar.hue] == std::max({got[0], got[1], got[2]}) &&
                               got[bar.hue] > 2 * got[(bar.hue + 1) % 3];
                    } else {
                        bare += off_ground < 24;
                    }
                }
            // The bar fills most of its picture; nothing drawn after it hides any of it, it reads as its own
            // colour, and where it is empty its back shows.
            EXPECT_GE(opaque, bar.picture->width * bar.picture->height / 2);
            EXPECT_EQ(hidden, 0);
            EXPECT_EQ(led, drawn);
            EXPECT_EQ(bare, 0);
        }
    }
}

TEST_F(HudConsoleGL, TheDataSetsBarsShowTheirLevelsUpright) {
    TempDir dir(true);
    datagen::Output out(dir.path());
    datagen::WritePictures(out);
    HUD::LoadData();
    ASSERT_TRUE(HUD::Health_f && HUD::Stamina_f);

    HUD::View view = PlayerView();
    platform::ImagePtr noThumb;
    float fade = 1;

    // Read off the screen alone: the run of pixels in the bar's own colour up its middle column from its bottom
    // row, as a share of the run at full level.
    struct Placed {
        const char* name;
        int x, bottom; ///< the middle column and the bottom row, from the HUD's places
        int hue;       ///< the channel that leads in the bar's colour
    };
    const Placed bars[] = {{"health", 14 + HUD::Health_f->width / 2, kHeight - 9 - 1, 0},
                           {"stamina", 8 + HUD::Stamina_f->width / 2, kHeight - 16 - 1, 2}};
    auto lit = [](const Placed& bar, int y) {
        const std::array<int, 3> p = Pixel(bar.x, y);
        const int other = std::max(p[(bar.hue + 1) % 3], p[(bar.hue + 2) % 3]);
        return p[bar.hue] > 100 && 2 * p[bar.hue] > 3 * other;
    };
    auto run = [&](const Placed& bar) {
        int n = 0;
        while (bar.bottom - n >= 0 && lit(bar, bar.bottom - n))
            ++n;
        return n;
    };
    auto draw = [&](float health, float stamina) {
        view.health = health;
        view.stamina = stamina;
        Clear(100, 100, 100);
        HUD::Draw(view, noThumb, fade);
    };

    draw(100, 100);
    const int full[2] = {run(bars[0]), run(bars[1])};
    const float levels[][2] = {{80, 30}, {55, 95}, {5, 50}, {33, 80}};
    for (const auto& level : levels) {
        draw(level[0], level[1]);
        for (int b = 0; b < 2; ++b) {
            const Placed& bar = bars[b];
            SCOPED_TRACE(std::string("the ") + bar.name + " bar at " + std::to_string(level[b]));
            ASSERT_GT(full[b], 0);
            const int n = run(bar);
            EXPECT_NEAR(static_cast<float>(n) / static_cast<float>(full[b]), level[b] / 100, 0.03f);
            // Nothing of the bar's colour shows above its level: it empties from the top.
            int above = 0;
            for (int y = bar.bottom - full[b]; y < bar.bottom - n; ++y)
                above += lit(bar, y);
            EXPECT_EQ(above, 0);
        }
    }
}

TEST_F(HudConsoleGL, TheOpenInventoryTintsTheScreenWarm) {
    HUD::View view = PlayerView();
    view.inventory = true;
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
