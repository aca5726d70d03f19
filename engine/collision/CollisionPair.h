#pragma once
#include <list>
#include <set>

class Entity;
class Surface;

/// One contact recorded by the collision pass on the moving entity.
struct CollisionImpact {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float time = 0;
    Entity* ent = nullptr;
    Surface* surf = nullptr;
    int tri = 0;
};

/// Number of collision types: 0 (none) to 99.
inline constexpr int COLLISION_TYPES = 100;

/// One collision rule: entities of src_type are stopped or slid by entities of des_type.
class CollisionPair {
public:
    int src_type = 0;
    int des_type = 0;
    int col_method = 0;
    int response = 0;

    static std::list<CollisionPair*> cp_list;
    /// One entity list per collision type; an entity is on the list of its collision_type when it is not 0.
    static std::list<Entity*> ent_lists[COLLISION_TYPES];
    /// Entities that have held impacts since they were last checked; impacts may name other entities.
    static std::set<Entity*> impact_holders;

    /// True for a collision type that has a list (0 to 99).
    static bool ValidType(int type) { return type >= 0 && type < COLLISION_TYPES; }
    /// Drops every impact that names entity, so nothing points at it once it is freed.
    static void ForgetEntity(Entity* entity);
};
