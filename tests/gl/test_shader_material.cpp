// Drawing through shader materials: programs, samplers, per-draw bindings and the fixed-function fallback.
#include "ShaderGLFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"
#include "support/TextureFiles.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using ShaderMaterialTest = ShaderGLTest;

/// A fragment shader of one constant colour.
std::string Constant(const char* rgb) {
    return std::string("void main() { gl_FragColor = vec4(") + rgb + ", 1.0); }\n";
}

/// The whole back buffer, RGB, bottom row first.
std::vector<unsigned char> Picture() {
    std::vector<unsigned char> rgb(kGLWidth * kGLHeight * 3);
    glReadBuffer(GL_BACK);
    // Pack alignment 1 makes each row exactly kGLWidth * 3 bytes. Under the default alignment of
    // 4, a row whose byte count is not a multiple of 4 would be padded and overrun the buffer
    // sized above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGLWidth, kGLHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

/// Number of channel values that differ by more than 3.
int Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    // The count is of channel values, not pixels, so one pixel off in all three channels adds 3.
    // Channel differences of 3 or less count as equal. b must be at least as long as a.
    for (size_t i = 0; i < a.size(); ++i)
        n += std::abs(a[i] - b[i]) > 3;
    return n;
}

TEST_F(ShaderMaterialTest, GreyscaleMaterialFromFilesTurnsAColouredTexturedQuadGrey) {
    // This is the fixed-function baseline: the textured quad shows its texture colour unchanged at
    // the screen centre before any material is attached.
    Mesh* quad = Quad(0, 0, 3, SolidTexture(200, 100, 50));
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 100, 50);

    Shader* grey = Shader::CreateShaderMaterial("grey");
    // AddShader returns 1 when the file compiles and is attached. The ASSERTs stop the test before
    // linking if either stage failed.
    ASSERT_EQ(grey->AddShader(WriteFile("pass.vert", kPassVertex), GL_VERTEX_SHADER), 1);
    ASSERT_EQ(grey->AddShader(WriteFile("grey.frag", kGreyFragment), GL_FRAGMENT_SHADER), 1);
    ASSERT_EQ(grey->Link(), 1);
    quad->ShadeMesh(grey);
    Global::RenderWorld();
    // The expected value comes from the fixture's Grey for the texture colour. Equal R, G and B
    // show that the program replaced the texture's own colour.
    const int g = Grey(200, 100, 50);
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
    // A corner outside the quad still shows the clear colour, so the material changed only its own
    // surface.
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);
    // The material put the fixed-function program back after the draw.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // An empty log means compiling and linking the files produced no messages.
    EXPECT_TRUE(log_lines.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderMaterialTest, SamplersOverrideTheBrushesAndWithoutThemTheEntityBrushWinsSlotBySlot) {
    const char* fragment = R"(
uniform sampler2D t0;
uniform sampler2D t1;
varying vec2 uv;
void main() { gl_FragColor = vec4(texture2D(t0, uv).r, texture2D(t1, uv).g, 0.0, 1.0); }
)";
    // Three distinct levels let each sampler's source be told apart by the red and green channels
    // it reads.
    Texture* low = SolidTexture(50, 50, 0);
    Texture* mid = SolidTexture(100, 100, 0);
    Texture* high = SolidTexture(200, 200, 0);
    // mid becomes slot 0 of the surface brush, high its slot 1, and low slot 0 of the entity
    // brush.
    Mesh* quad = Quad(0, 0, 3, mid);
    quad->surf_list[0]->brush->BrushTexture(high, 0, 1);
    quad->EntityTexture(low, 0, 0);
    Shader* m = Material(kPassVertex, fragment);
    // Only t1 is given unit 1; t0 is left to read unit 0.
    m->SetInteger("t1", 1);
    quad->ShadeMesh(m);
    Global::RenderWorld();
    // With no textures on the material, each slot takes the entity brush's texture where it has
    // one, else the surface brush's. Slot 0 gets low (red 50) from the entity, and slot 1 gets
    // high (green 200) from the surface brush.
    EXPECT_PIXEL(Pixel(kCX, kCY), 50, 200, 0);

    // ShaderTexture returns the texture it was given, and two calls leave two samplers on the
    // material.
    EXPECT_EQ(m->ShaderTexture("t0", 0, high, 0), high);
    EXPECT_EQ(m->ShaderTexture("t1", 1, mid, 0), mid);
    EXPECT_EQ(m->texture_count, 2);
    Global::RenderWorld();
    // The material's own samplers now win over both brushes: t0 reads high (red 200) and t1 reads
    // mid (green 100).
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 100, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderMaterialTest, BoundValuesAreReadAgainAtEveryDraw) {
    Mesh* quad = Quad(0, 0, 3);
    Shader* m = Material(kPassVertex, R"(
uniform float level;
uniform int steps;
uniform float fixed_blue;
void main() { gl_FragColor = vec4(level, float(steps) / 4.0, fixed_blue, 1.0); }
)");
    quad->ShadeMesh(m);
    // Shared pointers let each binding read the current value at every draw, and keep it alive
    // after the caller drops its own pointers.
    auto level = std::make_shared<float>(0.25f);
    auto steps = std::make_shared<int>(1);
    m->UseFloat("level", level);
    m->UseInteger("steps", steps);
    m->SetFloat("fixed_blue", 1.0f);
    // Names the program does not use: the float setter skips them, the integer one sends to location -1.
    m->SetFloat("not_there", 1.0f);
    m->SetInteger("not_there", 1);
    m->UseFloat("not_there", level);
    // Only the level and steps bindings are listed. Neither Set call nor the UseFloat for a
    // missing name adds an entry, and fixed_blue is sent once without being listed.
    EXPECT_EQ(m->parameters.size(), 2u);

    Global::RenderWorld();
    // 0.25 * 255 rounds to 64, steps 1 / 4.0 = 0.25 also gives 64, and fixed_blue 1.0 gives 255.
    EXPECT_PIXEL(Pixel(kCX, kCY), 64, 64, 255);
    *level = 1.0f;
    *steps = 3;
    Global::RenderWorld();
    // The new values are read without rebinding: level 1.0 gives 255, and 3 / 4.0 = 0.75 gives
    // 191.
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 191, 255);
    // The caller lets go of its values: the binding keeps them alive and still reads them.
    level.reset();
    steps.reset();
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 191, 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderMaterialTest, SwitchingMaterialsReturnsToTheAmbientProgramOrToNone) {
    // Three quads side by side; the third gets a texture and no material.
    Mesh* left = Quad(-2.5f, 0, 5);
    Mesh* middle = Quad(0, 0, 5);
    Quad(2.5f, 0, 5, SolidTexture(200, 100, 50));
    Shader* red = Material(kPassVertex, Constant("1.0, 0.0, 0.0"));
    Shader* green = Material(kPassVertex, Constant("0.0, 1.0, 0.0"));
    left->ShadeMesh(red);
    middle->ShadeMesh(green);
    // Points 16 pixels either side of the centre fall on the left and right quads.
    const int lx = kCX - 16, rx = kCX + 16;

    // Without an ambient shader a material returns to no program: the plain quad draws fixed-function.
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(lx, kCY), 255, 0, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 255, 0);
    // The right quad keeps its texture colour, so the green material's program was not left
    // current for it.
    EXPECT_PIXEL(Pixel(rx, kCY), 200, 100, 50);

    // Once the ambient program is current it stays so for everything drawn without a material of its own.
    Shader* yellow = Material(kPassVertex, Constant("1.0, 1.0, 0.0"));
    Global::ambient_shader = yellow;
    // A mesh created after ambient_shader is set takes it as its surface material.
    Mesh* later = Quad(0, 2.5f, 5);
    EXPECT_EQ(later->surf_list[0]->ShaderMat, yellow);
    Global::RenderWorld();
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY + 16), 255, 255, 0);
    // The right quad was made before the ambient was set and still has no material, yet now draws
    // yellow. The two material quads keep their own colours.
    EXPECT_PIXEL(Pixel(rx, kCY), 255, 255, 0);
    EXPECT_PIXEL(Pixel(lx, kCY), 255, 0, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 255, 0);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // After the frame, both GL's current program and the cached Shader::bound_program name the
    // ambient program.
    EXPECT_EQ(static_cast<GLuint>(current), yellow->program->program);
    EXPECT_EQ(Shader::bound_program, yellow->program->program);

    // Swapped, and back again.
    left->ShadeMesh(green);
    middle->ShadeMesh(red);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(lx, kCY), 0, 255, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 0);
    left->ShadeMesh(red);
    middle->ShadeMesh(green);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(lx, kCY), 255, 0, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 255, 0);
    EXPECT_PIXEL(Pixel(rx, kCY), 255, 255, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderMaterialTest, AShaderThatDoesNotCompileIsLoggedAndTheMeshStillDrawsFixedFunction) {
    Mesh* quad = Quad(0, 0, 3, SolidTexture(200, 100, 50));
    Mesh* missing = Quad(2.5f, 0, 5, SolidTexture(0, 150, 250));
    // A working ambient program is current when the failed materials draw.
    Global::ambient_shader = Material(kPassVertex, Constant("1.0, 1.0, 0.0"));
    Quad(-2.5f, 0, 5);

    // The fragment source has a syntax error, so AddShader below returns 0 and logs one line.
    const std::string broken = WriteFile("broken.frag", "uniform sampler2D texture0;\nvoid main() { oops }\n");
    Shader* failed = Shader::CreateShaderMaterial("failed");
    EXPECT_EQ(failed->AddShader(WriteFile("pass.vert", kPassVertex), GL_VERTEX_SHADER), 1);
    EXPECT_EQ(failed->AddShader(broken, GL_FRAGMENT_SHADER), 0);
    // The link result is not checked; what matters is that the material is not Usable afterwards.
    failed->Link();
    ASSERT_EQ(log_lines.size(), 1u);
    // rfind(x, 0) == 0 checks that the line starts with the path followed by "; ".
    EXPECT_EQ(log_lines[0].rfind(broken + "; ", 0), 0u) << log_lines[0];
    EXPECT_FALSE(failed->Usable());
    quad->ShadeMesh(failed);

    Shader* no_file = Shader::CreateShaderMaterial("no file");
    // A path with no file behind it also returns 0 and adds the second log line.
    EXPECT_EQ(no_file->AddShader(::testing::TempDir() + "no_such.frag", GL_FRAGMENT_SHADER), 0);
    no_file->Link();
    missing->ShadeMesh(no_file);

    ASSERT_EQ(log_lines.size(), 2u);
    EXPECT_NE(log_lines[1].find("no_such.frag; "), std::string::npos);

    Global::RenderWorld();
    // Two renders add no log lines: the failed materials logged only while being built.
    Global::RenderWorld();
    // Both failed materials draw their textures fixed-function even though the yellow ambient
    // program is current. The plain quad on the left takes the yellow.
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 100, 50);
    EXPECT_PIXEL(Pixel(kCX + 16, kCY), 0, 150, 250);
    EXPECT_PIXEL(Pixel(kCX - 16, kCY), 255, 255, 0);
    EXPECT_EQ(log_lines.size(), 2u);
}

