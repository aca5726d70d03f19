/*
 * Keeps the entity tree and the engine-wide lists that entities sit in (all entities, animated
 * ones, each collision type, pickable ones, the render list), plus each entity's brush, collision
 * and pick settings. Children hang off child_list with parent pointing back, and a parentless
 * entity sits in the root pivot's child list. Freeing runs through FreeScope: the first entity
 * freed collects and unlists its whole subtree in one pass, each FreeEntity in the recursion then
 * clears its own references, and deferred surface and bone cleanup runs once when that outermost
 * scope closes. Copying goes bottom-up through CopyEntityPart, which attaches and lists the copy
 * before recomputing its matrices.
 */
#include "engine/core/Entity.h"
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/core/Action.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Constraint.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/core/PrintMessage.h"
#include "engine/core/RigidBody.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"

#include <cstdlib>
#include <utility>

// CopyEntityPart appends to this list and UnlistSubtree removes from it in bulk.
std::list<Entity*> Entity::entity_list;
std::list<Entity*> Entity::animate_list;
// Results of the last TFormPoint, TFormVector or TFormNormal, in API space; each call overwrites
// all three.
float Entity::tformed_x = 0;
float Entity::tformed_y = 0;
float Entity::tformed_z = 0;
// Null outside a free; FreeScope points it at the running batch and restores the outer one when
// its scope ends.
Entity::FreeBatch* Entity::freeing = nullptr;

// ---------------------------------------------------------------- hierarchy

void Entity::AddParent(Entity* p) {
    // The new entity starts from a copy of the parent's world matrix; its own local transform is
    // applied later by MQ_Update.
    parent = p;
    if (p) {
        mat.Overwrite(p->mat);
        p->child_list.push_back(this);
    } else {
        // A parentless entity is still a child of the root pivot, so walks from the root reach it,
        // while parent stays null.
        Global::root_ent->child_list.push_back(this);
    }
}

void Entity::DetachFromParent() {
    // Mirrors AddParent: a null parent means the root pivot's list, and when root_ent is null as
    // well there is nothing to leave.
    Entity* holder = parent ? parent : static_cast<Entity*>(Global::root_ent);
    if (holder) holder->child_list.remove(this);
}

int Entity::CountChildren() const {
    return static_cast<int>(child_list.size());
}

Entity* Entity::GetChild(int n) const {
    // Counting starts at 1, and std::advance makes this linear in n.
    if (n < 1 || n > CountChildren()) return nullptr;
    auto it = child_list.begin();
    std::advance(it, n - 1);
    return *it;
}

Entity* Entity::FindChild(const std::string& child_name) const {
    for (Entity* child : child_list) {
        if (child->name == child_name) return child;
        // Pre-order: a child's own subtree is searched before its later siblings.
        if (Entity* found = child->FindChild(child_name)) return found;
    }
    return nullptr;
}

// Returns start plus the number of descendants, because each child adds one and passes the running
// total down. Example: one child with one grandchild and start 0: the child is called with 1, the
// grandchild with 2, so 2 is returned.
int Entity::CountAllChildren(int start) const {
    int count = start;
    for (const Entity* child : child_list)
        count = child->CountAllChildren(count + 1);
    return count;
}

Entity* Entity::GetChildFromAll(int n, int* counter, Entity* from) {
    if (!from) from = this;
    for (Entity* child : from->child_list) {
        // *counter keeps counting across recursion levels, so n is a position in the full
        // pre-order walk of from's subtree; when n is never reached, *counter ends at the
        // descendant count.
        ++*counter;
        if (*counter == n) return child;
        if (Entity* found = GetChildFromAll(n, counter, child)) return found;
    }
    return nullptr;
}

bool Entity::IsSelfOrDescendant(const Entity* candidate) const {
    // Walks up from candidate, so the cost is the depth of candidate rather than the size of this
    // subtree.
    for (const Entity* e = candidate; e; e = e->parent)
        if (e == this) return true;
    return false;
}

bool Entity::IsHiddenChain(const Entity* e) {
    // Any hidden ancestor hides e; only the value 1 counts as hidden.
    for (; e; e = e->parent)
        if (e->hide == 1) return true;
    return false;
}

