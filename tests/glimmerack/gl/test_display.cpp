// Off-screen GL tests of the display set-up and the 2D/3D switch. The program's own main opens the display
// once, as the game does, through Graphics3D; every test draws into that window.
#include "Glimmerack/Glimmerack.h"
#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Mesh.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TGlobalGraphics.h"
#include "inc/THardwareInfo.h"
#include "platform/DebugLog.h"
#include "platform/GL.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Must match the size main passes to Graphics3D, since Pixel flips rows with kHeight and the 2D
// projection checks divide by both.
constexpr int kWidth = 1280, kHeight = 720;

/// The depths of every stack the switch saves its state on.
struct StackDepths {
    // color stays 0 when GL_ARB_imaging is absent, because Depths reads that stack only with the
    // extension; the defaulted operator== lets one EXPECT_EQ compare all six depths.
    int attrib = 0, client = 0, modelview = 0, projection = 0, texture = 0, color = 0;
    bool operator==(const StackDepths&) const = default;
};

// Reads one integer GL state; value starts at 0 so the result is defined even if the query writes
// nothing.
int GetInt(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

StackDepths Depths() {
    StackDepths d;
    d.attrib = GetInt(GL_ATTRIB_STACK_DEPTH);
    d.client = GetInt(GL_CLIENT_ATTRIB_STACK_DEPTH);
    d.modelview = GetInt(GL_MODELVIEW_STACK_DEPTH);
    d.projection = GetInt(GL_PROJECTION_STACK_DEPTH);
    d.texture = GetInt(GL_TEXTURE_STACK_DEPTH);
    // Querying the colour-matrix stack without the imaging extension would raise GL_INVALID_ENUM,
    // which tests that expect GL_NO_ERROR afterwards would then see.
    if (THardwareInfo::HasExtension("GL_ARB_imaging")) d.color = GetInt(GL_COLOR_MATRIX_STACK_DEPTH);
    return d;
}

/// The GL state Graphics3D leaves, read once right after it, before any test changes it.
struct StartState {
    // Set only by main from Graphics3D's result; SetUp stops every test when it is false.
    bool opened = false;
    // Each pair holds a state enum and whether it was on, so a failing check can print which state
    // it was.
    std::vector<std::pair<GLenum, bool>> enabled;
    std::vector<std::pair<GLenum, bool>> client_arrays;
    int depth_func = 0, color_control = 0, local_viewer = 0, perspective_hint = 0, alpha_func = 0;
    float alpha_ref = 0;
    int depth_bits = 0, stencil_bits = 0, width = 0, height = 0, depth = 0, mode = 0, rate = 0, vbo_enabled = 0;
    bool has_gfx = false;
    StackDepths depths;
};
// Filled once in main before RUN_ALL_TESTS, so tests that change GL state or redo the set-up
// cannot disturb the baseline they compare against.
StartState start;

// The server states the start state must have on and End2D must turn back on; Begin2D is checked
// to turn off the first four.
const GLenum kStates3D[] = {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_NORMALIZE};
const GLenum kArrays3D[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY};

// Must run straight after Graphics3D and before any test, because later tests enable texture
// units, draw and repeat the set-up; it only reads state.
void ReadStartState() {
    for (GLenum s : kStates3D)
        start.enabled.emplace_back(s, glIsEnabled(s) == GL_TRUE);
    for (GLenum a : kArrays3D)
        start.client_arrays.emplace_back(a, glIsEnabled(a) == GL_TRUE);
    start.depth_func = GetInt(GL_DEPTH_FUNC);
    start.color_control = GetInt(GL_LIGHT_MODEL_COLOR_CONTROL);
    start.local_viewer = GetInt(GL_LIGHT_MODEL_LOCAL_VIEWER);
    start.perspective_hint = GetInt(GL_PERSPECTIVE_CORRECTION_HINT);
    start.alpha_func = GetInt(GL_ALPHA_TEST_FUNC);
    glGetFloatv(GL_ALPHA_TEST_REF, &start.alpha_ref);
    start.depth_bits = GetInt(GL_DEPTH_BITS);
    start.stencil_bits = GetInt(GL_STENCIL_BITS);
    // The TGlobal fields are dereferenced here so their values at start are copied, not the
    // pointers.
    start.width = *TGlobal::width;
    start.height = *TGlobal::height;
    start.depth = *TGlobal::depth;
    start.mode = *TGlobal::Mode;
    start.rate = *TGlobal::rate;
    start.vbo_enabled = *TGlobal::vbo_enabled;
    start.has_gfx = TGlobal::gfx != nullptr;
    start.depths = Depths();
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test at once if the display never opened, printing the set-up's error text.
        ASSERT_TRUE(start.opened) << Graphics3DError();
        // Collects every debug log line so tests can count and match them; TearDown clears the
        // sink before log goes away with the fixture.
        platform::SetDebugLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        platform::SetDebugLogSink({});
        // Every test hands the display back in the 3D state with one saved 2D state.
        EXPECT_EQ(TFlensk2D::SavedStates(), 1);
    }
    std::vector<std::string> log;

    /// The colour at (x, y) with a top-left origin, read from the back buffer.
    static std::array<int, 3> Pixel(int x, int y) {
        unsigned char rgb[3] = {};
        glReadBuffer(GL_BACK);
        // Sets byte packing for the 3-byte read so it does not depend on the alignment earlier
        // code left.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL rows count from the bottom, so y from the top becomes kHeight - 1 - y: y = 0 reads
        // row 719.
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
};

} // namespace

