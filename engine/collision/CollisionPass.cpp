// The collision pass: pair registration, the main sweep of every source against its destinations, and the
// dynamic stage in which moving destinations carry their sources along.
#include "engine/collision/CollisionPass.h"
#include "engine/collision/Collision.h"
#include "engine/collision/CollisionPair.h"
#include "engine/collision/EntityCollider.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/PrintMessage.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {
// The entity's world position in API space: the translation row of its GL-order matrix with z
// negated, as FromGLMatrix does.
Vector WorldPosition(const Entity* e) {
    return {e->mat.grid[3][0], e->mat.grid[3][1], -e->mat.grid[3][2]};
}

// Deletes the impacts the entity owns and zeroes its count; the entity stays in impact_holders.
void ClearEntityImpacts(Entity* e) {
    for (CollisionImpact* impact : e->collision)
        delete impact;
    e->collision.clear();
    e->no_collisions = 0;
}

// A new impact from the last-hit record, naming the destination that was hit.
CollisionImpact* NewImpact(Entity* hit, const Vector& point, const Vector& normal) {
    auto* impact = new CollisionImpact();
    impact->x = point.x;
    impact->y = point.y;
    impact->z = point.z;
    impact->nx = normal.x;
    impact->ny = normal.y;
    impact->nz = normal.z;
    impact->time = CollisionHitTime();
    impact->ent = hit;
    // The hit record numbers surfaces from 1; a destination that is not a mesh gives a null
    // surface.
    impact->surf = EntityHitSurface(hit, CollisionHitSurface());
    impact->tri = CollisionHitTriangle();
    return impact;
}

// Records the entity as a holder so ForgetEntity can later strike impacts naming a freed
// destination.
void AddImpact(Entity* source, CollisionImpact* impact, bool newest_first) {
    if (newest_first)
        source->collision.insert(source->collision.begin(), impact);
    else
        source->collision.push_back(impact);
    ++source->no_collisions;
    CollisionPair::impact_holders.insert(source);
}

Vector LastImpact() {
    return {CollisionImpactX(), CollisionImpactY(), CollisionImpactZ()};
}
Vector LastNormal() {
    return {CollisionNormalX(), CollisionNormalY(), CollisionNormalZ()};
}

// Sweeps one source from its previous position to where it is now against the pair's destinations.
void SweepSource(Entity* s, const CollisionPair& pair, const std::list<Entity*>& destinations) {
    // The move runs from the stored old position to where the entity stands now, as an ellipsoid
    // with radius_x on x and z.
    CollisionInfo info(WorldPosition(s), {s->old_x, s->old_y, s->old_z}, {s->radius_x, s->radius_y, s->radius_x});
    // Each round tests the step against every destination into one Collision, which takes only
    // contacts no later than its own, so hit ends as the earliest contact's owner.
    for (;;) {
        Collision collision;
        Entity* hit = nullptr;
        for (Entity* d : destinations) {
            if (d == s || d->Hidden()) continue;
            // A dynamic destination is met where it stood before its move; UpdateDynamicCollisions
            // handles its motion afterwards.
            const Transform transform = EntityTransform(d->dynamic == 1 ? d->old_mat : d->mat);
            if (pair.col_method != COLLISION_METHOD_POLYGON)
                info.SetDestShape(d->radius_x, d->box_x, d->box_y, d->box_z, d->box_x + d->box_w, d->box_y + d->box_h,
                                  d->box_z + d->box_d);
            // Only polygon tests read a tree; the others would only build one for nothing.
            MeshCollider* tree = pair.col_method == COLLISION_METHOD_POLYGON ? EntityColTree(d, info) : nullptr;
            if (info.HitTest(collision, transform, tree, pair.col_method)) hit = d;
        }
        if (!hit) break;
        const bool more = info.CollisionResponse(collision, pair.response);
        // An impact is recorded for every accepted contact, including the one that ends the move,
        // newest first.
        AddImpact(s, NewImpact(hit, LastImpact(), LastNormal()), true);
        if (!more) break;
    }
    // With no hit at all the entity is not repositioned.
    if (info.CollisionFinal()) {
        s->new_x = CollisionFinalX();
        s->new_y = CollisionFinalY();
        s->new_z = CollisionFinalZ();
        s->PositionEntity(s->new_x, s->new_y, s->new_z, true);
    }
}

