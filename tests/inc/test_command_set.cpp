// The command set is whole: every command the game and the API layer program against is declared with a body
// to link to. Taking each command's address makes a missing one fail to compile, and a declared one without a
// definition fail to link.
#include "IncFixture.h"

#include "inc/TBrush.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TShaderObject.h"
#include "inc/TSurface.h"
#include "inc/functions.h"
#include "platform/BuildVariant.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Variables of their own linkage, so each address is emitted and the link needs every command's body.
namespace command_set_inventory {

// Each entry defines a pointer named after the command with _command appended and sets it to the
// command's address. constinit requires that address as a constant initializer. An overloaded name
// gives auto nothing to deduce from, so it fails to compile here, and each listed name must
// resolve to a single function.
#define COMMAND(name) constinit auto* name##_command = &name

// --- standard commands: entities, cameras, lights, meshes, surfaces, brushes, textures, picks, sprites ---
COMMAND(Animate);
COMMAND(AnimLength);
COMMAND(AnimTime);
COMMAND(CollisionEntity);
COMMAND(CollisionNX);
COMMAND(CollisionNY);
COMMAND(CollisionNZ);
COMMAND(CollisionSurface);
COMMAND(CollisionTime);
COMMAND(CollisionTriangle);
COMMAND(CollisionX);
COMMAND(CollisionY);
COMMAND(CollisionZ);
COMMAND(CopyEntity);
COMMAND(CountChildren);
COMMAND(CountCollisions);
COMMAND(DeltaPitch);
COMMAND(DeltaYaw);
COMMAND(EntityAlpha);
COMMAND(EntityBlend);
COMMAND(EntityBox);
COMMAND(EntityClass);
COMMAND(EntityCollided);
COMMAND(EntityColor);
COMMAND(EntityDistance);
COMMAND(EntityFX);
COMMAND(EntityName);
COMMAND(EntityOrder);
COMMAND(EntityParent);
COMMAND(EntityPick);
COMMAND(EntityPickMode);
COMMAND(EntityPitch);
COMMAND(EntityRadius);
COMMAND(EntityRoll);
COMMAND(EntityShininess);
COMMAND(EntityTexture);
COMMAND(EntityType);
COMMAND(EntityX);
COMMAND(EntityY);
COMMAND(EntityYaw);
COMMAND(EntityZ);
COMMAND(ExtractAnimSeq);
COMMAND(FindChild);
COMMAND(FreeEntity);
COMMAND(GetChild);
COMMAND(GetEntityBrush);
COMMAND(GetEntityType);
COMMAND(GetMatElement);
COMMAND(GetParent);
COMMAND(HideEntity);
COMMAND(MoveEntity);
COMMAND(NameEntity);
COMMAND(PaintEntity);
COMMAND(PointEntity);
COMMAND(PositionEntity);
COMMAND(ResetEntity);
COMMAND(RotateEntity);
COMMAND(ScaleEntity);
COMMAND(SetAnimTime);
COMMAND(ShowEntity);
COMMAND(TranslateEntity);
COMMAND(TurnEntity);
COMMAND(AddMesh);
COMMAND(CopyMesh);
COMMAND(CountSurfaces);
COMMAND(FindSurface);
COMMAND(FitMesh);
COMMAND(FlipMesh);
COMMAND(GetSurface);
COMMAND(MeshDepth);
COMMAND(MeshHeight);
COMMAND(MeshWidth);
COMMAND(PaintMesh);
COMMAND(PositionMesh);
COMMAND(RotateMesh);
COMMAND(ScaleMesh);
COMMAND(UpdateNormals);
COMMAND(AddTriangle);
COMMAND(AddVertex);
COMMAND(ClearSurface);
COMMAND(CountTriangles);
COMMAND(CountVertices);
COMMAND(GetSurfaceBrush);
COMMAND(PaintSurface);
COMMAND(TriangleVertex);
COMMAND(VertexAlpha);
COMMAND(VertexBlue);
COMMAND(VertexColor);
COMMAND(VertexCoords);
COMMAND(VertexGreen);
COMMAND(VertexNormal);
COMMAND(VertexNX);
COMMAND(VertexNY);
COMMAND(VertexNZ);
COMMAND(VertexRed);
COMMAND(VertexTexCoords);
COMMAND(VertexU);
COMMAND(VertexV);
COMMAND(VertexW);
COMMAND(VertexX);
COMMAND(VertexY);
COMMAND(VertexZ);
#if GRELMOTH_EARLIER_REVISION
// Tangents and bitangents: the earlier revision's own.
COMMAND(VertexTangent);
COMMAND(VertexBitangent);
COMMAND(VertexTX);
COMMAND(VertexTY);
COMMAND(VertexTZ);
COMMAND(VertexBX);
COMMAND(VertexBY);
COMMAND(VertexBZ);
#endif
COMMAND(BrushAlpha);
COMMAND(BrushBlend);
COMMAND(BrushColor);
COMMAND(BrushFX);
COMMAND(BrushShininess);
COMMAND(BrushTexture);
COMMAND(FreeBrush);
COMMAND(GetBrushTexture);
COMMAND(CameraClsColor);
COMMAND(CameraClsMode);
COMMAND(CameraFogColor);
COMMAND(CameraFogMode);
COMMAND(CameraFogRange);
COMMAND(CameraPick);
COMMAND(CameraProject);
COMMAND(CameraProjMode);
COMMAND(CameraRange);
COMMAND(CameraViewport);
COMMAND(CameraZoom);
COMMAND(EntityInView);
COMMAND(LightColor);
COMMAND(LightConeAngles);
COMMAND(LightRange);
COMMAND(HandleSprite);
COMMAND(RotateSprite);
COMMAND(ScaleSprite);
COMMAND(SpriteViewMode);
COMMAND(FreeTexture);
COMMAND(PositionTexture);
COMMAND(RotateTexture);
COMMAND(ScaleTexture);
COMMAND(TextureBlend);
COMMAND(TextureCoords);
COMMAND(TextureName);
COMMAND(CreateBrush);
COMMAND(LoadBrush);
COMMAND(CreateCamera);
COMMAND(TFormPoint);
COMMAND(TFormVector);
COMMAND(TFormNormal);
COMMAND(TFormedX);
COMMAND(TFormedY);
COMMAND(TFormedZ);
COMMAND(AmbientLight);
COMMAND(ClearCollisions);
COMMAND(ClearWorld);
COMMAND(Collisions);
COMMAND(CreateLight);
COMMAND(CreateCone);
COMMAND(CreateCube);
COMMAND(CreateCylinder);
COMMAND(CreateMesh);
COMMAND(CreateSphere);
COMMAND(EntityVisible);
COMMAND(LinePick);
COMMAND(PickedEntity);
COMMAND(PickedSurface);
COMMAND(PickedX);
COMMAND(PickedY);
COMMAND(PickedZ);
COMMAND(PickedNX);
COMMAND(PickedNY);
COMMAND(PickedNZ);
COMMAND(PickedTime);
COMMAND(PickedTriangle);
COMMAND(CreatePivot);
COMMAND(CreateSprite);
COMMAND(LoadSprite);
COMMAND(CreateSurface);
COMMAND(CreateTexture);
COMMAND(LoadTexture);
COMMAND(LoadAnimTexture);
COMMAND(TextureFilter);
COMMAND(ClearTextureFilters);
COMMAND(VectorPitch);
COMMAND(VectorYaw);
COMMAND(Animating);
COMMAND(AnimSeq);
COMMAND(TextureWidth);
COMMAND(TextureHeight);
COMMAND(SetCubeFace);
COMMAND(SetCubeMode);
COMMAND(ProjectedX);
COMMAND(ProjectedY);
COMMAND(ProjectedZ);
COMMAND(Wireframe);

// --- extended commands: animation sequences, planes, terrains, geospheres, octrees, shaders, shadows, stencils ---
COMMAND(AddAnimSeq);
COMMAND(LoadAnimSeq);
COMMAND(SetAnimKey);
COMMAND(CreatePlane);
COMMAND(MeshesIntersect);
COMMAND(CreateTerrain);
COMMAND(LoadTerrain);
COMMAND(ModifyTerrain);
COMMAND(TerrainHeight);
COMMAND(TerrainX);
COMMAND(TerrainY);
COMMAND(TerrainZ);
COMMAND(CreateGeosphere);
COMMAND(LoadGeosphere);
COMMAND(ModifyGeosphere);
COMMAND(CreateOcTree);
COMMAND(OctreeBlock);
COMMAND(OctreeMesh);
COMMAND(LoadShader);
COMMAND(CreateShader);
COMMAND(SetFloat);
COMMAND(SetFloat2);
COMMAND(SetFloat3);
COMMAND(SetFloat4);
COMMAND(UseFloat);
COMMAND(UseFloat2);
COMMAND(UseFloat3);
COMMAND(UseFloat4);
COMMAND(SetInteger);
COMMAND(SetInteger2);
COMMAND(SetInteger3);
COMMAND(SetInteger4);
COMMAND(UseInteger);
COMMAND(UseInteger2);
COMMAND(UseInteger3);
COMMAND(UseInteger4);
COMMAND(UseSurface);
COMMAND(UseMatrix);
COMMAND(ShaderMaterial);
COMMAND(LoadMaterial);
COMMAND(CreateShadow);
COMMAND(FreeShadow);
COMMAND(CreateStencil);
COMMAND(StencilAlpha);
COMMAND(StencilClsColor);
COMMAND(StencilClsMode);
COMMAND(StencilMesh);
COMMAND(StencilMode);
COMMAND(AlignToVector);
COMMAND(AmbientShader);
COMMAND(ResetShadow);
COMMAND(SetShadowColor);
COMMAND(UseStencil);
COMMAND(GeosphereHeight);
COMMAND(ShadeSurface);
COMMAND(ShadeMesh);
COMMAND(ShadeEntity);
COMMAND(ShaderTexture);
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no geometry stages, entity matrices, shader callbacks or program query.
COMMAND(LoadShaderVGF);
COMMAND(CreateShaderVGF);
COMMAND(UseEntity);
COMMAND(ShaderFunction);
COMMAND(GetShaderProgram);
#endif

// --- actions ---
COMMAND(AppendAction);
COMMAND(FreeAction);
COMMAND(EndAction);
COMMAND(ActMoveBy);
COMMAND(ActTurnBy);
COMMAND(ActVector);
COMMAND(ActMoveTo);
COMMAND(ActTurnTo);
COMMAND(ActScaleTo);
COMMAND(ActFadeTo);
COMMAND(ActTintTo);
COMMAND(ActTrackByPoint);
COMMAND(ActTrackByDistance);
COMMAND(ActNewtonian);
// --- constraints and rigid bodies ---
COMMAND(CreateConstraint);
COMMAND(CreateRigidBody);
// --- blobs and fluids ---
COMMAND(CreateBlob);
COMMAND(CreateFluid);
COMMAND(FluidArray);
COMMAND(FluidFunction);
COMMAND(FluidThreshold);
// --- particle emitters and batches ---
COMMAND(CreateParticleEmitter);
COMMAND(EmitterVector);
COMMAND(EmitterRate);
COMMAND(EmitterParticleLife);
COMMAND(EmitterParticleFunction);
COMMAND(EmitterParticleSpeed);
COMMAND(EmitterVariance);
COMMAND(ParticleColor);
COMMAND(ParticleVector);
COMMAND(ParticleTrail);
#if !GRELMOTH_EARLIER_REVISION
// --- post effects (none in the earlier revision) ---
COMMAND(CreatePostFX);
COMMAND(AddRenderTarget);
COMMAND(PostFXShader);
COMMAND(PostFXShaderPass);
COMMAND(PostFXBuffer);
COMMAND(PostFXTexture);
COMMAND(PostFXFunction);
#endif
// --- voxel sprites ---
COMMAND(CreateVoxelSprite);
COMMAND(VoxelSpriteMaterial);

// --- low-level access ---
COMMAND(AlphaDiscard);
COMMAND(TextureFlags);
COMMAND(BackBufferToTex);
COMMAND(BufferToTex);
COMMAND(TexToBuffer);
COMMAND(CameraToTex);
COMMAND(DepthBufferToTex);
COMMAND(PositionAnimMesh);
COMMAND(RotateAnimMesh);
COMMAND(ScaleAnimMesh);
COMMAND(NewSurface);
COMMAND(NewBone);
COMMAND(RepeatMesh);
COMMAND(SkinMesh);
COMMAND(FreeSurface);
COMMAND(UpdateTexCoords);
COMMAND(FreeBrushTextures);
COMMAND(FreeShader);
COMMAND(DeleteFragShader);
COMMAND(DeleteVertShader);
COMMAND(FreeStencil);
COMMAND(SpriteRenderMode);
COMMAND(EntityScaleX);
COMMAND(EntityScaleY);
COMMAND(EntityScaleZ);
COMMAND(CopyBrush);
COMMAND(CopySurface);
COMMAND(CopyTexture);
COMMAND(AttachFragShader);
COMMAND(AttachVertShader);
COMMAND(NewMesh);
COMMAND(NewTexture);
COMMAND(NewAnimationKeys);
COMMAND(NewMatrix);
COMMAND(NewQuaternion);
COMMAND(CreateShaderMaterial);
COMMAND(CreateFragShader);
COMMAND(CreateFragShaderString);
COMMAND(CreateVertShader);
COMMAND(CreateVertShaderString);
COMMAND(CreateBone);
COMMAND(CreateQuad);
COMMAND(MeshCSG);
COMMAND(CopyRect);
COMMAND(TextureMultitex);
COMMAND(TrisRendered);
COMMAND(BrushGLColor);
COMMAND(BrushGLBlendFunc);
COMMAND(TextureGLTexEnvi);
COMMAND(TextureGLTexEnvf);
COMMAND(MeshCullRadius);
COMMAND(CameraProjMatrix);
COMMAND(EntityMatrix);
COMMAND(GetString);
COMMAND(SetString);
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no baked vertex lighting, no separate shader link and counted triangles only.
COMMAND(LightMesh);
COMMAND(LinkShader);
COMMAND(VertsRendered);
COMMAND(SurfsRendered);
#endif

#undef COMMAND

} // namespace command_set_inventory

