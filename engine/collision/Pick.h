#pragma once
#include <list>

class Camera;
class Entity;
class Surface;

/// The pickable entities and the result of the last pick.
class Pick {
public:
    static std::list<Entity*> ent_list;
    static float picked_x, picked_y, picked_z;
    static float picked_nx, picked_ny, picked_nz;
    static float picked_time;
    static Entity* picked_ent;
    static Surface* picked_surface;
    static int picked_triangle;

    /// Picks along the ray through window point (wx, wy) of the camera's last update, near plane to far plane.
    /// Window y runs up from the bottom of the window, as for unprojection.
    static Entity* CameraPick(Camera* camera, float wx, float wy);
    /// Picks along the entity's local +z axis for range local units.
    static Entity* EntityPick(Entity* entity, float range);
    /// Picks from (x, y, z) along (dx, dy, dz), the line thickened into a sphere of radius.
    static Entity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);
    /// True when nothing pickable other than dest lies between the two entities; earlier results are kept.
    static bool EntityVisible(Entity* src, Entity* dest);

    static float PickedX() { return picked_x; }
    static float PickedY() { return picked_y; }
    static float PickedZ() { return picked_z; }
    static float PickedNX() { return picked_nx; }
    static float PickedNY() { return picked_ny; }
    static float PickedNZ() { return picked_nz; }
    static float PickedTime() { return picked_time; }
    static Entity* PickedEntity() { return picked_ent; }
    static Surface* PickedSurface() { return picked_surface; }
    static int PickedTriangle() { return picked_triangle; }
};

/// The nearest pickable entity hit by a sphere of radius moving from (x0, y0, z0) to (x1, y1, z1), in world
/// space; null when none. Fills the Pick results on a hit.
Entity* PickCore(float x0, float y0, float z0, float x1, float y1, float z1, float radius);