TEST_F(ShaderMaterialTest, MatrixAndEntityBindingsPlaceTheQuadWhereTheFixedMatricesDo) {
    // The offset, turned camera and the turned, scaled quad make every matrix non-trivial.
    cam->PositionEntity(0.5f, 0.3f, -1);
    cam->TurnEntity(5, 10, 0);
    Mesh* quad = Quad(1.5f, 0.5f, 6);
    quad->TurnEntity(0, 30, 0);
    quad->ScaleEntity(1.5f, 1, 1);
    Global::RenderWorld();
    // This is the reference picture drawn with the fixed-function matrices.
    const std::vector<unsigned char> fixed = Picture();

    struct Case {
        const char* name;
        const char* position;
        void (*bind)(Shader*, Mesh*, Camera*);
    };
    const Case cases[] = {
        {"model, view, projection", "proj * view * model * gl_Vertex",
         [](Shader* m, Mesh*, Camera*) {
             // Slots 0, 1 and 2 feed the model, view and projection uniforms here. In the next
             // case slot 3 alone stands for model and view, since that source has no model term.
             m->UseMatrix("model", 0);
             m->UseMatrix("view", 1);
             m->UseMatrix("proj", 2);
         }},
        {"model seen from the camera", "proj * view * gl_Vertex",
         [](Shader* m, Mesh*, Camera*) {
             m->UseMatrix("view", 3);
             m->UseMatrix("proj", 2);
         }},
        {"entity matrix and camera inverse", "proj * view * model * gl_Vertex",
         [](Shader* m, Mesh* q, Camera* c) {
             // UseEntity with 0 takes the quad's own matrix, and with 1 on the camera supplies the
             // view; the picture must match either way.
             m->UseEntity("model", q, 0);
             m->UseEntity("view", c, 1);
             m->UseMatrix("proj", 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string vertex = std::string("uniform mat4 model;\nuniform mat4 view;\nuniform mat4 proj;\n") +
                                   "void main() { gl_Position = " + c.position + "; }\n";
        Shader* m = Material(vertex, Constant("1.0, 1.0, 1.0"));
        c.bind(m, quad, cam);
        quad->ShadeMesh(m);
        Global::RenderWorld();
        // Fewer than 12 channel values off by more than 3 across the whole picture count as the
        // same placement.
        EXPECT_LT(Differences(Picture(), fixed), 12);
    }
    // The quad is really off-centre and turned: the picture is not trivially the same.
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 80);
}

TEST_F(ShaderMaterialTest, SurfaceArraysFeedAttributesFromBuffersAndArraysAndAFreedSurfaceIsDropped) {
    const char* vertex = R"(
attribute vec4 colour;
varying vec4 c;
void main() { c = colour; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
)";
    const char* fragment = "varying vec4 c;\nvoid main() { gl_FragColor = vec4(c.rgb, 1.0); }\n";
    Mesh* quad = Quad(0, 0, 3);
    // The donor is hidden so it does not draw, but its surface and vertex colours stay readable.
    Mesh* donor = Mesh::CreateQuad();
    donor->HideEntity();
    for (int v = 0; v < 4; ++v) {
        // The quad's own vertices are green and the donor's are magenta, so the pixel shows which
        // surface fed the attribute.
        quad->surf_list[0]->VertexColor(v, 0, 255, 0, 1);
        donor->surf_list[0]->VertexColor(v, 255, 0, 255, 1);
    }

    for (int client_arrays = 0; client_arrays < 2; ++client_arrays) {
        SCOPED_TRACE(client_arrays ? "client arrays" : "buffer objects");
        // At 0 the surfaces go into buffer objects; at 100 a quad's two triangles stay under the
        // limit and use client arrays. Both paths must give the same colours.
        Global::vbo_min_tris = client_arrays ? 100 : 0;
        Shader* own = Material(vertex, fragment);
        // With no surface given, the attribute reads from the surface being drawn, and the pixel
        // shows the quad's own green.
        own->UseSurface("colour", nullptr, 6);
        quad->ShadeMesh(own);
        Global::RenderWorld();
        EXPECT_PIXEL(Pixel(kCX, kCY), 0, 255, 0);

        Shader* other = Material(vertex, fragment);
        // Given the donor's surface, the attribute reads the donor's magenta while the quad's own
        // positions place it.
        other->UseSurface("colour", donor->surf_list[0], 5);
        quad->ShadeMesh(other);
        Global::RenderWorld();
        EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 255);
    }

    // The donor goes: its binding goes with it, and the quad draws without reading freed memory.
    Shader* other = quad->surf_list[0]->ShaderMat;
    donor->FreeEntity();
    // Freeing the donor entity removed that parameter from the material that referenced it.
    EXPECT_TRUE(other->parameters.empty());
    Global::RenderWorld();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderMaterialTest, FunctionsRunAroundEachSurfaceEvenForAMaterialThatCannotDraw) {
    // The vector is static so the capture-less lambdas, which serve as plain function pointers,
    // can reach it.
    static std::vector<std::string> events;
    events.clear();
    Mesh* quad = Quad(0, 0, 3);
    quad->CreateSurface(); // a second, empty surface is drawn too
    Shader* m = Shader::CreateShaderMaterial("calls");
    m->ShaderFunction([] { events.push_back("on"); }, [] { events.push_back("off"); });
    // A null off function is accepted; only the non-null one runs at turn-off.
    m->ShaderFunction([] { events.push_back("on2"); }, nullptr);
    quad->ShadeMesh(m);
    Global::RenderWorld();
    // Each of the two surfaces runs every on function in the order added, then the one off
    // function. This happens although the material has no program to draw with.
    EXPECT_EQ(events, (std::vector<std::string>{"on", "on2", "off", "on", "on2", "off"}));
}

TEST_F(ShaderMaterialTest, FreeingLeavesNoSurfaceBindingOrAmbientNamingWhatWentAway) {
    Texture* tex = SolidTexture(10, 20, 30);
    Mesh* quad = Quad(0, 0, 3);
    Pivot* marker = Pivot::CreatePivot();
    // The where[3] * 0.0 term keeps the uniform active, so its entity binding is real without
    // moving the vertex.
    Shader* m = Material("uniform mat4 where;\nvoid main() { gl_Position = ftransform() + where[3] * 0.0; }\n",
                         Constant("1.0, 0.0, 1.0"));
    m->UseEntity("where", marker, 0);
    m->ShaderTexture("texture0", 0, tex, 0);
    quad->ShadeMesh(m);
    // Setting the ambient here makes the cube created next take m as its material too.
    Global::ambient_shader = m;
    Mesh* hidden = Mesh::CreateCube();
    // Hidden, the cube's surface is never drawn, yet it still holds m; this checks that freeing
    // reaches surfaces outside the picture.
    hidden->HideEntity();
    Surface* loose = hidden->surf_list[0];
    EXPECT_EQ(loose->ShaderMat, m);

    marker->FreeEntity();
    EXPECT_TRUE(m->parameters.empty());
    // Freeing through the world hook clears sampler slot 0 of every material holding the texture.
    WorldHooks::free_texture(tex);
    EXPECT_EQ(m->samplers[0], nullptr);
    Global::RenderWorld();
    // The material still draws magenta after its binding and texture went away.
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 255);

    m->FreeShader();
    EXPECT_EQ(Global::ambient_shader, nullptr);
    EXPECT_EQ(quad->surf_list[0]->ShaderMat, nullptr);
    EXPECT_EQ(loose->ShaderMat, nullptr);
    // No program stays cached, and the quad next draws plain fixed-function white.
    EXPECT_EQ(Shader::bound_program, 0u);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

/// A cube map of six 1 x 1 faces.
unsigned int CubeMap() {
    // Each of the six faces gets one grey texel, and the final unbind leaves no cube map bound.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    const unsigned char texel[4] = {9, 9, 9, 255};
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return name;
}

TEST_F(ShaderMaterialTest, LayerSetUpFollowsTheTextureFlagsAndBlendAndTurnOffClearsIt) {
    struct Case {
        int flags;
        int blend;
        GLint min_filter;
        GLint env_mode;
        bool reflection;
    };
    // Rows pair inputs with expected state. Flags 8 gives mipmapped minification, blend 0 replace
    // mode, flags 128 a cube map with nearest filtering and reflection texgen, blend 5 combine
    // mode, and blends 2 and 9 modulate.
    const Case cases[] = {
        {0, 2, GL_LINEAR, GL_MODULATE, false},
        {8, 0, GL_LINEAR_MIPMAP_LINEAR, GL_REPLACE, false},
        {128, 9, GL_NEAREST, GL_MODULATE, true},
        {0, 5, GL_LINEAR, GL_COMBINE, false},
    };
    Shader* m = Material(kPassVertex, kGreyFragment);
    Mesh* quad = Quad(0, 0, 3);
    Surface* surf = quad->surf_list[0];
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " blend " + std::to_string(c.blend));
        // The flag-128 case gets a real cube map so the reflection set-up has a cube-map target to
        // query.
        Texture* tex = c.reflection ? AdoptTexture(CubeMap()) : SolidTexture(1, 2, 3);
        tex->flags = c.flags;
        tex->blend = c.blend;
        surf->brush->BrushTexture(tex, 0, 0);
        // TurnOn is called directly with the quad's matrix and surface, outside any render, so its
        // layer state can be read before TurnOff.
        m->TurnOn(quad->mat.data(), surf, nullptr, &quad->brush);
        EXPECT_EQ(Shader::active_units, 1);
        const GLenum target = c.reflection ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        GLint min_filter = 0, env_mode = 0, gen = 0;
        glGetTexParameteriv(target, GL_TEXTURE_MIN_FILTER, &min_filter);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env_mode);
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &gen);
        EXPECT_EQ(min_filter, c.min_filter);
        EXPECT_EQ(env_mode, c.env_mode);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_S) == GL_TRUE, c.reflection);
        if (c.reflection) {
            EXPECT_EQ(gen, GL_REFLECTION_MAP);
        }
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        // TurnOff must undo each enable so the next case starts from a clean unit.
        m->TurnOff();
        EXPECT_EQ(Shader::active_units, 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        // The coordinate array pointed into the surface: it is off once the material is.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderMaterialTest, WithoutASurfaceTheInterleavedVerticesFeedAttributesAndCoordinates) {
    // 32 bytes a vertex: position, normal, texture coordinates; a square 2 wide at z 3 (GL axes: -3).
    static const float vertices[4][8] = {
        {-1, -1, -3, 0, 0, 1, 0, 0}, {1, -1, -3, 0, 0, 1, 1, 0}, {1, 1, -3, 0, 0, 1, 1, 1}, {-1, 1, -3, 0, 0, 1, 0, 1}};
    // These are statics because the render_terrain hook is a capture-less lambda that still needs
    // the material and the pivot.
    static Shader* material = nullptr;
    material = Material(R"(
attribute vec3 corner;
varying vec2 uv;
void main() { uv = gl_MultiTexCoord0.xy; gl_Position = gl_ModelViewProjectionMatrix * vec4(corner, 1.0); }
)",
                        kGreyFragment);
    // A null surface makes the attribute read from the vertex array later passed to TurnOn.
    material->UseSurface("corner", nullptr, 1);
    material->ShaderTexture("texture0", 0, SolidTexture(0, 0, 255), 0);
    static Pivot* ground = nullptr;
    ground = Pivot::CreatePivot();
    // Drawn the way terrains draw themselves during the camera's walk.
    WorldHooks::render_terrain = [](Entity* e, Camera*) {
        // Only the pivot made here is drawn by this hook; false leaves every other entity to the
        // normal path.
        if (e != ground) return false;
        // A terrain points every array it leaves on at its own vertices.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 32, vertices);
        glNormalPointer(GL_FLOAT, 32, &vertices[0][3]);
        glDisableClientState(GL_COLOR_ARRAY);
        Global::ResetRenderCaches();
        // A null surface plus the interleaved array makes the material take the corner attribute
        // and texture coordinates from the 32-byte vertices.
        material->TurnOn(e->mat.data(), nullptr, vertices, &e->brush);
        glMatrixMode(GL_MODELVIEW);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        material->TurnOff();
        return true;
    };
    Global::RenderWorld();
    const int g = Grey(0, 0, 255);
    // Grey of the blue texture at the centre shows that both the positions and the coordinates
    // came from the array.
    EXPECT_PIXEL(Pixel(kCX, kCY), g, g, g);
    EXPECT_PIXEL(Pixel(1, 1), 0, 0, 80);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