namespace {

// Fixture for the low-level command tests: every test starts from the base fixture's setup
// followed by a global initialisation.
class LowLevelCommandsTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        // Runs after the base SetUp, so the globals are initialised on top of whatever state the
        // base fixture prepares, never before it.
        TGlobal::InitGlobals();
    }
};

using Call = std::function<void()>;
// Pairs a command's name with a call that passes it Null arguments. The name only labels failures
// through SCOPED_TRACE.
struct NullCase {
    const char* command;
    Call call;
};

} // namespace

// Every listed command must throw RuntimeError when handed an empty pointer, whether it is a
// method-style command on a mesh, surface, brush, shader, stencil or entity or a call passed on to
// the engine.
TEST_F(LowLevelCommandsTest, NullReceiversStopBeforeAnythingRuns) {
    // Default-constructed shared_ptrs, so every receiver below is null. They are captured by
    // reference in the lambdas and stay alive for the whole loop.
    const std::shared_ptr<TMesh> mesh;
    const std::shared_ptr<TSurface> surf;
    const std::shared_ptr<TBrush> brush;
    const std::shared_ptr<TShader> shader;
    const std::shared_ptr<TShaderObject> object;
    const std::shared_ptr<TStencil> stencil;
    const std::shared_ptr<TEntity> ent;
    const std::shared_ptr<TCamera> cam;
    // The method commands test their receiver; the engine commands hand Null on as the null pointer, which the
    // engine refuses with the same error.
    const std::vector<NullCase> cases = {
        {"NewSurface", [&] { NewSurface(mesh); }},
        {"NewBone", [&] { NewBone(mesh); }},
        {"RepeatMesh", [&] { RepeatMesh(mesh); }},
        {"PositionAnimMesh", [&] { PositionAnimMesh(mesh, 1, 2, 3); }},
        {"SkinMesh", [&] { SkinMesh(mesh, 1, 0, 1); }},
        {"FreeSurface", [&] { FreeSurface(surf); }},
        {"CopySurface", [&] { CopySurface(surf); }},
        {"UpdateTexCoords", [&] { UpdateTexCoords(surf); }},
        {"CopyBrush", [&] { CopyBrush(brush); }},
        {"FreeBrushTextures", [&] { FreeBrushTextures(brush); }},
        {"FreeShader", [&] { FreeShader(shader); }},
        {"FreeStencil", [&] { FreeStencil(stencil); }},
        {"AttachFragShader", [&] { AttachFragShader(shader, object); }},
        {"AttachVertShader", [&] { AttachVertShader(shader, object); }},
        {"DeleteFragShader", [&] { DeleteFragShader(object); }},
        {"EntityScaleY", [&] { EntityScaleY(ent); }},
        {"BrushGLColor", [&] { BrushGLColor(brush, 1, 0, 0, 1); }},
        {"BrushGLBlendFunc", [&] { BrushGLBlendFunc(brush, 1, 0); }},
        {"MeshCullRadius", [&] { MeshCullRadius(ent, 5); }},
        {"EntityMatrix", [&] { EntityMatrix(ent); }},
        {"CameraProjMatrix", [&] { CameraProjMatrix(cam); }},
    };
    // EXPECT_THROW rather than ASSERT keeps the loop going, so one failing command does not hide
    // the ones after it.
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_THROW(c.call(), RuntimeError);
    }
}