namespace {
// The entity and everything under it, each off animate_list as it will be.
void CollectSubtree(Entity* top, std::unordered_set<const Entity*>& out) {
    std::vector<Entity*> pending{top};
    while (!pending.empty()) {
        Entity* e = pending.back();
        pending.pop_back();
        // An entity already in the set is not walked again.
        if (!out.insert(e).second) continue;
        // The flags are cleared here because UnlistSubtree is about to drop the entity from
        // animate_list, so anim_list stays 1 only for listed entities.
        if (e->anim_list == 1) {
            e->anim_list = 0;
            e->anim_update = 0;
        }
        for (Entity* child : e->child_list)
            pending.push_back(child);
    }
}

// Removes the subtree from each list in one pass, keeping the order of what stays.
void UnlistSubtree(const std::unordered_set<const Entity*>& gone) {
    // One pass per list with a set lookup per element, instead of one list removal per freed
    // entity.
    const auto in = [&gone](const Entity* e) { return gone.contains(e); };
    std::erase_if(Entity::entity_list, in);
    std::erase_if(Entity::animate_list, in);
    // Type 0 is never listed, since EntityType only pushes non-zero types, so the loop starts at
    // 1.
    for (int type = 1; type < COLLISION_TYPES; ++type)
        std::erase_if(CollisionPair::ent_lists[type], in);
    std::erase_if(Pick::ent_list, in);
    std::erase_if(Camera::render_list, in);
}
} // namespace

// The entity that starts a free unlists its whole subtree at once; the children it frees below find themselves
// unlisted already. An entity outside that subtree freed meanwhile starts a batch of its own.
Entity::FreeScope::FreeScope(Entity* entity) : outer(freeing) {
    // Inside a batch that already holds entity, this scope owns nothing and its destructor does
    // nothing.
    if (BeingFreed(entity)) return;
    batch.emplace();
    batch->top = entity;
    CollectSubtree(entity, batch->entities);
    UnlistSubtree(batch->entities);
    // Points at the optional's value, which lives as long as this scope; outer is restored before
    // that value is destroyed.
    freeing = &*batch;
}

Entity::FreeScope::~FreeScope() {
    if (!batch) return;
    freeing = outer;
    // The deferred work runs after freeing is restored, so any outer batch is the current one
    // while it runs.
    Mesh::DestroySurfaces(std::move(batch->surfaces));
    Bone::UnlistBones(std::move(batch->stray_bones));
}

void Entity::FreeEntity() {
    const FreeScope scope(this);
    // freeing is never null here: the scope above either started a batch or found one holding this
    // entity.
    const bool top = freeing->top == this;
    // Each of these forgets the entity while it is still intact, before its children and impacts
    // go.
    CollisionPair::ForgetEntity(this);
    if (WorldHooks::forget_entity) WorldHooks::forget_entity(this);
    if (Pick::picked_ent == this) {
        Pick::picked_ent = nullptr;
        Pick::picked_surface = nullptr;
    }
    // Actions, constraints and rigid bodies naming the entity end here, so none of them reaches it later.
    Action::EntityFreed(this);
    Constraint::EntityFreed(this);
    RigidBody::EntityFreed(this);
    // Only the top leaves its parent: every other parent here is going too and lets go of all its children.
    if (top) DetachFromParent();
    // Swapping empties child_list before the children are freed, so their recursion never walks or
    // edits the list being iterated, and this entity ends with no children.
    std::list<Entity*> children;
    children.swap(child_list);
    for (Entity* child : children)
        child->FreeEntity();
    // The impacts belong to this entity; nothing else holds them.
    for (CollisionImpact* impact : collision)
        delete impact;
    // no_collisions is zeroed along with the vector, so the collision getters find nothing.
    collision.clear();
    no_collisions = 0;
}

void Entity::CopyEntityPart(const Entity& source, Entity* new_parent) {
    // Children are copied first, under this entity, before it is attached or given its values;
    // MQ_Update at the end fixes their matrices.
    for (Entity* child : source.child_list)
        child->CopyEntity(this);
    AddParent(new_parent);
    entity_list.push_back(this);
    // The copy joins the same collision type list and pick list as source, checked against the
    // same range EntityType allows.
    if (source.collision_type > 0 && source.collision_type < COLLISION_TYPES)
        CollisionPair::ent_lists[source.collision_type].push_back(this);
    if (source.pick_mode != 0) Pick::ent_list.push_back(this);

    px = source.px;
    py = source.py;
    pz = source.pz;
    sx = source.sx;
    sy = source.sy;
    sz = source.sz;
    rx = source.rx;
    ry = source.ry;
    rz = source.rz;
    qw = source.qw;
    qx = source.qx;
    qy = source.qy;
    qz = source.qz;
    name = source.name;
    class_name = source.class_name;
    order = source.order;
    cull_radius = source.cull_radius;
    collision_type = source.collision_type;
    pick_mode = source.pick_mode;
    obscurer = source.obscurer;
    radius_x = source.radius_x;
    radius_y = source.radius_y;
    box_x = source.box_x;
    box_y = source.box_y;
    box_z = source.box_z;
    box_w = source.box_w;
    box_h = source.box_h;
    box_d = source.box_d;
    // The copy keeps the source's orientation, and its world matrix is built from the copied local values
    // under the new parent, so the children copied above (which saw an identity parent) are made current too.
    rotmat.Overwrite(source.rotmat);
    MQ_Update();
}

