// The run-time error of the flat functions for a null object, on a sample of every family.
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "platform/BuildVariant.h"
#include "support/EngineFixture.h"

#include <functional>
#include <string>

namespace {

using FlatErrors = EngineTest;

// Each row calls one flat function with null for its object; the call must raise RuntimeError
// whose text is the function's name followed by ": null object".
TEST_F(FlatErrors, ANullObjectRaisesTheErrorNamingTheFunction) {
    const struct {
        const char* function;
        std::function<void()> call;
    } rows[] = {
        // scene
        {"PositionEntity_", [] { PositionEntity_(nullptr, 0, 0, 0, 0); }},
        {"EntityX_", [] { EntityX_(nullptr, 1); }},
        {"FreeEntity_", [] { FreeEntity_(nullptr); }},
        {"CameraZoom_", [] { CameraZoom_(nullptr, 1); }},
        {"LightColor_", [] { LightColor_(nullptr, 1, 1, 1); }},
        {"EntityInView_", [] { EntityInView_(nullptr, nullptr); }},
        {"Animate_", [] { Animate_(nullptr, 1, 1, 0, 0); }},
        // collision, picking, actions
        {"EntityType_", [] { EntityType_(nullptr, 1, 0); }},
        {"CollisionX_", [] { CollisionX_(nullptr, 1); }},
        {"CameraPick_", [] { CameraPick_(nullptr, 0, 0); }},
        {"ActMoveBy_", [] { ActMoveBy_(nullptr, 0, 0, 0, 1); }},
        {"ActNewtonian_", [] { ActNewtonian_(nullptr, 1); }},
        {"FreeAction_", [] { FreeAction_(nullptr); }},
        // terrains, geospheres, octrees
        {"ModifyTerrain_", [] { ModifyTerrain_(nullptr, 0, 0, 1); }},
        {"TerrainY_", [] { TerrainY_(nullptr, 0, 0, 0); }},
        {"GeosphereHeight_", [] { GeosphereHeight_(nullptr, 1); }},
        {"OctreeMesh_", [] { OctreeMesh_(nullptr, nullptr, 0, 0, 0, 0, 0, 1); }},
        // meshes, surfaces, vertices
        {"CountSurfaces_", [] { CountSurfaces_(nullptr); }},
        {"AddVertex_", [] { AddVertex_(nullptr, 0, 0, 0, 0, 0, 0); }},
        {"VertexX_", [] { VertexX_(nullptr, 0); }},
        {"MeshCullRadius_", [] { MeshCullRadius_(nullptr, 1); }},
        {"MeshCSG_", [] { MeshCSG_(nullptr, nullptr, 0); }},
        // brushes and textures
        {"BrushColor_", [] { BrushColor_(nullptr, 0, 0, 0); }},
        {"TextureName_", [] { TextureName_(nullptr); }},
        {"FreeTexture_", [] { FreeTexture_(nullptr); }},
        // shaders
        {"FreeShader_", [] { FreeShader_(nullptr); }},
        {"SetFloat_", [] { SetFloat_(nullptr, "x", 1); }},
        {"CreateVertShader_", [] { CreateVertShader_(nullptr, "a.vert"); }},
        {"ShadeSurface_", [] { ShadeSurface_(nullptr, nullptr); }},
        // effects
        {"ParticleColor_", [] { ParticleColor_(nullptr, 0, 0, 0, 0); }},
        {"CreateShadow_", [] { CreateShadow_(nullptr, 0); }},
        {"StencilMesh_", [] { StencilMesh_(nullptr, nullptr, 1); }},
        {"ScaleSprite_", [] { ScaleSprite_(nullptr, 1, 1); }},
        {"FluidArray_", [] { FluidArray_(nullptr, nullptr, 1, 1, 1); }},
        {"FluidThreshold_", [] { FluidThreshold_(nullptr, 1); }},
#if !GRELMOTH_EARLIER_REVISION
        {"PostFXShader_", [] { PostFXShader_(nullptr, 0, nullptr); }},
#endif
        // inner operations
        {"CameraUpdate_", [] { CameraUpdate_(nullptr); }},
        {"MQ_GetMatrix_", [] { MQ_GetMatrix_(nullptr, nullptr); }},
        {"AnimationKeysCopy_", [] { AnimationKeysCopy_(nullptr); }},
        {"TrimVerts_", [] { TrimVerts_(nullptr); }},
        {"UpdateTerrain_", [] { UpdateTerrain_(nullptr); }},
        {"drawsub_", [] { drawsub_(nullptr, 0, nullptr, nullptr, nullptr); }},
        {"TerrainUpdateNormals_", [] { TerrainUpdateNormals_(nullptr); }},
    };
    // SCOPED_TRACE names the row, so a failure shows which function misbehaved.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        try {
            row.call();
            // Reached only if the call returned normally, which counts as a failure.
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            // The message is compared whole, so the row's name must match the function's name
            // exactly.
            EXPECT_EQ(std::string(e.what()), std::string(row.function) + ": null object");
        }
    }
}

// These functions treat a null object as nothing to do and must return without raising.
TEST_F(FlatErrors, FunctionsThatAcceptNullDoNothing) {
    EXPECT_NO_THROW(FreeSurface_(nullptr));
    EXPECT_NO_THROW(FreeStencil_(nullptr));
    EXPECT_NO_THROW(TextureGLTexEnvi_(nullptr, 1, 1, 1));
    EXPECT_NO_THROW(ShadeEntity_(nullptr, nullptr));
    // With null for both entities the point comes through unchanged, so TFormedZ_ reads back the
    // given z of 3.
    EXPECT_NO_THROW(TFormPoint_(1, 2, 3, nullptr, nullptr));
    EXPECT_FLOAT_EQ(TFormedZ_(), 3);
#if !GRELMOTH_EARLIER_REVISION
    // A null texture counts as having no mip levels.
    EXPECT_EQ(Mipmaps_(nullptr), 0);
#endif
}

} // namespace