// Freeing happens through FreeEntity and FreeBrush while the test's shared_ptrs still hold the
// wrappers. Later calls must see the wrappers as freed instead of using them.
TEST_F(LowLevelCommandsTest, EngineCommandsRefuseAFreedObject) {
    // A freed wrapper keeps the old engine address; it must never reach the engine again.
    auto pivot = CreatePivot();
    auto brush = CreateBrush();
    FreeEntity(pivot);
    FreeBrush(brush);
    // Each of these three commands throws on the freed wrapper rather than passing it to the
    // engine.
    EXPECT_THROW(EntityMatrix(pivot), RuntimeError);
    EXPECT_THROW(MeshCullRadius(pivot, 2), RuntimeError);
    EXPECT_THROW(BrushGLColor(brush, 1, 1, 1, 1), RuntimeError);
    // GetString does not throw on a freed object: it returns an empty string, the same result as
    // for a foreign field or Null below.
    EXPECT_EQ(GetString(pivot, pivot->name), "");
    EXPECT_EQ(GetString(brush, brush->name), "");
}

// Checks that the raw commands write straight into the engine-side fields that the brush and mesh
// wrappers point at.
TEST_F(LowLevelCommandsTest, RawColourBlendAndCullRadiusReachTheEngine) {
    auto brush = CreateBrush();
    // Colour components are stored as given, with no 0-255 scaling: red 1, green 0 and alpha 0.5
    // read back unchanged.
    BrushGLColor(brush, 1, 0, 0, 0.5f);
    EXPECT_FLOAT_EQ(*brush->red, 1);
    EXPECT_FLOAT_EQ(*brush->green, 0);
    EXPECT_FLOAT_EQ(*brush->alpha, 0.5f);
    BrushGLBlendFunc(brush, 0x0302, 1);
    EXPECT_EQ(*brush->blend, 6);

    auto cube = CreateCube();
    // Setting 5 stores -5 in cull_radius, as the test below expects.
    MeshCullRadius(cube, 5);
    // A negative cull radius marks one the user set.
    EXPECT_FLOAT_EQ(*cube->cull_radius, -5);
}

