#include "GLFixture.h"

#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <string>
#include <vector>

namespace {

constexpr int kCX = kGLWidth / 2;
constexpr int kCY = kGLHeight / 2;

/// A camera at the origin looking along +z over the whole window, clearing to the given colour.
class MeshRenderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        cam = Camera::CreateCamera();
        cam->CameraClsColor(0, 0, 80);
    }

    /// A quad facing the camera at (x, y, z), full-bright in the given colour.
    static Mesh* BrightQuad(float x, float y, float z, float r, float g, float b) {
        Mesh* quad = Mesh::CreateQuad();
        quad->PositionEntity(x, y, z);
        quad->EntityColor(r, g, b);
        quad->EntityFX(1);
        return quad;
    }

    Camera* cam = nullptr;
};

TEST_F(MeshRenderTest, LitCubeShowsItsColourAndTheClearColourAroundIt) {
    Global::AmbientLight(64, 64, 64);
    Light::CreateLight(1); // its light travels along +z, straight onto the cube's front face
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(0, 0, 5);
    cube->EntityColor(100, 200, 40);
    Global::RenderWorld();
    // Ambient plus full diffuse: the colour times (64/255 + 1).
    EXPECT_PIXEL(Pixel(kCX, kCY), 125, 250, 50);
    EXPECT_PIXEL(Pixel(0, 0), 0, 0, 80);
    EXPECT_PIXEL(Pixel(kGLWidth - 1, kGLHeight - 1), 0, 0, 80);
}

TEST_F(MeshRenderTest, ColourIsTheProductOfTheEntityAndSurfaceBrushes) {
    Mesh* quad = BrightQuad(0, 0, 3, 255, 255, 255);
    quad->brush.red = 0.5f;
    quad->surf_list[0]->brush->red = 0.5f;
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 64, 255, 255);
}

TEST_F(MeshRenderTest, FogDarkensFarMeshesUnlessTheyOptOut) {
    cam->CameraFogMode(1);
    cam->CameraFogRange(1, 21);
    BrightQuad(-3, 0, 11, 255, 255, 255);
    Mesh* clear_of_fog = BrightQuad(3, 0, 11, 255, 255, 255);
    clear_of_fog->EntityFX(1 | 8);
    Global::RenderWorld();
    // Half-way through the fog range: half of the white is left.
    EXPECT_PIXEL(Pixel(kCX - 9, kCY), 128, 128, 128);
    EXPECT_PIXEL(Pixel(kCX + 9, kCY), 255, 255, 255);
    EXPECT_TRUE(glIsEnabled(GL_FOG)); // switched back on after the mesh that opted out
}

TEST_F(MeshRenderTest, BlendedMeshesDrawFarthestFirst) {
    cam->CameraClsColor(0, 0, 0);
    Mesh* near_red = BrightQuad(0, 0, 5, 255, 0, 0);
    Mesh* far_green = BrightQuad(0, 0, 10, 0, 255, 0);
    near_red->EntityAlpha(0.5f);
    far_green->EntityAlpha(0.5f);
    Global::RenderWorld();
    // Green onto black, then red onto that.
    EXPECT_PIXEL(Pixel(kCX, kCY), 128, 64, 0);
}

TEST_F(MeshRenderTest, HiddenEntitiesAndWhatHangsBelowThemAreNotDrawn) {
    Pivot* group = Pivot::CreatePivot();
    Mesh* parent = Mesh::CreateCube(group);
    parent->PositionEntity(-4, 0, 10);
    parent->EntityFX(1);
    Mesh* child = Mesh::CreateCube(parent);
    child->PositionEntity(8, 0, 0);
    child->EntityFX(1);
    Mesh* shown = BrightQuad(0, 0, 10, 255, 255, 255);
    Mesh* hidden_child = BrightQuad(0, 0, -1, 255, 0, 0);
    hidden_child->EntityParent(shown, false);
    hidden_child->HideEntity();

    group->HideEntity();
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX - 13, kCY), 0, 0, 80);
    EXPECT_PIXEL(Pixel(kCX + 13, kCY), 0, 0, 80);
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255);

    group->ShowEntity();
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX - 13, kCY), 255, 255, 255);
    EXPECT_PIXEL(Pixel(kCX + 13, kCY), 255, 255, 255);
}

TEST_F(MeshRenderTest, SmallMeshJustPastTheNearPlaneIsDrawn) {
    // Its bounding sphere lies wholly past the near plane, yet less than one unit past it.
    Mesh* cube = Mesh::CreateCube();
    cube->ScaleEntity(0.2f, 0.2f, 0.2f);
    cube->PositionEntity(0, 0, 1.5f);
    cube->EntityColor(255, 255, 0);
    cube->EntityFX(1);
    Global::RenderWorld();
    cube->GetBounds();
    ASSERT_GT(cam->EntityInFrustum(cube), 0);
    ASSERT_LT(cam->EntityInFrustum(cube), 1);
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 0);
    EXPECT_EQ(Camera::render_list.size(), 1u);
}

