// Every command the game calls, run through the command set on one small scene under off-screen GL, each with
// the state it must leave; then the low-level commands that need GL: pixel blocks, strings and draw counts.
#include "IncGLFixture.h"

#include "engine/api/Binding.h"
#include "engine/core/Global.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMesh.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/TShader.h"
#include "inc/TSprite.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/Tessaloom.h"
#include "inc/functions.h"
#include "platform/GL.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/EngineFixture.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tolerance for positions, scales, colours and alphas; the rotation and pick checks below use a
// looser 1e-2.
constexpr float kEps = 1e-3f;

// Adds nothing to IncGLTest, so every test here runs under that fixture's set-up and tear-down.
class CommandSetGLTest : public IncGLTest {
protected:
};

// One step of the scene script: the command's name, used only to tag failures, and the calls and
// checks that step makes.
struct Row {
    const char* command;
    std::function<void()> run;
};

// Runs the rows strictly in order, because most rows read handles and positions that earlier rows
// set. An ASSERT inside a row returns only from that row's lambda, so the loop still goes on to
// the next row.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // Tags every failure inside the row with the command's name, since all rows share one
        // test.
        SCOPED_TRACE(row.command);
        row.run();
    }
}

} // namespace

// One scene is built and changed step by step. Each row calls one command and checks the state it
// leaves, often state that earlier rows arranged.
TEST_F(CommandSetGLTest, EveryCommandTheGameCallsLeavesItsState) {
    // Two temporary files get the same picture: the plain one is loaded and then freed, and the
    // strip one is cut into frames.
    const std::string png = texfiles::TempPath("command_set_picture.png");
    const std::string strip_png = texfiles::TempPath("command_set_strip.png");
    // A 4 x 2 strip: two 2 x 2 frames, red then green.
    std::vector<unsigned char> strip = texfiles::Solid(4, 2, 255, 0, 0, 255);
    // Paints columns 2 and 3 of both rows green, so frame 0 (x 0 to 1) stays red and frame 1 (x 2
    // to 3) is green.
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            texfiles::Put(strip, 4, x, y, 0, 255, 0, 255);
    texfiles::WritePng(png, 4, 2, strip);
    texfiles::WritePng(strip_png, 4, 2, strip);

    // The handles live outside the rows and are captured by reference, so a handle one row creates
    // is the one later rows use.
    std::shared_ptr<TCamera> cam;
    std::shared_ptr<TLight> light;
    std::shared_ptr<TPivot> pivot;
    std::shared_ptr<TMesh> cube, sphere, cylinder, quad, wall;
    std::shared_ptr<TSurface> surf;
    std::shared_ptr<TSprite> sprite;
    std::shared_ptr<TTexture> tex, strip_tex, loaded;
    std::shared_ptr<TEntity> copy, picked;
    std::shared_ptr<TShader> shader;
    // Held as a std::string so the file names can be appended with +.
    const std::string glsl = GRELMOTH_GLSL_DIR;

    const std::vector<Row> rows = {
        // --- the scene ---
        {"ClearTextureFilters", [&] { ClearTextureFilters(); }},
        {"TextureFilter", [&] { TextureFilter("strip", 4); }},
        {"AmbientLight", [&] { AmbientLight(255, 255, 255); }},
        {"CreateCamera",
         [&] {
             cam = CreateCamera();
             ASSERT_TRUE(cam);
             EXPECT_EQ(EntityClass(cam), "Camera");
         }},
        {"CameraViewport", [&] { CameraViewport(cam, 0, 0, 64, 48); }},
        {"CameraRange", [&] { CameraRange(cam, 0.5f, 100); }},
        {"CameraZoom", [&] { CameraZoom(cam, 1); }},
        {"CameraClsMode", [&] { CameraClsMode(cam, 1, 1); }},
        {"CameraFogMode", [&] { CameraFogMode(cam, 1); }},
        {"CameraFogColor", [&] { CameraFogColor(cam, 255, 0, 0); }},
        {"CameraFogRange",
         [&] {
             // Fog goes back to mode 0 once the range is set, so every later render in this scene
             // runs with mode 0.
             CameraFogRange(cam, 50, 60);
             CameraFogMode(cam, 0);
         }},
        {"CreateLight",
         [&] {
             light = CreateLight(1);
             ASSERT_TRUE(light);
             EXPECT_EQ(EntityClass(light), "Light");
         }},
        {"CreatePivot",
         [&] {
             pivot = CreatePivot();
             ASSERT_TRUE(pivot);
             // A new pivot starts with no children; the cube made next becomes its child.
             EXPECT_EQ(CountChildren(pivot), 0);
         }},
        {"CreateCube",
         [&] {
             // The cube is parented to the pivot, so later moves of the pivot carry the cube with
             // them.
             cube = CreateCube(pivot);
             ASSERT_TRUE(cube);
             EXPECT_EQ(GetParent(cube), pivot);
         }},
        {"CreateSphere",
         [&] {
             sphere = CreateSphere(8);
             ASSERT_TRUE(sphere);
             EXPECT_EQ(CountSurfaces(sphere), 1);
         }},
        {"CreateCylinder",
         [&] {
             // The test requires two surfaces for a cylinder made with these arguments, against
             // one for the sphere.
             cylinder = CreateCylinder(8, 1);
             ASSERT_TRUE(cylinder);
             EXPECT_EQ(CountSurfaces(cylinder), 2);
         }},
        {"CreateMesh",
         [&] {
             quad = CreateMesh();
             ASSERT_TRUE(quad);
             // A new mesh has no surfaces until CreateSurface adds one.
             EXPECT_EQ(CountSurfaces(quad), 0);
         }},
        {"CreateSurface",
         [&] {
             surf = CreateSurface(quad);
             EXPECT_EQ(CountSurfaces(quad), 1);
         }},
        {"AddVertex",
         [&] {
             // AddVertex returns zero-based indices: the first corner is 0 and the fourth is 3.
             // The corners (-1, 1), (1, 1), (1, -1) and (-1, -1) form a 2 x 2 square, which
             // ScaleMesh relies on below.
             EXPECT_EQ(AddVertex(surf, -1, 1, 0, 0, 0), 0);
             AddVertex(surf, 1, 1, 0, 1, 0);
             AddVertex(surf, 1, -1, 0, 1, 1);
             EXPECT_EQ(AddVertex(surf, -1, -1, 0, 0, 1), 3);
         }},
        {"AddTriangle",
         [&] {
             // Two triangles split the square along the diagonal from vertex 0 to vertex 2.
             AddTriangle(surf, 0, 1, 2);
             EXPECT_EQ(AddTriangle(surf, 0, 2, 3), 2);
         }},
        {"CountVertices", [&] { EXPECT_EQ(CountVertices(surf), 4); }},
        {"CountSurfaces", [&] { EXPECT_EQ(CountSurfaces(cube), 1); }},
        {"GetSurface", [&] { EXPECT_EQ(GetSurface(quad, 1), surf); }},
        {"VertexColor",
         [&] {
             // Colour goes in on the 0 to 255 scale and alpha on 0 to 1; both read back on the
             // same scales: green 128, alpha 0.5.
             VertexColor(surf, 0, 255, 128, 0, 0.5f);
             EXPECT_NEAR(VertexGreen(surf, 0), 128, kEps);
             EXPECT_NEAR(VertexAlpha(surf, 0), 0.5f, kEps);
         }},
        {"FlipMesh",
         [&] {
             // Triangle 0 was (0, 1, 2). After the flip its first corner reads 2, so the winding
             // is reversed.
             FlipMesh(quad);
             EXPECT_EQ(TriangleVertex(surf, 0, 0), 2);
         }},
        {"ScaleMesh",
         [&] {
             // The quad is 2 wide and 2 tall, so scaling by (2, 3, 1) makes it 4 wide and 6 tall.
             ScaleMesh(quad, 2, 3, 1);
             EXPECT_NEAR(MeshWidth(quad), 4, kEps);
             EXPECT_NEAR(MeshHeight(quad), 6, kEps);
         }},
        {"CreateSprite",
         [&] {
             sprite = CreateSprite();
             ASSERT_TRUE(sprite);
             EXPECT_EQ(EntityClass(sprite), "Sprite");
         }},
        {"ScaleSprite",
         [&] {
             ScaleSprite(sprite, 2, 3);
             // The wrapper's fields are dereferenced to read the values the command stored.
             EXPECT_NEAR(*sprite->scale_x, 2, kEps);
             EXPECT_NEAR(*sprite->scale_y, 3, kEps);
         }},
        {"SpriteViewMode",
         [&] {
             SpriteViewMode(sprite, 2);
             EXPECT_EQ(*sprite->view_mode, 2);
         }},

        // --- textures ---
        {"CreateTexture",
         [&] {
             // This 64 x 32 texture is later filled from the back buffer and handed to the shader.
             tex = CreateTexture(64, 32);
             ASSERT_TRUE(tex);
         }},
        {"TextureWidth", [&] { EXPECT_EQ(TextureWidth(tex), 64); }},
        {"TextureHeight", [&] { EXPECT_EQ(TextureHeight(tex), 32); }},
        {"LoadTexture",
         [&] {
             loaded = LoadTexture(png, 1);
             ASSERT_TRUE(loaded);
             EXPECT_EQ(TextureWidth(loaded), 4);
         }},
        {"LoadAnimTexture",
         [&] {
             // The 4 x 2 strip is cut into two 2 x 2 frames, starting at frame 0. The texture then
             // reports one frame's width, 2, not the strip's 4.
             strip_tex = LoadAnimTexture(strip_png, 1, 2, 2, 0, 2);
             ASSERT_TRUE(strip_tex);
             EXPECT_EQ(*strip_tex->no_frames, 2);
             EXPECT_EQ(TextureWidth(strip_tex), 2);
         }},
        {"EntityTexture",
         [&] {
             EntityTexture(cube, strip_tex, 1, 0);
             // Texture slot 0 of the cube's brush now holds the strip texture.
             EXPECT_EQ(cube->brush->tex[0], strip_tex);
         }},
        {"FreeTexture",
         [&] {
             FreeTexture(loaded);
             // The wrapper can still be read after the free because this test still holds its
             // shared_ptr; only exists changes.
             EXPECT_EQ(loaded->exists, 0);
         }},

        // --- placing and turning ---
        {"PositionEntity",
         [&] {
             // The cube sits at the pivot's origin, so moving the pivot to z 10 puts the cube's
             // global z (flag 1) at 10.
             PositionEntity(pivot, 0, 0, 10);
             EXPECT_NEAR(EntityZ(cube, 1), 10, kEps);
         }},
        {"MoveEntity",
         [&] {
             // The cube is not rotated, so a move along its own x changes only its local x, from 0
             // to 1.
             MoveEntity(cube, 1, 0, 0);
             EXPECT_NEAR(EntityX(cube), 1, kEps);
         }},
        {"EntityX", [&] { EXPECT_NEAR(EntityX(cube, 1), 1, kEps); }},
        {"EntityY",
         [&] {
             // The sphere has no parent yet, so its local and global places agree: y 5 and z 20.
             PositionEntity(sphere, 0, 5, 20);
             EXPECT_NEAR(EntityY(sphere), 5, kEps);
         }},
        {"EntityZ", [&] { EXPECT_NEAR(EntityZ(sphere, 1), 20, kEps); }},
        {"RotateEntity",
         [&] {
             // The arguments are pitch, yaw and roll; each reads back within 0.01 degrees.
             RotateEntity(cylinder, 10, 20, 30);
             EXPECT_NEAR(EntityRoll(cylinder), 30, 1e-2);
         }},
        {"EntityPitch", [&] { EXPECT_NEAR(EntityPitch(cylinder), 10, 1e-2); }},
        {"EntityYaw", [&] { EXPECT_NEAR(EntityYaw(cylinder), 20, 1e-2); }},
        {"EntityRoll", [&] { EXPECT_NEAR(EntityRoll(cylinder, 1), 30, 1e-2); }},
        {"TurnEntity",
         [&] {
             // Turning the roll by -30 brings it from 30 back to 0.
             TurnEntity(cylinder, 0, 0, -30);
             EXPECT_NEAR(EntityRoll(cylinder), 0, 1e-2);
         }},
        {"ScaleEntity",
         [&] {
             ScaleEntity(cylinder, 2, 2, 2);
             EXPECT_NEAR(EntityScaleX(cylinder), 2, kEps);
         }},
        {"EntityDistance", [&] { EXPECT_NEAR(EntityDistance(pivot, sphere), std::sqrt(125.0f), kEps); }},
        {"TFormVector",
         [&] {
             // A unit z vector leaves the cylinder's space, scaled by 2, with length 2. Rotation
             // keeps the length, so only the squared length, 4, is checked.
             TFormVector(0, 0, 1, cylinder, nullptr);
             EXPECT_NEAR(TFormedX() * TFormedX() + TFormedY() * TFormedY() + TFormedZ() * TFormedZ(), 4, 1e-2);
         }},
        {"EntityParent",
         [&] {
             // With the global flag the sphere keeps its world place: its global y stays 5 under
             // the pivot.
             EntityParent(sphere, pivot, 1);
             EXPECT_EQ(GetParent(sphere), pivot);
             EXPECT_NEAR(EntityY(sphere, 1), 5, kEps);
         }},
        {"CopyEntity",
         [&] {
             // The sphere's local z under the pivot is 20 - 10 = 10. The copy, made with no
             // parent, sits at the root, so its global z should also be 10.
             copy = CopyEntity(sphere, nullptr);
             ASSERT_TRUE(std::dynamic_pointer_cast<TMesh>(copy));
             EXPECT_NEAR(EntityZ(copy, 1), EntityZ(sphere), kEps) << "the local place, now under the root";
         }},

        // --- appearance ---
        {"EntityColor",
         [&] {
             EntityColor(cube, 255, 0, 0);
             // The brush holds colour on 0 to 1, so 255 is stored as 1.
             EXPECT_NEAR(*cube->brush->red, 1, kEps);
             EXPECT_NEAR(*cube->brush->green, 0, kEps);
         }},
        {"EntityAlpha",
         [&] {
             EntityAlpha(copy, 0.5f);
             EXPECT_NEAR(*copy->brush->alpha, 0.5f, kEps);
         }},
        {"EntityBlend",
         [&] {
             EntityBlend(copy, 3);
             EXPECT_EQ(*copy->brush->blend, 3);
         }},
        {"EntityFX",
         [&] {
             EntityFX(cube, 1);
             EXPECT_EQ(*cube->brush->fx, 1);
         }},
        {"EntityOrder",
         [&] {
             EntityOrder(copy, -1);
             EXPECT_EQ(*copy->order, -1);
         }},
        {"HideEntity",
         [&] {
             HideEntity(copy);
             // Hidden is any nonzero value; ShowEntity sets it back to 0 so the copy is shown
             // again for the collision and pick rows.
             EXPECT_NE(*copy->hide, 0);
         }},
        {"ShowEntity",
         [&] {
             ShowEntity(copy);
             EXPECT_EQ(*copy->hide, 0);
         }},

        // --- drawing, projection and view ---
        {"EntityInView",
         [&] {
             // The cube is at (1, 0, 10), in front of the camera. The cylinder is moved to z -20,
             // behind it. A render runs between that move and the check, and the cylinder is put
             // back at the origin afterwards.
             EXPECT_NE(EntityInView(cube, cam), 0);
             PositionEntity(cylinder, 0, 0, -20);
             RenderWorld();
             EXPECT_EQ(EntityInView(cylinder, cam), 0) << "behind";
             PositionEntity(cylinder, 0, 0, 0);
         }},
        {"CameraProject", [&] { CameraProject(cam, 0, 0, 10); }},
        {"ProjectedX", [&] { EXPECT_NEAR(ProjectedX(), 32, 0.5f); }},
        {"ProjectedY", [&] { EXPECT_NEAR(ProjectedY(), 24, 0.5f); }},
        {"LoadShader",
         [&] {
             shader = LoadShader("", glsl + "/default.vert.glsl", glsl + "/greyscale.frag.glsl");
             ASSERT_TRUE(shader);
         }},
        {"ShaderTexture", [&] { EXPECT_EQ(ShaderTexture(shader, tex, "texture0", 0), tex); }},
        {"ShadeEntity",
         [&] {
             // The shader is set on the quad's surface, checked on the engine side, then taken off
             // again so later renders draw the quad plainly.
             ShadeEntity(quad, shader);
             EXPECT_EQ(SurfaceMaterial_(TSurface::GetInstance(surf), SURFACE_ShaderMat), TShader::GetInstance(shader));
             ShadeEntity(quad, nullptr);
         }},
        {"BackBufferToTex",
         [&] {
             // The back buffer is copied only after a frame is drawn; the texture keeps its
             // 64-pixel width.
             RenderWorld();
             BackBufferToTex(tex, 0);
             EXPECT_EQ(TextureWidth(tex), 64);
         }},

        // --- collisions and picks ---
        {"EntityRadius",
         [&] {
             EntityRadius(copy, 1);
             EXPECT_NEAR(*copy->radius_x, 1, kEps);
         }},
        {"EntityType",
         [&] {
             // The copy is type 2 and the cube type 3, the pair the Collisions row joins.
             EntityType(copy, 2);
             EntityType(cube, 3);
             EXPECT_EQ(GetEntityType(copy), 2);
         }},
        {"Collisions", [&] { Collisions(2, 3, 2, 2); }},
        {"ResetEntity",
         [&] {
             // The reset comes between the two moves, so the sweep UpdateWorld checks runs from z
             // 5 to 8.5. The cube spans z 9 to 11 at x 1. A copy of radius 1 at z 8.5 reaches 9.5,
             // so the two touch on the cube's front face. That face's normal has no y part, hence
             // CollisionNY 0.
             PositionEntity(copy, 1, 0, 5, 1);
             ResetEntity(copy);
             PositionEntity(copy, 1, 0, 8.5f, 1);
             UpdateWorld(1);
         }},
        {"CountCollisions", [&] { EXPECT_GE(CountCollisions(copy), 1); }},
        {"EntityCollided", [&] { EXPECT_EQ(EntityCollided(copy, 3), cube); }},
        {"CollisionNY", [&] { EXPECT_NEAR(CollisionNY(copy, 1), 0, 1e-2); }},
        {"EntityPickMode",
         [&] {
             EntityPickMode(cube, 2);
             EXPECT_EQ(*cube->pick_mode, 2);
         }},
        {"EntityPick",
         [&] {
             // The pivot and cube go back to the origin, so the cube spans -1 to 1 on each axis.
             // The unrotated copy at z -5 picks forward along z within 20. It hits the front face
             // at z -1, with normal (0, 0, -1).
             PositionEntity(pivot, 0, 0, 0);
             PositionEntity(cube, 0, 0, 0);
             PositionEntity(copy, 0, 0, -5, 1);
             picked = EntityPick(copy, 20);
             EXPECT_EQ(picked, cube);
         }},
        {"PickedX", [&] { EXPECT_NEAR(PickedX(), 0, 1e-2); }},
        {"PickedY", [&] { EXPECT_NEAR(PickedY(), 0, 1e-2); }},
        {"PickedZ", [&] { EXPECT_NEAR(PickedZ(), -1, 1e-2); }},
        {"PickedNX", [&] { EXPECT_NEAR(PickedNX(), 0, 1e-2); }},
        {"PickedNY", [&] { EXPECT_NEAR(PickedNY(), 0, 1e-2); }},
        {"PickedNZ", [&] { EXPECT_NEAR(PickedNZ(), -1, 1e-2); }},
        {"LinePick",
         [&] {
             // The line starts at (0, 5, 0) and runs 10 down, so it meets the cube's top face at y
             // 1.
             EXPECT_EQ(LinePick(0, 5, 0, 0, -10, 0), cube);
             EXPECT_NEAR(PickedY(), 1, 1e-2);
         }},

        // --- animation ---
        {"ExtractAnimSeq", [&] { EXPECT_EQ(ExtractAnimSeq(cube, 0, 0), 1) << "the new sequence"; }},
        {"AnimLength", [&] { EXPECT_EQ(AnimLength(cube), 0); }},
        {"Animate",
         [&] {
             // No world update runs after Animate, so the animation time is still 0.
             Animate(cube, 1, 1, 0, 0);
             EXPECT_EQ(*cube->anim_mode, 1);
         }},
        {"AnimTime", [&] { EXPECT_NEAR(AnimTime(cube), 0, kEps); }},

        // --- freeing ---
        {"FreeEntity",
         [&] {
             FreeEntity(copy);
             EXPECT_EQ(copy->exists, 0);
             // Once the entity is freed, its engine instance no longer maps back to any wrapper.
             EXPECT_EQ(TEntity::GetObject(TEntity::GetInstance(copy)), nullptr);
         }},
    };
    // The temporary files are removed after every row has run, since failed rows do not stop the
    // loop.
    RunRows(rows);
    std::remove(png.c_str());
    std::remove(strip_png.c_str());
}

