#include "inc/TEntity.h"

#include "engine/api/Functions.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"

#include <string>
#include <unordered_set>
#include <vector>

TPtrMap<TEntity> TEntity::ent_map;
TList<TEntity> TEntity::entity_list;
TList<TEntity> TEntity::animate_list;
TList<TEntity> TEntity::child_list_queue;
int TEntity::entity_list_id = 0;
int TEntity::animate_list_id = 0;
float* TEntity::tformed_x = nullptr;
float* TEntity::tformed_y = nullptr;
float* TEntity::tformed_z = nullptr;

TEntity::TEntity() {
    LogNew("TEntity");
}

TEntity::~TEntity() {
    LogDel("TEntity");
}

void TEntity::InitStatics() {
    ent_map.Clear();
    entity_list.Clear();
    animate_list.Clear();
    child_list_queue.Clear();
    entity_list_id = 0;
    animate_list_id = 0;
    tformed_x = tformed_y = tformed_z = nullptr;
}

// --- binding operations ---

std::shared_ptr<TEntity> TEntity::CreateObject(Entity* inst) {
    if (!inst) return nullptr;
    // The engine object's own class picks the wrapper type, whatever the caller asked through.
    const int class_id = EntityClassId_(inst);
    switch (class_id) {
    case PIVOT_class:
        return Bind<TPivot>(inst);
    case CAMERA_class:
        return Bind<TCamera>(inst);
    case LIGHT_class:
        return Bind<TLight>(inst);
    case SPRITE_class:
        return Bind<TSprite>(inst);
    // Fluids, voxel sprites and particle batches are meshes until their own types exist.
    case MESH_class:
    case FLUID_class:
    case VOXELSPRITE_class:
    case PARTICLEBATCH_class:
        return Bind<TMesh>(inst);
    default:
        break;
    }
    throw RuntimeError("TEntity.CreateObject: no API type for class id " + std::to_string(class_id));
}

std::shared_ptr<TEntity> TEntity::GetObject(Entity* inst) {
    return ent_map.ValueForKey(inst);
}

int TEntity::FreeObject(Entity* inst) {
    ent_map.Remove(inst);
    return 0;
}

Entity* TEntity::GetInstance(const TEntity* obj) {
    return obj ? obj->instance : nullptr;
}

int TEntity::InitGlobals() {
    tformed_x = StaticFloat_(ENTITY_class, ENTITY_tformed_x);
    tformed_y = StaticFloat_(ENTITY_class, ENTITY_tformed_y);
    tformed_z = StaticFloat_(ENTITY_class, ENTITY_tformed_z);
    return 0;
}

void TEntity::InitFields() {
    CopyList(child_list);
    // The entity API binds its pointer fields, matrices and brush here.
    std::shared_ptr<TEntity> par = GetObject(EntityEntity_(instance, ENTITY_parent));
    parent = par;
    if (par) par->MirrorWrappedChild(instance);
    AddList_(entity_list);
    // Under the root: the root's mirror follows the same way (the root pivot itself has no engine parent).
    if (!par && TGlobal::root_ent && TGlobal::root_ent.get() != this &&
        EntityEntity_(instance, ENTITY_parent) == nullptr)
        TGlobal::root_ent->MirrorWrappedChild(instance);
    exists = 1;
}

// --- mirrored lists ---

void TEntity::AddList(TList<TEntity>& list) {
    if (&list == &child_list) {
        if (EntityListSize_(instance, ENTITY_child_list) == 0) return;
        if (auto obj = GetObject(EntityIterList_(instance, ENTITY_child_list, child_list_id))) list.AddLast(obj);
    } else if (TGlobal::root_ent && &list == &TGlobal::root_ent->child_list) {
        TEntity& root = *TGlobal::root_ent;
        if (EntityListSize_(root.instance, ENTITY_child_list) == 0) return;
        auto obj = GetObject(EntityIterList_(root.instance, ENTITY_child_list, root.child_list_id));
        if (obj && !list.Contains(obj.get())) list.AddLast(obj);
    }
}