TEST_F(MeshRenderTest, OnlyMeshesInTheFrustumAreListedAndCounted) {
    BrightQuad(0, 0, -5, 255, 255, 255);   // behind the camera
    BrightQuad(40, 0, 5, 255, 255, 255);   // far to the right
    BrightQuad(0, 0, 2000, 255, 255, 255); // beyond the far plane
    Mesh* seen = BrightQuad(0, 0, 5, 255, 255, 255);
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(0, 0, 8);
    cube->CreateSurface(); // empty: not counted
    Global::RenderWorld();
    EXPECT_EQ(Camera::render_list, (std::list<Entity*>{cube, seen}));
    EXPECT_EQ(Camera::TrisRendered(), 14);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision counted triangles only.
    EXPECT_EQ(Camera::VertsRendered(), 28);
    EXPECT_EQ(Camera::SurfsRendered(), 2);
#endif
}

TEST_F(MeshRenderTest, PositiveOrderDrawsOverNearerMeshes) {
    BrightQuad(0, 0, 5, 255, 0, 0);
    Mesh* behind = BrightQuad(0, 0, 10, 0, 255, 0);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 0);
    behind->EntityOrder(-1);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 255, 0); // drawn last, with the depth test off
}

TEST_F(MeshRenderTest, BlendModesComeFromTheEntityUnlessItsIsZero) {
    cam->CameraClsColor(100, 100, 100);
    Mesh* quad = BrightQuad(0, 0, 3, 100, 50, 0);
    quad->surf_list[0]->brush->blend = 3;
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 200, 150, 100); // the surface's add

    quad->brush.blend = 2;
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 39, 20, 0); // the entity's multiply wins
}

TEST_F(MeshRenderTest, StaticSurfacesDrawFromBufferObjectsUploadedWhenChanged) {
    Mesh* quad = BrightQuad(0, 0, 3, 255, 255, 255);
    Surface* surf = quad->surf_list[0];
    Global::RenderWorld();
    const GLuint positions = surf->vbo_id[0];
    ASSERT_NE(positions, 0u);
    EXPECT_TRUE(glIsBuffer(positions));
    EXPECT_EQ(surf->reset_vbo, 0);

    // Moving the vertices off to the side re-uploads the positions only.
    for (int v = 0; v < 4; ++v)
        surf->VertexCoords(v, surf->VertexX(v) + 10, surf->VertexY(v), surf->VertexZ(v));
    EXPECT_EQ(surf->reset_vbo, 1);
    Global::RenderWorld();
    EXPECT_EQ(surf->vbo_id[0], positions);
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 80);

    // Below the triangle threshold the surface draws from its arrays and its buffers go.
    for (int v = 0; v < 4; ++v)
        surf->VertexCoords(v, surf->VertexX(v) - 10, surf->VertexY(v), surf->VertexZ(v));
    Global::vbo_min_tris = 3;
    Global::RenderWorld();
    EXPECT_EQ(surf->vbo_id[0], 0u);
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255);

    // Qualifying again, it gets new buffers holding every array, though only its positions are marked.
    EXPECT_EQ(surf->reset_vbo, 1);
    Global::vbo_min_tris = 2;
    Global::RenderWorld();
    EXPECT_NE(surf->vbo_id[0], 0u);
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255);
}

/// Counts the buffer stores made through GL while it lives.
class StoreCounter {
public:
    StoreCounter() {
        real_ = __glewBufferData;
        __glewBufferData = &Count;
        stores_ = 0;
    }
    ~StoreCounter() { __glewBufferData = real_; }
    static int Stores() { return stores_; }

private:
    static void GLAPIENTRY Count(GLenum target, GLsizeiptr bytes, const void* data, GLenum usage) {
        ++stores_;
        real_(target, bytes, data, usage);
    }
    static inline PFNGLBUFFERDATAPROC real_ = nullptr;
    static inline int stores_ = 0;
};