// Only the cube at z 5 is in front of the camera. The cube at z -5 is behind it, and the loose
// mesh has no triangle. So one render's triangles equal exactly one cube's.
TEST_F(CommandSetGLTest, DrawCountsTakeOnlyWhatTheLastCameraDrew) {
    auto cam = CreateCamera();
    auto cube = CreateCube();
    PositionEntity(cube, 0, 0, 5);
    auto behind = CreateCube();
    PositionEntity(behind, 0, 0, -5);
    // A surface with vertices but no triangle adds nothing.
    auto loose = CreateMesh();
    auto loose_surf = CreateSurface(loose);
    AddVertex(loose_surf, 0, 0, 0);
    PositionEntity(loose, 0, 0, 5);
    RenderWorld();
    EXPECT_EQ(TrisRendered(), CountTriangles(GetSurface(cube, 1)));
#if !GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(VertsRendered(), CountVertices(GetSurface(cube, 1)));
    EXPECT_EQ(SurfsRendered(), 1);
#endif
    // With the only visible cube hidden, the next render counts 0. The counts describe the last
    // render, not a running total.
    HideEntity(cube);
    RenderWorld();
    EXPECT_EQ(TrisRendered(), 0);
}

TEST_F(CommandSetGLTest, CameraProjMatrixIsWhatTheCameraLoaded) {
    auto cam = CreateCamera();
    CameraZoom(cam, 2);
    RenderWorld();
    // The span is taken once and read again after the zoom changes, so it must read the camera's
    // current matrix, not a copy.
    const std::span<float, 16> proj = CameraProjMatrix(cam);
    float loaded[16] = {};
    // After the render, the GL's projection matrix is the one the camera loaded; all 16 entries
    // must match.
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(proj[i], loaded[i], 1e-5f) << i;
    // Entry 5 is row 1, column 1 of the 4 x 4 matrix. The test holds it to double when the zoom
    // goes from 2 to 4.
    const float before = proj[5];
    CameraZoom(cam, 4);
    RenderWorld();
    EXPECT_NEAR(proj[5], 2 * before, 1e-4f) << "the span reads the live matrix";
}