// Carries a source along with a moving destination it touches.
void SweepWithMovingDestination(Entity* s, Entity* d, int response) {
    const Transform now_tf = EntityTransform(d->mat);
    const Transform old_tf = EntityTransform(d->old_mat);
    MMatrix now_inv, old_inv;
    // A singular placement, now or before, cannot take the source into the destination's space, so
    // the source is not carried.
    if (!now_tf.m.Inverse(now_inv) || !old_tf.m.Inverse(old_inv)) return;

    // Each position is taken relative to the destination's translation and matrix at that same
    // time, so a destination that moved or turned sees the source move relative to it.
    const Vector now = WorldPosition(s) - now_tf.v;
    const Vector before = Vector(s->old_x, s->old_y, s->old_z) - Vector(d->old_x, d->old_y, d->old_z);
    const Vector p_new = now_inv * now;
    const Vector p_old = old_inv * before;

    // The destination's per-axis scale turns the source's sphere into an ellipsoid in its space:
    // radius 1 against an x scale of 2 becomes 0.5 on x.
    const float sx = Length(now_tf.m.i), sy = Length(now_tf.m.j), sz = Length(now_tf.m.k);
    if (sx == 0 || sy == 0 || sz == 0) return;
    const float r = s->radius_x;
    CollisionInfo info(p_new, p_old, {r / sx, r / sy, r / sz});
    info.line_local = true;
    // The positions were rounded in the world, by up to a float step on each axis there, before they were brought
    // into the destination's space: that rounding comes along each of its axes through the inverse.
    info.CarryWorldRounding(now_inv, WorldPosition(s), Vector(s->old_x, s->old_y, s->old_z));
    MeshCollider* tree = EntityColTree(d, info);
    // Only a polygon tree is tested here; a destination with none carries nothing.
    if (!tree) return;

    // The line is already in the destination's space, so the destination sits at the identity.
    const Transform identity;
    for (;;) {
        Collision collision;
        if (!info.HitTest(collision, identity, tree, COLLISION_METHOD_POLYGON)) break;
        if (!info.CollisionResponse(collision, response)) break;
    }
    if (!info.CollisionFinal()) return;

    // The final position goes back to the world through the current placement.
    const Vector world = now_tf * Vector(CollisionFinalX(), CollisionFinalY(), CollisionFinalZ());
    // The normal keeps the destination's scale, as the impact has always reported it.
    AddImpact(s, NewImpact(d, now_tf * LastImpact(), now_tf.m * LastNormal()), false);
    s->new_x = world.x;
    s->new_y = world.y;
    s->new_z = world.z;
    s->PositionEntity(world.x, world.y, world.z, true);
}

bool PairHasEntities(const CollisionPair& pair) {
    return !CollisionPair::ent_lists[pair.src_type].empty() && !CollisionPair::ent_lists[pair.des_type].empty();
}
} // namespace

// Types outside 0 to 99 have no entity list and are rejected. A pair with the same two types is
// updated in place, so each ordered pair appears once.
void Global::Collisions(int src_type, int des_type, int method, int response) {
    if (!CollisionPair::ValidType(src_type) || !CollisionPair::ValidType(des_type)) {
        PrintMessage("Collisions: collision types %d and %d must be 0 to 99, ignored", src_type, des_type);
        return;
    }
    for (CollisionPair* pair : CollisionPair::cp_list) {
        if (pair->src_type == src_type && pair->des_type == des_type) {
            pair->col_method = method;
            pair->response = response;
            return;
        }
    }
    auto* pair = new CollisionPair();
    pair->src_type = src_type;
    pair->des_type = des_type;
    pair->col_method = method;
    pair->response = response;
    CollisionPair::cp_list.push_back(pair);
}

// Frees every pair; the entity lists and recorded impacts stay.
void Global::ClearCollisions() {
    for (CollisionPair* pair : CollisionPair::cp_list)
        delete pair;
    CollisionPair::cp_list.clear();
}

void Global::UpdateCollisions() {
    // A source in several pairs is cleared once, before its first sweep, so impacts from all its
    // pairs add up. A hidden source is cleared but not swept.
    std::unordered_set<Entity*> cleared;
    for (const CollisionPair* pair : CollisionPair::cp_list) {
        if (!PairHasEntities(*pair)) continue;
        for (Entity* s : CollisionPair::ent_lists[pair->src_type]) {
            if (cleared.insert(s).second) ClearEntityImpacts(s);
            if (s->Hidden()) continue;
            SweepSource(s, *pair, CollisionPair::ent_lists[pair->des_type]);
        }
    }
    UpdateDynamicCollisions();
}

// Runs after the main sweep and considers only destinations with dynamic set to 1.
void UpdateDynamicCollisions() {
    for (const CollisionPair* pair : CollisionPair::cp_list) {
        if (!PairHasEntities(*pair)) continue;
        for (Entity* s : CollisionPair::ent_lists[pair->src_type]) {
            if (s->Hidden()) continue;
            for (Entity* d : CollisionPair::ent_lists[pair->des_type]) {
                if (d == s || d->dynamic != 1 || d->Hidden()) continue;
                SweepWithMovingDestination(s, d, pair->response);
            }
        }
    }
}

// A source in several pairs is simply cleared again.
void Global::ClearImpacts() {
    for (const CollisionPair* pair : CollisionPair::cp_list)
        for (Entity* s : CollisionPair::ent_lists[pair->src_type])
            ClearEntityImpacts(s);
}

// Moves each source that holds impacts to its stored new position, first saving its current world
// position as old when record_old is set. Returns true when any source moved.
bool Global::RepositionCollided(bool record_old, bool) {
    bool moved = false;
    for (const CollisionPair* pair : CollisionPair::cp_list) {
        for (Entity* s : CollisionPair::ent_lists[pair->src_type]) {
            if (s->no_collisions == 0) continue;
            if (record_old) {
                const Vector p = WorldPosition(s);
                s->old_x = p.x;
                s->old_y = p.y;
                s->old_z = p.z;
            }
            s->PositionEntity(s->new_x, s->new_y, s->new_z);
            moved = true;
        }
    }
    return moved;
}

// The comparison is exact: any change of the world position from old_x, old_y, old_z counts.
bool EntityMoved(const Entity* e) {
    const Vector p = WorldPosition(e);
    return p.x != e->old_x || p.y != e->old_y || p.z != e->old_z;
}
