// A small lit, textured scene built, drawn, shaded and picked through the flat functions only.
#include "GLFixture.h"
#include "ShaderGLFixture.h"
#include "engine/api/Binding.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/collision/OcTree.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/PostFX.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"
#include "support/FlatTable.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using FlatGL = GLTest;

// Reads the viewport width directly, to check the value a new camera takes from the display size.
int CameraViewportWidth(Camera* cam) {
    return cam->vwidth;
}

/// A 2 x 2 texture of one colour, made and filled through the flat functions.
Texture* Solid(int r, int g, int b) {
    Texture* tex = CreateTexture_(2, 2, 1, 1);
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                     static_cast<unsigned char>(b), 255});
    // Uploads 16 bytes into frame 0: four copies of r, g, b, 255, one for each texel.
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
    // Sets the display to the window's size before the camera is made, so the camera's viewport
    // covers the window.
    Graphics3D_(kGLWidth, kGLHeight, 32, 2, 60);
    // No ambient light, so a face with its light hidden renders pure black.
    AmbientLight_(0, 0, 0);
    Scene s{};
    s.cam = CreateCamera_(nullptr);
    CameraClsColor_(s.cam, 0, 0, 80);
    s.light = CreateLight_(1, nullptr);
    LightColor_(s.light, 255, 255, 255);
    // Orange 255, 128, 0. Its grey is 0.299 * 255 + 0.587 * 128 + 0.5 = 151.88, truncated to 151.
    s.tex = Solid(255, 128, 0);
    Brush* brush = CreateBrush_(255, 255, 255);
    BrushTexture_(brush, s.tex, 0, 0);
    s.cube = CreateCube_(nullptr);
    PositionEntity_(s.cube, 0, 0, 5, 0);
    PaintEntity_(s.cube, brush);
    // Freed right after painting; the draws below then show the cube still carries the texture.
    FreeBrush_(brush);
    EntityPickMode_(s.cube, 2, 1);
    return s;
}

TEST_F(FlatGL, ALitTexturedSceneDrawsPicksAndTakesAShader) {
    const Scene s = BuildScene();
    RenderWorld_();
    const auto lit = Pixel(kCX, kCY);
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);
    // The light along +z meets the front face head-on, so the white brush times the orange texture
    // gives the texture's own colour.
    EXPECT_PIXEL(lit, 255, 128, 0);

    // The same face with the light hidden is black: nothing else lights it.
    HideEntity_(s.light);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 0);
    ShowEntity_(s.light);

    // One cube of 12 triangles was drawn.
    EXPECT_EQ(TrisRendered_(), 12);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision counted triangles only.
    EXPECT_EQ(SurfsRendered_(), 1);
#endif

    // Picking through the centre of the window hits the front face, 4 ahead.
    EXPECT_EQ(CameraPick_(s.cam, kCX, kCY), s.cube);
    // The camera is at z 0 and the cube's centre at 5, and the cube spans one unit either side, so
    // its front face is at 4. That face's normal points back at the camera, -1 on z.
    EXPECT_NEAR(PickedZ_(), 4, 1e-3);
    EXPECT_NEAR(PickedNZ_(), -1, 1e-4);
    EXPECT_GT(EntityInView_(s.cube, s.cam), 0);
    Mesh* behind = CreateCube_(nullptr);
    PositionEntity_(behind, 0, 0, -10, 0);
    // A cube behind the camera answers 0.
    EXPECT_EQ(EntityInView_(behind, s.cam), 0);

    // A material: the grey of the texture in sampler 0.
    Shader* grey = CreateShader_("grey", kPassVertex, kGreyFragment);
    // Slot 0 matches the sampler named texture0 in the grey fragment.
    ShaderTexture_(grey, s.tex, "texture0", 0);
    ShadeEntity_(s.cube, grey);
    RenderWorld_();
    // Grey(255, 128, 0) is 151, used for r, g and b alike.
    const int g = Grey(255, 128, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
    // The clear around the cube is not touched by the material.
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);

    // ShadeEntity_ on a pivot changes nothing.
    ShadeEntity_(CreatePivot_(nullptr), nullptr);
    // Rendering again shows the pivot call left the cube's material in place.
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
}