namespace {

// The block starts at (src_x, src_y) and is dst_w x dst_h pixels. A nonzero invert writes the
// source rows bottom first.
struct TexRectCase {
    const char* what;
    int src_x, src_y, dst_w, dst_h, invert;
    /// The source pixels' numbers, in destination order.
    std::vector<int> pixels;
};

} // namespace

TEST_F(CommandSetGLTest, CopyRectCutsBlocksOutOfATexturesPixels) {
    // Pixel n of a 4 x 4 texture holds (n, 2n, 255 - n, 255); the texture's own buffer comes back through the GL.
    auto tex = CreateTexture(4, 4, 1);
    // Pixels are stored row by row, so pixel n is at x = n % 4, y = n / 4. For example, pixel 7 is
    // (3, 1).
    std::vector<unsigned char> in(4 * 4 * 4);
    for (int n = 0; n < 16; ++n) {
        in[n * 4] = static_cast<unsigned char>(n);
        in[n * 4 + 1] = static_cast<unsigned char>(2 * n);
        in[n * 4 + 2] = static_cast<unsigned char>(255 - n);
        in[n * 4 + 3] = 255;
    }
    // Round trip through the GL. The cases below cut from what came back, so the copy must match
    // the input first.
    BufferToTex(tex, in.data(), 0);
    std::vector<unsigned char> back(in.size());
    TexToBuffer(tex, back.data(), 0);
    ASSERT_EQ(back, in);

    // For example, the right-column case starts at (3, 1), one wide and three tall: pixels 4·1+3 =
    // 7, then 11 and 15. The inverted case reads rows 3, 2 and 1 at x 1 to 2: 13, 14, then 9, 10,
    // then 5, 6.
    const std::vector<TexRectCase> cases = {
        {"top-left 2 x 2", 0, 0, 2, 2, 0, {0, 1, 4, 5}},
        {"right column, three rows", 3, 1, 1, 3, 0, {7, 11, 15}},
        {"inverted: rows srcY + 2, + 1, + 0", 1, 1, 2, 3, 1, {13, 14, 9, 10, 5, 6}},
        {"whole picture upside down", 0, 0, 4, 4, 1, {12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}},
    };
    for (const TexRectCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> block(c.pixels.size() * 4);
        // The source is the 4 x 4 picture, 4 bytes per pixel; the block gets dst_w x dst_h pixels.
        CopyRect(c.src_x, c.src_y, 4, 4, c.dst_w, c.dst_h, back, block, 4, c.invert);
        std::vector<unsigned char> expected;
        for (int n : c.pixels)
            expected.insert(expected.end(), in.begin() + n * 4, in.begin() + n * 4 + 4);
        EXPECT_EQ(block, expected);
    }
}

