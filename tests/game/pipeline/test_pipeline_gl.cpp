// Off-screen GL tests of the low-resolution render pipeline. The program's own main opens the display once, as
// the game does, in the folder that holds the generated data set (the shaders are read from there).
#include "Glimmerack/Glimmerack.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TFlensk2D.h"
#include "inc/TMesh.h"
#include "inc/TTexture.h"
#include "inc/functions.h"
#include "platform/GL.h"
#include "platform/Platform.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
bool opened = false;

/// The window pixel at (x, y) counted from the top-left corner, as the picture shows it.
std::array<int, 3> Pixel(int x, int y) {
    unsigned char rgb[3] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

void ExpectNear(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 3) << "channel " << i;
}

/// Game::Init runs once per program, as in the game.
struct PipelineGL : ::testing::Test {
    static void SetUpTestSuite() {
        if (!opened) return;
        ResetGameState();
        Game::Init();
    }
    void SetUp() override {
        ASSERT_TRUE(opened) << "no GL context: run with SDL_VIDEODRIVER=offscreen";
        Game::EnableHD = 0;
        DEFS::EnableScanlines = 1;
        CameraClsMode(Game::Camera, 0, 1);
        CameraViewport(Game::Camera, 0, 0, Game::VirtualWidth, Game::VirtualHeight);
    }
};

TEST_F(PipelineGL, InitBuildsTheLowResolutionSetUpForTheWindow) {
    EXPECT_EQ(Game::VirtualWidth, 640);
    EXPECT_EQ(Game::VirtualHeight, 360);
    EXPECT_EQ(Game::DebugMode, 1);
    EXPECT_EQ(DEFS::EnableScanlines, 1);
    ASSERT_TRUE(Game::BackBufferTex);
    EXPECT_EQ(TextureWidth(Game::BackBufferTex), 640);
    EXPECT_EQ(TextureHeight(Game::BackBufferTex), 360);
    ASSERT_TRUE(Game::Camera && Game::CameraHigh);
    EXPECT_NEAR(*Game::Camera->zoom, 0.767327f, 1e-5); // 105 degrees across
    EXPECT_EQ(*Game::Camera->vwidth, 640);
    EXPECT_EQ(*Game::Camera->vheight, 360);
    EXPECT_FLOAT_EQ(*Game::CameraHigh->range_near, 1);
    EXPECT_FLOAT_EQ(*Game::CameraHigh->range_far, 2);
    EXPECT_TRUE(Game::Shader_GreyScale);
    ASSERT_TRUE(Game::SpawnBoi && Game::World && Game::InFront && Game::LeftEar && Game::RightEar);
    EXPECT_EQ(GetParent(Game::SpawnBoi), Game::World);
}

TEST_F(PipelineGL, TheUpscaledFrameFillsTheWindowUprightAtTwiceItsSizeWithTheWarmTint) {
    // A blue back buffer (the world camera clears only depth) and a full-bright red block over the upper half
    // of the low-resolution view.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CameraFogMode(Game::Camera, 0); // the exact red, not the red a little fogged
    auto block = CreateCube(Game::World);
    EntityColor(block, 255, 0, 0);
    EntityFX(block, 1);
    ScaleEntity(block, 100, 50, 1, 0);
    PositionEntity(block, 0, 50, 20, 0);
    Game::LowResRenderWorld();
    ExpectNear(Pixel(kWidth / 2, 10), {222, 0, 0});
    ExpectNear(Pixel(kWidth / 2, kHeight - 10), {0, 0, 207});
    ExpectNear(Pixel(kWidth - 5, kHeight - 5), {0, 0, 207});
    // The seam between red and blue lies on the window's middle row, where the frame's middle is.
    ExpectNear(Pixel(kWidth / 2, kHeight / 2 - 4), {222, 0, 0});
    ExpectNear(Pixel(kWidth / 2, kHeight / 2 + 4), {0, 0, 207});
    EXPECT_NE(*Game::Camera->hide, 0);
    FreeEntity(block);
    CameraFogMode(Game::Camera, 1);
}

TEST_F(PipelineGL, TheUpscaledPictureCoversEveryWindowPixelWithoutTheUpscaleCameraClearing) {
    // Pure green everywhere: the tint (222, 215, 207) can never give a green of 255, so a pixel still at 255
    // green after the passes is one the upscale did not draw.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Game::LowResRenderWorld();
    EXPECT_EQ(*Game::CameraHigh->cls_color, platform::GraphicsAlphaBits() > 0 ? 1 : 0);
    EXPECT_EQ(*Game::CameraHigh->cls_zbuffer, 0);
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth * kHeight * 3));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int left = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i + 1] == 255) ++left;
    EXPECT_EQ(left, 0);
    ExpectNear(Pixel(kWidth - 1, 0), {0, 215, 0});
    ExpectNear(Pixel(0, kHeight - 1), {0, 215, 0});
}

