#pragma once
// The flat functions of sprites, particles, fluids, voxel sprites, stencil shadows, stencils, post effects, the two
// render switches and baked vertex lighting.
// The rules of the whole set are in Functions.h.
#include "engine/api/FlatTypes.h"
#include "engine/geometry/Fluid.h"
#include "platform/BuildVariant.h"

class Camera;
class Entity;
class Mesh;
class ParticleEmitter;
class PostFX;
class Shader;
class ShadowObject;
class Sprite;
class Stencil;
class Texture;
class VoxelSprite;

// --- sprites ---
Sprite* CreateSprite_(Entity* parent);
Sprite* LoadSprite_(const char* file, int flags, Entity* parent);
void RotateSprite_(Sprite* sprite, float angle);
void ScaleSprite_(Sprite* sprite, float x, float y);
void HandleSprite_(Sprite* sprite, float x, float y);
void SpriteViewMode_(Sprite* sprite, int mode);
void SpriteRenderMode_(Sprite* sprite, int mode);

// --- particles ---
ParticleEmitter* CreateParticleEmitter_(Entity* particle, Entity* parent);
void EmitterVector_(ParticleEmitter* emitter, float x, float y, float z);
void EmitterRate_(ParticleEmitter* emitter, float rate);
void EmitterParticleLife_(ParticleEmitter* emitter, int life);
void EmitterParticleSpeed_(ParticleEmitter* emitter, float speed);
void EmitterVariance_(ParticleEmitter* emitter, float variance);
void EmitterParticleFunction_(ParticleEmitter* emitter, void (*function)(Entity* particle, int life));
/// Colour change over a trail of the particle entity's batch (made on first need): 0-255, alpha 0-1.
void ParticleColor_(Entity* particle, float red, float green, float blue, float alpha);
/// Trail length in draws of the particle entity's batch; returns the length given.
int ParticleTrail_(Entity* particle, int length);
/// Drift per draw of the batch's stored points.
void ParticleVector_(Entity* particle, float x, float y, float z);

// --- fluids ---
/// A new fluid under the root pivot, fed by blobs.
Fluid* CreateFluid_();
/// A blob feeding the fluid (nothing for a null fluid), under the parent.
Blob* CreateBlob_(Fluid* fluid, float radius, Entity* parent);
/// Makes the fluid sample a width x height x depth grid (x fastest) of data. The field array keeps its own share
/// of data, so the samples outlive every use whatever the caller does with its share, and the caller's later
/// changes to the values are what the fluid reads at its next draw. Null data, or fewer samples than the grid
/// needs, raises RuntimeError.
FieldArray* FluidArray_(Fluid* fluid, FluidGrid data, int width, int height, int depth);
/// The field becomes the function's; a null function raises RuntimeError.
void FluidFunction_(Fluid* fluid, FluidFieldFunction function);
void FluidThreshold_(Fluid* fluid, float threshold);

// --- voxel sprites ---
VoxelSprite* CreateVoxelSprite_(int slices, Entity* parent);
void VoxelSpriteMaterial_(VoxelSprite* voxel_sprite, Texture* material);

// --- shadows ---
/// is_static is a signed byte widened with its sign: 255 arrives as -1 (static).
ShadowObject* CreateShadow_(Mesh* mesh, signed char is_static);
/// The shadow volume is rebuilt at its next pass.
void ResetShadow_(ShadowObject* shadow);
void FreeShadow_(ShadowObject* shadow);

// --- stencils ---
Stencil* CreateStencil_();
/// Null is ignored; the stencil's meshes are neither freed nor put back into the scene.
void FreeStencil_(Stencil* stencil);
void StencilMesh_(Stencil* stencil, Mesh* mesh, int mode);
void StencilClsColor_(Stencil* stencil, float red, float green, float blue);
void StencilClsMode_(Stencil* stencil, int color, int zbuffer);
void StencilAlpha_(Stencil* stencil, float alpha);
void StencilMode_(Stencil* stencil, int mode, int second_mode);
/// Null switches the stencil test off.
void UseStencil_(Stencil* stencil);

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no post effects and no baked vertex lighting.
// --- post effects ---
PostFX* CreatePostFX_(Camera* camera, int passes);
void AddRenderTarget_(PostFX* fx, int pass, int buffers, FlatFlag depth, int format, float scale);
void PostFXShader_(PostFX* fx, int pass, Shader* shader);
void PostFXShaderPass_(PostFX* fx, int pass, const char* name, int value);
void PostFXBuffer_(PostFX* fx, int pass, int source_pass, int index, int slot);
void PostFXTexture_(PostFX* fx, int pass, Texture* texture, int slot, int frame);
void PostFXFunction_(PostFX* fx, int pass, void (*function)());

void LightMesh_(Mesh* mesh, float red, float green, float blue, float range, float x, float y, float z);
#endif

// --- render switches ---
void Multisample_(int enable);
/// Front faces drawn as lines when enable is not 0.
void Wireframe_(int enable);
