#pragma once
#include <vector>

class Brush;
class Camera;
class Entity;
class Shader;
class Surface;
class Texture;

/// The points where the world passes hand work to parts of the engine that live elsewhere: particle
/// emitters, actions, animation, constraints, rigid bodies, collisions, shadows, post effects, terrains,
/// sprites and textures. Global's passes and the camera walk call them at fixed places in a fixed order; an
/// empty hook is skipped. Each part installs its function in WorldHooks.cpp, so every seam is seen in one place.
struct WorldHooks {
    // Global::UpdateWorld, in call order.
    static void (*update_emitters)();
    static void (*update_actions)();
    /// One animated mesh of animate_list, advanced by Global::anim_speed.
    static void (*update_entity_anim)(Entity* mesh);
    static void (*update_constraints)();
    static void (*update_rigid_bodies)();
    static void (*update_collisions)();

    // Global::RenderWorld, after every camera has drawn its scene.
    static void (*update_shadows)(Camera* camera);
    static void (*render_post_effects)();

    // The camera's walk over the scene.
    /// True when entity is a terrain; a visible one has drawn itself for camera by then.
    static bool (*render_terrain)(Entity* entity, Camera* camera);
    /// Called for each visible mesh in the frustum. True when it was a sprite that went into a particle batch
    /// and must not be listed; a sprite that is drawn as a mesh has been turned towards camera by then.
    static bool (*place_sprite)(Entity* mesh, Camera* camera);
    /// A sprite drawn as a point: adds its world position and colour to the particle batch of its texture,
    /// blend and order.
    static void (*batch_sprite)(Entity* sprite, Camera* camera);

    // Shader materials, around each surface drawn with one.
    /// Makes the material's program current and sets its parameters and textures for one draw. model is the
    /// entity's world matrix (16 floats); vertices an interleaved vertex array or null; brush the entity's.
    static void (*shader_turn_on)(Shader* material, const float* model, Surface* surface, const void* vertices,
                                  Brush* brush);
    static void (*shader_turn_off)(Shader* material);

    // Freeing: records outside the freed object's own part that name it drop it.
    /// An entity is being freed.
    static void (*forget_entity)(Entity* entity);
    /// These surfaces are being destroyed; the list is sorted by address.
    static void (*forget_surfaces)(const std::vector<Surface*>& gone);
    /// A texture is being freed.
    static void (*forget_texture)(Texture* texture);
    /// A shader material is being freed; the surfaces of meshes and the ambient shader are cleared by then.
    static void (*forget_shader)(Shader* material);

    // Display start and scene clearing.
    static void (*add_texture_filter)(const char* text, int flags);
    /// Frees a texture and takes it off the texture lists.
    static void (*free_texture)(Texture* texture);

    /// Puts every hook back to the engine's own function (or none).
    static void Restore();
};
