/*
 * Tests particle emitters and particle batches. An emitter spawns a copy of its hidden template
 * every interval plus one updates and moves each particle by its velocity on every update. It
 * calls the particle function with the life left, then frees the particle once its life runs out.
 * Batches gather point-mode sprites that share texture, blend and order into one surface. The
 * camera walk fills that surface, and AgePoints fades and trims it by the trail length. g_calls,
 * Template and Listed are small helpers that record the particle function's calls, make a hidden
 * template and search entity_list.
 */
#include "support/EngineFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/core/Random.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {
class ParticleTest : public EngineTest {};

// Not reset by the fixture; a test that reads it clears it first.
std::vector<std::pair<Entity*, int>> g_calls;
void RecordCall(Entity* e, int life) {
    g_calls.emplace_back(e, life);
}

// Hidden, yet the particles copied from it are shown.
Pivot* Template() {
    Pivot* t = Pivot::CreatePivot(nullptr);
    t->HideEntity();
    return t;
}

// Linear search, since freed entities must drop out of entity_list.
bool Listed(const Entity* e) {
    return std::find(Entity::entity_list.begin(), Entity::entity_list.end(), e) != Entity::entity_list.end();
}
} // namespace

TEST_F(ParticleTest, NewEmitterHasDefaultsAndIsListed) {
    Pivot* t = Template();
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(t, nullptr);
    EXPECT_EQ(e->class_name, "Emitter");
    // A null parent attaches the emitter to the root entity.
    EXPECT_EQ(e->parent, Global::root_ent);
    EXPECT_EQ(e->interval, 1);
    EXPECT_EQ(e->life, 0);
    EXPECT_FLOAT_EQ(e->speed, 1);
    EXPECT_TRUE(Listed(e));
    ASSERT_EQ(ParticleEmitter::emitter_list.size(), 1u);
    EXPECT_EQ(ParticleEmitter::emitter_list.front(), e);
}

TEST_F(ParticleTest, RateSetsTheSpawnInterval) {
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Template(), nullptr);
    const struct {
        float rate;
        int interval;
    } cases[] = {{2, 0}, {1, 1}, {0.5f, 2}, {0.3f, 3}, {0, INT_MIN}, {-1, -1}};
    for (const auto& c : cases) {
        e->EmitterRate(c.rate);
        EXPECT_EQ(e->interval, c.interval) << c.rate;
    }
}

TEST_F(ParticleTest, SpawnsOnEveryIntervalPlusOneUpdates) {
    const struct {
        float rate;
        int spawned_in_six;
    } cases[] = {{2, 6}, {1, 3}, {0.5f, 2}, {0, 6}, {-3, 6}};
    for (const auto& c : cases) {
        // Each case starts from a clean engine so earlier particles are not counted.
        ResetEngine();
        ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Template(), nullptr);
        e->EmitterRate(c.rate);
        e->EmitterParticleLife(100);
        for (int i = 0; i < 6; ++i)
            Global::UpdateWorld();
        EXPECT_EQ(static_cast<int>(e->particles.size()), c.spawned_in_six) << c.rate;
    }
}

// The default life is 0 and the default interval is 1, so the second update spawns a particle and
// frees it at once, leaving entity_list as it was and the counter back at 0.
TEST_F(ParticleTest, ZeroLifeParticleIsFreedInItsSpawnUpdate) {
    Pivot* t = Template();
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(t, nullptr);
    const size_t before = Entity::entity_list.size();
    Global::UpdateWorld();
    Global::UpdateWorld(); // the second update spawns
    EXPECT_TRUE(e->particles.empty());
    EXPECT_EQ(Entity::entity_list.size(), before);
    EXPECT_EQ(e->rate_counter, 0);
}

TEST_F(ParticleTest, LifeCountsDownThroughTheFunctionAndMovesEachUpdate) {
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Template(), nullptr);
    // 1 / 0.001 gives interval 1000. Setting the counter to the interval makes the first Update
    // spawn at once.
    e->EmitterRate(0.001f); // one spawn in this test
    e->rate_counter = e->interval;
    e->EmitterParticleLife(3);
    e->EmitterParticleSpeed(2);
    e->EmitterParticleFunction(RecordCall);
    g_calls.clear();
    e->Update();
    ASSERT_EQ(e->particles.size(), 1u);
    Entity* p = e->particles.front().entity;
    EXPECT_EQ(p->hide, 0);
    // Particles hang directly under the root entity, not under the emitter.
    EXPECT_EQ(std::count(Global::root_ent->child_list.begin(), Global::root_ent->child_list.end(), p), 1);
    e->Update();
    e->Update();
    // Moved three times along +z at speed 2, in API axes; the matrix follows in GL axes.
    EXPECT_FLOAT_EQ(p->pz, 6);
    EXPECT_FLOAT_EQ(p->mat.grid[3][2], -6);
    EXPECT_TRUE(Listed(p));
    e->Update(); // the fourth update frees it
    EXPECT_TRUE(e->particles.empty());
    EXPECT_FALSE(Listed(p));
    // The function sees life 3, 2 and 1 on the three updates before the fourth update frees the
    // particle.
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].second, 3);
    EXPECT_EQ(g_calls[1].second, 2);
    EXPECT_EQ(g_calls[2].second, 1);
}

