// Off-screen GL tests of the shader material types and their commands. They draw into the window that the
// program's main (in test_camera_light_gl.cpp) opened, a 64 x 48 one.
#include "IncGLFixture.h"
#include "engine/api/Functions.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TShader.h"
#include "inc/TShaderObject.h"
#include "inc/TStencil.h"
#include "inc/TTerrain.h"
#include "inc/TTexture.h"
#include "inc/functions/ShaderTerrainCommands.h"
#include "platform/GL.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The centre pixel, (32, 24), lies on the quad; pixel (1, 1) lies beside it, on the clear colour.
constexpr int kWidth = 64, kHeight = 48;
constexpr int kCX = kWidth / 2, kCY = kHeight / 2;

/// Red from a float uniform, green from an int uniform.
const char* const kUniformFragment = R"(
uniform float k;
uniform int n;
void main() {
    gl_FragColor = vec4(k, float(n) / 255.0, 0.0, 1.0);
}
)";

// Rounded weighted grey, with weights 0.299, 0.587 and 0.114. For (30, 220, 90): 8.97 + 129.14 +
// 10.26 = 148.37, and adding 0.5 then truncating gives 148.
int Grey(int r, int g, int b) {
    return static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
}

class ShaderGLTest : public IncSceneGLTest {
protected:
    // Each test gets a camera that clears to (0, 0, 80), so any pixel the quad does not cover
    // reads that blue.
    void SetUp() override {
        IncSceneGLTest::SetUp();
        Camera* cam = Camera::CreateCamera();
        cam->CameraClsColor(0, 0, 80);
    }
    // Files written through WriteFile are removed after the base fixture tears down.
    void TearDown() override {
        IncSceneGLTest::TearDown();
        for (const std::string& path : files_)
            std::remove(path.c_str());
    }

    /// A full-bright quad in front of the camera, wrapped, with texture in its brush when given.
    static std::shared_ptr<TMesh> Quad(Texture* texture = nullptr) {
        // At z 3 the quad covers the centre of the view. EntityFX 1 keeps its colour exactly that
        // of its texture, so pixels can be compared exactly.
        Mesh* quad = Mesh::CreateQuad();
        quad->PositionEntity(0, 0, 3);
        quad->EntityFX(1);
        if (texture) quad->surf_list[0]->brush->BrushTexture(texture, 0, 0);
        return std::static_pointer_cast<TMesh>(TEntity::CreateObject(quad));
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        // Every path is recorded so TearDown can delete it.
        const std::string path = ::testing::TempDir() + "inc_shader_gl_" + name;
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }

private:
    std::vector<std::string> files_;
};

TEST_F(ShaderGLTest, TheGamesGreyscalePathDrawsThroughTheCommands) {
    auto quad = Quad(SolidTexture(200, 100, 50));
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 100, 50);

    // The game's start-up load and its low-resolution pass, as the game makes them.
    auto grey = LoadShader("", GRELMOTH_GLSL_DIR "/default.vert.glsl", GRELMOTH_GLSL_DIR "/greyscale.frag.glsl");
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(TShader::GetObject(TShader::GetInstance(grey)), grey);
    // The greyscale pass samples this frame texture in slot texture0, not the quad's own texture.
    // So the centre turns grey of (30, 220, 90), not of (200, 100, 50).
    auto frame = TTexture::Wrap(SolidTexture(30, 220, 90));
    EXPECT_EQ(ShaderTexture(grey, frame, "texture0", 0), frame);
    ShadeEntity(quad, grey);
    RenderWorld_();
    const int g = Grey(30, 220, 90);
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80); // the clear colour, beside the quad
    // The streamed message is evaluated only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(log_lines.empty()) << log_lines.front();

    // A Null material takes the shader off again.
    ShadeEntity(quad, nullptr);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 100, 50);
}

TEST_F(ShaderGLTest, ShaderTextureWithNullReturnsTheSlotsTextureWrappingItOnce) {
    auto shader = TShader::CreateShader("s", kPassVertex, kUniformFragment);
    Texture* engine_tex = SolidTexture(1, 2, 3);
    // The texture is set through the engine side, so no wrapper exists for it yet.
    ASSERT_EQ(ShaderTexture_(TShader::GetInstance(shader), engine_tex, "texture0", 4), engine_tex);
    ASSERT_EQ(TTexture::GetObject(engine_tex), nullptr);

    // Passing Null asks for slot 4's texture. A wrapper is made the first time and returned again
    // on later calls; an empty slot gives Null.
    auto found = shader->ShaderTexture(nullptr, "texture0", 4);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->instance, engine_tex);
    EXPECT_EQ(shader->ShaderTexture(nullptr, "texture0", 4), found) << "the same wrapper, not a second one";
    EXPECT_EQ(shader->ShaderTexture(nullptr, "texture0", 5), nullptr) << "an empty slot";
    for (int index : {-1, 255})
        EXPECT_THROW(shader->ShaderTexture(found, "texture0", index), RuntimeError) << index;
}