// The matrix span returned by EntityMatrix is a view onto the engine's world matrix, not a
// snapshot taken when it is called.
TEST_F(LowLevelCommandsTest, EntityMatrixIsTheLiveWorldMatrix) {
    auto parent = CreatePivot();
    auto child = CreatePivot(parent);
    PositionEntity(parent, 1, 2, 3);
    PositionEntity(child, 10, 0, 0);
    ScaleEntity(child, 2, 3, 4);
    // The world translation combines the parent's position (1, 2, 3) with the child's local offset
    // (10, 0, 0). That gives x 11, y 2 and z 3, which is stored as -3. The child's scale (2, 3, 4)
    // does not reach the translation entries.
    std::span<float, 16> m = EntityMatrix(child);
    // Column-major, translation in 12..14, z negated for GL.
    EXPECT_FLOAT_EQ(m[12], 11);
    EXPECT_FLOAT_EQ(m[13], 2);
    EXPECT_FLOAT_EQ(m[14], -3);
    MoveEntity(parent, 0, 1, 0);
    // The span is not fetched again: moving the parent by 1 along y changes m[13] from 2 to 3 in
    // place, which shows the span is live.
    EXPECT_FLOAT_EQ(m[13], 3);
    // The scale commands read back the factors passed to ScaleEntity, unaffected by the parent,
    // which was never scaled.
    EXPECT_FLOAT_EQ(EntityScaleX(child), 2);
    EXPECT_FLOAT_EQ(EntityScaleY(child), 3);
    EXPECT_FLOAT_EQ(EntityScaleZ(child, 1), 4);
}

