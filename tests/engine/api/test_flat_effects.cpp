// The flat functions of sprites, particles, voxel sprites, shadows and stencils that need no GL.
#include "engine/api/Functions.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Stencil.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/VoxelSprite.h"
#include "support/FlatTable.h"

#include <algorithm>
#include <memory>

namespace {

using FlatEffects = EngineTest;

// A no-op with the callback shape EmitterParticleFunction_ takes; only its address is compared.
void Tick(Entity*, int) {}

TEST_F(FlatEffects, CallsLeaveTheEngineAsTheirRowsSay) {
    RunRows({
        {"ParticleColor_ 255, 0, 0, alpha 1 stores 3, 2, 2, 3",
         [] {
             Sprite* s = CreateSprite_(nullptr);
             // The stored 3, 2, 2 and 3 are what the engine makes of 255, 0, 0 and alpha 1; they
             // go on the brush of the one batch this colour call creates.
             ParticleColor_(s, 255, 0, 0, 1);
             ASSERT_EQ(ParticleBatch::batch_list.size(), 1u);
             // b refers into the batch's brush, so the checks after the second call see that same
             // batch rewritten.
             const Brush& b = ParticleBatch::batch_list[0]->brush;
             EXPECT_FLOAT_EQ(b.red, 3);
             EXPECT_FLOAT_EQ(b.green, 2);
             EXPECT_FLOAT_EQ(b.blue, 2);
             EXPECT_FLOAT_EQ(b.alpha, 3);
             // The negative inputs land on 1 for red and for alpha.
             ParticleColor_(s, -255, 0, 0, -1);
             EXPECT_FLOAT_EQ(b.red, 1);
             EXPECT_FLOAT_EQ(b.alpha, 1);
         }},
        {"Two particle entities of one look share a batch; another order makes a second",
         [] {
             Sprite* a = CreateSprite_(nullptr);
             Sprite* b = CreateSprite_(nullptr);
             // Two sprites with the same entity order share one batch; the second colour call
             // rewrites its brush, so red reads 3 from b's white.
             ParticleColor_(a, 0, 0, 0, 0);
             ParticleColor_(b, 255, 255, 255, 0);
             ASSERT_EQ(ParticleBatch::batch_list.size(), 1u);
             EXPECT_FLOAT_EQ(ParticleBatch::batch_list[0]->brush.red, 3);
             // A different order sets b's look apart, so recolouring it makes a second batch and
             // leaves the first one's red at 3.
             EntityOrder_(b, 1);
             ParticleColor_(b, 0, 0, 0, 0);
             EXPECT_EQ(ParticleBatch::batch_list.size(), 2u);
             EXPECT_FLOAT_EQ(ParticleBatch::batch_list[0]->brush.red, 3);
         }},
        {"ParticleTrail_ makes the batch, hung under the root pivot, and returns the length",
         [] {
             Sprite* s = CreateSprite_(nullptr);
             // The call returns the trail length it was given.
             EXPECT_EQ(ParticleTrail_(s, 5), 5);
             ASSERT_EQ(ParticleBatch::batch_list.size(), 1u);
             ParticleBatch* batch = ParticleBatch::batch_list[0];
             EXPECT_EQ(batch->trail, 5);
             EXPECT_EQ(batch->hide, 0);
             // The batch is a child of the root entity, so it hangs in the scene under no sprite.
             const auto& roots = Global::root_ent->child_list;
             EXPECT_NE(std::find(roots.begin(), roots.end(), batch), roots.end());
         }},
        {"ParticleVector_ stores the drift without a change of sign",
         [] {
             Sprite* s = CreateSprite_(nullptr);
             // The y drift -2 keeps its sign; no axis is flipped on the way in.
             ParticleVector_(s, 1, -2, 3);
             ParticleBatch* batch = ParticleBatch::batch_list.at(0);
             EXPECT_FLOAT_EQ(batch->px, 1);
             EXPECT_FLOAT_EQ(batch->py, -2);
             EXPECT_FLOAT_EQ(batch->pz, 3);
         }},
        {"Emitter setters",
         [] {
             Sprite* s = CreateSprite_(nullptr);
             // The emitter keeps the sprite given as its particle.
             ParticleEmitter* e = CreateParticleEmitter_(s, nullptr);
             EmitterVector_(e, 0, 1, 0);
             EmitterParticleLife_(e, 30);
             EmitterParticleSpeed_(e, 2);
             EmitterVariance_(e, 0.5f);
             // The function is stored by pointer and compared by address below.
             EmitterParticleFunction_(e, Tick);
             EXPECT_EQ(e->particle, s);
             EXPECT_EQ(e->life, 30);
             EXPECT_FLOAT_EQ(e->speed, 2);
             EXPECT_FLOAT_EQ(e->variance, 0.5f);
             EXPECT_EQ(e->particle_function, &Tick);
         }},
        {"Sprite setters",
         [] {
             Sprite* s = CreateSprite_(nullptr);
             RotateSprite_(s, 30);
             ScaleSprite_(s, 2, 3);
             HandleSprite_(s, 0.5f, -0.5f);
             SpriteViewMode_(s, 2);
             SpriteRenderMode_(s, 3);
             EXPECT_FLOAT_EQ(s->angle, 30);
             EXPECT_FLOAT_EQ(s->scale_y, 3);
             EXPECT_FLOAT_EQ(s->handle_y, -0.5f);
             EXPECT_EQ(s->view_mode, 2);
             EXPECT_EQ(s->render_mode, 3);
         }},
        {"CreateShadow_ widens its byte with the sign: 255 is static, 0 is not",
         [] {
             Mesh* m = CreateCube_(nullptr);
             const int byte255 = 255;
             // 255 cast to signed char becomes -1; the function widens it with the sign, so the
             // flag is non-zero and the shadow is static, while 0 gives a moving one.
             ShadowObject* fixed = CreateShadow_(m, static_cast<signed char>(byte255));
             ShadowObject* moving = CreateShadow_(CreateCube_(nullptr), 0);
             EXPECT_EQ(fixed->Static, 1);
             EXPECT_EQ(moving->Static, 0);
             EXPECT_EQ(ShadowObject::shadow_list.size(), 2u);
             // VCreated is set by hand so ResetShadow_ has something to clear.
             fixed->VCreated = 1;
             ResetShadow_(fixed);
             EXPECT_EQ(fixed->VCreated, 0);
             // Freeing a shadow removes it from shadow_list, leaving only the fixed one.
             FreeShadow_(moving);
             EXPECT_EQ(ShadowObject::shadow_list.size(), 1u);
         }},
        {"FreeStencil_ ignores null and leaves the stencil's meshes alive",
         [] {
             // A null stencil is ignored rather than raising.
             FreeStencil_(nullptr);
             Stencil* s = CreateStencil_();
             Mesh* m = CreateCube_(nullptr);
             StencilMesh_(s, m, 1);
             // Colour components arrive in 0-255 and are stored as 0-1, so red 255 reads 1.
             StencilClsColor_(s, 255, 0, 0);
             // The first argument sets cls_color, here 0.
             StencilClsMode_(s, 0, 1);
             StencilAlpha_(s, 0.5f);
             StencilMode_(s, 2, 3);
             EXPECT_EQ(s->meshes.front(), m);
             EXPECT_FLOAT_EQ(s->cls_r, 1);
             EXPECT_EQ(s->cls_color, 0);
             EXPECT_FLOAT_EQ(s->alpha, 0.5f);
             EXPECT_EQ(s->stencil_ref, 2);
             EXPECT_EQ(s->stencil_func, 3);
             // Freeing the stencil does not free its mesh, which stays in the entity list exactly
             // once.
             FreeStencil_(s);
             EXPECT_EQ(std::count(Entity::entity_list.begin(), Entity::entity_list.end(), m), 1);
         }},
        {"VoxelSpriteMaterial_ adds materials in order",
         [] {
             VoxelSprite* v = CreateVoxelSprite_(4, nullptr);
             // NewTexture_ puts the texture in no list, so the test owns it through unique_ptr.
             std::unique_ptr<Texture> t(NewTexture_());
             // Each material takes the next slot, so the first lands at index 0 and no_materials
             // becomes 1.
             VoxelSpriteMaterial_(v, t.get());
             EXPECT_EQ(v->no_materials, 1);
             EXPECT_EQ(v->materials[0], t.get());
         }},
    });
}

} // namespace
