/*
 * Maps the flat effect and physics commands onto the wrapper types and the engine. Commands on an
 * existing wrapper go through Receiver, which rejects only Null and then calls the wrapper's
 * method. Commands that call the engine directly go through LiveEntity, which also rejects a freed
 * wrapper, and pass the raw engine pointer on. Act commands are engine-direct and rewrap the
 * returned action through Wrap, which looks up a registered wrapper before making a new one.
 * Creation commands forward to the type's static factory with their arguments unchanged.
 */
#include "inc/functions/EffectObjectCommands.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "inc/TAction.h"
#include "inc/TBlob.h"
#include "inc/TCamera.h"
#include "inc/TConstraint.h"
#include "inc/TFluid.h"
#include "inc/TMaterial.h"
#include "inc/TPostFX.h"
#include "inc/TRigidBody.h"
#include "inc/TShader.h"
#include "inc/TSprite.h"
#include "inc/TTexture.h"
#include "inc/TVoxelSprite.h"

namespace {
/// The receiver of a command: Null stops the command before anything is forwarded.
template <class T> T& Receiver(const std::shared_ptr<T>& object, const char* command) {
    // Require raises the named command's null-object error, so the dereference below is reached
    // only with an object.
    Require(object != nullptr, command, kNullObjectError);
    return *object;
}

/// The engine object of a live entity argument of an engine-direct command: the engine would keep or use it
/// without a test, so Null and a freed entity are refused here.
Entity* LiveEntity(const std::shared_ptr<TEntity>& ent, const char* command) {
    // Tests exists as well as non-Null: the caller's shared_ptr keeps a freed wrapper alive, so a
    // Null test alone would let its engine pointer through.
    Require(ent && ent->exists, command, kNullObjectError);
    return TEntity::GetInstance(ent);
}

/// The wrapper of a new engine action: the registered one, else a new one; Null only for no action.
std::shared_ptr<TAction> Wrap(Action* inst) {
    // Looking up first keeps one wrapper per engine action, so a command returning an action that
    // is already wrapped yields the same shared object rather than a second wrapper.
    if (auto obj = TAction::GetObject(inst)) return obj;
    return TAction::CreateObject(inst);
}
} // namespace

// --- actions ---

std::shared_ptr<TAction> ActMoveBy(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate) {
    // The entity is checked before the engine runs; (a, b, c) and rate go through unchanged.
    return Wrap(ActMoveBy_(LiveEntity(ent, "ActMoveBy"), a, b, c, rate));
}

std::shared_ptr<TAction> ActTurnBy(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate) {
    return Wrap(ActTurnBy_(LiveEntity(ent, "ActTurnBy"), a, b, c, rate));
}

std::shared_ptr<TAction> ActVector(const std::shared_ptr<TEntity>& ent, float a, float b, float c) {
    // Takes no rate, unlike the other Act commands.
    return Wrap(ActVector_(LiveEntity(ent, "ActVector"), a, b, c));
}

std::shared_ptr<TAction> ActMoveTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate) {
    return Wrap(ActMoveTo_(LiveEntity(ent, "ActMoveTo"), a, b, c, rate));
}

std::shared_ptr<TAction> ActTurnTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate) {
    return Wrap(ActTurnTo_(LiveEntity(ent, "ActTurnTo"), a, b, c, rate));
}

std::shared_ptr<TAction> ActScaleTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate) {
    return Wrap(ActScaleTo_(LiveEntity(ent, "ActScaleTo"), a, b, c, rate));
}

std::shared_ptr<TAction> ActFadeTo(const std::shared_ptr<TEntity>& ent, float a, float rate) {
    // Only one goal value, the alpha.
    return Wrap(ActFadeTo_(LiveEntity(ent, "ActFadeTo"), a, rate));
}

std::shared_ptr<TAction> ActTintTo(const std::shared_ptr<TEntity>& ent, float a, float b, float c, float rate) {
    return Wrap(ActTintTo_(LiveEntity(ent, "ActTintTo"), a, b, c, rate));
}