namespace {

TEST_F(ShaderMaterialTest, MaterialsStackStripFramesInOrderAndSamplersReadThemAsVolumes) {
    // A 256 x 64 strip of four 64 x 64 frames, each of one colour.
    const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    // The buffer holds 4 bytes, RGBA, for each texel of the 256 x 64 strip.
    std::vector<unsigned char> strip(256 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            unsigned char* p = &strip[(y * 256 + x) * 4];
            // x / 64 is the frame index 0 to 3, so columns 0 to 63 are red, 64 to 127 green, 128
            // to 191 blue and 192 to 255 yellow.
            std::copy(colours[x / 64], colours[x / 64] + 3, p);
            p[3] = 255;
        }
    std::string file = WriteFile("strip.png", texfiles::PngBytes(256, 64, strip));
    const std::string written = file;
    // Four 64 x 64 frames of the strip become one volume texture, kept out of tex_list.
    Texture* volume = Texture::LoadMaterial(file, 1, 64, 64, 0, 4);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(file, written);
    EXPECT_EQ(volume->file, written);
    EXPECT_EQ(std::count(Texture::tex_list.begin(), Texture::tex_list.end(), volume), 0);
    EXPECT_EQ(volume->width, 64);
    EXPECT_EQ(volume->height, 64);
    EXPECT_EQ(volume->no_frames, 4);
    std::vector<unsigned char> slices(64 * 64 * 4 * 4);
    glBindTexture(GL_TEXTURE_3D, volume->texture);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, slices.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    for (int i = 0; i < 4; ++i) {
        // Texel (10, 10) of slice i sits at offset (i * 4096 + 10 * 64 + 10) * 4 in the read-back.
        const unsigned char* p = &slices[(i * 64 * 64 + 10 * 64 + 10) * 4];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{colours[i][0], colours[i][1], colours[i][2]}))
            << "slice " << i;
    }

    // Drawn through a 3D sampler: the third texture coordinate of set 1 picks the slice.
    Mesh* quad = Quad(0, 0, 3);
    quad->surf_list[0]->UpdateTexCoords(); // set 1 now holds three coordinates a vertex
    for (int v = 0; v < 4; ++v)
        quad->surf_list[0]->VertexTexCoords(v, 0.5f, 0.5f, 0.625f, 2);
    Shader* m = Material("varying vec3 uvw;\n"
                         "void main() { uvw = gl_MultiTexCoord0.xyz; gl_Position = ftransform(); }\n",
                         "uniform sampler3D volume;\nvarying vec3 uvw;\n"
                         "void main() { gl_FragColor = texture3D(volume, uvw); }\n");
    m->ShaderTexture("volume", 0, volume, 1);
    quad->ShadeMesh(m);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Freed, it takes its GL name and its place in the sampler with it.
    const GLuint name = volume->texture;
    volume->FreeTexture();
    // glIsTexture being false shows the GL name was deleted with the texture.
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(m->samplers[0], nullptr);

    std::string missing = ::testing::TempDir() + "no_such_strip.png";
    // A missing file gives null and one log line.
    EXPECT_EQ(Texture::LoadMaterial(missing, 1, 64, 64, 0, 4), nullptr);
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_NE(log_lines[0].find("LoadMaterial: '' not loaded: file not found"), std::string::npos) << log_lines[0];
    log_lines.clear();

    // Frames that would be read from outside the picture are refused.
    struct Bad {
        int fw, fh, count;
    };
    // Each case breaks a bound against the 256 x 64 strip. Five 64-wide frames need 320 columns;
    // the others have a zero width, height or count, a 300-wide frame, or a 65-high frame.
    for (const Bad& b : {Bad{64, 64, 5}, Bad{0, 64, 1}, Bad{64, 0, 1}, Bad{300, 64, 1}, Bad{64, 65, 1}, Bad{64, 64, 0}})
        EXPECT_EQ(MaterialFromPixels(strip.data(), 256, 64, b.fw, b.fh, b.count), nullptr)
            << b.fw << " x " << b.fh << " x " << b.count;
    // Each refused case writes one log line, six in all.
    EXPECT_EQ(log_lines.size(), 6u);
}

} // namespace
