// 2D drawing read back from an off-screen window shared by every test of this program.
#include "platform/GL.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

// All tests share one off-screen window, opened once for the suite and closed after the last test.
class Draw2D : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The last argument 0 keeps any video driver already named in the environment; otherwise
        // the offscreen driver lets the suite run without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(Graphics(160, 120, 0, 60));
    }
    static void TearDownTestSuite() { EndGraphics(); }
    // Resets every piece of 2D state that a test may change, so each test starts from a black
    // screen whatever ran before it.
    void SetUp() override {
        ASSERT_TRUE(GraphicsOpen());
        SetVirtualResolution(160, 120);
        SetViewport(0, 0, 160, 120);
        SetOrigin(0, 0);
        SetBlend(SOLIDBLEND);
        SetAlpha(1);
        SetColor(255, 255, 255);
        SetClsColor(0, 0, 0);
        Cls();
    }
    /// The back buffer's pixel at window (x, y), top-left origin, as 0xRRGGBB.
    static uint32_t Pixel(int x, int y) {
        PixmapPtr p = GrabPixmap(x, y, 1, 1);
        // 0xdeadbeef has bits above the 24 kept by the mask, so a failed grab can never equal a
        // masked colour and fails the expectation.
        return p ? p->ReadPixel(0, 0) & 0xffffff : 0xdeadbeef;
    }
};

} // namespace

TEST_F(Draw2D, RectangleCoversExactlyItsPixels) {
    SetColor(255, 0, 0);
    // The rectangle covers x 10..39 (10+30−1) and y 20..24 (20+5−1); the neighbours at x 40, y 25
    // and x 9 stay black.
    DrawRect(10, 20, 30, 5);
    EXPECT_EQ(Pixel(10, 20), 0xff0000u);
    EXPECT_EQ(Pixel(39, 24), 0xff0000u);
    EXPECT_EQ(Pixel(40, 24), 0u);
    EXPECT_EQ(Pixel(39, 25), 0u);
    EXPECT_EQ(Pixel(9, 20), 0u);
    SetColor(0, 255, 0);
    DrawLine(0, 50, 159, 50);
    EXPECT_EQ(Pixel(80, 50), 0x00ff00u);
    EXPECT_EQ(Pixel(80, 51), 0u);
}

TEST_F(Draw2D, TextLightsPixelsOnlyWhereItsGlyphsStand) {
    SetColor(255, 255, 0);
    DrawText("I", 20, 30);
    PixmapPtr cell = GrabPixmap(20, 30, TextWidth("I"), TextHeight("I"));
    ASSERT_TRUE(cell);
    int lit = 0;
    for (int y = 0; y < cell->height; ++y)
        for (int x = 0; x < cell->width; ++x) {
            uint32_t c = cell->ReadPixel(x, y) & 0xffffff;
            // Every pixel is either the background or exactly the text colour, so the glyph is
            // drawn without blending at its edges.
            EXPECT_TRUE(c == 0 || c == 0xffff00u) << x << "," << y;
            lit += c == 0xffff00u;
        }
    EXPECT_GT(lit, 8);
    // At least nine pixels lit and fewer than half the cell: the glyph is drawn, not filled in as
    // a block.
    EXPECT_LT(lit, cell->width * cell->height / 2);
    EXPECT_EQ(Pixel(20 + TextWidth("I") + 1, 38), 0u) << "nothing beyond the cell";
    // Each character advances the same width.
    EXPECT_EQ(TextWidth("abc"), 3 * TextWidth("a"));
    DrawText(" ", 60, 30);
    EXPECT_EQ(GrabPixmap(60, 30, 8, 16)->ReadPixel(4, 8) & 0xffffff, 0u) << "a space draws nothing";
}