TEST_F(CommandSetGLTest, StringsOfTexturesBrushesAndEntities) {
    const std::string png = texfiles::TempPath("command_set_named.png");
    texfiles::WritePng(png, 2, 2, texfiles::Solid(2, 2, 1, 2, 3, 255));
    auto tex = LoadTexture(png, 1);
    ASSERT_TRUE(tex);
    auto brush = CreateBrush();
    auto pivot = CreatePivot();

    EXPECT_EQ(GetString(tex, tex->file), TextureName(tex));
    EXPECT_NE(GetString(tex, tex->file_abs).find("command_set_named.png"), std::string::npos);
    // SetString returns an empty string; the new name then reads back through both GetString and
    // TextureName.
    EXPECT_EQ(SetString(tex, tex->file, "renamed.png"), "");
    EXPECT_EQ(GetString(tex, tex->file), "renamed.png");
    EXPECT_EQ(TextureName(tex), "renamed.png");
    // The strings of one object do not open another's, whatever its type.
    EXPECT_EQ(GetString(tex, brush->name), "");
    EXPECT_EQ(GetString(brush, tex->file), "");
    EXPECT_EQ(GetString(pivot, tex->file_abs), "");
    SetString(pivot, tex->file, "x");
    EXPECT_EQ(TextureName(tex), "renamed.png");
    FreeTexture(tex);
    // After FreeTexture the same field reads back empty.
    EXPECT_EQ(GetString(tex, tex->file), "") << "a freed texture reads as Null";
    std::remove(png.c_str());
}

