// The game's own shader files, compiled and drawn the way the render pipeline uses them.
#include "ShaderGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/ShaderMaterial.h"
#include "platform/GL.h"

namespace {

using GameShadersGL = ShaderGLTest;

// Each build step must return 1, and ASSERT_EQ stops the test at the first failure, so nothing is
// drawn with an unlinked program.
TEST_F(GameShadersGL, GreyscaleShaderGreysTheFrameBoundToTexture0) {
    Shader* grey = Shader::CreateShaderMaterial("");
    ASSERT_EQ(grey->AddShader(GRELMOTH_GLSL_DIR "/default.vert.glsl", GL_VERTEX_SHADER), 1);
    ASSERT_EQ(grey->AddShader(GRELMOTH_GLSL_DIR "/greyscale.frag.glsl", GL_FRAGMENT_SHADER), 1);
    ASSERT_EQ(grey->Link(), 1);
    Mesh* quad = Quad(0, 0, 3);
    // The solid picture goes to sampler "texture0" on unit 0, where the pipeline puts the frame
    // for this shader.
    grey->ShaderTexture("texture0", 0, SolidTexture(200, 100, 50), 0);
    quad->ShadeMesh(grey);
    Global::RenderWorld();
    // Grey works from the same three channel values, so the centre pixel must match it on every
    // channel.
    const int g = Grey(200, 100, 50);
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
    // A clean run leaves the fixture's captured log empty.
    EXPECT_TRUE(log_lines.empty());
}

} // namespace