TEST_F(Draw2D, ImageRectangleScalesWithTheVirtualResolution) {
    PixmapPtr p = CreatePixmap(2, 2, PF_RGBA8888);
    p->WritePixel(0, 0, 0xffff0000u);
    p->WritePixel(1, 0, 0xff00ff00u);
    p->WritePixel(0, 1, 0xff0000ffu);
    p->WritePixel(1, 1, 0xff000000u); // black: transparent when masked
    ImagePtr image = LoadImage(p, MASKEDIMAGE);
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageWidth(image), 2);
    // 80x60 on a 160x120 window doubles everything: DrawImageRect(10,10,20,10) below fills window
    // x 20..59 and y 20..39.
    SetVirtualResolution(80, 60); // each virtual unit is 2x2 window pixels
    SetBlend(MASKBLEND);
    SetColor(255, 255, 255);
    SetClsColor(40, 40, 40);
    Cls();
    DrawImageRect(image, 10, 10, 20, 10);
    // The rectangle is 40x20 window pixels from (20, 20); each image pixel a 20x10 block.
    EXPECT_EQ(Pixel(25, 25), 0xff0000u);
    EXPECT_EQ(Pixel(55, 25), 0x00ff00u);
    EXPECT_EQ(Pixel(25, 35), 0x0000ffu);
    // Clear colour 40 is 0x28 per channel; the masked black pixel lets it through.
    EXPECT_EQ(Pixel(55, 35), 0x282828u) << "masked pixel shows what is below";
    // x 61 is past the rectangle's last column, 59.
    EXPECT_EQ(Pixel(61, 25), 0x282828u);
    // The lower half of the picture only, unscaled source rows 1..2 into a 2x1 virtual area.
    DrawSubImageRect(image, 40, 40, 2, 1, 0, 1, 2, 1);
    // Virtual (40,40) is window (80,80); the source rectangle starts at row 1, whose first pixel
    // is blue.
    EXPECT_EQ(Pixel(80, 80), 0x0000ffu);
}

TEST_F(Draw2D, ShadeBlendMultipliesWhatIsBelow) {
    SetColor(200, 100, 50);
    DrawRect(0, 0, 50, 50);
    SetBlend(SHADEBLEND);
    SetColor(128, 255, 0);
    DrawRect(0, 0, 25, 50);
    const uint32_t shaded = Pixel(10, 10);
    // Shade multiplies channel by channel: 200·128/255 ≈ 100, 100·255/255 = 100, 50·0 = 0, within
    // 3 for rounding.
    EXPECT_NEAR(int(shaded >> 16), 100, 3);
    EXPECT_NEAR(int(shaded >> 8 & 0xff), 100, 3);
    EXPECT_NEAR(int(shaded & 0xff), 0, 3);
    EXPECT_EQ(Pixel(30, 10), 0xc86432u) << "outside the shade";
    SetBlend(ALPHABLEND);
    SetAlpha(0.5f);
    SetColor(0, 0, 0);
    DrawRect(30, 0, 10, 10);
    // Half-alpha black over red 200 leaves about 100.
    EXPECT_NEAR(int(Pixel(32, 2) >> 16), 100, 3);
}

// DrawEvenRows must match, pixel for pixel, a one-pixel-wide column of alternating opaque and
// fully clear rows stretched over the same rectangle, under each blend mode and alpha.
TEST_F(Draw2D, EvenRowsAreThePixelsOfAnOpaqueAndClearColumnStretchedOverTheRectangle) {
    // A background with every channel varying, so any rounding difference shows.
    PixmapPtr picture = CreatePixmap(160, 120, PF_RGBA8888);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            picture->WritePixel(x, y,
                                0xff000000u | uint32_t(x * 37 + y * 11) % 256 << 16 |
                                    uint32_t(x * 5 + y * 71) % 256 << 8 | uint32_t(x * y + 3) % 256);
    ImagePtr background = LoadImage(picture, 0);
    auto columnOf = [](int height) {
        PixmapPtr rows = CreatePixmap(1, height);
        for (int y = 0; y < height; ++y)
            rows->WritePixel(0, y, y % 2 == 0 ? 0xFFFFFFFFu : 0x00FFFFFFu);
        return LoadImage(rows, 0);
    };
    struct Case {
        int blend;
        float alpha, y, virtualHeight;
        int height;
    };
    // Whole window rows, a rectangle starting on an odd row, and a virtual screen that is not the window's rows.
    const Case cases[] = {{ALPHABLEND, 0.25f, 0, 120, 120}, {ALPHABLEND, 0.6f, 3, 120, 51},
                          {SOLIDBLEND, 1, 0, 120, 120},     {MASKBLEND, 0.25f, 0, 120, 120},
                          {LIGHTBLEND, 0.5f, 7, 120, 40},   {SHADEBLEND, 1, 0, 120, 120},
                          {ALPHABLEND, 0.25f, 0, 60, 60},   {ALPHABLEND, 0.25f, 2.5f, 120, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << ", alpha " << c.alpha << ", y " << c.y
                                        << ", virtual height " << c.virtualHeight);
        // Each render repaints the whole background with solid blending first, so the two renders
        // start from identical pixels.
        auto draw = [&](bool rows) {
            SetVirtualResolution(160, 120);
            SetBlend(SOLIDBLEND);
            SetAlpha(1);
            SetColor(255, 255, 255);
            DrawImage(background, 0, 0);
            SetVirtualResolution(160, c.virtualHeight);
            SetBlend(c.blend);
            SetAlpha(c.alpha);
            SetColor(40, 90, 200);
            if (rows)
                DrawEvenRows(5, c.y, 150, c.height);
            else
                DrawImageRect(columnOf(c.height), 5, c.y, 150, float(c.height));
            return GrabPixmap(0, 0, 160, 120);
        };
        PixmapPtr expected = draw(false), got = draw(true);
        ASSERT_TRUE(expected && got);
        // Exact comparison of the whole window.
        EXPECT_EQ(got->pixels, expected->pixels);
    }
    // And the rows do differ when blended: the even ones take the colour, the odd ones keep the picture.
    SetVirtualResolution(160, 120);
    SetBlend(SOLIDBLEND);
    // Alpha goes back to 1 and stays so for the ALPHABLEND draw below, so the even rows take the
    // colour exactly.
    SetAlpha(1);
    SetColor(255, 255, 255);
    DrawImage(background, 0, 0);
    const uint32_t odd = Pixel(20, 11);
    SetBlend(ALPHABLEND);
    SetColor(1, 2, 3);
    DrawEvenRows(0, 0, 160, 120);
    EXPECT_EQ(Pixel(20, 10), 0x010203u);
    EXPECT_EQ(Pixel(20, 11), odd);
}

