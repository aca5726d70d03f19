#include "engine/core/WorldHooks.h"
#include "engine/core/Action.h"
#include "engine/core/Constraint.h"
#include "engine/core/Global.h"
#include "engine/core/RigidBody.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Texture.h"

namespace {
void AddTextureFilter(const char* text, int flags) { Texture::TextureFilter(text ? text : "", flags); }
} // namespace

void (*WorldHooks::update_emitters)() = nullptr;
void (*WorldHooks::update_actions)() = Action::UpdateActions;
void (*WorldHooks::update_entity_anim)(Entity*) = Global::UpdateAnimatedEntity;
void (*WorldHooks::update_constraints)() = Constraint::UpdateConstraints;
void (*WorldHooks::update_rigid_bodies)() = RigidBody::UpdateRigidBodies;
void (*WorldHooks::update_collisions)() = Global::UpdateCollisions;
void (*WorldHooks::update_shadows)(Camera*) = nullptr;
void (*WorldHooks::render_post_effects)() = nullptr;
bool (*WorldHooks::render_terrain)(Entity*, Camera*) = nullptr;
bool (*WorldHooks::place_sprite)(Entity*, Camera*) = Sprite::PlaceSprite;
void (*WorldHooks::batch_sprite)(Entity*, Camera*) = nullptr;
void (*WorldHooks::shader_turn_on)(Shader*, const float*, Surface*, const void*, Brush*) = nullptr;
void (*WorldHooks::shader_turn_off)(Shader*) = nullptr;
void (*WorldHooks::add_texture_filter)(const char*, int) = AddTextureFilter;
void (*WorldHooks::free_texture)(Texture*) = Texture::FreeListedTexture;

void WorldHooks::Restore() {
    update_emitters = nullptr;
    update_actions = Action::UpdateActions;
    update_entity_anim = Global::UpdateAnimatedEntity;
    update_constraints = Constraint::UpdateConstraints;
    update_rigid_bodies = RigidBody::UpdateRigidBodies;
    update_collisions = Global::UpdateCollisions;
    update_shadows = nullptr;
    render_post_effects = nullptr;
    render_terrain = nullptr;
    place_sprite = Sprite::PlaceSprite;
    batch_sprite = nullptr;
    shader_turn_on = nullptr;
    shader_turn_off = nullptr;
    add_texture_filter = AddTextureFilter;
    free_texture = Texture::FreeListedTexture;
}
