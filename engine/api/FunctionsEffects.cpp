/*
 * Forwards the flat sprite, particle, fluid, voxel-sprite, shadow, stencil and post-effect calls
 * to the engine, checking object arguments first, and sets two GL render switches directly. Some
 * functions do more than forward. FluidArray_ checks that the field data holds a sample for every
 * grid cell. FluidThreshold_ and ResetShadow_ write a field themselves. The post-effect functions
 * check pass numbers against the effect's pass count. Creators forward a parent unchecked, null
 * included, and CreateBlob_, FreeStencil_ and UseStencil_ pass their object on without a null
 * check.
 */
#include "engine/api/FunctionsEffects.h"

#include "engine/api/RuntimeError.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/PostFX.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Stencil.h"
#include "engine/geometry/VoxelSprite.h"
#include "platform/GL.h"

#include <utility>

// ---------------------------------------------------------------- sprites

Sprite* CreateSprite_(Entity* parent) {
    // No check: a null parent is forwarded and stands for the root pivot.
    return Sprite::CreateSprite(parent);
}

Sprite* LoadSprite_(const char* file, int flags, Entity* parent) {
    // The path must be non-null; flags go through unchecked and the parent may be null.
    return Sprite::LoadSprite(RequireObject(file, "LoadSprite_"), flags, parent);
}

void RotateSprite_(Sprite* sprite, float angle) {
    RequireObject(sprite, "RotateSprite_")->RotateSprite(angle);
}

void ScaleSprite_(Sprite* sprite, float x, float y) {
    RequireObject(sprite, "ScaleSprite_")->ScaleSprite(x, y);
}

void HandleSprite_(Sprite* sprite, float x, float y) {
    RequireObject(sprite, "HandleSprite_")->HandleSprite(x, y);
}

void SpriteViewMode_(Sprite* sprite, int mode) {
    RequireObject(sprite, "SpriteViewMode_")->SpriteViewMode(mode);
}

void SpriteRenderMode_(Sprite* sprite, int mode) {
    RequireObject(sprite, "SpriteRenderMode_")->SpriteRenderMode(mode);
}

// ---------------------------------------------------------------- particles

ParticleEmitter* CreateParticleEmitter_(Entity* particle, Entity* parent) {
    // The template particle entity must be non-null; the parent may be null.
    return ParticleEmitter::CreateParticleEmitter(RequireObject(particle, "CreateParticleEmitter_"), parent);
}

void EmitterVector_(ParticleEmitter* emitter, float x, float y, float z) {
    RequireObject(emitter, "EmitterVector_")->EmitterVector(x, y, z);
}

void EmitterRate_(ParticleEmitter* emitter, float rate) {
    RequireObject(emitter, "EmitterRate_")->EmitterRate(rate);
}

void EmitterParticleLife_(ParticleEmitter* emitter, int life) {
    RequireObject(emitter, "EmitterParticleLife_")->EmitterParticleLife(life);
}

void EmitterParticleSpeed_(ParticleEmitter* emitter, float speed) {
    RequireObject(emitter, "EmitterParticleSpeed_")->EmitterParticleSpeed(speed);
}

void EmitterVariance_(ParticleEmitter* emitter, float variance) {
    RequireObject(emitter, "EmitterVariance_")->EmitterVariance(variance);
}

void EmitterParticleFunction_(ParticleEmitter* emitter, void (*function)(Entity* particle, int life)) {
    // Only the emitter is checked; the callback is passed on as given, null included.
    RequireObject(emitter, "EmitterParticleFunction_")->EmitterParticleFunction(function);
}

void ParticleColor_(Entity* particle, float red, float green, float blue, float alpha) {
    // Particle calls take a plain Entity and go through ParticleBatch's static functions; here the
    // entity is checked only for null.
    ParticleBatch::ParticleColor(RequireObject(particle, "ParticleColor_"), red, green, blue, alpha);
}

int ParticleTrail_(Entity* particle, int length) {
    // The engine's int result is returned unchanged.
    return ParticleBatch::ParticleTrail(RequireObject(particle, "ParticleTrail_"), length);
}