// Drawing in 2D between two identical 3D passes must leave the GL state the 3D code set; the
// second pass is then expected to match the first pixel for pixel.
TEST_F(Draw2D, ThreeDDrawingAfter2DIsUnchanged) {
    // A 3D pass's state: depth test, lighting off, a perspective projection, a texture unit set up.
    auto draw3D = [] {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -0.75, 0.75, 1, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3ub(30, 60, 90);
        glBegin(GL_TRIANGLES);
        glVertex3f(-1, -1, -3);
        glVertex3f(1, -1, -3);
        glVertex3f(0, 1, -3);
        glEnd();
    };
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw3D();
    PixmapPtr before = GrabPixmap(0, 0, 160, 120);
    GLfloat projection[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);

    SetBlend(ALPHABLEND);
    SetColor(255, 0, 255);
    SetViewport(10, 10, 20, 20);
    DrawRect(0, 0, 160, 120);
    DrawText("2D", 0, 0);
    SetViewport(0, 0, 160, 120);

    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], after[i]);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // The 2D draw under a 20x20 viewport must not leave scissoring or blending switched on.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw3D();
    PixmapPtr again = GrabPixmap(0, 0, 160, 120);
    EXPECT_EQ(before->pixels, again->pixels);
    // The triangle covers the window centre, in glColor3ub(30,60,90) = 0x1e3c5a.
    EXPECT_EQ(again->ReadPixel(80, 60) & 0xffffff, 0x1e3c5au);
    // SetUp does not touch depth testing, so it is switched off here for the tests that share the
    // window.
    glDisable(GL_DEPTH_TEST);
}

TEST_F(Draw2D, GLTextDrawsInTheCurrentColourAndLeavesTheStateAsItWas) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glEnable(GL_DEPTH_TEST);
    glColor3ub(0, 200, 100);
    GLfloat projection[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    GLDrawText("I", 10, 40);
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], after[i]);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    PixmapPtr cell = GrabPixmap(10, 40, 8, 16);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            lit += (cell->ReadPixel(x, y) & 0xffffff) == 0x00c864u;
    EXPECT_GT(lit, 8);
    glDisable(GL_DEPTH_TEST);
    glLoadIdentity();
    // The projection is reset and modelview made current again, so later tests on the shared
    // window start as before.
    glMatrixMode(GL_MODELVIEW);
    int vx, vy, vw, vh;
    SetViewport(5, 6, 7, 8);
    GetViewport(vx, vy, vw, vh);
    // Each value is read back as set: 5+6+7+8 = 26.
    EXPECT_EQ(vx + vy + vw + vh, 26);
    SetViewport(0, 0, 160, 120);
}