TEST_F(ShaderGLTest, UseBindingsFollowTheVariableWhileSetCopiesTheValue) {
    auto quad = Quad();
    auto shader = CreateShader("u", kPassVertex, kUniformFragment);
    ShadeMesh(quad, shader);

    // The bound storage is shared. The draw reads k 1.0 as red 255 and n 128 as green 128/255,
    // which is 128.
    auto k = std::make_shared<float>(1.0f);
    auto n = std::make_shared<int>(128);
    UseFloat(shader, "k", k);
    UseInteger(shader, "n", n);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 128, 0);

    // The binding reads the caller's storage at each draw, even after the caller let go of it.
    *k = 0.5f;
    *n = 0;
    k.reset();
    n.reset();
    // After both handles are reset the draw still reads the changed values. k 0.5 gives about 128
    // red and n 0 gives green 0.
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 128, 0, 0);

    // A Set uploads the value at the call; the variable changing later changes nothing.
    auto set_only = CreateShader("s", kPassVertex, kUniformFragment);
    ShadeMesh(quad, set_only);
    float value = 0.25f;
    // The Set values are sent at the call: 0.25 gives red 64 and n 255 gives green 255. Changing
    // value to 1.0 afterwards does not reach the draw.
    SetFloat(set_only, "k", value);
    SetInteger(set_only, "n", 255);
    value = 1.0f;
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 64, 255, 0);

    EXPECT_THROW(UseFloat(shader, "k", nullptr), RuntimeError);
}

TEST_F(ShaderGLTest, LoadShaderLogsEachMissingFileOnlyUnderTheSwitch) {
    const std::string vert = WriteFile("pass.vert", kPassVertex);
    const std::string missing = ::testing::TempDir() + "inc_shader_gl_no_such.frag";

#if GRELMOTH_EARLIER_REVISION
    // The earlier revision made no file check.
    TShader::LoadShader("m", vert, missing);
    EXPECT_FALSE(Logged("Invalid shader file"));
#else
    // Only the fragment file is missing, so exactly one log line names it. Each line found must be
    // exactly the prefix followed by that path.
    TShader::LoadShader("m", vert, missing);
    int invalid = 0;
    for (const std::string& line : log_lines)
        if (line.find(" Invalid shader file: ") == 0) {
            ++invalid;
            EXPECT_EQ(line, " Invalid shader file: " + missing);
        }
    EXPECT_EQ(invalid, 1);

    log_lines.clear();
    // Turning Log_Shader off must silence the same missing-file message.
    TGlobal::Log_Shader = 0;
    TShader::LoadShader("m", vert, missing);
    EXPECT_FALSE(Logged("Invalid shader file"));
#endif
}

TEST_F(ShaderGLTest, FreeShaderRunsOnceAndTheWrapperThenCountsAsNull) {
    auto shader = CreateShader("f", kPassVertex, kUniformFragment);
    Shader* inst = TShader::GetInstance(shader);
    // The ambient shader is recorded on both the wrapper side and the engine side.
    AmbientShader(shader);
    EXPECT_EQ(TGlobal::ambient_shader, shader);
    EXPECT_EQ(Global::ambient_shader, inst);

    // Freeing clears both ambient globals and unmaps the engine instance; a second free does
    // nothing.
    shader->FreeShader();
    EXPECT_EQ(shader->exists, 0);
    EXPECT_EQ(TShader::GetObject(inst), nullptr);
    EXPECT_EQ(TGlobal::ambient_shader, nullptr) << "no global left naming the freed material";
    EXPECT_EQ(Global::ambient_shader, nullptr);
    EXPECT_NO_THROW(shader->FreeShader());

    // Every method and command on a freed or Null material is the null-object error.
    EXPECT_THROW(SetFloat(shader, "k", 1), RuntimeError);
    EXPECT_THROW(ShaderTexture(nullptr, nullptr, "texture0", 0), RuntimeError);
    EXPECT_THROW(ShadeEntity(nullptr, nullptr), RuntimeError);
    // A live mesh with a freed material still throws, so the error comes from the material.
    EXPECT_THROW(ShadeEntity(Quad(), shader), RuntimeError);
    try {
        UseMatrix(nullptr, "m", 0);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("Attempt to access field or method of Null object"), std::string::npos);
    }
}