void ParticleVector_(Entity* particle, float x, float y, float z) {
    ParticleBatch::ParticleVector(RequireObject(particle, "ParticleVector_"), x, y, z);
}

// ---------------------------------------------------------------- fluids

Fluid* CreateFluid_() {
    return Fluid::CreateFluid();
}

Blob* CreateBlob_(Fluid* fluid, float radius, Entity* parent) {
    // Neither the fluid nor the parent is checked; both reach Blob::CreateBlob as given.
    return Blob::CreateBlob(fluid, radius, parent);
}

FieldArray* FluidArray_(Fluid* fluid, FluidGrid data, int width, int height, int depth) {
    RequireObject(fluid, "FluidArray_");
    // The grid's buffer is checked too, so an empty FluidGrid raises before its size is read
    // below.
    RequireObject(data.get(), "FluidArray_");
    // A grid with no cell reads nothing; any other must find all of its samples.
    if (width > 0 && height > 0 && depth > 0) {
        // Multiplying in unsigned long long keeps the cell count from overflowing int. For
        // example, 2000 by 2000 by 2000 is 8,000,000,000, past the int range but held exactly
        // here.
        const unsigned long long needed = static_cast<unsigned long long>(width) *
                                          static_cast<unsigned long long>(height) *
                                          static_cast<unsigned long long>(depth);
        // For example, a buffer of 24 samples passes a 2 by 3 by 4 grid but fails a 3 by 3 by 3
        // one, which needs 27.
        Require(needed <= data->size(), "FluidArray_", "field data smaller than its grid");
    }
    // std::move hands the grid's ownership to the fluid, so data must not be used after this line.
    return fluid->FluidArray(std::move(data), width, height, depth);
}

void FluidFunction_(Fluid* fluid, FluidFieldFunction function) {
    RequireObject(fluid, "FluidFunction_");
    // Unlike the emitter and post-effect callbacks, a null field function is refused here.
    Require(function != nullptr, "FluidFunction_", "null function");
    fluid->FluidFunction(function);
}

void FluidThreshold_(Fluid* fluid, float threshold) {
    // The threshold field is written directly rather than through an engine method, and any float
    // is accepted.
    RequireObject(fluid, "FluidThreshold_")->threshold = threshold;
}

// ---------------------------------------------------------------- voxel sprites

VoxelSprite* CreateVoxelSprite_(int slices, Entity* parent) {
    // slices goes unchecked, and a null parent is allowed.
    return VoxelSprite::CreateVoxelSprite(slices, parent);
}

void VoxelSpriteMaterial_(VoxelSprite* voxel_sprite, Texture* material) {
    RequireObject(voxel_sprite, "VoxelSpriteMaterial_")->VoxelSpriteMaterial(material);
}

// ---------------------------------------------------------------- shadows

ShadowObject* CreateShadow_(Mesh* mesh, signed char is_static) {
    // is_static is a signed char rather than a FlatFlag and is widened with its sign, so -1
    // arrives as -1, not 255.
    return ShadowObject::CreateShadow(RequireObject(mesh, "CreateShadow_"), static_cast<int>(is_static));
}

void ResetShadow_(ShadowObject* shadow) {
    // Clearing VCreated is the whole reset; the shadow object itself is kept.
    RequireObject(shadow, "ResetShadow_")->VCreated = 0;
}

void FreeShadow_(ShadowObject* shadow) {
    ShadowObject::FreeShadow(RequireObject(shadow, "FreeShadow_"));
}

// ---------------------------------------------------------------- stencils

Stencil* CreateStencil_() {
    return Stencil::CreateStencil();
}

void FreeStencil_(Stencil* stencil) {
    // No null check: the stencil is forwarded as given.
    Stencil::FreeStencil(stencil);
}

void StencilMesh_(Stencil* stencil, Mesh* mesh, int mode) {
    // Both checks are arguments of one call, so their order is left to the compiler; the mode goes
    // through unchecked.
    Stencil::StencilMesh(RequireObject(stencil, "StencilMesh_"), RequireObject(mesh, "StencilMesh_"), mode);
}