#if GRELMOTH_EARLIER_REVISION
// Built only in the earlier revision. Tangents are stored with z negated but read back through the
// VertexT* and VertexB* getters exactly as given.
TEST_F(LowLevelCommandsTest, TangentCommandsReachTheSurfaceAndReadZBackAsGiven) {
    auto surf = CreateSurface(CreateMesh());
    // Four vertices at x = 0, 1, 2, 3. Vertex 0 gets a tangent and vertex 3 a bitangent, and the
    // other vector of each stays unset.
    for (int v = 0; v < 4; ++v)
        AddVertex(surf, float(v), 0, 0);
    // Both setters return 0 here.
    EXPECT_EQ(VertexTangent(surf, 0, 1, 2, 3), 0);
    EXPECT_EQ(VertexBitangent(surf, 3, 4, 5, 6), 0);
    // vert_tan[2] is the z of vertex 0's tangent. The 3 passed in is stored as -3, while VertexTZ
    // below still reads 3.
    EXPECT_FLOAT_EQ(surf->vert_tan[2], -3) << "stored z negated";
    EXPECT_EQ(*surf->has_tangents, 3);
    const struct {
        const char* command;
        // Every tangent getter shares this signature, so a plain function pointer can hold any of
        // them. Taking the address works only because none of them is overloaded.
        float (*get)(const std::shared_ptr<TSurface>&, int);
        int vid;
        float want;
    } reads[] = {
        {"VertexTX", VertexTX, 0, 1}, {"VertexTY", VertexTY, 0, 2},
        {"VertexTZ", VertexTZ, 0, 3}, {"VertexTX of an unset vertex", VertexTX, 3, 0},
        {"VertexBX", VertexBX, 3, 4}, {"VertexBY", VertexBY, 3, 5},
        {"VertexBZ", VertexBZ, 3, 6},
    };
    // A null surface used to check that every getter throws on it, in the same loop iteration as
    // its normal read.
    const std::shared_ptr<TSurface> none;
    for (const auto& r : reads) {
        SCOPED_TRACE(r.command);
        EXPECT_FLOAT_EQ(r.get(surf, r.vid), r.want);
        EXPECT_THROW(r.get(none, 0), RuntimeError);
    }
    // The setters throw on a null surface just as the getters do.
    EXPECT_THROW(VertexTangent(none, 0, 1, 1, 1), RuntimeError);
    EXPECT_THROW(VertexBitangent(none, 0, 1, 1, 1), RuntimeError);
}
#endif