TEST_F(FlatGL, UseFloatBindsTheCallersValueForEveryLaterDraw) {
    const Scene s = BuildScene();
    Shader* level = CreateShader_("level", kPassVertex,
                                  "uniform float level;\n"
                                  "void main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); }\n");
#if !GRELMOTH_EARLIER_REVISION
    // Linking explicitly returns 1 and gives a nonzero GL program.
    EXPECT_EQ(LinkShader_(level), 1);
    EXPECT_NE(GetShaderProgram_(level), 0);
#endif
    // The binding takes the shared pointer, so later writes through it reach every later draw.
    auto value = std::make_shared<float>(1.0f);
    UseFloat_(level, "level", value);
    ShadeMesh_(s.cube, level);
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 0);
    *value = 0.2f;
    RenderWorld_();
    // 0.2 of 255 is 51.
    EXPECT_PIXEL(Pixel(kCX, kCY), 51, 0, 0);
    // The binding keeps the value alive after the caller lets go of it.
    value.reset();
    RenderWorld_();
    EXPECT_PIXEL(Pixel(kCX, kCY), 51, 0, 0);
}

/// Reads pixels outside a test body.
struct PixelReader : GLTest {
    using GLTest::Pixel;
};

/// The green of the window's centre after a draw of the world.
int CentreGreen() {
    // Renders, then reads through PixelReader, which exposes the fixture's protected static Pixel
    // to this free function.
    RenderWorld_();
    return PixelReader::Pixel(kCX, kCY)[1];
}

const char* const kGreenFragment = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
const char* const kUniformFragment = "uniform float level;\n"
                                     "void main() { gl_FragColor = vec4(0.0, level, 0.0, 1.0); }\n";

