/*
 * Casts a line, or a sphere swept along it, against the pickable entities and keeps the result of
 * the last pick in Pick's static fields. CameraPick, EntityPick, LinePick and EntityVisible each
 * turn their input into two world-space end points and pass them to PickCore. PickCore tests each
 * visible entity whose pick mode is nonzero. It copies the impact point, normal, time, surface and
 * triangle from the collision state once, after the loop. EntityVisible saves and restores those
 * fields, so checking visibility leaves the last pick's results in place.
 */
#include "engine/collision/Pick.h"
#include "engine/collision/Collision.h"
#include "engine/collision/EntityCollider.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"

#include <cmath>

std::list<Entity*> Pick::ent_list;
float Pick::picked_x = 0, Pick::picked_y = 0, Pick::picked_z = 0;
float Pick::picked_nx = 0, Pick::picked_ny = 0, Pick::picked_nz = 0;
float Pick::picked_time = 0;
Entity* Pick::picked_ent = nullptr;
Surface* Pick::picked_surface = nullptr;
int Pick::picked_triangle = 0;

Entity* PickCore(float x0, float y0, float z0, float x1, float y1, float z1, float radius) {
    // Kept for the life of the program: terrains read the pick line from it to build their trees.
    static CollisionInfo info;

    // Reset first so that a miss or non-finite input leaves picked_ent null and picked_time at 1,
    // the far end of the line; the other results keep their old values.
    Pick::picked_ent = nullptr;
    Pick::picked_time = 1.0f;
    for (float v : {x0, y0, z0, x1, y1, z1, radius})
        if (!std::isfinite(v)) return nullptr; // a broken line picks nothing
    const Line line({x0, y0, z0}, {x1 - x0, y1 - y0, z1 - z0});
    info.coll_line = line;
    info.radius = radius;

    Collision collision;
    for (Entity* e : Pick::ent_list) {
        if (e->pick_mode == 0 || e->Hidden()) continue;
        const Transform transform = EntityTransform(e->mat);
        // Modes other than polygon test against the entity's radius and box; polygon mode tests
        // against the tree that EntityColTree builds from info.
        if (e->pick_mode != COLLISION_METHOD_POLYGON)
            info.SetDestShape(e->radius_x, e->box_x, e->box_y, e->box_z, e->box_x + e->box_w, e->box_y + e->box_h,
                              e->box_z + e->box_d);
        MeshCollider* tree = e->pick_mode == COLLISION_METHOD_POLYGON ? EntityColTree(e, info) : nullptr;
        // Any later entity that PickTest reports as a hit replaces an earlier one, so which entity
        // wins depends on how PickTest weighs hits against the shared collision.
        if (info.PickTest(line, radius, collision, transform, tree, e->pick_mode)) Pick::picked_ent = e;
    }
    if (!Pick::picked_ent) return nullptr;

    Pick::picked_x = CollisionImpactX();
    Pick::picked_y = CollisionImpactY();
    Pick::picked_z = CollisionImpactZ();
    Pick::picked_nx = CollisionNormalX();
    Pick::picked_ny = CollisionNormalY();
    Pick::picked_nz = CollisionNormalZ();
    Pick::picked_time = CollisionHitTime();
    Pick::picked_surface = EntityHitSurface(Pick::picked_ent, CollisionHitSurface());
    Pick::picked_triangle = CollisionHitTriangle();
    return Pick::picked_ent;
}

Entity* Pick::CameraPick(Camera* camera, float wx, float wy) {
    camera->project_enabled = 1;
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    const float* view = camera->mod_mat.data();
    const float* proj = camera->proj_mat.data();
    // A camera whose viewport has no area, or whose matrices cannot be inverted, gives no line to pick along.
    if (camera->viewport[2] == 0 || camera->viewport[3] == 0 ||
        !UnProjectPoint(wx, wy, 0, view, proj, camera->viewport, &x0, &y0, &z0) ||
        !UnProjectPoint(wx, wy, 1, view, proj, camera->viewport, &x1, &y1, &z1)) {
        // Matches PickCore's reset when no line can be formed.
        picked_ent = nullptr;
        picked_time = 1.0f;
        return nullptr;
    }
    // The z of both unprojected points is negated before world-space picking; radius 0 makes this
    // a thin ray.
    return PickCore(x0, y0, -z0, x1, y1, -z1, 0);
}

Entity* Pick::EntityPick(Entity* entity, float range) {
    Entity::TFormPoint(0, 0, 0, entity, nullptr);
    const float x0 = Entity::TFormedX(), y0 = Entity::TFormedY(), z0 = Entity::TFormedZ();
    // The end lies range units along local +z; for example, range 10 is local (0, 0, 10) carried
    // into world space.
    Entity::TFormPoint(0, 0, range, entity, nullptr);
    return PickCore(x0, y0, z0, Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ(), 0);
}

Entity* Pick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
    // The end is start plus direction, so a hit time of 0.5 lies halfway along (dx, dy, dz).
    return PickCore(x, y, z, x + dx, y + dy, z + dz, radius);
}

bool Pick::EntityVisible(Entity* src, Entity* dest) {
    // Saved before PickCore overwrites them.
    const float saved[7] = {picked_x, picked_y, picked_z, picked_nx, picked_ny, picked_nz, picked_time};
    Entity* const saved_ent = picked_ent;
    Surface* const saved_surface = picked_surface;
    const int saved_triangle = picked_triangle;

    Entity* hit = PickCore(src->EntityX(true), src->EntityY(true), src->EntityZ(true), dest->EntityX(true),
                           dest->EntityY(true), dest->EntityZ(true), 0);

    picked_x = saved[0];
    picked_y = saved[1];
    picked_z = saved[2];
    picked_nx = saved[3];
    picked_ny = saved[4];
    picked_nz = saved[5];
    picked_time = saved[6];
    picked_ent = saved_ent;
    picked_surface = saved_surface;
    picked_triangle = saved_triangle;
    // Visible when nothing was hit or the entity hit is dest itself; an entity that is not
    // pickable never blocks the line.
    return hit == nullptr || hit == dest;
}