void TEntity::AddList_(TList<TEntity>& list) {
    int member = 0;
    int* cursor = nullptr;
    if (&list == &entity_list) {
        member = ENTITY_entity_list;
        cursor = &entity_list_id;
    } else if (&list == &animate_list) {
        member = ENTITY_animate_list;
        cursor = &animate_list_id;
    } else {
        return;
    }
    if (StaticListSize_(ENTITY_class, member) == 0) return;
    auto obj = GetObject(StaticIterListEntity_(ENTITY_class, member, *cursor));
    // Never listed twice: a wrapper made for an object the engine did not just append (the root pivot) would
    // otherwise pick up the last element again.
    if (obj && !list.Contains(obj.get())) list.AddLast(obj);
}

void TEntity::CopyList(TList<TEntity>& list) {
    if (&list != &child_list) {
        list.Clear();
        return;
    }
    child_list_id = 0;
    unwrapped_children = 0;
    std::vector<const std::shared_ptr<TEntity>*> wrapped;
    for (Entity* child : EntityListEntities_(instance, ENTITY_child_list)) {
        ++child_list_id;
        if (const auto* obj = ent_map.Find(child))
            wrapped.push_back(obj);
        else if (child)
            ++unwrapped_children;
    }
    child_list.ReplaceWith(wrapped);
    // An entity waits in the queue until its last unwrapped child is wrapped; that child's InitFields settles it.
    if (unwrapped_children > 0) {
        if (!child_list_queue.Contains(this)) child_list_queue.AddLast(shared_from_this());
    } else {
        child_list_queue.Remove(this);
    }
}

void TEntity::MirrorWrappedChild(Entity* child) {
    const int count = EntityListSize_(instance, ENTITY_child_list);
    int last = count - 1;
    if (count > 0 && child_list_id == count - 1 && EntityIterList_(instance, ENTITY_child_list, last) == child) {
        AddList(child_list); // the child the engine just appended: one mirror step
        return;
    }
    // A queued entity is rebuilt once, when its last missing child arrives, not once per child: wrapping a
    // loaded or pre-existing hierarchy stays linear.
    if (child_list_queue.Contains(this) && --unwrapped_children > 0) return;
    CopyList(child_list);
}

int TEntity::CopyList_(TList<TEntity>& list) {
    int member = 0;
    int* cursor = nullptr;
    if (&list == &entity_list) {
        member = ENTITY_entity_list;
        cursor = &entity_list_id;
    } else if (&list == &animate_list) {
        member = ENTITY_animate_list;
        cursor = &animate_list_id;
    } else {
        list.Clear();
        return 0;
    }
    *cursor = 0;
    std::vector<const std::shared_ptr<TEntity>*> wrapped;
    std::unordered_set<const TEntity*> animated; // the animation list holds each entity once
    for (Entity* element : StaticListEntities_(ENTITY_class, member)) {
        ++*cursor;
        const auto* obj = ent_map.Find(element);
        if (!obj || (&list == &animate_list && !animated.insert(obj->get()).second)) continue;
        wrapped.push_back(obj);
    }
    list.ReplaceWith(wrapped);
    return 0;
}

// --- freeing ---

void TEntity::FreeEntity() {
    if (!exists) return;
    Entity* inst = instance;
    DropSubtree(inst);
    FreeEntity_(inst);
}

void TEntity::DropSubtree(Entity* inst) {
    if (!inst) return;
    // Pre-order over the engine subtree, read before anything is freed.
    std::vector<Entity*> subtree{inst};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Entity* child : EntityListEntities_(subtree[i], ENTITY_child_list))
            subtree.push_back(child);
    for (Entity* entity : subtree)
        if (std::shared_ptr<TEntity> obj = GetObject(entity)) obj->Drop();
}

void TEntity::Drop() {
    if (entity_list.Remove(this) && entity_list_id > 0) --entity_list_id;
    if (animate_list.Remove(this) && animate_list_id > 0) --animate_list_id;
    LeaveTypeLists();
    if (std::shared_ptr<TEntity> par = parent.lock()) {
        if (par->child_list.Remove(this) && par->child_list_id > 0) --par->child_list_id;
    } else if (TGlobal::root_ent && TGlobal::root_ent.get() != this) {
        TEntity& root = *TGlobal::root_ent;
        if (root.child_list.Remove(this) && root.child_list_id > 0) --root.child_list_id;
    }
    child_list.Clear();
    child_list_id = 0;
    child_list_queue.Remove(this);
    parent.reset();
    ent_map.Remove(instance);
    exists = 0;
}
