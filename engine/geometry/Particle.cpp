/*
 * Particles come from emitters and from point batches. Each emitter copies its template entity on
 * a timer into a particle record. On each update it moves that copy by a velocity that the
 * emitter's vector keeps adding to, and frees it once its life counts down. Batches are keyed on
 * texture, blend and order: sprites add coloured points to a batch's single surface, and each
 * Render draws those points as GL point sprites and then ages them. ForgetEntity and ForgetBatch
 * clear stored pointers to an entity from the two static lists.
 */
#include "engine/geometry/Particle.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/core/Random.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/DrawState.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureLayers.h"
#include "platform/GL.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Every live emitter, walked by UpdateEmitters and ForgetEntity; created and copied emitters join
// it, and FreeEntity removes one.
std::list<ParticleEmitter*> ParticleEmitter::emitter_list;
// Searched linearly by GetParticleBatch, so each texture, blend and order triple maps to at most
// one batch made there.
std::vector<ParticleBatch*> ParticleBatch::batch_list;

// ---------------------------------------------------------------- emitters

ParticleEmitter* ParticleEmitter::CreateParticleEmitter(Entity* particle, Entity* parent) {
    auto* e = new ParticleEmitter();
    e->class_name = "Emitter";
    e->particle = particle;
    // A null parent hangs the emitter under the root entity, as CopyEntity does too.
    e->AddParent(parent ? parent : Global::root_ent);
    entity_list.push_back(e);
    e->UpdateMat(parent == nullptr);
    emitter_list.push_back(e);
    return e;
}

// The copy shares the template entity and the per-particle function but takes none of the live
// particles.
Entity* ParticleEmitter::CopyEntity(Entity* parent) {
    auto* e = new ParticleEmitter();
    e->CopyEntityPart(*this, parent ? parent : Global::root_ent);
    e->particle = particle;
    e->interval = interval;
    e->life = life;
    e->vector_x = vector_x;
    e->vector_y = vector_y;
    e->vector_z = vector_z;
    e->variance = variance;
    e->speed = speed;
    e->particle_function = particle_function;
    emitter_list.push_back(e);
    return e;
}

void ParticleEmitter::FreeEntity() {
    emitter_list.remove(this);
    // Taken out first: each particle's free tells the emitters, and this one must not be walking its list then.
    std::list<Particle> live;
    live.swap(particles);
    for (Particle& p : live)
        if (p.entity) p.entity->FreeEntity();
    // Base teardown runs before delete this, and no member is touched after the delete.
    Entity::FreeEntity();
    delete this;
}

void ParticleEmitter::EmitterVector(float x, float y, float z) {
    vector_x = x;
    vector_y = y;
    vector_z = z;
}

void ParticleEmitter::EmitterRate(float rate) {
    // Example: a rate of 0.25 gives a step of 4, so Update spawns when the counter reaches 5,
    // every fifth update; any rate above 1 truncates to 0 and spawns each update.
    const float step = 1.0f / rate;
    // Out-of-range steps (a rate of 0 gives infinity) become the lowest integer: a particle every update.
    interval =
        (std::isfinite(step) && step < 2147483647.0f && step > -2147483648.0f) ? static_cast<int>(step) : INT_MIN;
}

void ParticleEmitter::Spawn() {
    rate_counter = 0;
    // No template (it was freed): nothing to copy.
    if (!particle) return;
    // The copy starts at the emitter's world translation with z negated, matching Update, which
    // writes -pz back into the matrix.
    Entity* copy = particle->CopyEntity(nullptr);
    copy->hide = 0;
    copy->px = mat.grid[3][0];
    copy->py = mat.grid[3][1];
    copy->pz = -mat.grid[3][2];

    float ox = 0, oy = 0, s = speed;
    // With variance near zero no random numbers are drawn, so the shared random sequence does not
    // advance; each offset is a draw scaled by variance times kInvRandMax, less half the variance,
    // and the speed varies the same way.
    if (variance > 1e-9f) {
        constexpr float kInvRandMax = 3.0518509e-05f;
        const int r1 = EngineRand();
        const int r2 = EngineRand();
        const int r3 = EngineRand();
        ox = r1 * (variance * kInvRandMax) - variance * 0.5f;
        oy = r2 * (variance * kInvRandMax) - variance * 0.5f;
        s = speed + r3 * (variance * kInvRandMax) - variance * 0.5f;
    }
    // (ox, oy, -s) is in GL axes, where the emitter's forward is -z.
    const float g[3] = {ox, oy, -s};
    float v[3];
    // Each velocity part sums the rotation matrix's rows weighted by g, turning the local
    // direction into world axes; z is negated back for the entity's axes when stored.
    for (int j = 0; j < 3; ++j)
        v[j] = rotmat.grid[0][j] * g[0] + rotmat.grid[1][j] * g[1] + rotmat.grid[2][j] * g[2];
    particles.push_back(Particle{copy, life, v[0], v[1], -v[2]});
}

