#pragma once
#include "engine/geometry/Mesh.h"

#include <list>
#include <vector>

class Camera;
class Texture;

/// One live particle of an emitter: the entity it owns, the updates it has left and its velocity (API axes,
/// units per world update).
struct Particle {
    Entity* entity = nullptr;
    int life = 0;
    float vel_x = 0, vel_y = 0, vel_z = 0;
};

/// An entity that spawns copies of a template entity along its forward axis, then moves, ages and frees them.
/// Members are in their binding order.
class ParticleEmitter : public Entity {
public:
    static std::list<ParticleEmitter*> emitter_list;

    int rate_counter = 0;
    std::list<Particle> particles;
    Entity* particle = nullptr;
    int interval = 1;
    int life = 0;
    float vector_x = 0, vector_y = 0, vector_z = 0;
    float variance = 0;
    float speed = 1;
    void (*particle_function)(Entity* particle, int life) = nullptr;

    // --- virtual operations ---
    Entity* CopyEntity(Entity* parent) override;
    /// Frees every live particle, then the emitter; the template stays.
    void FreeEntity() override;
    /// One world update: maybe spawn, then move, age and free the particles.
    void Update() override;

    /// A new emitter of particle under parent (the root pivot when null).
    static ParticleEmitter* CreateParticleEmitter(Entity* particle, Entity* parent = nullptr);
    void EmitterVector(float x, float y, float z);
    /// Spawns every 1/rate updates; rates of 0 and below spawn on every update.
    void EmitterRate(float rate);
    void EmitterVariance(float v) { variance = v; }
    void EmitterParticleLife(int l) { life = l; }
    void EmitterParticleSpeed(float s) { speed = s; }
    void EmitterParticleFunction(void (*function)(Entity*, int)) { particle_function = function; }

    /// Updates every emitter in list order.
    static void UpdateEmitters();
    /// An entity is being freed: no emitter names it afterwards.
    static void ForgetEntity(Entity* entity);

private:
    void Spawn();
};

/// A mesh drawing every point-rendered sprite of one texture, blend and order as GL point sprites in one call,
/// with optional fading, drifting trails. Surface 1 holds the points.
class ParticleBatch : public Mesh {
public:
    static std::vector<ParticleBatch*> batch_list;

    /// Trail length in draws; kept at 1 or more.
    int trail = 1;

    /// Draws the points, then fades, drifts and ages them.
    void Render() override;

    /// The batch of (texture, blend, order), created on first need.
    static ParticleBatch* GetParticleBatch(Texture* texture, int blend, int order);
    /// The batch that sprite feeds.
    static ParticleBatch* BatchOf(const Entity* sprite);
    /// The camera walk's step for a point-rendered sprite: one point into its batch.
    static void BatchSprite(Entity* sprite, Camera* camera);

    /// Colour change over the trail: r, g, b 0 to 255, a 0 to 1.
    static void ParticleColor(Entity* sprite, float r, float g, float b, float a);
    /// Trail length in draws; lengths below 1 are taken as 1. Returns the length given.
    static int ParticleTrail(Entity* sprite, int length);
    /// Drift of the stored points at each draw, in GL axes.
    static void ParticleVector(Entity* sprite, float x, float y, float z);

    /// A batch is being freed: the list forgets it.
    static void ForgetBatch(Entity* entity);

    /// Appends one point at the GL-axis position (x, y, z) with colour (r, g, b, a).
    void AddPoint(float x, float y, float z, float r, float g, float b, float a);
    /// The trail and ageing steps that follow each draw.
    void AgePoints();
};