void StencilClsColor_(Stencil* stencil, float red, float green, float blue) {
    RequireObject(stencil, "StencilClsColor_")->StencilClsColor(red, green, blue);
}

void StencilClsMode_(Stencil* stencil, int color, int zbuffer) {
    RequireObject(stencil, "StencilClsMode_")->StencilClsMode(color, zbuffer);
}

void StencilAlpha_(Stencil* stencil, float alpha) {
    RequireObject(stencil, "StencilAlpha_")->StencilAlpha(alpha);
}

void StencilMode_(Stencil* stencil, int mode, int second_mode) {
    RequireObject(stencil, "StencilMode_")->StencilMode(mode, second_mode);
}

void UseStencil_(Stencil* stencil) {
    // The stencil is taken unchecked, null included.
    Stencil::UseStencil(stencil);
}

// ---------------------------------------------------------------- post effects and vertex lighting

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no post effects and no baked vertex lighting.
namespace {
// Pass numbers count from 0, so a three-pass effect accepts 0, 1 and 2 and raises for 3. Returning
// fx lets the check lead a call chain.
PostFX* RequirePass(PostFX* fx, int pass, const char* function) {
    RequireObject(fx, function);
    Require(pass >= 0 && pass < fx->no_passes, function, "pass out of range");
    return fx;
}
} // namespace

PostFX* CreatePostFX_(Camera* camera, int passes) {
    // Only the camera is checked; the pass count is forwarded as given.
    return PostFX::CreatePostFX(RequireObject(camera, "CreatePostFX_"), passes);
}

void AddRenderTarget_(PostFX* fx, int pass, int buffers, FlatFlag depth, int format, float scale) {
    // Widen turns the depth flag into an Int, so 256 arrives as 0.
    RequirePass(fx, pass, "AddRenderTarget_")->AddRenderTarget(pass, buffers, Widen(depth), format, scale);
}

void PostFXShader_(PostFX* fx, int pass, Shader* shader) {
    RequirePass(fx, pass, "PostFXShader_")->PostFXShader(pass, shader);
}

void PostFXShaderPass_(PostFX* fx, int pass, const char* name, int value) {
    // The name must be non-null, and the pass must be in range.
    RequirePass(fx, pass, "PostFXShaderPass_")->PostFXShaderPass(pass, RequireObject(name, "PostFXShaderPass_"), value);
}

void PostFXBuffer_(PostFX* fx, int pass, int source_pass, int index, int slot) {
    RequirePass(fx, pass, "PostFXBuffer_");
    // The source pass is checked against the same pass count as the target pass; index and slot go
    // through unchecked.
    Require(source_pass >= 0 && source_pass < fx->no_passes, "PostFXBuffer_", "source pass out of range");
    fx->PostFXBuffer(pass, source_pass, index, slot);
}

void PostFXTexture_(PostFX* fx, int pass, Texture* texture, int slot, int frame) {
    // Only the effect and pass are checked; the texture, slot and frame go through as given.
    RequirePass(fx, pass, "PostFXTexture_")->PostFXTexture(pass, texture, slot, frame);
}

void PostFXFunction_(PostFX* fx, int pass, void (*function)()) {
    // The callback is passed on unchecked, null included.
    RequirePass(fx, pass, "PostFXFunction_")->PostFXFunction(pass, function);
}

void LightMesh_(Mesh* mesh, float red, float green, float blue, float range, float x, float y, float z) {
    // Only the mesh is checked; colour, range and position reach LightMesh as given.
    RequireObject(mesh, "LightMesh_")->LightMesh(red, green, blue, range, x, y, z);
}
#endif

// ---------------------------------------------------------------- render switches

void Multisample_(int enable) {
    // Any non-zero value turns multisampling on. This and Wireframe_ change GL state directly,
    // with no engine object involved.
    if (enable != 0)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
}

void Wireframe_(int enable) {
    // Only front faces get the line mode; back faces keep whatever polygon mode they had.
    glPolygonMode(GL_FRONT, enable != 0 ? GL_LINE : GL_FILL);
}