std::shared_ptr<TAction> ActTrackByPoint(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& target,
                                         float a, float b, float c, float rate) {
    // Kept in its own statement because C++ leaves the order of argument evaluation unspecified;
    // this fixes ent's check to run before target's. Both checks use the same command name, so the
    // error alone does not tell ent from target.
    Entity* inst = LiveEntity(ent, "ActTrackByPoint");
    return Wrap(ActTrackByPoint_(inst, LiveEntity(target, "ActTrackByPoint"), a, b, c, rate));
}

std::shared_ptr<TAction> ActTrackByDistance(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& target,
                                            float a, float rate) {
    // Same split as ActTrackByPoint, so ent is tested before target.
    Entity* inst = LiveEntity(ent, "ActTrackByDistance");
    return Wrap(ActTrackByDistance_(inst, LiveEntity(target, "ActTrackByDistance"), a, rate));
}

std::shared_ptr<TAction> ActNewtonian(const std::shared_ptr<TEntity>& ent, float rate) {
    return Wrap(ActNewtonian_(LiveEntity(ent, "ActNewtonian"), rate));
}

void AppendAction(const std::shared_ptr<TAction>& act1, const std::shared_ptr<TAction>& act2) {
    // Only the receiver act1 is checked here; act2 is handed on as given, Null included.
    Receiver(act1, "AppendAction").AppendAction(act2);
}

void FreeAction(const std::shared_ptr<TAction>& act) {
    // Only Null is refused here; a freed action still reaches the wrapper's own method.
    Receiver(act, "FreeAction").FreeAction();
}

void EndAction(const std::shared_ptr<TAction>& act) {
    Receiver(act, "EndAction").EndAction();
}

// --- constraints and rigid bodies ---

std::shared_ptr<TConstraint> CreateConstraint(const std::shared_ptr<TEntity>& p1, const std::shared_ptr<TEntity>& p2,
                                              float l) {
    // Both points and the length go straight to the factory; nothing is checked at this layer.
    return TConstraint::CreateConstraint(p1, p2, l);
}

std::shared_ptr<TRigidBody> CreateRigidBody(const std::shared_ptr<TEntity>& body, const std::shared_ptr<TEntity>& p1,
                                            const std::shared_ptr<TEntity>& p2, const std::shared_ptr<TEntity>& p3,
                                            const std::shared_ptr<TEntity>& p4) {
    // All five entities are passed through untested; any checking belongs to the factory.
    return TRigidBody::CreateRigidBody(body, p1, p2, p3, p4);
}

// --- blobs and fluids ---

std::shared_ptr<TBlob> CreateBlob(const std::shared_ptr<TFluid>& fluid, float radius,
                                  const std::shared_ptr<TEntity>& parent_ent) {
    // fluid, radius and parent_ent reach the factory as given.
    return TBlob::CreateBlob(fluid, radius, parent_ent);
}

std::shared_ptr<TFluid> CreateFluid() {
    return TFluid::CreateFluid();
}

void FluidArray(const std::shared_ptr<TFluid>& fluid, const FluidGrid& Array, int w, int h, int d) {
    // Only a Null fluid is stopped here; the grid and its sizes go to the wrapper unchanged.
    Receiver(fluid, "FluidArray").FluidArray(Array, w, h, d);
}

void FluidFunction(const std::shared_ptr<TFluid>& fluid, FluidFieldFunction FieldFunction) {
    Receiver(fluid, "FluidFunction").FluidFunction(FieldFunction);
}

void FluidThreshold(const std::shared_ptr<TFluid>& fluid, float threshold) {
    // Engine-direct: the TFluid converts to a TEntity pointer for LiveEntity, and the engine
    // entity returned is cast down to Fluid, so this depends on the wrapper holding a fluid engine
    // object.
    FluidThreshold_(static_cast<Fluid*>(LiveEntity(fluid, "FluidThreshold")), threshold);
}

// --- particle emitters and particle batches ---

std::shared_ptr<TParticleEmitter> CreateParticleEmitter(const std::shared_ptr<TEntity>& particle,
                                                        const std::shared_ptr<TEntity>& parent_ent) {
    return TParticleEmitter::CreateParticleEmitter(particle, parent_ent);
}

void EmitterVector(const std::shared_ptr<TParticleEmitter>& emit, float x, float y, float z) {
    // Each Emitter command is a Receiver call: Null stops it, and every other value reaches the
    // emitter wrapper unchanged.
    Receiver(emit, "EmitterVector").EmitterVector(x, y, z);
}

