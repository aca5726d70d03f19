/*
 * Gives each WorldHooks hook its starting function, pointing it at the part of the engine that
 * does that work. Two local adapters stand in where one call is not enough: one passes a freed
 * entity to each effect holder that may name it, the other passes a freed material to terrains
 * and, when built in, to post effects. Restore writes the same set back, so code that swapped a
 * hook can return it to the engine's default.
 */
#include "engine/core/WorldHooks.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Action.h"
#include "engine/core/Constraint.h"
#include "engine/core/Global.h"
#include "engine/core/RigidBody.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/PostFX.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Stencil.h"
#include "engine/geometry/Texture.h"

namespace {
// A null text is passed on as an empty string, so the texture filter always receives a valid
// string.
void AddTextureFilter(const char* text, int flags) {
    Texture::TextureFilter(text ? text : "", flags);
}

// Installed as forget_entity; each call drops that part's references to entity, and post-effect
// cameras are asked only in builds that have post effects.
void ForgetEntityInEffects(Entity* entity) {
    Shader::ForgetEntity(entity);
    ParticleEmitter::ForgetEntity(entity);
    ParticleBatch::ForgetBatch(entity);
    ShadowObject::ForgetEntity(entity);
    Stencil::ForgetEntity(entity);
    Terrain::ForgetEntity(entity);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision had no post effects.
    PostFX::ForgetCamera(entity);
#endif
}

// Every holder of a material outside the meshes' surfaces and the ambient shader lets go of it here.
void ForgetShaderInEffects([[maybe_unused]] Shader* material) {
    Terrain::ForgetShader(material);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision had no post effects.
    PostFX::ForgetShader(material);
#endif
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no post effects.
constexpr void (*kRenderPostEffects)() = PostFX::RenderPostEffects;
#else
// Without post effects the hook starts empty, and its callers skip an empty hook.
constexpr void (*kRenderPostEffects)() = nullptr;
#endif
} // namespace

// Starting values; Restore assigns these same functions, so a hook added here needs a matching
// line there.
void (*WorldHooks::update_emitters)() = ParticleEmitter::UpdateEmitters;
void (*WorldHooks::update_actions)() = Action::UpdateActions;
void (*WorldHooks::update_entity_anim)(Entity*) = Global::UpdateAnimatedEntity;
void (*WorldHooks::update_constraints)() = Constraint::UpdateConstraints;
void (*WorldHooks::update_rigid_bodies)() = RigidBody::UpdateRigidBodies;
void (*WorldHooks::update_collisions)() = Global::UpdateCollisions;
void (*WorldHooks::update_shadows)(Camera*) = ShadowObject::Update;
void (*WorldHooks::render_post_effects)() = kRenderPostEffects;
bool (*WorldHooks::render_terrain)(Entity*, Camera*) = Terrain::RenderTerrain;
bool (*WorldHooks::place_sprite)(Entity*, Camera*) = Sprite::PlaceSprite;
void (*WorldHooks::batch_sprite)(Entity*, Camera*) = ParticleBatch::BatchSprite;
void (*WorldHooks::shader_turn_on)(Shader*, const float*, Surface*, const void*, Brush*) = ShaderHooks::TurnOn;
void (*WorldHooks::shader_turn_off)(Shader*) = ShaderHooks::TurnOff;
void (*WorldHooks::forget_entity)(Entity*) = ForgetEntityInEffects;
void (*WorldHooks::forget_surfaces)(const std::vector<Surface*>&) = Shader::ForgetSurfaces;
void (*WorldHooks::forget_texture)(Texture*) = Shader::ForgetTexture;
void (*WorldHooks::forget_shader)(Shader*) = ForgetShaderInEffects;
void (*WorldHooks::add_texture_filter)(const char*, int) = AddTextureFilter;
void (*WorldHooks::free_texture)(Texture*) = Texture::FreeListedTexture;

// Reassigns all nineteen hooks to the values they start with, including the empty post-effect hook
// when that part is not built in.
void WorldHooks::Restore() {
    update_emitters = ParticleEmitter::UpdateEmitters;
    update_actions = Action::UpdateActions;
    update_entity_anim = Global::UpdateAnimatedEntity;
    update_constraints = Constraint::UpdateConstraints;
    update_rigid_bodies = RigidBody::UpdateRigidBodies;
    update_collisions = Global::UpdateCollisions;
    update_shadows = ShadowObject::Update;
    render_post_effects = kRenderPostEffects;
    render_terrain = Terrain::RenderTerrain;
    place_sprite = Sprite::PlaceSprite;
    batch_sprite = ParticleBatch::BatchSprite;
    shader_turn_on = ShaderHooks::TurnOn;
    shader_turn_off = ShaderHooks::TurnOff;
    forget_entity = ForgetEntityInEffects;
    forget_surfaces = Shader::ForgetSurfaces;
    forget_texture = Shader::ForgetTexture;
    forget_shader = ForgetShaderInEffects;
    add_texture_filter = AddTextureFilter;
    free_texture = Texture::FreeListedTexture;
}