/// Writes text to a file in the test temp folder and returns its path.
std::string TempFile(const std::string& name, const std::string& text) {
    // Unlike ShaderGLTest::WriteFile, the path carries no test name and is not recorded, so
    // callers remove the file themselves.
    const std::string path = ::testing::TempDir() + "flat_gl_" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST_F(FlatGL, ShaderCallsLeaveTheEngineAsTheirRowsSay) {
    // Each row pairs a label with a lambda that RunRows runs.
    RunRows({
        {"LoadShader_ builds and links a material from files",
         [] {
             const std::string vert = TempFile("pass.vert", kPassVertex);
             const std::string frag = TempFile("green.frag", kGreenFragment);
             Shader* m = LoadShader_("files", vert.c_str(), frag.c_str());
             ASSERT_NE(m, nullptr);
             EXPECT_TRUE(m->program->linked);
             // The vertex stage's name is the file path it came from.
             EXPECT_EQ(m->program->vertex_shaders.front()->name, vert);
             ShadeMesh_(BuildScene().cube, m);
             // The tolerance of 3 allows for rounding in the read back.
             EXPECT_NEAR(CentreGreen(), 255, 3);
             // Removed here by hand, since TempFile records nothing.
             std::remove(vert.c_str());
             std::remove(frag.c_str());
         }},
            {"LoadShader_ with a missing file still returns the material",
             [] {
                 // Neither file exists.
                 Shader* m = LoadShader_("missing", "no_such.vert", "no_such.frag");
                 ASSERT_NE(m, nullptr);
                 // No stage is made from a missing file; the material is marked failed and reports
                 // itself not usable.
                 EXPECT_TRUE(m->program->vertex_shaders.empty());
                 EXPECT_TRUE(m->shader_failed);
                 EXPECT_FALSE(m->Usable());
             }},
            {"Shader objects: empty names and texts give none; made, attached one by one, linked",
             [] {
                 Shader* m = CreateShaderMaterial_("parts");
                 // Each maker returns null for an empty name or text, and none of them adds to
                 // shader_list.
                 EXPECT_EQ(CreateVertShader_(m, ""), nullptr);
                 EXPECT_EQ(CreateFragShader_(m, ""), nullptr);
                 EXPECT_EQ(CreateVertShaderString_(m, ""), nullptr);
                 EXPECT_EQ(CreateFragShaderString_(m, ""), nullptr);
                 EXPECT_TRUE(ShaderObject::shader_list.empty());
                 ShaderObject* vert = CreateVertShaderString_(m, kPassVertex);
                 ShaderObject* frag = CreateFragShaderString_(m, kGreenFragment);
                 ASSERT_NE(vert, nullptr);
                 ASSERT_NE(frag, nullptr);
                 // Stages made by the String calls are not attached until the Attach calls below.
                 EXPECT_TRUE(m->program->vertex_shaders.empty());
                 AttachVertShader_(m, vert);
                 AttachFragShader_(m, frag);
                 // Attaching null adds nothing, so one fragment stage remains.
                 AttachFragShader_(m, nullptr);
                 EXPECT_EQ(m->program->fragment_shaders.size(), 1u);
                 EXPECT_EQ(m->Link(), 1);
                 // Shading only the cube's surface 1 is enough to turn the centre green.
                 ShadeSurface_(GetSurface_(BuildScene().cube, 1), m);
                 EXPECT_NEAR(CentreGreen(), 255, 3);
                 // Deleting a stage also detaches it from the material; once both stages are
                 // deleted, shader_list is empty.
                 DeleteFragShader_(frag);
                 EXPECT_TRUE(m->program->fragment_shaders.empty());
                 DeleteVertShader_(vert);
                 EXPECT_TRUE(ShaderObject::shader_list.empty());
             }},
            {"SetFloat_ applies once; ShadeEntity_ on a pivot changes nothing",
             [] {
                 Shader* m = CreateShader_("set", kPassVertex, kUniformFragment);
                 // Set once, before the cube is shaded; the value 0.2 shows as green 51.
                 SetFloat_(m, "level", 0.2f);
                 const Scene s = BuildScene();
                 ShadeEntity_(s.cube, m);
                 // ShadeEntity_ puts the material on the cube's surface.
                 EXPECT_EQ(GetSurface_(s.cube, 1)->ShaderMat, m);
                 ShadeEntity_(CreatePivot_(nullptr), nullptr);
                 EXPECT_NEAR(CentreGreen(), 51, 3);
                 // Terrain kinds keep the material as their own.
                 Terrain* t = CreateTerrain_(4, nullptr);
                 // A terrain keeps the material on the entity itself, and an octree's material is
                 // read back through TerrainMaterial_ with TERRAIN_ShaderMat.
                 OcTree* o = CreateOcTree_(1, 1, 1, nullptr);
                 ShadeEntity_(t, m);
                 ShadeEntity_(o, m);
                 EXPECT_EQ(t->ShaderMat, m);
                 EXPECT_EQ(TerrainMaterial_(o, TERRAIN_ShaderMat), m);
             }},
            {"UseInteger_ binds a shared value read at every draw",
             [] {
                 Shader* m = CreateShader_("int", kPassVertex,
                                           "uniform int on;\n"
                                           "void main() { gl_FragColor = vec4(0.0, float(on), 0.0, 1.0); }\n");
                 // Starts at 0; after it is changed to 1 with no further call, the next draw reads
                 // the new value.
                 auto on = std::make_shared<int>(0);
                 UseInteger_(m, "on", on);
                 ShadeMesh_(BuildScene().cube, m);
                 EXPECT_NEAR(CentreGreen(), 0, 3);
                 *on = 1;
                 EXPECT_NEAR(CentreGreen(), 255, 3);
             }},
            {"AmbientShader_ gives every surface made afterwards the material",
             [] {
                 Shader* m = CreateShader_("ambient", kPassVertex, kGreenFragment);
                 Mesh* before = CreateCube_(nullptr);
                 AmbientShader_(m);
                 Mesh* after = CreateCube_(nullptr);
                 // Only surfaces made after AmbientShader_ get the material; the earlier cube's
                 // surface has none.
                 EXPECT_EQ(GetSurface_(before, 1)->ShaderMat, nullptr);
                 EXPECT_EQ(GetSurface_(after, 1)->ShaderMat, m);
                 // Reset to null so that surfaces made afterwards get no material.
                 AmbientShader_(nullptr);
             }},
            {"ShaderTexture_ fills a sampler slot; a slot outside 0 to 254 raises",
             [] {
                 Shader* m = CreateShader_("tex", kPassVertex, kGreyFragment);
                 Texture* t = CreateTexture_(2, 2, 1, 1);
                 // Returns the texture it was given and fills slot 3 as a 2D sampler (is_3d 0).
                 EXPECT_EQ(ShaderTexture_(m, t, "texture0", 3), t);
                 EXPECT_EQ(m->samplers[3]->texture, t);
                 EXPECT_EQ(m->samplers[3]->is_3d, 0);
                 // Slot 255 lies past 0 to 254 and throws RuntimeError; -1 through ShaderMaterial_
                 // throws too.
                 EXPECT_THROW(ShaderTexture_(m, t, "texture0", 255), RuntimeError);
                 EXPECT_THROW(ShaderMaterial_(m, t, "texture0", -1), RuntimeError);
                 FreeShader_(m);
                 // Freeing the only material leaves material_list empty.
                 EXPECT_TRUE(Shader::material_list.empty());
             }},
#if !GRELMOTH_EARLIER_REVISION
            {"LinkShader_ and GetShaderProgram_", [] {
                 Shader* m = CreateShaderMaterial_("late");
                 AttachFragShader_(m, CreateFragShaderString_(m, kGreenFragment));
                 EXPECT_EQ(LinkShader_(m), 1);
                 // GetShaderProgram_ gives the GL program name as an int, and GL confirms that
                 // name is a program.
                 EXPECT_EQ(GetShaderProgram_(m), static_cast<int>(m->program->program));
                 EXPECT_TRUE(glIsProgram(static_cast<GLuint>(GetShaderProgram_(m))));
             }},
#endif
    });
}

#if !GRELMOTH_EARLIER_REVISION
TEST_F(FlatGL, AFailedLinkStillReturnsTheMaterialWithItsStagesInOrder) {
    // A geometry stage that passes each triangle through unchanged.
    const char* geometry = "#version 150\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
                           "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; "
                           "EmitVertex(); } EndPrimitive(); }\n";
    // The fragment source declares shade() but never defines it, so the link cannot succeed.
    Shader* m = CreateShaderVGF_("vgf", "#version 150\nin vec4 p;\nvoid main() { gl_Position = p; }\n", geometry,
                                 "vec4 shade();\nvoid main() { gl_FragColor = shade(); }\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->program->vertex_shaders.size(), 1u);
    EXPECT_EQ(m->program->geometry_shaders.size(), 1u);
    EXPECT_EQ(m->program->fragment_shaders.size(), 1u);
    // Each stage list still holds its one shader although the link failed.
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
    // The wider side, 256, halves down to 1 in 9 levels: 256, 128, 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(Mipmaps_(one), 9);
#endif
    // A buffer uploaded and read back comes back unchanged.
    Texture* small = CreateTexture_(2, 2, 1, 1);
    const std::vector<unsigned char> in = {1, 2, 3, 255, 40, 50, 60, 255, 70, 80, 90, 255, 200, 210, 220, 255};
    // Uploads from a copy, so the comparison with in does not depend on what happens to the
    // uploaded buffer.
    std::vector<unsigned char> copy = in;
    BufferToTex_(small, copy.data(), 0);
    std::vector<unsigned char> out(16, 0);
    // Reads frame 0 back into a zeroed 16-byte buffer.
    TexToBuffer_(small, out.data(), 0);
    EXPECT_EQ(out, in);
    FreeTexture_(one);
    FreeTexture_(four);
    FreeTexture_(small);
}

TEST_F(FlatGL, EntityInViewTruncatesTheCamerasAnswer) {
    Camera* cam = CreateCamera_(nullptr);
    // Near plane 1, far plane 100; CameraUpdate_ applies the range before any frustum check.
    CameraRange_(cam, 1, 100);
    CameraUpdate_(cam);
    Pivot* p = CreatePivot_(nullptr);
    // The camera answers with the distance past the near plane: a positive answer below 1 comes back as 0.
    const struct {
        float z, answer;
        int in_view;
    } rows[] = {{1.5f, 0.5f, 0}, {3.7f, 2.7f, 2}, {99.5f, 98.5f, 98}, {-5, 0, 0}, {101, 0, 0}};
    for (const auto& r : rows) {
        // Labels any failure with the row's z.
        SCOPED_TRACE(r.z);
        PositionEntity_(p, 0, 0, r.z, 0);
        EXPECT_NEAR(EntityInFrustum_(cam, p), r.answer, 1e-4);
        EXPECT_EQ(EntityInView_(p, cam), r.in_view);
    }
}

TEST_F(FlatGL, Graphics3DStoresTheDisplaySize) {
    Graphics3D_(320, 200, 16, 1, 30);
    EXPECT_EQ(Global::width, 320);
    EXPECT_EQ(Global::height, 200);
    // A new camera's viewport takes the display width.
    EXPECT_EQ(CameraViewportWidth(CreateCamera_(nullptr)), 320);
    // Restores the window's size for whatever runs afterwards.
    Graphics3D_(kGLWidth, kGLHeight, 32, 2, 60);
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no post effects and no baked vertex lighting.
void AfterPass() {}

TEST_F(FlatGL, PostEffectTargetsAndPassesThroughFlatFunctions) {
    Camera* cam = CreateCamera_(nullptr);
    // Two passes, 0 and 1; pass 2 is out of range below.
    PostFX* fx = CreatePostFX_(cam, 2);
    ASSERT_NE(fx, nullptr);
    int wide = 256;
    AddRenderTarget_(fx, 0, 1, wide, 8, 1);
    EXPECT_EQ(fx->passes[0].tex.size(), 1u);
    // After this call pass 1 holds three textures, and its 0.5 scale sets its width to half the
    // 64-pixel display, 32.
    AddRenderTarget_(fx, 1, 2, 1, 8, 0.5f);
    EXPECT_EQ(fx->passes[1].tex.size(), 3u);
    EXPECT_EQ(fx->passes[1].width, kGLWidth / 2);
    PostFXFunction_(fx, 1, AfterPass);
    // The callback is stored as the same function pointer.
    EXPECT_EQ(fx->passes[1].callback, &AfterPass);
    // Pass index 2 is past the two passes and throws. A -1 argument to PostFXBuffer_ and pass -1
    // to AddRenderTarget_ are rejected the same way.
    EXPECT_THROW(PostFXShader_(fx, 2, nullptr), RuntimeError);
    EXPECT_THROW(PostFXBuffer_(fx, 1, -1, 1, 0), RuntimeError);
    EXPECT_THROW(AddRenderTarget_(fx, -1, 1, 0, 8, 1), RuntimeError);
}

TEST_F(FlatGL, LightMeshAddsTheLightToTheVertexColours) {
    Mesh* quad = CreateQuad_(nullptr);
    Surface* s = GetSurface_(quad, 1);
    // Vertex 0 starts black with alpha 1.
    VertexColor_(s, 0, 0, 0, 0, 1);
    // Passing 100 as the second value adds green 100 to the black vertex, while red stays 0.
    LightMesh_(quad, 0, 100, 0, 0, 0, 0, 0);
    EXPECT_NEAR(VertexGreen_(s, 0), 100, 1e-3);
    EXPECT_NEAR(VertexRed_(s, 0), 0, 1e-3);
}
#endif

TEST_F(FlatGL, RenderSwitchesAndTheNullStencil) {
    Wireframe_(1);
    GLint modes[2] = {};
    // GL_POLYGON_MODE returns two values; the first is checked.
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    Wireframe_(0);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);

    Multisample_(1);
    // Multisample_ switches GL_MULTISAMPLE on and off.
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    Multisample_(0);
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));

    Stencil* stencil = CreateStencil_();
    StencilMesh_(stencil, CreateCube_(nullptr), 1);
    UseStencil_(stencil);
    // UseStencil_ turns stencil testing on for a stencil and off for null.
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    UseStencil_(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    FreeStencil_(stencil);
}

} // namespace