TEST_F(PipelineGL, TheColourQuadBlendsOnlyWhileSomethingCanShowThroughIt) {
    // A full-bright red frame. At full colour over a window without alpha the colour quad is opaque and drawn
    // unblended, to the same exact tint; halfway through the fade it blends over the grey quad.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool opaqueWindow = platform::GraphicsAlphaBits() == 0;
    struct Row {
        float fade;
        int fx;
        bool grey;
    } rows[] = {{1, opaqueWindow ? 1 : 33, false}, {0.5f, 33, true}, {1, opaqueWindow ? 1 : 33, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "fade " << r.fade);
        Inventory::SepiaFade = r.fade;
        EntityAlpha(Game::BackBufferL2, r.fade);
        Game::LowResRenderWorld();
        EXPECT_EQ(*Game::BackBufferL2->brush->fx, r.fx);
        const std::array<int, 3> seen = Pixel(kWidth / 2, kHeight / 2);
        if (r.grey) {
            EXPECT_LT(seen[0], 200);
            EXPECT_GT(seen[1], 20);
        } else if (opaqueWindow) {
            // Copied back, the tinted frame is tinted again: each pass is exact.
            EXPECT_EQ(seen, (std::array<int, 3>{222, 0, 0}));
        }
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    Inventory::SepiaFade = 1;
    EntityAlpha(Game::BackBufferL2, 1);
}

TEST_F(PipelineGL, HighDefinitionLeavesTheWorldCameraPictureAsDrawn) {
    Game::EnableHD = 1;
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CameraClsMode(Game::Camera, 1, 1);
    CameraClsColor(Game::Camera, 255, 0, 0);
    Game::LowResRenderWorld();
    // Only the camera's 640 x 360 viewport at the lower left is drawn, untinted; the rest is left alone.
    ExpectNear(Pixel(10, kHeight - 10), {255, 0, 0});
    ExpectNear(Pixel(kWidth - 10, 10), {0, 255, 0});
    EXPECT_EQ(*Game::Camera->hide, 0);
}

TEST_F(PipelineGL, ScanLinesDarkenEveryEvenWindowRowOnlyInTheUpscaledMode) {
    struct Row {
        int hd, enabled;
        bool lines;
    } rows[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "hd " << r.hd << ", scan lines " << r.enabled);
        Game::EnableHD = r.hd;
        DEFS::EnableScanlines = r.enabled;
        Begin2D(1);
        platform::SetClsColor(255, 255, 255);
        platform::Cls();
        platform::SetBlend(platform::ALPHABLEND);
        platform::SetVirtualResolution(kWidth, kHeight);
        Game::RenderScanlines();
        int red = 0, green = 0, blue = 0;
        platform::GetColor(red, green, blue);
        EXPECT_EQ(red + green + blue, 765);
        EXPECT_FLOAT_EQ(platform::GetAlpha(), 1);
        End2D(1);
        for (int y : {0, 2, 100, 718})
            ExpectNear(Pixel(300, y), r.lines ? std::array<int, 3>{191, 191, 191} : std::array<int, 3>{255, 255, 255});
        for (int y : {1, 101, 719})
            ExpectNear(Pixel(300, y), {255, 255, 255});
    }
}

/// The lit pixels of the window's top-left 64 x 64 corner after draw ran in a fresh 2D pass over black.
std::vector<std::array<int, 3>> Draw2DCorner(const std::function<void()>& draw) {
    Begin2D(1);
    platform::SetClsColor(0, 0, 0);
    platform::Cls();
    platform::SetBlend(platform::ALPHABLEND);
    platform::SetAlpha(1);
    platform::SetVirtualResolution(kWidth, kHeight);
    draw();
    End2D(1);
    std::vector<std::array<int, 3>> corner;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            corner.push_back(Pixel(x, y));
    return corner;
}

TEST_F(PipelineGL, OutlinedTextsLandOnWholePixelsAroundTheText) {
    const auto plain = Draw2DCorner([] {
        platform::SetColor(255, 255, 255);
        platform::DrawText("#", 10, 20);
    });
    const auto border = Draw2DCorner([] { DrawBorderText("#", 10.7f, 20.9f, 255, 255, 255); });
    const auto impact = Draw2DCorner([] { DrawImpactText("#", 10.7f, 20.9f, 255, 0, 0); });
    auto lit = [&](int x, int y) { return x >= 0 && y >= 0 && x < 64 && y < 64 && plain[y * 64 + x][0] > 128; };
    int glyph = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto& b = border[y * 64 + x];
            const auto& m = impact[y * 64 + x];
            if (lit(x, y)) {
                ++glyph;
                ExpectNear(b, {255, 255, 255});
                ExpectNear(m, {255, 0, 0});
            } else if (lit(x - 1, y - 1)) {
                ExpectNear(b, {127, 127, 127}); // the shadow, one pixel down and right
            } else {
                ExpectNear(b, {0, 0, 0});
                EXPECT_EQ(m[1], 0); // the outline is black
            }
        }
    EXPECT_GT(glyph, 10);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (chdir(QUORVEL_DATA_ROOT) != 0) return 1;
    InitGlimmerackModule();
    opened = Graphics3D(kWidth, kHeight, 32, 2, 60, 2, 0);
    return RUN_ALL_TESTS();
}
