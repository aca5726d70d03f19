// A small lit, textured scene built, drawn, shaded and picked through the flat functions only.
#include "GLFixture.h"
#include "ShaderGLFixture.h"
#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <memory>
#include <vector>

namespace {

using FlatGL = GLTest;

/// A 2 x 2 texture of one colour, made and filled through the flat functions.
Texture* Solid(int r, int g, int b) {
    Texture* tex = CreateTexture_(2, 2, 1, 1);
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {static_cast<unsigned char>(r),
                                                             static_cast<unsigned char>(g),
                                                             static_cast<unsigned char>(b), 255});
    BufferToTex_(tex, pixels.data(), 0);
    return tex;
}

/// The scene: a camera at the origin clearing to dark blue, a white directional light along +z, no ambient
/// light, and a cube 5 ahead painted with a brush holding an orange texture.
struct Scene {
    Camera* cam;
    Mesh* cube;
    Texture* tex;
    Light* light;
};

Scene BuildScene() {
    Graphics3D_(kGLWidth, kGLHeight, 32, 2, 60);
    AmbientLight_(0, 0, 0);
    Scene s{};
    s.cam = CreateCamera_(nullptr);
    CameraClsColor_(s.cam, 0, 0, 80);
    s.light = CreateLight_(1, nullptr);
    LightColor_(s.light, 255, 255, 255);
    s.tex = Solid(255, 128, 0);
    Brush* brush = CreateBrush_(255, 255, 255);
    BrushTexture_(brush, s.tex, 0, 0);
    s.cube = CreateCube_(nullptr);
    PositionEntity_(s.cube, 0, 0, 5, 0);
    PaintEntity_(s.cube, brush);
    FreeBrush_(brush);
    EntityPickMode_(s.cube, 2, 1);
    return s;
}

TEST_F(FlatGL, ALitTexturedSceneDrawsPicksAndTakesAShader) {
    const Scene s = BuildScene();
    RenderWorld_();
    const auto lit = Pixel(kCX, kCY);
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);
    EXPECT_PIXEL(lit, 255, 128, 0);

    // The same face with the light hidden is black: nothing else lights it.
    HideEntity_(s.light);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 0);
    ShowEntity_(s.light);

#if !GRELMOTH_EARLIER_REVISION
    // One cube of 12 triangles was drawn.
    EXPECT_EQ(TrisRendered_(), 12);
    EXPECT_EQ(SurfsRendered_(), 1);
#endif

    // Picking through the centre of the window hits the front face, 4 ahead.
    EXPECT_EQ(CameraPick_(s.cam, kCX, kCY), s.cube);
    EXPECT_NEAR(PickedZ_(), 4, 1e-3);
    EXPECT_NEAR(PickedNZ_(), -1, 1e-4);
    EXPECT_GT(EntityInView_(s.cube, s.cam), 0);
    Mesh* behind = CreateCube_(nullptr);
    PositionEntity_(behind, 0, 0, -10, 0);
    EXPECT_EQ(EntityInView_(behind, s.cam), 0);

    // A material: the grey of the texture in sampler 0.
    Shader* grey = CreateShader_("grey", kPassVertex, kGreyFragment);
    ShaderTexture_(grey, s.tex, "texture0", 0);
    ShadeEntity_(s.cube, grey);
    RenderWorld_();
    const int g = Grey(255, 128, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);

    // ShadeEntity_ on a pivot changes nothing.
    ShadeEntity_(CreatePivot_(nullptr), nullptr);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
}

TEST_F(FlatGL, UseFloatBindsTheCallersValueForEveryLaterDraw) {
    const Scene s = BuildScene();
    Shader* level = CreateShader_("level", kPassVertex, "uniform float level;\n"
                                                        "void main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); }\n");
#if !GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(LinkShader_(level), 1);
    EXPECT_NE(GetShaderProgram_(level), 0);
#endif
    auto value = std::make_shared<float>(1.0f);
    UseFloat_(level, "level", value);
    ShadeMesh_(s.cube, level);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 0);
    *value = 0.2f;
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 51, 0, 0);
    // The binding keeps the value alive after the caller lets go of it.
    value.reset();
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 51, 0, 0);
}

TEST_F(FlatGL, ShaderObjectsAreMadeAttachedAndLinkedOneByOne) {
    Shader* m = CreateShaderMaterial_("parts");
    EXPECT_EQ(CreateVertShader_(m, ""), nullptr);
    EXPECT_EQ(CreateVertShaderString_(m, ""), nullptr);
    // An empty fragment text goes on to the engine, which makes nothing of it.
    EXPECT_EQ(CreateFragShaderString_(m, ""), nullptr);
    ShaderObject* vert = CreateVertShaderString_(m, kPassVertex);
    ShaderObject* frag = CreateFragShaderString_(m, "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    ASSERT_NE(vert, nullptr);
    ASSERT_NE(frag, nullptr);
    AttachVertShader_(m, vert);
    AttachFragShader_(m, frag);
    AttachFragShader_(m, nullptr);
#if !GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(LinkShader_(m), 1);
    const Scene s = BuildScene();
    ShadeSurface_(GetSurface_(s.cube, 1), m);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 255, 0);
#endif
    DeleteFragShader_(frag);
    DeleteVertShader_(vert);
}

#if !GRELMOTH_EARLIER_REVISION
TEST_F(FlatGL, AFailedLinkStillReturnsTheMaterialWithItsStagesInOrder) {
    const char* geometry = "#version 150\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
                           "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; "
                           "EmitVertex(); } EndPrimitive(); }\n";
    Shader* m = CreateShaderVGF_("vgf", "#version 150\nin vec4 p;\nvoid main() { gl_Position = p; }\n", geometry,
                                 "vec4 shade();\nvoid main() { gl_FragColor = shade(); }\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->program->vertex_shaders.size(), 1u);
    EXPECT_EQ(m->program->geometry_shaders.size(), 1u);
    EXPECT_EQ(m->program->fragment_shaders.size(), 1u);
    EXPECT_FALSE(m->program->linked);
}
#endif

TEST_F(FlatGL, TexturesMadeByFlatFunctions) {
    Texture* one = CreateTexture_(256, 64, 1, 1);
    Texture* four = CreateTexture_(256, 64, 1, 4);
    EXPECT_EQ(TextureWidth_(one), TextureWidth_(four));
    EXPECT_EQ(TextureHeight_(one), 64);
    EXPECT_EQ(one->flags, four->flags);
    EXPECT_EQ(one->no_frames, four->no_frames);
#if !GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(Mipmaps_(one), 9);
#endif
    // A buffer uploaded and read back comes back unchanged.
    Texture* small = CreateTexture_(2, 2, 1, 1);
    const std::vector<unsigned char> in = {1, 2, 3, 255, 40, 50, 60, 255, 70, 80, 90, 255, 200, 210, 220, 255};
    std::vector<unsigned char> copy = in;
    BufferToTex_(small, copy.data(), 0);
    std::vector<unsigned char> out(16, 0);
    TexToBuffer_(small, out.data(), 0);
    EXPECT_EQ(out, in);
    FreeTexture_(one);
    FreeTexture_(four);
    FreeTexture_(small);
}

TEST_F(FlatGL, RenderSwitchesAndTheNullStencil) {
    Wireframe_(1);
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    Wireframe_(0);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);

    Multisample_(1);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    Multisample_(0);
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));

    Stencil* stencil = CreateStencil_();
    StencilMesh_(stencil, CreateCube_(nullptr), 1);
    UseStencil_(stencil);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    UseStencil_(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    FreeStencil_(stencil);
}

} // namespace
