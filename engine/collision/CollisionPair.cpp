#include "engine/collision/CollisionPair.h"

std::list<CollisionPair*> CollisionPair::cp_list;
std::list<Entity*> CollisionPair::ent_lists[COLLISION_TYPES];