/// The whole back buffer, read before any swap.
std::vector<unsigned char> Picture() {
    std::vector<unsigned char> rgb(static_cast<size_t>(kGLWidth * kGLHeight * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGLWidth, kGLHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

TEST_F(MeshRenderTest, SkinnedPositionsGoUpIntoTheStoreTheyWereFirstGiven) {
    // A quad 3 ahead on one bone that slides 0.3 along x a frame, from 0 at frame 0 to 3 at frame 10.
    Mesh* quad = BrightQuad(0, 0, 3, 255, 255, 255);
    Bone* bone = quad->CreateBone(quad);
    quad->AddAnimSeq(10);
    bone->n_qw = 1;
    for (int f : {0, 10}) {
        bone->keys->flags[f] |= 1 | 4;
        bone->keys->px[f] = 0.3f * f;
        bone->keys->qw[f] = -1;
    }
    for (int v = 0; v < 4; ++v)
        quad->SkinMesh(1, v, 1, 1, 0, 0, 0, 0, 0, 0);
    Surface* posed = quad->anim_surf_list[0];
    const std::vector<int> frames = {0, 2, 4, 6, 8};

    // The same frames drawn from client arrays give the picture the buffers must give.
    Global::vbo_min_tris = 100;
    std::vector<std::vector<unsigned char>> expected;
    for (int f : frames) {
        quad->SetAnimTime(static_cast<float>(f), 1);
        Global::RenderWorld();
        // The quad's centre, 32/3 pixels a unit at this depth, is drawn; 16 pixels to its left is clear.
        const int centre = static_cast<int>(kCX + 0.3f * f * kCX / 3);
        SCOPED_TRACE(f);
        EXPECT_PIXEL(Pixel(centre, kCY), 255, 255, 255);
        EXPECT_PIXEL(Pixel(centre - 16, kCY), 0, 0, 80);
        expected.push_back(Picture());
    }
    EXPECT_EQ(posed->vbo_id[0], 0u);

    Global::vbo_min_tris = 0;
    quad->SetAnimTime(0, 1);
    Global::RenderWorld();
    const GLuint positions = posed->vbo_id[0];
    ASSERT_NE(positions, 0u);
    GLint first_size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, positions);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &first_size);
    EXPECT_EQ(first_size, static_cast<GLint>(4 * 3 * sizeof(float)));

    StoreCounter counter;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(frames[i]);
        quad->SetAnimTime(static_cast<float>(frames[i]), 1);
        EXPECT_NE(posed->reset_vbo & SURF_CHANGED_COORDS, 0) << "each pose marks the positions for upload";
        Global::RenderWorld();
        EXPECT_TRUE(Picture() == expected[i]) << "the buffered draw differs from the client arrays' one";
        EXPECT_EQ(posed->vbo_id[0], positions);
    }
    EXPECT_EQ(StoreCounter::Stores(), 0) << "a pose of the same vertex count needs no new store";
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, positions);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, first_size);
}

TEST_F(MeshRenderTest, TrianglesNamingMissingVerticesAreDroppedOnBothPaths) {
    for (int min_tris : {0, 100}) { // buffer objects, then client arrays
        SCOPED_TRACE(min_tris);
        Global::vbo_min_tris = min_tris;
        Mesh* quad = BrightQuad(0, 0, 3, 255, 255, 255);
        Surface* surf = quad->surf_list[0];
        surf->AddTriangle(0, 1, 60000);
        surf->AddTriangle(4, 2, 3);
        Global::RenderWorld();
        EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255);
        EXPECT_PIXEL(Pixel(2, kCY), 0, 0, 80);
        quad->FreeEntity();
    }
}

TEST_F(MeshRenderTest, VerticesAddedAfterTheFirstDrawGetTheirOwnNormals) {
    Light::CreateLight(1);
    Global::AmbientLight(0, 0, 0);
    Mesh* mesh = Mesh::CreateQuad();
    mesh->PositionEntity(-2, 0, 6);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX - 10, kCY), 255, 255, 255);

    // A second square to the right, facing the light like the first. Its normals come from smoothing, which
    // marks nothing for upload: the buffers must still be refilled for the grown vertex count.
    Surface* surf = mesh->surf_list[0];
    const int first = surf->CountVertices();
    const float corners[4][2] = {{3, -1}, {3, 1}, {5, 1}, {5, -1}};
    for (const auto& c : corners)
        surf->AddVertex(c[0], c[1], 0);
    surf->AddTriangle(first, first + 1, first + 2);
    surf->AddTriangle(first, first + 2, first + 3);
    mesh->UpdateNormals();
    EXPECT_EQ(surf->reset_vbo & SURF_CHANGED_NORMALS, 0);
    mesh->reset_bounds = 1;
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX - 10, kCY), 255, 255, 255);
    EXPECT_PIXEL(Pixel(kCX + 10, kCY), 255, 255, 255);
}

