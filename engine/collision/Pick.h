#pragma once
#include <list>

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
};
