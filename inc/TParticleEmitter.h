#pragma once
// The API type of the engine's particle emitter: an entity that spawns copies of a template entity at a rate.
#include "inc/TEntity.h"

#include <memory>

/// The particle callback: the raw engine particle and its life left, never an API object.
using EmitterParticleCallback = void (*)(Entity* particle, int life);

/// Wrapper of an engine particle emitter; no fields of its own beyond the entity's.
class TParticleEmitter : public TEntity {
public:
    TParticleEmitter();
    ~TParticleEmitter() override;
    static std::shared_ptr<TParticleEmitter> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == PARTICLEEMITTER_class; }
    void InitFields() override;

    /// An emitter named "Emitter" spawning copies of particle, under parent_ent (Null: the root). A Null particle
    /// is the run-time error: there would be nothing to spawn.
    static std::shared_ptr<TParticleEmitter>
    CreateParticleEmitter(const std::shared_ptr<TEntity>& particle,
                          const std::shared_ptr<TEntity>& parent_ent = nullptr);
    /// A copy spawning the same particle, wrapped as a TParticleEmitter; a pickable copy joins TPick::ent_list.
    std::shared_ptr<TParticleEmitter> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    /// The engine's world update spawns and moves the particles; nothing to do here.
    int Update() override { return 0; }

    /// Velocity change of each particle per frame.
    int EmitterVector(float x, float y, float z);
    /// One spawn every int(1 / r) frames.
    int EmitterRate(float r);
    /// Particle life in frames.
    int EmitterParticleLife(int l);
    int EmitterParticleFunction(EmitterParticleCallback EmitterFunction);
    int EmitterParticleSpeed(float s);
    int EmitterVariance(float v);
};