TEST_F(DisplayTest, Graphics3DLeavesTheEngineStartState) {
    // Every entry in kStates3D and kArrays3D must have been on at start; std::hex prints the enum
    // of any that was off.
    for (auto [state, on] : start.enabled)
        EXPECT_TRUE(on) << "state 0x" << std::hex << state;
    for (auto [array, on] : start.client_arrays)
        EXPECT_TRUE(on) << "array 0x" << std::hex << array;
    EXPECT_EQ(start.depth_func, GL_LEQUAL);
    EXPECT_EQ(start.color_control, GL_SEPARATE_SPECULAR_COLOR);
    EXPECT_EQ(start.local_viewer, 1);
    EXPECT_EQ(start.perspective_hint, GL_NICEST);
    EXPECT_EQ(start.alpha_func, GL_GEQUAL);
    EXPECT_FLOAT_EQ(start.alpha_ref, 0.5f);
    // The game's flags ask for neither, yet the shadow and depth passes need both.
    EXPECT_EQ(start.depth_bits, 24);
    EXPECT_EQ(start.stencil_bits, 8);
    // Mode 2 is a window: the depth asked for is dropped.
    EXPECT_EQ(start.width, kWidth);
    EXPECT_EQ(start.height, kHeight);
    EXPECT_EQ(start.depth, 0);
    EXPECT_EQ(start.mode, 2);
    EXPECT_EQ(start.rate, 60);
    EXPECT_TRUE(start.has_gfx);
    EXPECT_EQ(start.vbo_enabled, THardwareInfo::VBOSupport);
    EXPECT_EQ(THardwareInfo::VBOSupport, 1);
    EXPECT_FALSE(THardwareInfo::OGLVersion.empty());
    EXPECT_GT(THardwareInfo::MaxTextures, 1);
    // One saved 2D state on each stack.
    const StackDepths one{1, 1, 2, 2, 2, THardwareInfo::HasExtension("GL_ARB_imaging") ? 2 : 0};
    // Matrix stacks start at depth 1, so one push shows as 2, while the attribute stacks start
    // empty and show 1; the colour stack reads 0 when it is not queried.
    EXPECT_EQ(start.depths, one);
}

