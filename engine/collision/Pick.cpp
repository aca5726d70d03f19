#include "engine/collision/Pick.h"

std::list<Entity*> Pick::ent_list;
float Pick::picked_x = 0, Pick::picked_y = 0, Pick::picked_z = 0;
float Pick::picked_nx = 0, Pick::picked_ny = 0, Pick::picked_nz = 0;
float Pick::picked_time = 0;
Entity* Pick::picked_ent = nullptr;
Surface* Pick::picked_surface = nullptr;
int Pick::picked_triangle = 0;