// ---------------------------------------------------------------- appearance

void Entity::EntityColor(float r, float g, float b, int recursive) {
    // Colour channels are stored multiplied by COLOR_SCALE; alpha is stored as given.
    brush.red = r * COLOR_SCALE;
    brush.green = g * COLOR_SCALE;
    brush.blue = b * COLOR_SCALE;
    // Only recursive == 1 reaches the children, and they are called with 1 in turn, so the whole
    // subtree changes.
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityColor(r, g, b, 1);
}

void Entity::EntityColor(float r, float g, float b, float a, int recursive) {
    brush.red = r * COLOR_SCALE;
    brush.green = g * COLOR_SCALE;
    brush.blue = b * COLOR_SCALE;
    brush.alpha = a;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityColor(r, g, b, a, 1);
}

void Entity::EntityRed(float r, int recursive) {
    brush.red = r * COLOR_SCALE;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityRed(r, 1);
}

void Entity::EntityGreen(float g, int recursive) {
    brush.green = g * COLOR_SCALE;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityGreen(g, 1);
}

void Entity::EntityBlue(float b, int recursive) {
    brush.blue = b * COLOR_SCALE;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityBlue(b, 1);
}

void Entity::EntityAlpha(float a, int recursive) {
    brush.alpha = a;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityAlpha(a, 1);
}

void Entity::EntityShininess(float s, int recursive) {
    brush.shine = s;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityShininess(s, 1);
}

void Entity::EntityBlend(int b, int recursive) {
    brush.blend = b;
    // A mesh's surfaces take the blend too; its child meshes only through the recursive flag.
    if (Mesh* mesh = dynamic_cast<Mesh*>(this))
        for (Surface* s : mesh->surf_list)
            s->brush->blend = b;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityBlend(b, 1);
}

void Entity::EntityFX(int f, int recursive) {
    brush.fx = f;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityFX(f, 1);
}

void Entity::EntityTexture(Texture* texture, int frame, int index, int recursive) {
    // An index that CheckTextureSlot rejects leaves the brush untouched.
    if (!CheckTextureSlot(index, "EntityTexture")) return;
    brush.tex[index] = texture;
    brush.cache_frame[index] = texture ? texture->texture : 0;
    // no_texs grows to cover the highest slot set and never shrinks here.
    if (brush.no_texs <= index) brush.no_texs = index + 1;
    // Only textures with more than two frames pick a frame. The frame is clamped to 0..no_frames-1
    // and is used only when frames holds that entry; otherwise the texture's own handle stays.
    // Children receive the clamped frame.
    if (texture && texture->no_frames > 2) {
        if (frame < 0) frame = 0;
        if (frame >= texture->no_frames) frame = texture->no_frames - 1;
        if (frame < static_cast<int>(texture->frames.size())) brush.cache_frame[index] = texture->frames[frame];
    }
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityTexture(texture, frame, index, 1);
}

void Entity::PaintEntity(const Brush& b) {
    brush.CopyFrom(b);
}

Brush* Entity::GetEntityBrush() const {
    return brush.Copy();
}

void Entity::EntityOrder(int o, int recursive) {
    order = o;
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityOrder(o, 1);
}

int Entity::Hidden() const {
    return IsHiddenChain(this) ? 1 : 0;
}

void Entity::NameEntity(const std::string& n) {
    name = n;
}

// ---------------------------------------------------------------- collision and pick settings

