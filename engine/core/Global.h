#pragma once

class Pivot;
class Camera;
class Entity;
class Mesh;
class Shader;

/// The engine's static state. Members are in their binding order.
class Global {
public:
    static int width;
    static int height;
    static int mode;
    static int depth;
    static int rate;
    static float ambient_red;
    static float ambient_green;
    static float ambient_blue;
    static Shader* ambient_shader;
    static int vbo_enabled;
    static int vbo_min_tris;
    static int Shadows_enabled;
    static float anim_speed;
    static int fog_enabled;
    static Pivot* root_ent;
    static Camera* camera_in_use;
    static int alpha_enable;
    static int blend_mode;
    static int fx1;
    static int fx2;

    /// Sets the GL start state once the window and context exist.
    static void Graphics3D();
    /// The ambient light colour, 0 to 255 per channel; the renderers read it.
    static void AmbientLight(float red, float green, float blue);
    /// One frame's update: emitters, actions, animation, constraints, rigid bodies, then collisions.
    static void UpdateWorld(float speed = 1.0f);
    /// Draws every visible camera in order, then the shadows, then the post effects.
    static void RenderWorld();
    /// Frees the scene under the root pivot when entities is not 0 and every texture when textures is not 0;
    /// brushes has no effect. The root pivot itself stays.
    static void ClearWorld(int entities = 1, int brushes = 1, int textures = 1);
    /// The order of cam_list: true when a's order is higher than b's.
    static bool CompareCameraOrder(const Camera* a, const Camera* b);
    /// Marks the render-state caches unknown, so the next renderer sets the state it needs in full. Whoever
    /// changes blending, the blend function, the normal or colour arrays outside the renderers calls it.
    static void ResetRenderCaches();

    // Collision pairs and the collision pass (engine/collision/CollisionPass.cpp).
    /// Registers (or updates) the rule that src_type entities are stopped or slid by des_type entities.
    static void Collisions(int src_type, int des_type, int method, int response);
    static void ClearCollisions();
    /// The collision pass of a frame: every pair's sources swept against its destinations, then the dynamic stage.
    static void UpdateCollisions();
    static void ClearImpacts();
    /// Moves every source that recorded impacts back to its last resolved position; true when any moved.
    static bool RepositionCollided(bool record_old, bool second_flag);

    /// One animation step of mesh: poses it at its current time (or blends a running transition), then
    /// advances the time by its mode.
    static void UpdateEntityAnim(Mesh* mesh);
    /// Steps entity as the world update does: only a mesh whose anim is set and whose anim_update is 1.
    static void UpdateAnimatedEntity(Entity* entity);
};