// GetString and SetString pick the field by pointer identity: the second argument must be the
// address of one of that object's own string fields.
TEST_F(LowLevelCommandsTest, StringsOfBrushesAndEntities) {
    auto brush = CreateBrush();
    auto pivot = CreatePivot();
    NameEntity(pivot, "door");

    // SetString returns an empty string here. The change shows up through EntityName and through
    // GetString on the same field.
    EXPECT_EQ(SetString(pivot, pivot->name, "gate"), "");
    EXPECT_EQ(EntityName(pivot), "gate");
    EXPECT_EQ(GetString(pivot, pivot->name), "gate");
    // A pivot's class_name field reads "Pivot" without ever having been set.
    EXPECT_EQ(GetString(pivot, pivot->class_name), "Pivot");
    EXPECT_EQ(SetString(brush, brush->name, "stone"), "");
    EXPECT_EQ(GetString(brush, brush->name), "stone");

    // Any pointer that is not one of the object's own string fields, Null, or an object without strings.
    const char* other = "gate";
    // other holds the same text as the pivot's name but is a different pointer, so it matches no
    // field and the result is empty.
    EXPECT_EQ(GetString(pivot, other), "");
    // A field of another object, here the brush's name, is refused on the pivot in the same way.
    EXPECT_EQ(GetString(pivot, brush->name), "");
    EXPECT_EQ(GetString(nullptr, pivot->name), "");
    EXPECT_EQ(SetString(nullptr, pivot->name, "x"), "");
    // Writing through a pointer that is not one of the pivot's fields is ignored: the name stays
    // "gate".
    SetString(pivot, other, "wall");
    EXPECT_EQ(EntityName(pivot), "gate");
    auto cube = CreateCube();
    // A surface has no string fields, so even the pivot's name pointer gives an empty string.
    EXPECT_EQ(GetString(GetSurface(cube, 1), pivot->name), "");
}