// The rotation's sign convention is not fixed here, so the forward x is read back through
// TFormVector and checked only by size. Velocity is forward times speed plus the vector. The
// particle moves once in its spawn update, so y goes from 2 to 2 - 0.25 = 1.75.
TEST_F(ParticleTest, ParticlesStartAtTheEmitterAndLeaveAlongItsForwardAxis) {
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Template(), nullptr);
    e->PositionEntity(1, 2, 3);
    e->RotateEntity(0, 90, 0); // forward (+z) turns onto the x axis
    e->EmitterRate(2);
    e->EmitterParticleLife(10);
    e->EmitterParticleSpeed(0.5f);
    e->EmitterVector(0, -0.25f, 0);
    e->Update();
    ASSERT_EQ(e->particles.size(), 1u);
    const Particle& p = e->particles.front();
    Entity::TFormVector(0, 0, 0.5f, e, nullptr);
    const float fx = Entity::TFormedX();
    EXPECT_NEAR(std::fabs(fx), 0.5f, 1e-6);
    EXPECT_NEAR(p.vel_x, fx, 1e-6);
    EXPECT_NEAR(p.vel_y, -0.25f, 1e-6);
    EXPECT_NEAR(p.vel_z, 0, 1e-6);
    EXPECT_NEAR(p.entity->px, 1 + fx, 1e-6);
    EXPECT_NEAR(p.entity->py, 1.75f, 1e-6);
    EXPECT_NEAR(p.entity->pz, 3, 1e-6);
}

TEST_F(ParticleTest, VarianceSpreadsWithinHalfOnEachSide) {
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Template(), nullptr);
    e->EmitterRate(2);
    e->EmitterParticleLife(1000);
    // Variance 2 spreads each component by up to 1 on either side, so speed 5 on z stays within 4
    // to 6.
    e->EmitterVariance(2);
    e->EmitterParticleSpeed(5);
    // Rate 2 spawns on every one of the 200 updates, and life 1000 keeps them all.
    EngineSeedRand(7);
    for (int i = 0; i < 200; ++i)
        e->Update();
    float lo_x = 1, hi_x = -1;
    for (const Particle& p : e->particles) {
        EXPECT_GE(p.vel_x, -1.0f);
        EXPECT_LE(p.vel_x, 1.0f);
        EXPECT_GE(p.vel_y, -1.0f);
        EXPECT_LE(p.vel_y, 1.0f);
        EXPECT_GE(p.vel_z, 4.0f);
        EXPECT_LE(p.vel_z, 6.0f);
        lo_x = std::min(lo_x, p.vel_x);
        hi_x = std::max(hi_x, p.vel_x);
    }
    EXPECT_LT(lo_x, -0.8f);
    EXPECT_GT(hi_x, 0.8f);

    // The same seed gives the same spread.
    EngineSeedRand(7);
    const int r1 = EngineRand();
    EXPECT_NEAR(e->particles.front().vel_x, r1 * (2 * 3.0518509e-05f) - 1, 1e-6);
}

TEST_F(ParticleTest, HiddenEmitterSpawnsNothingButItsParticlesAge) {
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Template(), nullptr);
    e->EmitterRate(2);
    e->EmitterParticleLife(2);
    e->Update();
    ASSERT_EQ(e->particles.size(), 1u);
    e->HideEntity();
    e->Update();
    EXPECT_EQ(e->particles.size(), 1u);
    // A particle at life 0 stays until the next update frees it.
    EXPECT_EQ(e->particles.front().life, 0);
    e->Update();
    EXPECT_TRUE(e->particles.empty());
}

