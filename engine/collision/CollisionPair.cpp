/*
 * Static storage of the pair rules, the per-type entity lists and the impact holders, plus the
 * removal of a freed entity from every holder's impacts.
 */
#include "engine/collision/CollisionPair.h"
#include "engine/core/Entity.h"

#include <algorithm>

std::list<CollisionPair*> CollisionPair::cp_list;
std::list<Entity*> CollisionPair::ent_lists[COLLISION_TYPES];
std::set<Entity*> CollisionPair::impact_holders;

void CollisionPair::ForgetEntity(Entity* entity) {
    impact_holders.erase(entity);
    for (Entity* holder : impact_holders) {
        auto& impacts = holder->collision;
        int dropped_counted = 0;
        for (size_t k = 0; k < impacts.size();) {
            if (impacts[k]->ent != entity) {
                ++k;
                continue;
            }
            // An impact whose index is below no_collisions counts toward it. k stays put because
            // the erase shifts the next impact into place.
            if (static_cast<int>(k) < holder->no_collisions) ++dropped_counted;
            delete impacts[k];
            impacts.erase(impacts.begin() + static_cast<std::ptrdiff_t>(k));
        }
        holder->no_collisions = std::max(0, holder->no_collisions - dropped_counted);
    }
}