namespace {

// One block to copy: its top-left pixel in the source, its width and height in pixels, whether
// rows are copied bottom-up, and the exact bytes expected.
struct RectCase {
    const char* what;
    int src_x, src_y, dst_w, dst_h, invert;
    std::vector<unsigned char> expected;
};

} // namespace

// The source picture is always 4 by 4 pixels of 2 bytes each, and every case copies from its own
// offset into a destination sized exactly for its block.
TEST(CopyRectCommand, CopiesTheBlockRowByRow) {
    // A 4 x 4 picture of 2-byte pixels: byte = 10 * row + 2 * column + byte-in-pixel.
    std::vector<unsigned char> src(4 * 4 * 2);
    // Each row is 8 bytes, and each byte is 10 times the row number plus its index within the row.
    // Row 2, pixel column 1 therefore holds 22 and 23.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 8; ++i)
            src[row * 8 + i] = static_cast<unsigned char>(10 * row + i);
    // Traced by hand, the inner block starts at pixel (1, 1) and is 2 by 2, giving bytes 12-15
    // from row 1 and 22-25 from row 2. The inverted case takes pixel column 3 of rows 2, 1 and 0
    // in that order, giving 26, 27, then 16, 17, then 6, 7. The empty block copies nothing.
    const std::vector<RectCase> cases = {
        {"whole top row", 0, 0, 4, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"inner block", 1, 1, 2, 2, 0, {12, 13, 14, 15, 22, 23, 24, 25}},
        {"inverted rows come bottom-up", 3, 0, 1, 3, 1, {26, 27, 16, 17, 6, 7}},
        {"empty block", 2, 2, 0, 0, 0, {}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 0xEE so that any byte the copy fails to write differs from the expected
        // value.
        std::vector<unsigned char> dst(c.expected.size(), 0xEE);
        // Arguments in order: block origin, picture width and height, block width and height,
        // source, destination, bytes per pixel and the invert flag.
        CopyRect(c.src_x, c.src_y, 4, 4, c.dst_w, c.dst_h, src, dst, 2, c.invert);
        EXPECT_EQ(dst, c.expected);
    }
}

// Every bad case throws RuntimeError instead of reading or writing past a buffer.
TEST(CopyRectCommand, RefusesBlocksAndBuffersThatDoNotFit) {
    std::vector<unsigned char> src(4 * 4 * 2), dst(2 * 2 * 2);
    // The block past the picture's right and bottom edges, a source shorter than its picture, a destination
    // shorter than the block, and a negative size.
    EXPECT_THROW(CopyRect(3, 0, 4, 4, 2, 2, src, dst, 2, 0), RuntimeError);
    // The same overrun downwards from y 3, with inverted rows.
    EXPECT_THROW(CopyRect(0, 3, 4, 4, 2, 2, src, dst, 2, 1), RuntimeError);
    // A 4 by 5 picture of 2-byte pixels needs 40 bytes, but the source holds only 32.
    EXPECT_THROW(CopyRect(0, 0, 4, 5, 2, 2, src, dst, 2, 0), RuntimeError);
    // A 2 by 3 block needs 12 bytes, but the destination holds 8.
    EXPECT_THROW(CopyRect(0, 0, 4, 4, 2, 3, src, dst, 2, 0), RuntimeError);
    // A negative block width is refused before any copying.
    EXPECT_THROW(CopyRect(0, 0, 4, 4, -2, 2, src, dst, 2, 0), RuntimeError);
    // The destination is cut to 7 bytes, one short of the 8 that a 2 by 2 block of 2-byte pixels
    // needs.
    EXPECT_THROW(CopyRect(0, 0, 4, 4, 2, 2, src, std::span<unsigned char>(dst).first(7), 2, 0), RuntimeError);
}