void Entity::EntityType(int type, int recursive) {
    // The accepted range is open at plus and minus COLLISION_TYPES. A negative type marks the
    // entity dynamic and is then used as its absolute value.
    if (type <= -COLLISION_TYPES || type >= COLLISION_TYPES) {
        PrintMessage("EntityType: collision type %d is outside 0 to 99, ignored", type);
        return;
    }
    if (type < 0) {
        dynamic = 1;
        type = -type;
    }
    // List membership changes only when the type changes, so setting the same type twice never
    // lists the entity twice.
    if (type != collision_type) {
        if (collision_type != 0) CollisionPair::ent_lists[collision_type].remove(this);
        if (type != 0) CollisionPair::ent_lists[type].push_back(this);
    }
    collision_type = type;
    // The remembered position becomes the current world one, with z negated back to API space, so
    // no movement is seen from before the type was set.
    old_x = mat.grid[3][0];
    old_y = mat.grid[3][1];
    old_z = -mat.grid[3][2];
    // Children get the type already made positive, so a negative type marks only this entity
    // dynamic.
    if (recursive == 1)
        for (Entity* child : child_list)
            child->EntityType(type, 1);
}

void Entity::EntityRadius(float rx_, float ry_) {
    radius_x = rx_;
    // A ry of 0 makes both radii equal rx_.
    radius_y = ry_ == 0 ? rx_ : ry_;
}

void Entity::EntityBox(float x, float y, float z, float w, float h, float d) {
    box_x = x;
    box_y = y;
    box_z = z;
    box_w = w;
    box_h = h;
    box_d = d;
}

void Entity::EntityPickMode(int mode, int obscurer_) {
    // Pick::ent_list holds each entity with a non-zero pick_mode exactly once, and only a change
    // between zero and non-zero touches it.
    if (pick_mode == 0 && mode != 0) Pick::ent_list.push_back(this);
    if (pick_mode != 0 && mode == 0) Pick::ent_list.remove(this);
    pick_mode = mode;
    obscurer = obscurer_;
}

Entity* Entity::EntityCollided(int type) {
    // Own impacts come first: an entity of the given type that this one hit. The loop is bounded
    // by both no_collisions and the vector size.
    for (int i = 0; i < no_collisions && i < static_cast<int>(collision.size()); ++i) {
        Entity* hit = collision[i]->ent;
        if (hit && hit->collision_type == type) return hit;
    }
    if (type <= 0 || type >= COLLISION_TYPES) return nullptr;
    // Then entities of that type whose own impacts name this one, for hits recorded on the other
    // side.
    for (Entity* e : CollisionPair::ent_lists[type]) {
        for (int i = 0; i < e->no_collisions && i < static_cast<int>(e->collision.size()); ++i)
            if (e->collision[i]->ent == this) return e;
    }
    return nullptr;
}

const CollisionImpact* Entity::Impact(int index) const {
    // Impacts count from 1. An out-of-range index gives null, and the getters below then return 0
    // or null.
    if (index < 1 || index > no_collisions || index > static_cast<int>(collision.size())) return nullptr;
    return collision[index - 1];
}

float Entity::CollisionX(int index) const {
    return Impact(index) ? Impact(index)->x : 0;
}
float Entity::CollisionY(int index) const {
    return Impact(index) ? Impact(index)->y : 0;
}
float Entity::CollisionZ(int index) const {
    return Impact(index) ? Impact(index)->z : 0;
}
float Entity::CollisionNX(int index) const {
    return Impact(index) ? Impact(index)->nx : 0;
}
float Entity::CollisionNY(int index) const {
    return Impact(index) ? Impact(index)->ny : 0;
}
float Entity::CollisionNZ(int index) const {
    return Impact(index) ? Impact(index)->nz : 0;
}
float Entity::CollisionTime(int index) const {
    return Impact(index) ? Impact(index)->time : 0;
}
Entity* Entity::CollisionEntity(int index) const {
    return Impact(index) ? Impact(index)->ent : nullptr;
}
Surface* Entity::CollisionSurface(int index) const {
    return Impact(index) ? Impact(index)->surf : nullptr;
}
int Entity::CollisionTriangle(int index) const {
    return Impact(index) ? Impact(index)->tri : 0;
}

void Entity::ResetEntity() {
    // Drops every impact and moves the remembered previous position to the current world one, with
    // z negated to API space.
    no_collisions = 0;
    for (CollisionImpact* impact : collision)
        delete impact;
    collision.clear();
    old_x = mat.grid[3][0];
    old_y = mat.grid[3][1];
    old_z = -mat.grid[3][2];
}
