#pragma once
// Commands for fluids, blobs, voxel sprites, particles, actions, constraints, rigid bodies and post effects.
// Each hands its arguments unchanged to one operation; a Null receiver is the run-time null-object error before
// anything is forwarded, also for the commands that go straight to the engine.
#include "engine/geometry/Fluid.h"
#include "inc/TParticleEmitter.h"
#include "platform/BuildVariant.h"

#include <memory>
#include <string>

class TAction;
class TBlob;
class TCamera;
class TConstraint;
class TEntity;
class TFluid;
class TMaterial;
class TPostFX;
class TRigidBody;
class TShader;
class TSprite;
class TTexture;
class TVoxelSprite;

// --- actions: each Act command makes one running action of ent and returns its wrapper ---
std::shared_ptr<TAction> ActMoveBy(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate);
std::shared_ptr<TAction> ActTurnBy(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate);
/// Repositions ent by (a, b, c) at every update until ended.
std::shared_ptr<TAction> ActVector(const std::shared_ptr<TEntity>& ent, float a, float b, float c);
std::shared_ptr<TAction> ActMoveTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate);
std::shared_ptr<TAction> ActTurnTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate);
std::shared_ptr<TAction> ActScaleTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate);
std::shared_ptr<TAction> ActFadeTo(const std::shared_ptr<TEntity>& ent, float a, float rate);
/// Colour goal in 0-255.
std::shared_ptr<TAction> ActTintTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate);
std::shared_ptr<TAction> ActTrackByPoint(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& target,
                                         float a, float b, float c, float rate);
std::shared_ptr<TAction> ActTrackByDistance(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& target,
                                            float a, float rate);
/// Carries ent's motion on from its world position now.
std::shared_ptr<TAction> ActNewtonian(const std::shared_ptr<TEntity>& ent, float rate);
void AppendAction(const std::shared_ptr<TAction>& act1, const std::shared_ptr<TAction>& act2);
void FreeAction(const std::shared_ptr<TAction>& act);
void EndAction(const std::shared_ptr<TAction>& act);

// --- constraints and rigid bodies ---
std::shared_ptr<TConstraint> CreateConstraint(const std::shared_ptr<TEntity>& p1, const std::shared_ptr<TEntity>& p2,
                                              float l);
std::shared_ptr<TRigidBody> CreateRigidBody(const std::shared_ptr<TEntity>& body, const std::shared_ptr<TEntity>& p1,
                                            const std::shared_ptr<TEntity>& p2, const std::shared_ptr<TEntity>& p3,
                                            const std::shared_ptr<TEntity>& p4);

// --- blobs and fluids ---
std::shared_ptr<TBlob> CreateBlob(const std::shared_ptr<TFluid>& fluid, float radius,
                                  const std::shared_ptr<TEntity>& parent_ent);
std::shared_ptr<TFluid> CreateFluid();
/// Array is shared with the fluid: it reads the caller's current values at every rebuild.
void FluidArray(const std::shared_ptr<TFluid>& fluid, const FluidGrid& Array, int w, int h, int d);
void FluidFunction(const std::shared_ptr<TFluid>& fluid, FluidFieldFunction FieldFunction);
void FluidThreshold(const std::shared_ptr<TFluid>& fluid, float threshold);

// --- particle emitters and particle batches ---
std::shared_ptr<TParticleEmitter> CreateParticleEmitter(const std::shared_ptr<TEntity>& particle,
                                                        const std::shared_ptr<TEntity>& parent_ent);
void EmitterVector(const std::shared_ptr<TParticleEmitter>& emit, float x, float y, float z);
void EmitterRate(const std::shared_ptr<TParticleEmitter>& emit, float r);
void EmitterParticleLife(const std::shared_ptr<TParticleEmitter>& emit, int l);
void EmitterParticleFunction(const std::shared_ptr<TParticleEmitter>& emit, EmitterParticleCallback EmitterFunction);
void EmitterParticleSpeed(const std::shared_ptr<TParticleEmitter>& emit, float s);
void EmitterVariance(const std::shared_ptr<TParticleEmitter>& emit, float v);
/// Colour (0-255) and alpha of the batch that draws sprite's particles, made when none matches.
void ParticleColor(const std::shared_ptr<TSprite>& sprite, float r, float g, float b, float a);
void ParticleVector(const std::shared_ptr<TSprite>& sprite, float x, float y, float z);
void ParticleTrail(const std::shared_ptr<TSprite>& sprite, int length);

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no post effects.
// --- post effects ---
std::shared_ptr<TPostFX> CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes);
void AddRenderTarget(const std::shared_ptr<TPostFX>& fx, int pass_no, int numColBufs, int depth, int format,
                     float scale);
void PostFXShader(const std::shared_ptr<TPostFX>& fx, int pass_no, const std::shared_ptr<TShader>& shader);
void PostFXShaderPass(const std::shared_ptr<TPostFX>& fx, int pass_no, const std::string& name, int v);
void PostFXBuffer(const std::shared_ptr<TPostFX>& fx, int pass_no, int source_pass, int index, int slot);
void PostFXTexture(const std::shared_ptr<TPostFX>& fx, int pass_no, const std::shared_ptr<TTexture>& tex, int slot,
                   int frame);
void PostFXFunction(const std::shared_ptr<TPostFX>& fx, int pass_no, void (*PassFunction)());
#endif

// --- voxel sprites ---
std::shared_ptr<TVoxelSprite> CreateVoxelSprite(int slices, const std::shared_ptr<TEntity>& parent);
void VoxelSpriteMaterial(const std::shared_ptr<TVoxelSprite>& voxelspr, const std::shared_ptr<TMaterial>& mat);