void EmitterRate(const std::shared_ptr<TParticleEmitter>& emit, float r) {
    Receiver(emit, "EmitterRate").EmitterRate(r);
}

void EmitterParticleLife(const std::shared_ptr<TParticleEmitter>& emit, int l) {
    Receiver(emit, "EmitterParticleLife").EmitterParticleLife(l);
}

void EmitterParticleFunction(const std::shared_ptr<TParticleEmitter>& emit, EmitterParticleCallback EmitterFunction) {
    // The callback is passed as given, even when it is null.
    Receiver(emit, "EmitterParticleFunction").EmitterParticleFunction(EmitterFunction);
}

void EmitterParticleSpeed(const std::shared_ptr<TParticleEmitter>& emit, float s) {
    Receiver(emit, "EmitterParticleSpeed").EmitterParticleSpeed(s);
}

void EmitterVariance(const std::shared_ptr<TParticleEmitter>& emit, float v) {
    Receiver(emit, "EmitterVariance").EmitterVariance(v);
}

void ParticleColor(const std::shared_ptr<TSprite>& sprite, float r, float g, float b, float a) {
    // Particle commands take a sprite but go engine-direct through LiveEntity, so a freed sprite
    // is refused here, unlike the Emitter commands, where only Null is.
    ParticleColor_(LiveEntity(sprite, "ParticleColor"), r, g, b, a);
}

void ParticleVector(const std::shared_ptr<TSprite>& sprite, float x, float y, float z) {
    ParticleVector_(LiveEntity(sprite, "ParticleVector"), x, y, z);
}

void ParticleTrail(const std::shared_ptr<TSprite>& sprite, int length) {
    ParticleTrail_(LiveEntity(sprite, "ParticleTrail"), length);
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no post effects.
// --- post effects ---

std::shared_ptr<TPostFX> CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes) {
    // cam and passes go to the factory unchanged.
    return TPostFX::CreatePostFX(cam, passes);
}

void AddRenderTarget(const std::shared_ptr<TPostFX>& fx, int pass_no, int numColBufs, int depth, int format,
                     float scale) {
    // pass_no and the buffer settings are not checked at this layer.
    Receiver(fx, "AddRenderTarget").AddRenderTarget(pass_no, numColBufs, depth, format, scale);
}

void PostFXShader(const std::shared_ptr<TPostFX>& fx, int pass_no, const std::shared_ptr<TShader>& shader) {
    Receiver(fx, "PostFXShader").PostFXShader(pass_no, shader);
}

void PostFXShaderPass(const std::shared_ptr<TPostFX>& fx, int pass_no, const std::string& name, int v) {
    Receiver(fx, "PostFXShaderPass").PostFXShaderPass(pass_no, name, v);
}

void PostFXBuffer(const std::shared_ptr<TPostFX>& fx, int pass_no, int source_pass, int index, int slot) {
    Receiver(fx, "PostFXBuffer").PostFXBuffer(pass_no, source_pass, index, slot);
}

void PostFXTexture(const std::shared_ptr<TPostFX>& fx, int pass_no, const std::shared_ptr<TTexture>& tex, int slot,
                   int frame) {
    Receiver(fx, "PostFXTexture").PostFXTexture(pass_no, tex, slot, frame);
}

void PostFXFunction(const std::shared_ptr<TPostFX>& fx, int pass_no, void (*PassFunction)()) {
    // A null PassFunction is forwarded as is.
    Receiver(fx, "PostFXFunction").PostFXFunction(pass_no, PassFunction);
}
#endif

// --- voxel sprites ---

std::shared_ptr<TVoxelSprite> CreateVoxelSprite(int slices, const std::shared_ptr<TEntity>& parent) {
    // parent is always passed explicitly, so the factory's default is not used here.
    return TVoxelSprite::CreateVoxelSprite(slices, parent);
}

void VoxelSpriteMaterial(const std::shared_ptr<TVoxelSprite>& voxelspr, const std::shared_ptr<TMaterial>& mat) {
    // A Null voxel sprite stops here; a Null material goes through to the wrapper, which accepts
    // it.
    Receiver(voxelspr, "VoxelSpriteMaterial").VoxelSpriteMaterial(mat);
}
