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

    /// One animation step of mesh: poses it at its current time (or blends a running transition), then
    /// advances the time by its mode.
    static void UpdateEntityAnim(Mesh* mesh);
    /// Steps entity as the world update does: only a mesh whose anim is set and whose anim_update is 1.
    static void UpdateAnimatedEntity(Entity* entity);
};