void ParticleEmitter::Update() {
    ++rate_counter;
    // Hidden emitters stop spawning but still move and age the particles they have.
    if (hide == 0 && rate_counter > interval) Spawn();
    for (auto it = particles.begin(); it != particles.end();) {
        Particle& p = *it;
        // Life is checked before the move and decremented after: a particle spawned with life 3
        // moves in its spawning update and the next two, then is freed on the fourth.
        if (p.life <= 0) {
            Entity* gone = p.entity;
            it = particles.erase(it);
            // Erasing first means the list no longer names the entity while it is freed.
            if (gone) gone->FreeEntity();
            continue;
        }
        Entity* ent = p.entity;
        if (ent && particle_function) particle_function(ent, p.life);
        // The function may have freed the particle: its record then names nothing.
        ent = p.entity;
        // The vector acts as an acceleration: with vector_y of -0.01 a still particle moves down
        // 0.01, 0.02, then 0.03 in successive updates.
        p.vel_x += vector_x;
        p.vel_y += vector_y;
        p.vel_z += vector_z;
        if (ent) {
            ent->px += p.vel_x;
            ent->py += p.vel_y;
            ent->pz += p.vel_z;
            ent->mat.grid[3][0] = ent->px;
            ent->mat.grid[3][1] = ent->py;
            ent->mat.grid[3][2] = -ent->pz;
        }
        --p.life;
        ++it;
    }
}

void ParticleEmitter::UpdateEmitters() {
    // A particle function may free emitters: walk a snapshot and skip those gone meanwhile.
    const std::vector<ParticleEmitter*> snapshot(emitter_list.begin(), emitter_list.end());
    for (ParticleEmitter* e : snapshot)
        if (std::find(emitter_list.begin(), emitter_list.end(), e) != emitter_list.end()) e->Update();
}

void ParticleEmitter::ForgetEntity(Entity* entity) {
    for (ParticleEmitter* e : emitter_list) {
        // A cleared template makes Spawn do nothing; a cleared record is neither moved nor freed
        // again, but still ages out.
        if (e->particle == entity) e->particle = nullptr;
        for (Particle& p : e->particles)
            if (p.entity == entity) p.entity = nullptr;
    }
}

// ---------------------------------------------------------------- batches

ParticleBatch* ParticleBatch::GetParticleBatch(Texture* texture, int blend, int order) {
    for (ParticleBatch* b : batch_list)
        if (b->brush.tex[0] == texture && b->brush.blend == blend && b->order == order) return b;

    auto* b = new ParticleBatch();
    b->class_name = "Mesh";
    b->brush.tex[0] = texture;
    if (texture) b->brush.no_texs = 1;
    b->brush.blend = blend;
    b->order = order;
    Surface* s = new Surface();
    // Client arrays only: Render reads vert_coords and vert_col in place.
    s->vbo_enabled = 0;
    s->ShaderMat = Global::ambient_shader;
    b->surf_list.push_back(s);
    b->no_surfs = 1;
    b->min_x = b->min_y = b->min_z = -1e9f;
    b->max_x = b->max_y = b->max_z = 1e9f;
    // Points come and go with every frame, so the batch is never dropped by the frustum test: a dropped batch
    // would neither draw nor age while its sprites kept adding points.
    b->cull_radius = -1e9f;
    // Joins the root's children and entity_list directly, without AddParent; ForgetBatch takes it
    // out of batch_list.
    Global::root_ent->child_list.push_back(b);
    entity_list.push_back(b);
    batch_list.push_back(b);
    return b;
}

ParticleBatch* ParticleBatch::BatchOf(const Entity* sprite) {
    // Sprites with the same texture, blend and order share one batch, so colour, trail and drift
    // settings apply to all of them.
    return GetParticleBatch(sprite->brush.tex[0], sprite->brush.blend, sprite->order);
}

void ParticleBatch::AddPoint(float x, float y, float z, float r, float g, float b, float a) {
    Surface* s = surf_list.front();
    // no_verts grows with the arrays, counting three floats in vert_coords and four in vert_col
    // per point.
    ++s->no_verts;
    s->vert_coords.insert(s->vert_coords.end(), {x, y, z});
    s->vert_col.insert(s->vert_col.end(), {r, g, b, a});
}

void ParticleBatch::BatchSprite(Entity* sprite, Camera*) {
    ParticleBatch* b = BatchOf(sprite);
    // The walk skips such a batch, so it would never draw nor age: points kept for it would only pile up.
    if (b->Hidden() || b->brush.alpha == 0) return;
    // The sprite's matrix translation goes in unchanged, in GL axes, unlike emitter positions.
    b->AddPoint(sprite->mat.grid[3][0], sprite->mat.grid[3][1], sprite->mat.grid[3][2], sprite->brush.red,
                sprite->brush.green, sprite->brush.blue, sprite->brush.alpha);
}

void ParticleBatch::ParticleColor(Entity* sprite, float r, float g, float b, float a) {
    ParticleBatch* batch = BatchOf(sprite);
    constexpr double kInv255 = 0.00392156862745098;
    // Each colour is stored as its 0 to 1 value plus 2, and AgePoints subtracts the 2 back: r of
    // 255 stores 3.0, and with a trail of 4 each point's red grows by 0.25 per ageing.
    batch->brush.red = static_cast<float>(r * kInv255 + 2);
    batch->brush.green = static_cast<float>(g * kInv255 + 2);
    batch->brush.blue = static_cast<float>(b * kInv255 + 2);
    batch->brush.alpha = a + 2;
}