TEST_F(DisplayTest, Begin2DGivesCleanPixelDrawingOverTheWindow) {
    // Texture targets are turned on for two units first so the test sees Begin2D switch texturing
    // off on every unit, not only the active one.
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_CUBE_MAP);
    Begin2D(1);
    for (GLenum s : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE})
        EXPECT_FALSE(glIsEnabled(s)) << "state 0x" << std::hex << s;
    // In the column-major matrix proj[0] and proj[5] are the x and y scales and proj[12], proj[13]
    // the offset: x = 1280 gives 1280 * 2/1280 - 1 = 1, and y = 720 gives 720 * -2/720 + 1 = -1.
    float proj[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    // (0, 0) maps to the top-left corner and (1280, 720) to the bottom-right one.
    EXPECT_FLOAT_EQ(proj[0], 2.0f / kWidth);
    EXPECT_FLOAT_EQ(proj[5], -2.0f / kHeight);
    EXPECT_FLOAT_EQ(proj[12], -1);
    EXPECT_FLOAT_EQ(proj[13], 1);
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ((std::array<int, 4>{box[0], box[1], box[2], box[3]}), (std::array<int, 4>{0, 0, kWidth, kHeight}));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::array<int, 4>{box[0], box[1], box[2], box[3]}), (std::array<int, 4>{0, 0, kWidth, kHeight}));
    // Walks all MaxTextures units, so unit 1, enabled above, is checked as well.
    for (int unit = 0; unit < THardwareInfo::MaxTextures; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)) << unit;
    }
    // Unit 0 is made active again before End2D so the switch back starts from the usual unit.
    glActiveTexture(GL_TEXTURE0);
    // While in 2D no state is held saved; End2D must save one again, which TearDown checks.
    EXPECT_EQ(TFlensk2D::SavedStates(), 0);
    End2D(1);
    for (GLenum s : kStates3D)
        EXPECT_TRUE(glIsEnabled(s)) << "state 0x" << std::hex << s;
    for (GLenum a : kArrays3D)
        EXPECT_TRUE(glIsEnabled(a)) << "array 0x" << std::hex << a;
    // Only the 3D states come back; GL_TEXTURE_2D stays off and the TGlobal alpha, blend and fx
    // values read as below after End2D.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(*TGlobal::alpha_enable, 0);
    EXPECT_EQ(*TGlobal::blend_mode, 1);
    EXPECT_EQ(*TGlobal::fx1, 0);
    EXPECT_EQ(*TGlobal::fx2, 1);
    // Equal depths show End2D saved exactly one state again after Begin2D used it.
    EXPECT_EQ(Depths(), start.depths);
}

TEST_F(DisplayTest, AHundredFramesKeepEveryStackDepth) {
    // A hundred pairs turn any push or pop that does not balance into a visible depth drift or a
    // stack overflow error.
    for (int frame = 0; frame < 100; ++frame) {
        Begin2D(1);
        platform::DrawRect(0, 0, 4, 4);
        End2D(1);
    }
    EXPECT_EQ(Depths(), start.depths);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    // An empty log shows no call was reported as unpaired.
    EXPECT_TRUE(log.empty());
}

TEST_F(DisplayTest, UnpairedCallsAreLoggedAndLeaveTheStacksAlone) {
    // Already in the 3D state, so this End2D is unpaired: it is logged and must not push another
    // saved state.
    End2D(1);
    EXPECT_EQ(Depths(), start.depths);
    Begin2D(1);
    // Only the first Begin2D(1) switches; the repeat is unpaired and logged, and End2D(0) then
    // closes the 2D block so the depths match the start again.
    Begin2D(1);
    Begin2D(0);
    EXPECT_EQ(TFlensk2D::SavedStates(), 0);
    End2D(0);
    EXPECT_EQ(Depths(), start.depths);
    // ASSERT so the indexing below never reads past the end of the vector.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("End2D"), std::string::npos);
    EXPECT_NE(log[1].find("Begin2D"), std::string::npos);
}

#if !GRELMOTH_EARLIER_REVISION
TEST_F(DisplayTest, VersionTwoChangesNothing) {
    // Compared with the depths just before the call rather than with the start snapshot.
    const StackDepths before = Depths();
    Begin2D(2);
    // Begin2D(2) keeps the 3D state: lighting stays on and the one saved state is not used.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(TFlensk2D::SavedStates(), 1);
    End2D(2);
    EXPECT_EQ(Depths(), before);
    EXPECT_TRUE(log.empty());
}
#else
// The earlier revision's switch has no version: the plain and the Ex forms do what version 1 does.
TEST_F(DisplayTest, TheExFormsSwitchAsVersionOne) {
    TFlensk2D::Begin2DEx();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(TFlensk2D::SavedStates(), 0);
    TFlensk2D::End2DEx();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    Begin2D(2);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    End2D(2);
    EXPECT_EQ(Depths(), start.depths);
    EXPECT_TRUE(log.empty());
}
#endif