/// A one-pixel GL texture of one colour, with its engine record.
struct SolidTexture {
    Texture record;
    SolidTexture(unsigned char r, unsigned char g, unsigned char b) {
        glGenTextures(1, &record.texture);
        glBindTexture(GL_TEXTURE_2D, record.texture);
        const unsigned char pixel[4] = {r, g, b, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    ~SolidTexture() { glDeleteTextures(1, &record.texture); }
};

TEST_F(MeshRenderTest, TextureLayersTakeTheirBlendFilterAndWrap) {
    SolidTexture red(255, 0, 0);
    red.record.blend = 8;
    red.record.multitex_factor = 0.25f;
    red.record.flags = 8 | 16;
    Mesh* quad = BrightQuad(0, 0, 3, 255, 255, 255);
    quad->EntityTexture(&red.record);
    Global::RenderWorld();
    // A quarter of the texture over three quarters of the white below it.
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 191, 191);
    glBindTexture(GL_TEXTURE_2D, red.record.texture);
    GLint min_filter = 0, wrap_s = 0, wrap_t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(wrap_s, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrap_t, GL_REPEAT);
}

TEST_F(MeshRenderTest, EntityTextureOverridesTheSurfaceSlot) {
    SolidTexture green(0, 255, 0), blue(0, 0, 255);
    green.record.blend = 2;
    blue.record.blend = 2;
    Mesh* quad = BrightQuad(0, 0, 3, 255, 255, 255);
    quad->surf_list[0]->brush->BrushTexture(&green.record, 0, 0);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 255, 0);
    quad->EntityTexture(&blue.record);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 255);
}

TEST_F(MeshRenderTest, VertexColoursAndFullBrightSwitchTheirArrays) {
    Mesh* lit = Mesh::CreateQuad();
    lit->PositionEntity(-3, 0, 8);
    Mesh* painted = BrightQuad(3, 0, 8, 255, 255, 255);
    painted->EntityFX(1 | 2);
    Surface* surf = painted->surf_list[0];
    for (int v = 0; v < 4; ++v)
        surf->VertexColor(v, 0, 255, 0);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX + 12, kCY), 0, 255, 0);
    // The opaque list is newest first, so the lit quad drew last and left the arrays its way.
    EXPECT_EQ(Global::fx1, 0);
    EXPECT_EQ(Global::fx2, 0);
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

struct ShaderCall {
    std::string what;
    const Shader* material;
    const Surface* surface;
    const Brush* brush;
    float model_x;
};
std::vector<ShaderCall> shader_calls;

TEST_F(MeshRenderTest, ShaderMaterialsReplaceTheTextureLayers) {
    shader_calls.clear();
    WorldHooks::shader_turn_on = [](Shader* m, const float* model, Surface* s, const void* vertices, Brush* b) {
        EXPECT_EQ(vertices, nullptr);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)); // no fixed-function layer was set up
        shader_calls.push_back({"on", m, s, b, model[12]});
    };
    WorldHooks::shader_turn_off = [](Shader* m) { shader_calls.push_back({"off", m, nullptr, nullptr, 0}); };
    SolidTexture red(255, 0, 0);
    Mesh* quad = BrightQuad(0.5f, 0, 3, 255, 255, 255);
    quad->EntityTexture(&red.record);
    // The hooks never look inside the material, so any address stands for one.
    Shader* material = reinterpret_cast<Shader*>(&red);
    quad->surf_list[0]->ShaderMat = material;
    Global::RenderWorld();
    ASSERT_EQ(shader_calls.size(), 2u);
    EXPECT_EQ(shader_calls[0].what, "on");
    EXPECT_EQ(shader_calls[0].material, material);
    EXPECT_EQ(shader_calls[0].surface, quad->surf_list[0]);
    EXPECT_EQ(shader_calls[0].brush, &quad->brush);
    EXPECT_FLOAT_EQ(shader_calls[0].model_x, 0.5f);
    EXPECT_EQ(shader_calls[1].what, "off");
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 255); // untextured: the material decides, not the layers
}

TEST_F(MeshRenderTest, SpritesAreHandedToTheirSeamAndDrawnWithTheirOwnMatrix) {
    Mesh* batched = BrightQuad(-3, 0, 8, 255, 0, 0);
    Mesh* sprite = BrightQuad(0, 0, 8, 0, 255, 0);
    batched->name = "batched";
    // A sprite drawn as a mesh is placed by its sprite matrix, here moved to the right.
    WorldHooks::place_sprite = [](Entity* mesh, Camera*) {
        auto* m = static_cast<Mesh*>(mesh);
        if (m->name == "batched") return true;
        m->sprite_matrix = true;
        m->mat_sp = m->mat;
        m->mat_sp.grid[3][0] = 3;
        return false;
    };
    Global::RenderWorld();
    EXPECT_EQ(Camera::render_list, std::list<Entity*>{sprite});
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 80);
    EXPECT_PIXEL(Pixel(kCX + 12, kCY), 0, 255, 0);
    EXPECT_PIXEL(Pixel(kCX - 12, kCY), 0, 0, 80);
}

} // namespace
