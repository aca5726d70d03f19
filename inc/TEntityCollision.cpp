// The entity's collision and pick settings, and the queries of the last collision pass and picks.
#include "engine/api/Functions.h"
#include "inc/TEntity.h"
#include "inc/TPick.h"
#include "inc/TSurface.h"

void TEntity::EntityRadius(float rad_x, float rad_y) {
    EntityRadius_(Self("TEntity.EntityRadius"), rad_x, rad_y);
}

void TEntity::EntityBox(float x, float y, float z, float w, float h, float d) {
    EntityBox_(Self("TEntity.EntityBox"), x, y, z, w, h, d);
}

void TEntity::EntityType(int type_no, int recursive) {
    // Any non-zero recursive, such as 2, is passed as the flag true.
    EntityType_(Self("TEntity.EntityType"), type_no, static_cast<FlatFlag>(recursive != 0));
}

int TEntity::GetEntityType() {
    return GetEntityType_(Self("TEntity.GetEntityType"));
}

void TEntity::ResetEntity() {
    ResetEntity_(Self("TEntity.ResetEntity"));
}

void TEntity::EntityPickMode(int pick_mode_no, int obscurer_flag) {
    Entity* self = Self("TEntity.EntityPickMode");
    // This is read before the engine call: pick_mode points at the live engine field, which shows
    // the new mode afterwards. An unbound field counts as not listed.
    const bool was_listed = pick_mode && *pick_mode != 0;
    EntityPickMode_(self, pick_mode_no, static_cast<FlatFlag>(obscurer_flag != 0));
    if (pick_mode_no != 0) {
        // Only what the engine appended: an entity already pickable is not listed again.
        TPick::CatchUp();
    } else if (was_listed) {
        // Dropping a listed entity also steps the mirror cursor back, so it keeps counting the
        // mirrored entries: with ent_list_id 5 and the entity found, it becomes 4; a miss or a
        // cursor already at 0 leaves it as it is.
        if (TPick::ent_list.Remove(this) && TPick::ent_list_id > 0) --TPick::ent_list_id;
    }
}

std::shared_ptr<TEntity> TEntity::EntityCollided(int type_no) {
    // GetObject only looks up the registry: an engine entity with no wrapper yet comes back as
    // Null rather than being wrapped.
    return GetObject(EntityCollided_(Self("TEntity.EntityCollided"), type_no));
}

int TEntity::CountCollisions() {
    return CountCollisions_(Self("TEntity.CountCollisions"));
}

float TEntity::CollisionX(int index) {
    return CollisionX_(Self("TEntity.CollisionX"), index);
}

float TEntity::CollisionY(int index) {
    return CollisionY_(Self("TEntity.CollisionY"), index);
}

float TEntity::CollisionZ(int index) {
    return CollisionZ_(Self("TEntity.CollisionZ"), index);
}

float TEntity::CollisionNX(int index) {
    return CollisionNX_(Self("TEntity.CollisionNX"), index);
}

float TEntity::CollisionNY(int index) {
    return CollisionNY_(Self("TEntity.CollisionNY"), index);
}

float TEntity::CollisionNZ(int index) {
    return CollisionNZ_(Self("TEntity.CollisionNZ"), index);
}

float TEntity::CollisionTime(int index) {
    return CollisionTime_(Self("TEntity.CollisionTime"), index);
}

std::shared_ptr<TEntity> TEntity::CollisionEntity(int index) {
    return GetObject(CollisionEntity_(Self("TEntity.CollisionEntity"), index));
}

std::shared_ptr<TSurface> TEntity::CollisionSurface(int index) {
    return TSurface::GetObject(CollisionSurface_(Self("TEntity.CollisionSurface"), index));
}

int TEntity::CollisionTriangle(int index) {
    return CollisionTriangle_(Self("TEntity.CollisionTriangle"), index);
}

std::shared_ptr<TEntity> TEntity::EntityPick(float Range) {
    // The hit is looked up the same way as in EntityCollided, so an unwrapped hit reads as Null.
    return GetObject(EntityPick_(Self("TEntity.EntityPick"), Range));
}

std::shared_ptr<TEntity> TEntity::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
    // Self is called only for its check: a freed receiver still raises the null-object error,
    // though the line pick ignores it.
    Self("TEntity.LinePick");
    return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}

int TEntity::EntityVisible(const std::shared_ptr<TEntity>& src_ent, const std::shared_ptr<TEntity>& dest_ent) {
    // The receiver is checked the same way as in LinePick; src_ent and dest_ent go on to TPick
    // unchecked here.
    Self("TEntity.EntityVisible");
    return TPick::EntityVisible(src_ent, dest_ent);
}