TEST_F(DisplayTest, TextInTwoDStandsWhereItWasDrawn) {
    Begin2D(1);
    // Clearing to black inside 2D makes any lit pixel outside the glyph cell count as a stray.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TextColor(255, 0, 0);
    Text(10, 20, "M");
    int red_inside = 0, lit_outside = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 40; ++x) {
            const auto p = Pixel(x, y);
            // The 8 x 16 cell whose top-left is the point passed to Text: x from 10 to 17, y from
            // 20 to 35.
            const bool glyph_cell = x >= 10 && x < 18 && y >= 20 && y < 36;
            if (glyph_cell && p[0] > 200 && p[1] < 30 && p[2] < 30) ++red_inside;
            if (!glyph_cell && (p[0] || p[1] || p[2])) ++lit_outside;
        }
    }
    // More than 10 red pixels inside shows the glyph landed in its cell; none lit outside shows it
    // was not shifted or scaled.
    EXPECT_GT(red_inside, 10);
    EXPECT_EQ(lit_outside, 0);
    // Text leaves lighting on and blending and texturing off.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Text and draw colours persist in the shared display, so they are set back to white for later
    // tests.
    TextColor(255, 255, 255);
    End2D(1);
}

TEST_F(DisplayTest, ThreeDAfterEnd2DDrawsAsBefore) {
    // The centre pixel is expected within 3 of the cube's colour and the corner to equal the
    // camera's clear colour.
    Camera* cam = CreateCamera_(nullptr);
    CameraClsColor_(cam, 0, 0, 64);
    Mesh* cube = CreateCube_(nullptr);
    PositionEntity_(cube, 0, 0, 5, 0);
    EntityColor_(cube, 200, 100, 50);
    EntityFX_(cube, 1);
    RenderWorld_();
    // Pixels from the first render are the reference the render after End2D must match exactly.
    const auto centre = Pixel(kWidth / 2, kHeight / 2), corner = Pixel(2, 2);

    Begin2D(1);
    platform::SetColor(0, 255, 0);
    platform::DrawRect(0, 0, 300, 300);
    TextColor(255, 255, 0);
    Text(600, 340, "HUD");
    End2D(1);
    // This render must redraw both checked pixels over the 2D rectangle and text exactly as
    // before; 2D state left behind would change them.
    RenderWorld_();
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), centre);
    EXPECT_EQ(Pixel(2, 2), corner);
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 100, 3);
    EXPECT_NEAR(centre[2], 50, 3);
    EXPECT_EQ(corner, (std::array<int, 3>{0, 0, 64}));
    TextColor(255, 255, 255);
    platform::SetColor(255, 255, 255);
    FreeEntity_(cube);
    FreeEntity_(cam);
}

TEST_F(DisplayTest, FramebufferStatusIsLoggedInWords) {
    // Each of the two checks logs one line in words: first the default framebuffer, then the new
    // framebuffer with nothing attached.
    EXPECT_EQ(TGlobalGraphics::CheckFramebufferStatus(GL_FRAMEBUFFER_EXT), 0);
    GLuint fbo = 0;
    glGenFramebuffersEXT(1, &fbo);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    TGlobalGraphics::CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &fbo);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "FBO created");
    EXPECT_EQ(log[1], "Missing attachment");
}

TEST_F(DisplayTest, ASecondSetUpOnTheSameCanvasKeepsOneSavedState) {
    const auto gfx = TGlobal::gfx;
    // Repeats the set-up on the same window with other depth and flag arguments; the unchanged gfx
    // shows no new canvas was made.
    ASSERT_TRUE(Graphics3D(kWidth, kHeight, 0, 2, 60, -2, 1));
    EXPECT_EQ(TGlobal::gfx, gfx);
    EXPECT_EQ(platform::GL2DDriver().defaultFlags, 30);
    // The state saved by the first set-up still stands; the second one is not stacked over it.
    EXPECT_EQ(Depths(), start.depths);
    // The second set-up is expected to write exactly one log line.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    for (int frame = 0; frame < 3; ++frame) {
        Begin2D(1);
        End2D(1);
    }
    EXPECT_EQ(Depths(), start.depths);
    // Sets the 2D driver again with 2, since this test changed the set-up every later test shares.
    platform::SetGraphicsDriver(platform::GL2DDriver(), 2);
}

// Opens the display before RUN_ALL_TESTS so all tests share one window; if opening fails the tests
// still run and SetUp stops each with the error.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InitGlimmerackModule();
    // As the game opens it.
    start.opened = Graphics3D(1280, 720, 32, 2, 60, 2, 0);
    // The snapshot is read only after a successful open, so no test compares against a half-filled
    // start state.
    if (start.opened) ReadStartState();
    return RUN_ALL_TESTS();
}