TEST_F(ParticleTest, CopyKeepsSettingsButNoParticles) {
    Pivot* t = Template();
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(t, nullptr);
    e->EmitterRate(2);
    e->EmitterParticleLife(5);
    e->EmitterVariance(0.5f);
    e->EmitterParticleSpeed(3);
    e->EmitterVector(1, 2, 3);
    e->Update();
    // The copy keeps the template and every setting; interval 0 comes from rate 2. It starts with
    // no particles and a zero counter, and it joins the end of emitter_list.
    auto* c = dynamic_cast<ParticleEmitter*>(e->CopyEntity(nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, Global::root_ent);
    EXPECT_EQ(c->particle, t);
    EXPECT_EQ(c->interval, 0);
    EXPECT_EQ(c->life, 5);
    EXPECT_FLOAT_EQ(c->variance, 0.5f);
    EXPECT_FLOAT_EQ(c->speed, 3);
    EXPECT_FLOAT_EQ(c->vector_z, 3);
    EXPECT_EQ(c->rate_counter, 0);
    EXPECT_TRUE(c->particles.empty());
    EXPECT_EQ(ParticleEmitter::emitter_list.back(), c);
}

// Two updates at rate 2 give two particles, and both leave entity_list with the emitter while the
// template stays.
TEST_F(ParticleTest, FreeingTheEmitterFreesItsParticlesButNotTheTemplate) {
    Pivot* t = Template();
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(t, nullptr);
    e->EmitterRate(2);
    e->EmitterParticleLife(10);
    e->Update();
    e->Update();
    std::vector<Entity*> parts;
    for (const Particle& p : e->particles)
        parts.push_back(p.entity);
    e->FreeEntity();
    EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
    for (Entity* p : parts)
        EXPECT_FALSE(Listed(p));
    EXPECT_TRUE(Listed(t));
}

TEST_F(ParticleTest, ParticleOrTemplateFreedFromOutsideIsForgotten) {
    Pivot* t = Template();
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(t, nullptr);
    e->EmitterRate(2);
    e->EmitterParticleLife(3);
    e->Update();
    // Freeing a particle from outside nulls its record, and freeing the template nulls the
    // emitter's particle. The updates then drop the dead record and spawn nothing.
    e->particles.front().entity->FreeEntity();
    EXPECT_EQ(e->particles.front().entity, nullptr);
    t->FreeEntity();
    EXPECT_EQ(e->particle, nullptr);
    // Neither the dead record nor the missing template is touched.
    for (int i = 0; i < 6; ++i)
        e->Update();
    EXPECT_TRUE(e->particles.empty());
    // Clearing the world also empties the emitter list.
    Global::ClearWorld(1, 1, 0);
    EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
}

// ---------------------------------------------------------------- batches

TEST_F(ParticleTest, BatchesAreKeyedByTextureBlendAndOrder) {
    // Two default sprites share one batch, which has one surface with VBO off, no parent, a place
    // under the root and trail 1. Changing blend or order gives a new batch, so three exist in
    // all.
    Sprite* a = Sprite::CreateSprite();
    Sprite* b = Sprite::CreateSprite();
    ParticleBatch* ba = ParticleBatch::BatchOf(a);
    EXPECT_EQ(ParticleBatch::BatchOf(b), ba);
    EXPECT_EQ(ba->no_surfs, 1);
    EXPECT_EQ(ba->surf_list.front()->vbo_enabled, 0);
    EXPECT_EQ(ba->parent, nullptr);
    EXPECT_EQ(Global::root_ent->child_list.back(), ba);
    EXPECT_TRUE(Listed(ba));
    EXPECT_EQ(ba->trail, 1);
    b->EntityBlend(3);
    EXPECT_NE(ParticleBatch::BatchOf(b), ba);
    b->EntityBlend(a->brush.blend);
    b->EntityOrder(2);
    EXPECT_NE(ParticleBatch::BatchOf(b), ba);
    EXPECT_EQ(ParticleBatch::batch_list.size(), 3u);
}

TEST_F(ParticleTest, FlatSettersStoreOnTheSpritesBatch) {
    Sprite* s = Sprite::CreateSprite();
    // Going by the expected values, each colour is stored as value / 255 plus 2 and alpha as given
    // plus 2, so 51 becomes 2.2 and -0.5 becomes 1.5. The vector becomes the batch's position, so
    // pz reads 3.
    ParticleBatch::ParticleColor(s, 255, 0, 51, -0.5f);
    EXPECT_EQ(ParticleBatch::ParticleTrail(s, 4), 4);
    ParticleBatch::ParticleVector(s, 1, 2, 3);
    ParticleBatch* b = ParticleBatch::BatchOf(s);
    EXPECT_FLOAT_EQ(b->brush.red, 3);
    EXPECT_FLOAT_EQ(b->brush.green, 2);
    EXPECT_FLOAT_EQ(b->brush.blue, 2.2f);
    EXPECT_FLOAT_EQ(b->brush.alpha, 1.5f);
    EXPECT_EQ(b->trail, 4);
    EXPECT_FLOAT_EQ(b->pz, 3);
    // A trail below 1 would divide by zero when ageing.
    ParticleBatch::ParticleTrail(s, 0);
    EXPECT_EQ(b->trail, 1);
}

TEST_F(ParticleTest, TrailFadesDriftsAndAgesTheOldestPoints) {
    Sprite* s = Sprite::CreateSprite();
    ParticleBatch* b = ParticleBatch::BatchOf(s);
    ParticleBatch::ParticleTrail(s, 4);
    ParticleBatch::ParticleVector(s, 0, 0, 1);
    Surface* surf = b->surf_list.front();
    // Eight points at x 0 to 7, all in full white.
    for (int i = 0; i < 8; ++i)
        b->AddPoint(static_cast<float>(i), 0, 0, 1, 1, 1, 1);
    b->AgePoints();
    // 8 / 4 = 2 oldest points go; the rest lost a quarter of full colour and moved by the drift, unnegated.
    ASSERT_EQ(surf->no_verts, 6);
    ASSERT_EQ(surf->vert_coords.size(), 18u);
    ASSERT_EQ(surf->vert_col.size(), 24u);
    // Points 0 and 1 were dropped, so the first one left is at x 2. Its z moved from 0 by the
    // drift of 1.
    EXPECT_FLOAT_EQ(surf->vert_coords[0], 2);
    EXPECT_FLOAT_EQ(surf->vert_coords[2], 1);
    for (float c : surf->vert_col)
        EXPECT_FLOAT_EQ(c, 0.75f);

    // With trail 1 every point lasts one draw.
    ParticleBatch::ParticleTrail(s, 1);
    // With trail 1, 6 / 1 = 6 points go, which is all that remain.
    b->AgePoints();
    EXPECT_EQ(surf->no_verts, 0);
    EXPECT_TRUE(surf->vert_coords.empty());
    EXPECT_TRUE(surf->vert_col.empty());
}

// Two mode-3 sprites with default settings share one batch and become two points in it rather than
// entries on the render list. The z of 5 is stored negated as -5, and red 255 becomes colour 1.
TEST_F(ParticleTest, PointSpritesFeedTheirBatchDuringTheWalk) {
    Camera* cam = Camera::CreateCamera(nullptr);
    Sprite* s = Sprite::CreateSprite();
    s->SpriteRenderMode(3);
    s->PositionEntity(1, 2, 5);
    s->EntityColor(255, 0, 0);
    Sprite* t = Sprite::CreateSprite();
    t->SpriteRenderMode(3);
    t->PositionEntity(-1, 0, 6);
    for (Entity* e : Entity::entity_list)
        Camera::UpdateEntityRender(e, cam);
    ASSERT_EQ(ParticleBatch::batch_list.size(), 1u);
    Surface* surf = ParticleBatch::batch_list.front()->surf_list.front();
    ASSERT_EQ(surf->no_verts, 2);
    EXPECT_FLOAT_EQ(surf->vert_coords[0], 1);
    EXPECT_FLOAT_EQ(surf->vert_coords[2], -5);
    EXPECT_FLOAT_EQ(surf->vert_col[0], 1);
    EXPECT_FLOAT_EQ(surf->vert_col[1], 0);
    EXPECT_EQ(std::count(Camera::render_list.begin(), Camera::render_list.end(), s), 0);
}

TEST_F(ParticleTest, FreedBatchIsNotHandedOutAgain) {
    Sprite* s = Sprite::CreateSprite();
    ParticleBatch* b = ParticleBatch::BatchOf(s);
    // A freed batch leaves batch_list, so BatchOf builds and lists a new one.
    b->FreeEntity();
    EXPECT_TRUE(ParticleBatch::batch_list.empty());
    ParticleBatch* again = ParticleBatch::BatchOf(s);
    EXPECT_TRUE(Listed(again));
    // Clearing the world empties the batch list too.
    Global::ClearWorld(1, 1, 0);
    EXPECT_TRUE(ParticleBatch::batch_list.empty());
}

// A batch the walk skips gets no points over three frames and never reaches the render list.
TEST_F(ParticleTest, BatchThatIsNeverDrawnTakesNoPoints) {
    Camera* cam = Camera::CreateCamera(nullptr);
    Sprite* s = Sprite::CreateSprite();
    s->SpriteRenderMode(3);
    s->PositionEntity(0, 0, 5);
    ParticleBatch::ParticleColor(s, 0, 0, 0, -2); // stored alpha 0: the walk skips the batch
    ParticleBatch* b = ParticleBatch::BatchOf(s);
    for (int frame = 0; frame < 3; ++frame)
        for (Entity* e : Entity::entity_list)
            Camera::UpdateEntityRender(e, cam);
    EXPECT_EQ(b->surf_list.front()->no_verts, 0);
    EXPECT_EQ(std::count(Camera::render_list.begin(), Camera::render_list.end(), b), 0);
}
