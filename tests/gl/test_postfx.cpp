// Post effects: cameras drawn into framebuffer targets and chains of full-screen passes drawn to the window.
#include "ShaderGLFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/PostFX.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <string>
#include <vector>

namespace {

#if !GRELMOTH_EARLIER_REVISION

/// The scene of these tests: a quad with a coloured texture before the fixture's dark blue camera, which is
/// hidden so that it draws only for its post effect.
class PostFXTest : public ShaderGLTest {
protected:
    // Runs before each test: places a quad 3 units ahead carrying a solid (200, 100, 50) texture,
    // then hides the camera, so anything seen in the window has come through the PostFX chain.
    void SetUp() override {
        ShaderGLTest::SetUp();
        Quad(0, 0, 3, SolidTexture(200, 100, 50));
        cam->HideEntity();
    }
};

/// Colour of the texture0 sampler, turned to its negative.
const char* const kInvertFragment = R"(
uniform sampler2D texture0;
varying vec2 uv;
void main() { gl_FragColor = vec4(1.0 - texture2D(texture0, uv).rgb, 1.0); }
)";

TEST_F(PostFXTest, TwoPassChainDrawsTheCameraGreyThenInvertedToTheWindow) {
    PostFX* fx = PostFX::CreatePostFX(cam, 2);
    ASSERT_NE(fx, nullptr);
    // The second argument is the number of colour textures, the third asks for a depth texture and
    // the last scales the target against the window; here each of the two passes gets one
    // full-size colour target.
    fx->AddRenderTarget(0, 1, 0, 8, 1);
    fx->AddRenderTarget(1, 1, 0, 8, 1);
    fx->PostFXShader(0, Material(kPassVertex, kGreyFragment));
    fx->PostFXShader(1, Material(kPassVertex, kInvertFragment));
    // Inputs are kept as (unit, texture) pairs: buffer 1 of pass 0 bound at unit 0 appends {0,
    // passes[0].tex[0]} to pass 0's inputs.
    fx->PostFXBuffer(0, 0, 1, 0);
    fx->PostFXBuffer(1, 1, 1, 0);
    Global::RenderWorld();

    // Grey runs first and invert second, so each expected channel is 255 minus the grey of the
    // source colour, for the quad and for the clear colour alike.
    const int quad = 255 - Grey(200, 100, 50);
    const int back = 255 - Grey(0, 0, 80);
    EXPECT_PIXEL(Pixel(kCX, kCY), quad, quad, quad);
    EXPECT_PIXEL(Pixel(1, 1), back, back, back);
    EXPECT_PIXEL(Pixel(kGLWidth - 1, kGLHeight - 1), back, back, back);
    EXPECT_EQ(Global::camera_in_use, cam);
    // After the chain the window framebuffer (0) must be bound again, or the next frame's scene
    // would draw into a target.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The chain runs again every frame, and the scene's drawing around it is undisturbed.
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), quad, quad, quad);
}

TEST_F(PostFXTest, OnePassWithoutAShaderCopiesThePictureIntoTheCamerasViewportOnly) {
    Camera* back = Camera::CreateCamera();
    back->CameraClsColor(0, 255, 0);
    // Order 1 makes this green camera draw before the post-effect camera, so its picture survives
    // wherever the copy does not reach.
    back->EntityOrder(1);
    cam->CameraViewport(0, 0, kCX, kCY);
    PostFX* fx = PostFX::CreatePostFX(cam, 1);
    fx->AddRenderTarget(0, 1, 0, 8, 1);
    fx->PostFXBuffer(0, 0, 1, 0);
    Global::RenderWorld();
    // With no shader the pass copies the colours unchanged; the centre of the lower-left viewport
    // shows the texture as it is.
    EXPECT_PIXEL(Pixel(kCX / 2, kCY / 2), 200, 100, 50);
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);
    EXPECT_PIXEL(Pixel(kCX - 1, kCY - 1), 0, 0, 80);
    // The visible camera drew the whole window before.
    EXPECT_PIXEL(Pixel(kCX - 1, kGLHeight - 1), 0, 255, 0);
    EXPECT_PIXEL(Pixel(kGLWidth - 1, kCY - 1), 0, 255, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFXTest, AHalfScaleTargetHoldsTheLowerLeftQuarterOfTheCamerasPicture) {
    PostFX* fx = PostFX::CreatePostFX(cam, 1);
    // Scale 0.5 halves both sizes, so the target covers only the picture's lower-left quarter;
    // stretched over the window, the picture's centre point (kCX, kCY) lands on the window's top
    // right corner.
    fx->AddRenderTarget(0, 1, 0, 16, 0.5f);
    EXPECT_EQ(fx->passes[0].width, kGLWidth / 2);
    EXPECT_EQ(fx->passes[0].height, kGLHeight / 2);
    fx->PostFXBuffer(0, 0, 1, 0);
    Global::RenderWorld();
    // The quad around the picture's centre now reaches into the window's top right corner.
    EXPECT_PIXEL(Pixel(kGLWidth - 2, kGLHeight - 2), 200, 100, 50);
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 80);
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);
}