int ParticleBatch::ParticleTrail(Entity* sprite, int length) {
    // Ageing divides by the trail length.
    BatchOf(sprite)->trail = std::max(length, 1);
    // Returns the length as given, not the clamped value.
    return length;
}

void ParticleBatch::ParticleVector(Entity* sprite, float x, float y, float z) {
    ParticleBatch* b = BatchOf(sprite);
    // The batch's own position fields hold the drift that AgePoints adds to each point per ageing,
    // only when the trail exceeds 1.
    b->px = x;
    b->py = y;
    b->pz = z;
}

void ParticleBatch::ForgetBatch(Entity* entity) {
    std::erase(batch_list, entity);
}

void ParticleBatch::AgePoints() {
    Surface* s = surf_list.front();
    if (trail > 1) {
        const float dc[4] = {(brush.red - 2) / trail, (brush.green - 2) / trail, (brush.blue - 2) / trail,
                             (brush.alpha - 2) / trail};
        for (int v = 0; v < s->no_verts; ++v) {
            for (int k = 0; k < 4; ++k)
                s->vert_col[4 * v + k] += dc[k];
            s->vert_coords[3 * v] += px;
            s->vert_coords[3 * v + 1] += py;
            s->vert_coords[3 * v + 2] += pz;
        }
    }
    // The oldest points sit at the front: with 10 points and a trail of 4, n is 2 and 8 remain; a
    // trail of 1 drops every point after one draw, and fewer points than the trail drop none.
    const int n = s->no_verts / std::max(trail, 1);
    if (n == 0) return;
    s->vert_tex_coords0.clear();
    s->vert_tex_coords1.clear();
    if (n < s->no_verts) {
        s->vert_coords.erase(s->vert_coords.begin(), s->vert_coords.begin() + 3 * n);
        s->vert_col.erase(s->vert_col.begin(), s->vert_col.begin() + 4 * n);
        s->no_verts -= n;
    } else {
        s->vert_coords.clear();
        s->vert_col.clear();
        s->no_verts = 0;
    }
}

void ParticleBatch::Render() {
    Surface* s = surf_list.front();
    glDisable(GL_ALPHA_TEST);
    SetFullBright(true);
    SetVertexColours(true);
    const bool blended = s->alpha_enable == 1;
    // Depth writes go off only for a blended batch and are restored only then.
    if (blended) {
        if (Global::alpha_enable != 1) {
            Global::alpha_enable = 1;
            glEnable(GL_BLEND);
        }
        glDepthMask(GL_FALSE);
    } else if (Global::alpha_enable != 0) {
        Global::alpha_enable = 0;
        glDisable(GL_BLEND);
    }
    if (brush.blend != Global::blend_mode) {
        Global::blend_mode = brush.blend;
        SetBlendFunc(brush.blend);
    }
    Shader* material = s->ShaderMat;
    if (material) {
        if (WorldHooks::shader_turn_on) WorldHooks::shader_turn_on(material, mat.data(), s, nullptr, &brush);
    } else {
        glEnable(GL_POINT_SPRITE);
        const GLfloat attenuation[3] = {0, 0, 1};
        // With factors 0, 0, 1 GL divides the point size by the eye distance, so the size set
        // below is the size at distance 1.
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
        glEnable(GL_POINT_SMOOTH);
        const Texture* tex = brush.tex[0];
        const int vheight = Global::camera_in_use ? Global::camera_in_use->vheight : Global::height;
        // Without a texture the points are drawn untextured, as if it were one texel wide.
        const int width = tex ? tex->width : 1;
        // Example: a 64-texel texture in a 600-pixel-high view gives 19200 at distance 1, about
        // 192 pixels at distance 100.
        glPointSize(std::max(0.5f * static_cast<float>(width * vheight), 1.0f));
        glActiveTexture(GL_TEXTURE0);
        if (tex) {
            glEnable(GL_TEXTURE_2D);
            if (tex->flags & 4) glEnable(GL_ALPHA_TEST);
            SetTextureEnvMode(tex->blend);
            // Coordinate replacement spreads the whole texture across each point.
            glTexEnvf(GL_POINT_SPRITE, GL_COORD_REPLACE, 1);
            glBindTexture(GL_TEXTURE_2D, tex->texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }
    if (s->no_verts > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, s->vert_col.data());
        glVertexPointer(3, GL_FLOAT, 0, s->vert_coords.data());
        glDrawArrays(GL_POINTS, 0, s->no_verts);
    }
    glDisable(GL_POINT_SPRITE);
    glDisable(GL_POINT_SMOOTH);
    if (blended) glDepthMask(GL_TRUE);
    // Ageing follows the draw, so points added this frame are drawn once before any drop; it runs
    // even with no points.
    AgePoints();
    if (material && WorldHooks::shader_turn_off) WorldHooks::shader_turn_off(material);
}
