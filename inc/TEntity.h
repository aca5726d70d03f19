#pragma once
// The entity family's base API type: binding to the engine entity, the entity registry, the mirrored entity
// lists and the wrapper choice by engine class. The entity operations themselves build on this.
#include "engine/api/Binding.h"
#include "engine/api/RuntimeError.h"
#include "inc/TList.h"
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>

/// Abstract base of every entity wrapper; one per engine entity in ent_map.
class TEntity : public TObject, public std::enable_shared_from_this<TEntity> {
public:
    // --- binding ---
    /// The engine entity; set once by CreateObject.
    Entity* instance = nullptr;
    /// 1 from the end of InitFields until the engine entity is freed.
    int exists = 0;
    /// The wrappers of the engine children, in engine order.
    TList<TEntity> child_list;
    /// Index of the next engine child to mirror into child_list.
    int child_list_id = 0;
    /// The parent's wrapper; empty for an entity directly under the root.
    std::weak_ptr<TEntity> parent;
    int is_anim = 0;
    /// Engine children still without a wrapper at the last rebuild of child_list (while queued).
    int unwrapped_children = 0;

    // --- type-level state ---
    /// Engine entity -> its wrapper, for every entity type.
    static TPtrMap<TEntity> ent_map;
    static TList<TEntity> entity_list;
    static TList<TEntity> animate_list;
    /// Entities whose child_list still lacks wrappers for some engine children.
    static TList<TEntity> child_list_queue;
    static int entity_list_id;
    static int animate_list_id;
    static float* tformed_x;
    static float* tformed_y;
    static float* tformed_z;

    virtual ~TEntity();

    // --- binding operations ---
    /// Wraps inst with the API type of its engine class (a sprite gets a TSprite), registers the wrapper and
    /// binds it; Null for null. Raises RuntimeError for an engine class that has no API type yet.
    static std::shared_ptr<TEntity> CreateObject(Entity* inst);
    /// The registered wrapper of inst, or Null.
    static std::shared_ptr<TEntity> GetObject(Entity* inst);
    /// Drops inst's registry entry; nothing else changes. Returns 0.
    static int FreeObject(Entity* inst);
    /// The wrapper's engine entity; null for Null.
    static Entity* GetInstance(const TEntity* obj);
    static Entity* GetInstance(const std::shared_ptr<TEntity>& obj) { return GetInstance(obj.get()); }
    /// Binds tformed_x, tformed_y and tformed_z to the engine statics.
    static int InitGlobals();
    /// Start values of the type-level state (module set-up and test reset).
    static void InitStatics();

    /// Binds the wrapper to its engine entity and mirrors it into the lists; CreateObject runs it once.
    virtual void InitFields();

    // --- mirrored lists ---
    /// One mirror step of list: the receiver's child_list or the root's child_list.
    void AddList(TList<TEntity>& list);
    /// One mirror step of a static list (entity_list, animate_list; subtypes add their own).
    virtual void AddList_(TList<TEntity>& list);
    /// Rebuilds the receiver's child_list from the engine; any other list is only emptied.
    void CopyList(TList<TEntity>& list);
    /// Rebuilds entity_list or animate_list from the engine in one pass; any other list is only emptied.
    static int CopyList_(TList<TEntity>& list);

    // --- freeing ---
    /// Frees the entity and its subtree: every wrapper of the subtree is unregistered, taken off every mirror
    /// and marked exists 0 before the engine frees anything. A second call does nothing.
    virtual void FreeEntity();

protected:
    TEntity();
    /// Takes the wrapper off the lists of its own type (cameras, lights...); called when it is dropped.
    virtual void LeaveTypeLists() {}
    /// Makes, registers and binds a wrapper of type T for inst (CreateObject's steps, in order).
    template <class T> static std::shared_ptr<T> Bind(Entity* inst);
    /// CreateObject as a T: raises RuntimeError when inst's engine class is not T's.
    template <class T> static std::shared_ptr<T> CreateAs(Entity* inst, const char* function);

    friend class TGlobal;
    /// Unregisters the wrapper of every engine entity in inst's subtree (inst included) and marks it dropped.
    static void DropSubtree(Entity* inst);
    /// Takes one wrapper off the registry and every mirror and sets exists 0.
    void Drop();
    /// Brings the child mirror in step after child was wrapped: one step when it is the newest engine child,
    /// else a rebuild.
    void MirrorWrappedChild(Entity* child);
};

template <class T> std::shared_ptr<T> TEntity::Bind(Entity* inst) {
    if (!inst) return nullptr;
    // One allocation for the wrapper and its count keeps list walks over many wrappers cache-friendly.
    std::shared_ptr<T> obj = std::make_shared<T>();
    // Registered before InitFields: the list mirrors find the new wrapper through the registry.
    ent_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

template <class T> std::shared_ptr<T> TEntity::CreateAs(Entity* inst, const char* function) {
    if (!inst) return nullptr;
    Require(T::Accepts(EntityClassId_(inst)), function, "the engine object is of another class");
    return std::static_pointer_cast<T>(CreateObject(inst));
}