TEST_F(PostFXTest, TargetsWithDepthTexturesAreCompleteAndBuffersPickTheirTextures) {
    PostFX* fx = PostFX::CreatePostFX(cam, 3);
    // Two colour textures plus depth give three textures, with the depth texture last at index 2;
    // pass 2 has depth only.
    fx->AddRenderTarget(0, 2, 1, 32, 1);
    fx->AddRenderTarget(1, 1, 0, 8, 1);
    fx->AddRenderTarget(2, 0, 1, 8, 1);
    for (int pass = 0; pass < 3; ++pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, fx->fbo[pass]);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)) << "pass " << pass;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(fx->passes[0].depth_index, 2);
    EXPECT_EQ(fx->passes[0].tex.size(), 3u);

    // Buffer 0 names the depth texture when the pass has one and otherwise its first colour
    // texture; buffer n above 0 names colour texture n - 1.
    fx->PostFXBuffer(1, 0, 0, 3); // the depth texture
    fx->PostFXBuffer(1, 0, 2, 1); // the second colour texture
    fx->PostFXBuffer(1, 1, 0, 0); // no depth texture: the first colour texture
    fx->PostFXBuffer(1, 1, 2, 0); // there is no second: refused
    const std::vector<unsigned int> expected = {3, fx->passes[0].tex[2], 1, fx->passes[0].tex[1],
                                                0, fx->passes[1].tex[0]};
    EXPECT_EQ(fx->passes[1].inputs, expected);
    EXPECT_TRUE(Logged("PostFXBuffer: pass 1 has no buffer 2"));
}

TEST_F(PostFXTest, TextureInputsTakeTheFrameOnlyForStripsOfMoreThanTwoFrames) {
    PostFX* fx = PostFX::CreatePostFX(cam, 1);
    Texture two;
    two.texture = 10;
    two.no_frames = 2;
    two.frames = {11, 12};
    Texture three;
    three.texture = 20;
    three.no_frames = 3;
    three.frames = {21, 22, 23};
    // Two frames are not enough for the frame to count, so the base texture 10 goes in; three
    // frames give frames[1] = 22, and frame 7, past the strip's end, adds nothing.
    fx->PostFXTexture(0, &two, 1, 1);
    fx->PostFXTexture(0, &three, 2, 1);
    fx->PostFXTexture(0, &three, 2, 7);
    EXPECT_EQ(fx->passes[0].inputs, (std::vector<unsigned int>{1, 10, 2, 22}));
}

TEST_F(PostFXTest, PassUniformAndCallbackRunForEveryDraw) {
    // Static, because the lambda passed to PostFXFunction captures nothing and can still reach it.
    static int calls = 0;
    calls = 0;
    PostFX* fx = PostFX::CreatePostFX(cam, 1);
    fx->AddRenderTarget(0, 1, 0, 8, 1);
    fx->PostFXBuffer(0, 0, 1, 0);
    fx->PostFXShader(0, Material(kPassVertex, R"(
uniform sampler2D texture0;
uniform int channel;
varying vec2 uv;
void main() {
    vec4 c = texture2D(texture0, uv);
    gl_FragColor = channel == 1 ? vec4(c.r, 0.0, 0.0, 1.0) : vec4(0.0, c.g, 0.0, 1.0);
}
)"));
    fx->PostFXShaderPass(0, "channel", 1);
    fx->PostFXFunction(0, [] { ++calls; });
    Global::RenderWorld();
    // Channel 1 keeps only the red 200 of the texture; channel 2 then keeps only its green 100,
    // showing the uniform is set again at every draw.
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 0, 0);
    fx->PostFXShaderPass(0, "channel", 2);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 100, 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(PostFXTest, FreeingTheCameraOrAPassShaderLeavesTheChainSafe) {
    PostFX* fx = PostFX::CreatePostFX(cam, 1);
    fx->AddRenderTarget(0, 1, 0, 8, 1);
    fx->PostFXBuffer(0, 0, 1, 0);
    Shader* grey = Material(kPassVertex, kGreyFragment);
    fx->PostFXShader(0, grey);
    grey->FreeShader();
    // Freeing the shader clears the pass's pointer, and the pass then falls back to a plain copy,
    // so the texture's own colour reaches the window.
    EXPECT_EQ(fx->passes[0].shader, nullptr);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 100, 50);

    cam->FreeEntity();
    // The chain drops its camera when the camera is freed, and the next frame must still raise no
    // GL error.
    EXPECT_EQ(fx->camera, nullptr);
    Global::RenderWorld();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFXTest, BadPassesUnitsAndCountsAreRefused) {
    EXPECT_EQ(PostFX::CreatePostFX(cam, 0), nullptr);
    EXPECT_EQ(PostFX::CreatePostFX(nullptr, 1), nullptr);
    PostFX* fx = PostFX::CreatePostFX(cam, 1);
    // Refused in turn: a pass past the count, nine colour textures and a negative scale; none of
    // them adds a texture.
    fx->AddRenderTarget(1, 1, 0, 8, 1);
    fx->AddRenderTarget(0, 9, 0, 8, 1);
    fx->AddRenderTarget(0, 1, 0, 8, -1);
    EXPECT_TRUE(fx->passes[0].tex.empty());
    fx->AddRenderTarget(0, 1, 0, 8, 1);
    fx->PostFXBuffer(0, 0, 1, 100000);
    fx->PostFXBuffer(0, -1, 1, 0);
    EXPECT_TRUE(fx->passes[0].inputs.empty());
    // Refused creations add nothing to postfx_list, so only the one valid chain is listed.
    EXPECT_EQ(PostFX::postfx_list.size(), 1u);
    EXPECT_EQ(log_lines.size(), 6u);
    Global::RenderWorld();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

#else

// The earlier revision had no post effects: the world pass has no step for them.
TEST(PostFXRelease, RenderWorldHasNoPostEffectStep) {
    EXPECT_EQ(WorldHooks::render_post_effects, nullptr);
}

#endif

} // namespace