TEST_F(CommandSetGLTest, ShaderObjectsBuildAProgramThroughTheCommands) {
    const char* vert = "void main() { gl_Position = ftransform(); }";
    const char* frag = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
    auto shader = CreateShaderMaterial("red");
    ASSERT_TRUE(shader);
    auto v = CreateVertShaderString(shader, vert);
    auto f = CreateFragShaderString(shader, frag);
    ASSERT_TRUE(v && f);
    // The shader object is the receiver: a Null shader reaches its method, which refuses it itself.
    try {
        // The shader object is the receiver, so the Null shader reaches its method. The error must
        // name TShaderObject.AttachFragShader; getting no throw at all is a failure.
        AttachFragShader(nullptr, f);
        ADD_FAILURE() << "a Null shader was attached";
    } catch (const RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("TShaderObject.AttachFragShader"), std::string::npos) << e.what();
    }
    // A successful attach returns 0.
    EXPECT_EQ(AttachVertShader(shader, v), 0);
    EXPECT_EQ(AttachFragShader(shader, f), 0);
#if !GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(LinkShader(shader), 1);
#endif
    DeleteVertShader(v);
    DeleteFragShader(f);
    DeleteFragShader(f); // a second delete does nothing
    FreeShader(shader);
    EXPECT_EQ(shader->exists, 0);
}
