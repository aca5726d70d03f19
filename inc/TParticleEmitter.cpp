/*
 * Wraps an engine particle emitter. Each setter takes the engine entity through Self, casts it to
 * the emitter, forwards its value and returns 0. Creation requires a live particle template and a
 * parent that is live or Null before the engine is called. CopyEntity wraps the copied subtree and
 * then brings the pick list mirror up to date.
 */
#include "inc/TParticleEmitter.h"

#include "engine/api/Functions.h"
#include "engine/geometry/Particle.h"
#include "inc/TPick.h"

namespace {
// An unchecked downcast: callers pass only this wrapper's own engine entity, which Accepts limits
// to the emitter class.
ParticleEmitter* AsEmitter(Entity* inst) {
    return static_cast<ParticleEmitter*>(inst);
}
} // namespace

TParticleEmitter::TParticleEmitter() {
    LogNew("TParticleEmitter");
}

TParticleEmitter::~TParticleEmitter() {
    LogDel("TParticleEmitter");
}

std::shared_ptr<TParticleEmitter> TParticleEmitter::CreateObject(Entity* inst) {
    return CreateAs<TParticleEmitter>(inst, "TParticleEmitter.CreateObject");
}

void TParticleEmitter::InitFields() {
    TEntity::InitFields();
}

std::shared_ptr<TParticleEmitter> TParticleEmitter::CreateParticleEmitter(const std::shared_ptr<TEntity>& particle,
                                                                          const std::shared_ptr<TEntity>& parent_ent) {
    const char* const fn = "TParticleEmitter.CreateParticleEmitter";
    return CreateObject(CreateParticleEmitter_(Live(particle, fn), LiveOrNull(parent_ent, fn)));
}

std::shared_ptr<TParticleEmitter> TParticleEmitter::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    const char* const fn = "TParticleEmitter.CopyEntity";
    Entity* self = Self(fn);
    Entity* copy = CopyEntity_(self, LiveOrNull(parent, fn));
    // A failed engine copy returns Null before any wrapping or pick-list work.
    if (!copy) return nullptr;
    // Runs before CatchUp so that the copied entities already have wrappers when the pick mirror
    // steps over them, and so GetObject below finds the copy's wrapper.
    WrapSubtree(copy);
    // The engine listed the copy when the original is pickable; the mirror takes the step.
    TPick::CatchUp();
    // The cast holds because the copy of an emitter is an emitter, so its registered wrapper is a
    // TParticleEmitter.
    return std::static_pointer_cast<TParticleEmitter>(GetObject(copy));
}

int TParticleEmitter::EmitterVector(float x, float y, float z) {
    EmitterVector_(AsEmitter(Self("TParticleEmitter.EmitterVector")), x, y, z);
    return 0;
}

// As the header states, r = 0.25 gives one spawn every int(1 / 0.25) = 4 frames.
int TParticleEmitter::EmitterRate(float r) {
    EmitterRate_(AsEmitter(Self("TParticleEmitter.EmitterRate")), r);
    return 0;
}

int TParticleEmitter::EmitterParticleLife(int l) {
    EmitterParticleLife_(AsEmitter(Self("TParticleEmitter.EmitterParticleLife")), l);
    return 0;
}

int TParticleEmitter::EmitterParticleFunction(EmitterParticleCallback EmitterFunction) {
    EmitterParticleFunction_(AsEmitter(Self("TParticleEmitter.EmitterParticleFunction")), EmitterFunction);
    return 0;
}

int TParticleEmitter::EmitterParticleSpeed(float s) {
    EmitterParticleSpeed_(AsEmitter(Self("TParticleEmitter.EmitterParticleSpeed")), s);
    return 0;
}

int TParticleEmitter::EmitterVariance(float v) {
    EmitterVariance_(AsEmitter(Self("TParticleEmitter.EmitterVariance")), v);
    return 0;
}
