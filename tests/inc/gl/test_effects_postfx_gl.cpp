// Off-screen GL tests of the post-effect type and its commands, in the 64 x 48 window that the program's main
// (in test_camera_light_gl.cpp) opened: a chain built through the commands draws the camera's picture through
// its pass, and each set-up command leaves its state in the chain. The earlier revision has no post effects.
#include "platform/BuildVariant.h"

#if !GRELMOTH_EARLIER_REVISION
#include "IncGLFixture.h"
#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/PostFX.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "inc/TCamera.h"
#include "inc/TPostFX.h"
#include "inc/TShader.h"
#include "inc/TTexture.h"
#include "inc/functions/EffectObjectCommands.h"
#include "platform/GL.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;

/// Red from the pass's int uniform, green the input's green turned to its negative.
const char* const kPassFragment = R"(
uniform sampler2D texture0;
uniform int n;
varying vec2 uv;
void main() { gl_FragColor = vec4(float(n) / 255.0, 1.0 - texture2D(texture0, uv).g, 0.0, 1.0); }
)";

int pass_calls = 0;
void CountPass() {
    ++pass_calls;
}

class PostFXGLTest : public IncSceneGLTest {
protected:
    void SetUp() override {
        IncSceneGLTest::SetUp();
        cam = TCamera::CreateCamera();
        engine_cam = static_cast<Camera*>(TEntity::GetInstance(cam));
        engine_cam->CameraClsColor(0, 0, 80);
        // Hidden, the camera draws only for its chain.
        cam->HideEntity();
        pass_calls = 0;
    }

    std::shared_ptr<TCamera> cam;
    Camera* engine_cam = nullptr;
};

TEST_F(PostFXGLTest, AChainBuiltThroughTheCommandsDrawsThroughItsPass) {
    Mesh* quad = Mesh::CreateQuad();
    quad->PositionEntity(0, 0, 3);
    quad->EntityFX(1);
    quad->surf_list[0]->brush->BrushTexture(SolidTexture(200, 100, 50), 0, 0);

    auto fx = CreatePostFX(cam, 1);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(TPostFX::GetObject(TPostFX::GetInstance(fx)), fx);
    auto shader = TShader::CreateShader("pass", kPassVertex, kPassFragment);
    ASSERT_NE(shader, nullptr);
    AddRenderTarget(fx, 0, 1, 0, 8, 1);
    PostFXShader(fx, 0, shader);
    PostFXShaderPass(fx, 0, "n", 255);
    PostFXBuffer(fx, 0, 0, 1, 0);
    PostFXFunction(fx, 0, CountPass);
    RenderWorld_();

    const std::array<int, 3> centre = Pixel(kWidth / 2, kHeight / 2);
    const std::array<int, 3> corner = Pixel(1, 1);
    EXPECT_NEAR(centre[0], 255, 3);
    EXPECT_NEAR(centre[1], 255 - 100, 3);
    EXPECT_NEAR(corner[1], 255, 3); // the clear colour has no green
    EXPECT_EQ(pass_calls, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFXGLTest, EachSetUpCommandLeavesItsStateInTheChain) {
    auto fx = CreatePostFX(cam, 3);
    PostFX* chain = TPostFX::GetInstance(fx);
    ASSERT_NE(chain, nullptr);
    // A second chain of the same camera is a wrapper of its own.
    auto other = CreatePostFX(cam, 1);
    EXPECT_NE(other, fx);
    EXPECT_EQ(TPostFX::GetObject(TPostFX::GetInstance(other)), other);
    EXPECT_EQ(TPostFX::GetObject(chain), fx);

    // pass, colour textures, depth as given: only its low byte counts, so 256 asks for no depth texture.
    const struct {
        int pass, colours, depth;
        size_t textures;
    } targets[] = {{0, 1, 256, 1}, {1, 2, 1, 3}, {2, 1, 257, 2}};
    for (const auto& t : targets) {
        SCOPED_TRACE("pass " + std::to_string(t.pass));
        AddRenderTarget(fx, t.pass, t.colours, t.depth, 8, 0.5f);
        const PostFXPass& p = chain->passes[static_cast<size_t>(t.pass)];
        EXPECT_EQ(p.tex.size(), t.textures);
        EXPECT_EQ(p.width, kWidth / 2);
    }

    // A uniform before the pass has a shader is refused by the chain; after it, it is stored.
    PostFXShaderPass(fx, 1, "n", 7);
    EXPECT_EQ(chain->passes[1].uniform_loc, -1);
    auto shader = TShader::CreateShader("pass", kPassVertex, kPassFragment);
    PostFXShader(fx, 1, shader);
    EXPECT_EQ(chain->passes[1].shader, TShader::GetInstance(shader));
    PostFXShaderPass(fx, 1, "n", 7);
    EXPECT_GE(chain->passes[1].uniform_loc, 0);
    EXPECT_EQ(chain->passes[1].uniform_value, 7);

    // Inputs are (unit, GL texture) pairs: the source pass's second colour texture, then a texture.
    PostFXBuffer(fx, 2, 1, 2, 0);
    auto tex = TTexture::CreateObject(SolidTexture(1, 2, 3));
    PostFXTexture(fx, 2, tex, 1, 0);
    const std::vector<unsigned int> inputs = {0, chain->passes[1].tex[1], 1, TTexture::GetInstance(tex)->texture};
    EXPECT_EQ(chain->passes[2].inputs, inputs);
    PostFXFunction(fx, 2, CountPass);
    EXPECT_EQ(chain->passes[2].callback, &CountPass);
}

TEST_F(PostFXGLTest, NullChainsAndPassesOutsideTheChainAreRefused) {
    auto fx = CreatePostFX(cam, 1);
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"CreatePostFX without camera", [] { CreatePostFX(nullptr, 1); }},
        {"AddRenderTarget on Null", [] { AddRenderTarget(nullptr, 0, 1, 0, 8, 1); }},
        {"PostFXShader on Null", [] { PostFXShader(nullptr, 0, nullptr); }},
        {"PostFXShaderPass on Null", [] { PostFXShaderPass(nullptr, 0, "n", 1); }},
        {"PostFXBuffer on Null", [] { PostFXBuffer(nullptr, 0, 0, 1, 0); }},
        {"PostFXTexture on Null", [] { PostFXTexture(nullptr, 0, nullptr, 0, 0); }},
        {"PostFXFunction on Null", [] { PostFXFunction(nullptr, 0, CountPass); }},
        {"pass past the end", [&] { AddRenderTarget(fx, 1, 1, 0, 8, 1); }},
        {"negative pass", [&] { PostFXShader(fx, -1, nullptr); }},
        {"source pass past the end", [&] { PostFXBuffer(fx, 0, 1, 1, 0); }},
    };
    for (const auto& [label, call] : cases) {
        SCOPED_TRACE(label);
        EXPECT_THROW(call(), RuntimeError);
    }
    EXPECT_TRUE(TPostFX::GetInstance(fx)->passes[0].tex.empty());
}

} // namespace
#endif