TEST_F(ShaderGLTest, AmbientShaderNullSwitchesItOffOnBothSides) {
    auto shader = CreateShader("a", kPassVertex, kUniformFragment);
    AmbientShader(shader);
    AmbientShader(nullptr);
    EXPECT_EQ(TGlobal::ambient_shader, nullptr);
    EXPECT_EQ(Global::ambient_shader, nullptr);
}

TEST_F(ShaderGLTest, ShadeEntityGivesTerrainsTheirOwnMaterialAndLeavesOtherKindsAlone) {
    auto shader = CreateShader("e", kPassVertex, kUniformFragment);
    auto pivot = TPivot::CreatePivot();
    // A pivot takes the call without error and without any material check here.
    EXPECT_NO_THROW(ShadeEntity(pivot, shader));
    auto quad = Quad();
    ShadeEntity(quad, shader);
    Mesh* mesh = static_cast<Mesh*>(TEntity::GetInstance(quad));
    EXPECT_EQ(mesh->surf_list[0]->ShaderMat, TShader::GetInstance(shader));

    // The engine terrain holds the material, but the wrapper's field was read when it was bound
    // and stays Null. A copy of a shaded terrain carries the material; a copy of an unshaded one
    // carries none.
    auto terrain = CreateTerrain(4, nullptr);
    ShadeEntity(terrain, shader);
    auto* engine_terrain = static_cast<Terrain*>(TEntity::GetInstance(terrain));
    EXPECT_EQ(engine_terrain->ShaderMat, TShader::GetInstance(shader));
    EXPECT_EQ(terrain->ShaderMat, nullptr) << "read when the fields were bound, not since";
    EXPECT_EQ(CreateTerrain(4, nullptr)->CopyEntity()->ShaderMat, nullptr);
    EXPECT_EQ(terrain->CopyEntity()->ShaderMat, shader) << "a copy keeps the material and binds it";

    // Freeing the material takes it off the terrain in the engine.
    shader->FreeShader();
    EXPECT_EQ(engine_terrain->ShaderMat, nullptr);
}

TEST_F(ShaderGLTest, ShaderObjectsAttachLinkAndDeleteOnce) {
    auto shader = TShader::CreateShaderMaterial("parts");
    auto vert = TShaderObject::CreateVertShaderString(shader, kPassVertex);
    auto frag = TShaderObject::CreateFragShaderString(shader, kUniformFragment);
    ASSERT_NE(vert, nullptr);
    ASSERT_NE(frag, nullptr);
    vert->AttachVertShader(shader);
    frag->AttachFragShader(shader);
#if !GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(shader->LinkShader(), 1);
    EXPECT_NE(GetShaderProgram(shader), 0);
    // Both stages compile on their own, but the fragment side reads uv as vec3 while the vertex
    // side writes a different type, so linking returns 0.
    auto broken = TShader::CreateShaderMaterial("broken");
    // Each stage compiles, but the varying's types disagree: the link fails.
    TShaderObject::CreateVertShaderString(broken, kPassVertex)->AttachVertShader(broken);
    TShaderObject::CreateFragShaderString(broken, "varying vec3 uv; void main() { gl_FragColor = vec4(uv, 1.0); }")
        ->AttachFragShader(broken);
    EXPECT_EQ(broken->LinkShader(), 0);
#endif

    // After the first delete, a second delete does nothing, while attaching the deleted object
    // throws.
    frag->DeleteFragShader();
    EXPECT_NO_THROW(frag->DeleteFragShader()) << "a second delete does nothing";
    EXPECT_THROW(frag->AttachFragShader(shader), RuntimeError);

    // Freeing the material takes its objects with it: the wrapper may not reach the deleted object.
    shader->FreeShader();
    EXPECT_THROW(vert->AttachVertShader(TShader::CreateShaderMaterial("other")), RuntimeError);
}

TEST_F(ShaderGLTest, UseStencilLeavesTheTestOnAndNullSwitchesItOff) {
    auto stencil = CreateStencil();
    // The stencil test stays enabled after the call; Null turns it off again, as glIsEnabled reads
    // back.
    UseStencil(stencil);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    UseStencil(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

} // namespace
