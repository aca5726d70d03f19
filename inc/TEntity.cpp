#include "inc/TEntity.h"

#include "engine/api/Functions.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "inc/TBlob.h"
#include "inc/TBone.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TFluid.h"
#include "inc/TGeosphere.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TOcTree.h"
#include "inc/TParticleBatch.h"
#include "inc/TParticleEmitter.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/TShadowObject.h"
#include "inc/TSprite.h"
#include "inc/TTerrain.h"
#include "inc/TVoxelSprite.h"

#include <string>
#include <unordered_set>
#include <utility>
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

namespace {
/// One element of a static list, through the iterator of the list's own element kind.
using ElementAt = Entity* (*)(int class_id, int member_id, int& index);
template <auto Iter> Entity* At(int class_id, int member_id, int& index) {
    return Iter(class_id, member_id, index);
}

/// One of the engine's static entity lists and its mirror. The cursor counts the engine elements dealt with;
/// those among them without a wrapper are kept in counted, so the cursor can follow when they go, and a wrapper
/// made for one later is put in its engine place by a rebuild.
struct StaticMirror {
    TList<TEntity>& list;
    int& cursor;
    int owner; // the engine class whose static the list is
    int member;
    ElementAt at;
    std::unordered_set<const Entity*> counted;
    bool rebuild = false;
};
StaticMirror entity_mirror{TEntity::entity_list, TEntity::entity_list_id,    ENTITY_class,
                           ENTITY_entity_list,   &At<StaticIterListEntity_>, {}};
StaticMirror animate_mirror{TEntity::animate_list, TEntity::animate_list_id,   ENTITY_class,
                            ENTITY_animate_list,   &At<StaticIterListEntity_>, {}};
StaticMirror pick_mirror{TPick::ent_list, TPick::ent_list_id,         PICK_class,
                         PICK_ent_list,   &At<StaticIterListEntity_>, {}};
StaticMirror light_mirror{TLight::light_list, TLight::light_list_id,     LIGHT_class,
                          LIGHT_light_list,   &At<StaticIterListLight_>, {}};
StaticMirror cam_mirror{TCamera::cam_list, TCamera::cam_list_id,       CAMERA_class,
                        CAMERA_cam_list,   &At<StaticIterListCamera_>, {}};
StaticMirror terrain_mirror{TTerrain::terrain_list, TTerrain::terrain_list_id,   TERRAIN_class,
                            TERRAIN_terrain_list,   &At<StaticIterListTerrain_>, {}};
StaticMirror* const all_mirrors[] = {&entity_mirror, &animate_mirror, &pick_mirror,
                                     &light_mirror,  &cam_mirror,     &terrain_mirror};
/// The depth of nested MirrorBatch scopes.
int batch_depth = 0;
/// Wrappers whose child mirror is rebuilt when the outermost batch ends: their children were wrapped out of
/// engine order inside it.
std::vector<std::shared_ptr<TEntity>> children_to_mirror;
/// The engine entities of the subtrees being dropped now.
std::unordered_set<const Entity*> going;

StaticMirror* MirrorOf(const TList<TEntity>& list) {
    if (&list == &TEntity::entity_list) return &entity_mirror;
    if (&list == &TEntity::animate_list) return &animate_mirror;
    if (&list == &TPick::ent_list) return &pick_mirror;
    if (&list == &TLight::light_list) return &light_mirror;
    if (&list == &TCamera::cam_list) return &cam_mirror;
    if (&list == &TTerrain::terrain_list) return &terrain_mirror;
    return nullptr;
}

/// Deals with every engine element past the cursor, in engine order.
void CatchUp(StaticMirror& m) {
    const int size = StaticListSize_(m.owner, m.member);
    if (m.cursor > size) m.cursor = size;
    const auto take = [&m](Entity* e) {
        if (const auto* obj = TEntity::ent_map.Find(e)) {
            if (!m.list.Contains(obj->get())) m.list.AddLast(*obj);
        } else if (e) {
            m.counted.insert(e);
        }
        ++m.cursor;
    };
    // A few new elements are fetched from the tail; many are read in one walk.
    if (size - m.cursor <= 4) {
        while (m.cursor < size) {
            int at = m.cursor;
            take(m.at(m.owner, m.member, at));
        }
    } else {
        const std::vector<Entity*> all = StaticListEntities_(m.owner, m.member);
        while (m.cursor < size)
            take(all[m.cursor]);
    }
}

/// The cursors follow an engine element that goes without a wrapper to take off the mirrors.
void Uncount(const Entity* e) {
    for (StaticMirror* m : all_mirrors)
        if (m->counted.erase(e) && m->cursor > 0) --m->cursor;
}
} // namespace

TEntity::MirrorBatch::MirrorBatch() {
    ++batch_depth;
}

TEntity::MirrorBatch::~MirrorBatch() {
    if (--batch_depth > 0) return;
    // Each parent once, however many of its children were wrapped: wrapping a hierarchy stays linear.
    for (const std::shared_ptr<TEntity>& parent : std::exchange(children_to_mirror, {})) {
        parent->child_mirror_pending = false;
        if (parent->exists) parent->CopyList(parent->child_list);
    }
    for (StaticMirror* m : all_mirrors) {
        if (m->rebuild) {
            m->rebuild = false;
            CopyList_(m->list);
        } else {
            CatchUp(*m);
        }
    }
}

void TEntity::KeepCounted(const TEntity& gone) {
    // The engine still lists the entity: its place stays counted by each cursor.
    for (StaticMirror* m : all_mirrors)
        if (m->list.Remove(&gone)) m->counted.insert(gone.instance);
}

void TEntity::ForgetCounted() {
    for (StaticMirror* m : all_mirrors)
        m->counted.clear();
}

void TEntity::CatchUpMirror(TList<TEntity>& list) {
    if (StaticMirror* m = MirrorOf(list); m && batch_depth == 0) CatchUp(*m);
}

bool TEntity::Going(const Entity* inst) {
    return going.count(inst) != 0;
}

TEntity::TEntity() {
    LogNew("TEntity");
}

TEntity::~TEntity() {
    LogDel("TEntity");
}

void TEntity::InitStatics() {
    // Wrappers still registered may hold one another in a ring, which dropping the registry alone would leak.
    ent_map.ForEach([](const void*, const std::shared_ptr<TEntity>& e) { e->ReleaseWrappers(); });
    ent_map.Clear();
    entity_list.Clear();
    animate_list.Clear();
    child_list_queue.Clear();
    entity_list_id = 0;
    animate_list_id = 0;
    ForgetCounted();
    for (StaticMirror* m : all_mirrors)
        m->rebuild = false;
    children_to_mirror.clear();
    going.clear();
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
    case BONE_class:
        return Bind<TBone>(inst);
    case SPRITE_class:
        return Bind<TSprite>(inst);
    case MESH_class:
        return Bind<TMesh>(inst);
    case FLUID_class:
        return Bind<TFluid>(inst);
    case VOXELSPRITE_class:
        return Bind<TVoxelSprite>(inst);
    case PARTICLEBATCH_class:
        return Bind<TParticleBatch>(inst);
    case BLOB_class:
        return Bind<TBlob>(inst);
    case PARTICLEEMITTER_class:
        return Bind<TParticleEmitter>(inst);
    case TERRAIN_class:
        return Bind<TTerrain>(inst);
    case GEOSPHERE_class:
        return Bind<TGeosphere>(inst);
    case OCTREE_class:
        return Bind<TOcTree>(inst);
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

namespace {
/// The matrix wrapper of an engine matrix member: the registered one, else a new one.
std::shared_ptr<TMatrix> BindMatrix(Entity* inst, int member) {
    Matrix* address = EntityMatrixField_(inst, member);
    if (!address) return nullptr;
    if (auto found = TMatrix::GetObject(address)) return found;
    return TMatrix::CreateObject(address);
}
} // namespace

void TEntity::InitFields() {
    CopyList(child_list);
    // Children wrapped before their parent (a copied subtree is wrapped bottom-up) link to it now.
    for (const std::shared_ptr<TEntity>& child : child_list)
        child->parent = weak_from_this();
    Entity* e = instance;
    order = EntityInt_(e, ENTITY_order);
    hide = EntityInt_(e, ENTITY_hide);
    anim = EntityInt_(e, ENTITY_anim);
    anim_render = EntityInt_(e, ENTITY_anim_render);
    anim_mode = EntityInt_(e, ENTITY_anim_mode);
    anim_seq = EntityInt_(e, ENTITY_anim_seq);
    anim_trans = EntityInt_(e, ENTITY_anim_trans);
    anim_dir = EntityInt_(e, ENTITY_anim_dir);
    anim_seqs_first = EntityInt_(e, ENTITY_anim_seqs_first);
    anim_seqs_last = EntityInt_(e, ENTITY_anim_seqs_last);
    no_seqs = EntityInt_(e, ENTITY_no_seqs);
    anim_update = EntityInt_(e, ENTITY_anim_update);
    anim_list = EntityInt_(e, ENTITY_anim_list);
    collision_type = EntityInt_(e, ENTITY_collision_type);
    no_collisions = EntityInt_(e, ENTITY_no_collisions);
    new_no = EntityInt_(e, ENTITY_new_no);
    dynamic = EntityInt_(e, ENTITY_dynamic);
    pick_mode = EntityInt_(e, ENTITY_pick_mode);
    obscurer = EntityInt_(e, ENTITY_obscurer);
    px = EntityFloat_(e, ENTITY_px);
    py = EntityFloat_(e, ENTITY_py);
    pz = EntityFloat_(e, ENTITY_pz);
    sx = EntityFloat_(e, ENTITY_sx);
    sy = EntityFloat_(e, ENTITY_sy);
    sz = EntityFloat_(e, ENTITY_sz);
    rx = EntityFloat_(e, ENTITY_rx);
    ry = EntityFloat_(e, ENTITY_ry);
    rz = EntityFloat_(e, ENTITY_rz);
    qw = EntityFloat_(e, ENTITY_qw);
    qx = EntityFloat_(e, ENTITY_qx);
    qy = EntityFloat_(e, ENTITY_qy);
    qz = EntityFloat_(e, ENTITY_qz);
    alpha_order = EntityFloat_(e, ENTITY_alpha_order);
    cull_radius = EntityFloat_(e, ENTITY_cull_radius);
    anim_time = EntityFloat_(e, ENTITY_anim_time);
    anim_speed = EntityFloat_(e, ENTITY_anim_speed);
    radius_x = EntityFloat_(e, ENTITY_radius_x);
    radius_y = EntityFloat_(e, ENTITY_radius_y);
    box_x = EntityFloat_(e, ENTITY_box_x);
    box_y = EntityFloat_(e, ENTITY_box_y);
    box_z = EntityFloat_(e, ENTITY_box_z);
    box_w = EntityFloat_(e, ENTITY_box_w);
    box_h = EntityFloat_(e, ENTITY_box_h);
    box_d = EntityFloat_(e, ENTITY_box_d);
    old_x = EntityFloat_(e, ENTITY_old_x);
    old_y = EntityFloat_(e, ENTITY_old_y);
    old_z = EntityFloat_(e, ENTITY_old_z);
    old_pitch = EntityFloat_(e, ENTITY_old_pitch);
    old_yaw = EntityFloat_(e, ENTITY_old_yaw);
    old_roll = EntityFloat_(e, ENTITY_old_roll);
    new_x = EntityFloat_(e, ENTITY_new_x);
    new_y = EntityFloat_(e, ENTITY_new_y);
    new_z = EntityFloat_(e, ENTITY_new_z);
    dynamic_x = EntityFloat_(e, ENTITY_dynamic_x);
    dynamic_y = EntityFloat_(e, ENTITY_dynamic_y);
    dynamic_z = EntityFloat_(e, ENTITY_dynamic_z);
    dynamic_yaw = EntityFloat_(e, ENTITY_dynamic_yaw);
    dynamic_pitch = EntityFloat_(e, ENTITY_dynamic_pitch);
    dynamic_roll = EntityFloat_(e, ENTITY_dynamic_roll);
    name = EntityString_(e, ENTITY_name);
    class_name = EntityString_(e, ENTITY_class_name);
    std::shared_ptr<TEntity> par = GetObject(EntityEntity_(instance, ENTITY_parent));
    parent = par;
    if (par) par->MirrorWrappedChild(instance);
    mat = BindMatrix(e, ENTITY_mat);
    rotmat = BindMatrix(e, ENTITY_rotmat);
    old_mat = BindMatrix(e, ENTITY_old_mat);
    brush = TBrush::Wrap(EntityBrush_(e, ENTITY_brush));
    // The engine entity holds this brush by value: FreeBrush must never release it.
    if (brush) brush->owned = true;
    AddList_(entity_list);
    // A copy of an animated mesh is on the engine's animation list from the start.
    AddList_(animate_list);
    // A bone wrapped again may be pickable: its place on the pick list was kept counted.
    AddList_(TPick::ent_list);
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
    StaticMirror* m = MirrorOf(list);
    if (!m) return;
    // The cursor moves only over elements the engine really appended: an entity the engine does not list (the
    // root, a terrain, a reader's bare mesh) moves it not at all.
    if (batch_depth == 0) CatchUp(*m);
    // Dealt with before it had a wrapper: it belongs in its engine place, not at the end.
    if (m->counted.erase(instance)) {
        if (batch_depth > 0)
            m->rebuild = true;
        else
            CopyList_(list);
    }
}

void TEntity::CopyList(TList<TEntity>& list) {
    if (&list != &child_list) {
        list.Clear();
        return;
    }
    child_list_id = 0;
    bool unwrapped = false;
    std::vector<const std::shared_ptr<TEntity>*> wrapped;
    for (Entity* child : EntityListEntities_(instance, ENTITY_child_list)) {
        ++child_list_id;
        if (const auto* obj = ent_map.Find(child))
            wrapped.push_back(obj);
        else if (child)
            unwrapped = true;
    }
    child_list.ReplaceWith(wrapped);
    // An entity waits in the queue while an engine child of it has no wrapper.
    if (unwrapped) {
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
    // Out of engine order the child's place is found by a rebuild: once at the end of a batch, which wraps a
    // loaded or copied hierarchy in one go, else now.
    if (batch_depth > 0) {
        if (!child_mirror_pending) {
            child_mirror_pending = true;
            children_to_mirror.push_back(shared_from_this());
        }
        return;
    }
    CopyList(child_list);
}

int TEntity::CopyList_(TList<TEntity>& list) {
    StaticMirror* mirror = MirrorOf(list);
    if (!mirror) {
        list.Clear();
        return 0;
    }
    StaticMirror& m = *mirror;
    m.cursor = 0;
    m.counted.clear();
    std::vector<const std::shared_ptr<TEntity>*> wrapped;
    std::unordered_set<const TEntity*> listed; // each entity once
    for (Entity* element : StaticListEntities_(m.owner, m.member)) {
        ++m.cursor;
        const auto* obj = ent_map.Find(element);
        if (!obj) {
            if (element) m.counted.insert(element);
            continue;
        }
        if (listed.insert(obj->get()).second) wrapped.push_back(obj);
    }
    list.ReplaceWith(wrapped);
    return 0;
}

// --- copying ---

std::shared_ptr<TEntity> TEntity::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    const char* const fn = "TEntity.CopyEntity";
    Entity* self = Self(fn);
    Entity* copy = CopyEntity_(self, LiveOrNull(parent, fn));
    if (!copy) return nullptr;
    WrapSubtree(copy);
    // The engine listed every pickable copy of the subtree; the mirror takes one step per new entry.
    TPick::CatchUp();
    return GetObject(copy);
}

void TEntity::WrapSubtree(Entity* inst) {
    const MirrorBatch batch;
    // Post-order without recursion: a deep copied hierarchy costs no stack.
    std::vector<std::pair<Entity*, bool>> stack{{inst, false}};
    while (!stack.empty()) {
        auto [entity, children_done] = stack.back();
        stack.pop_back();
        if (children_done) {
            if (!GetObject(entity) && HasApiType(EntityClassId_(entity))) CreateObject(entity);
            continue;
        }
        stack.push_back({entity, true});
        std::vector<Entity*> children = EntityListEntities_(entity, ENTITY_child_list);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, false});
    }
}

bool TEntity::HasApiType(int class_id) {
    switch (class_id) {
    case PIVOT_class:
    case CAMERA_class:
    case LIGHT_class:
    case BONE_class:
    case SPRITE_class:
    case MESH_class:
    case FLUID_class:
    case VOXELSPRITE_class:
    case PARTICLEBATCH_class:
    case BLOB_class:
    case PARTICLEEMITTER_class:
    case TERRAIN_class:
    case GEOSPHERE_class:
    case OCTREE_class:
        return true;
    default:
        return false;
    }
}

// --- freeing ---

void TEntity::FreeEntity() {
    if (!exists) return;
    Entity* inst = instance;
    DropSubtree(inst);
    FreeEntity_(inst);
}

void TEntity::FreeEntityList() {
    if (exists) DropSubtree(instance);
}

void TEntity::DropSubtree(Entity* inst) {
    if (inst) DropSubtrees({inst});
}

void TEntity::DropSubtrees(const std::vector<Entity*>& tops) {
    // Pre-order over the engine subtrees, read before anything is freed.
    std::vector<Entity*> subtree;
    for (Entity* top : tops)
        if (top) subtree.push_back(top);
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Entity* child : EntityListEntities_(subtree[i], ENTITY_child_list))
            subtree.push_back(child);
    // A drop inside a drop (a mesh's bones) adds to the set the outer one clears.
    const bool outer = going.empty();
    going.insert(subtree.begin(), subtree.end());
    // The engine frees the shadows of a freed caster or volume mesh with it: their wrappers go first.
    TShadowObject::ForgetCasters(subtree);
    for (Entity* entity : subtree) {
        if (std::shared_ptr<TEntity> obj = GetObject(entity)) obj->Drop();
        // Without a wrapper (a bone whose wrapper went first) it may still be counted by the cursors.
        if (!GetObject(entity)) Uncount(entity);
    }
    if (outer) going.clear();
}

void TEntity::Drop() {
    for (std::shared_ptr<TMatrix>* field : {&mat, &rotmat, &old_mat}) {
        if (*field) TMatrix::FreeObject(TMatrix::GetInstance(*field));
        field->reset();
    }
    if (brush) TBrush::FreeObject(TBrush::GetInstance(brush));
    brush.reset();
    if (entity_list.Remove(this) && entity_list_id > 0) --entity_list_id;
    if (animate_list.Remove(this) && animate_list_id > 0) --animate_list_id;
    if (TPick::ent_list.Remove(this) && TPick::ent_list_id > 0) --TPick::ent_list_id;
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

// --- argument checks ---

Entity* TEntity::Self(const char* function) const {
    // A freed wrapper still holds the address of the deleted engine object: it counts as Null.
    Require(exists && instance, function, kNullObjectError);
    return instance;
}

Entity* TEntity::Live(const std::shared_ptr<TEntity>& ent, const char* function) {
    Require(ent && ent->exists && ent->instance, function, kNullObjectError);
    return ent->instance;
}

Entity* TEntity::LiveOrNull(const std::shared_ptr<TEntity>& ent, const char* function) {
    return ent ? Live(ent, function) : nullptr;
}

// --- list operations on both sides ---

void TEntity::EntityListAdd(TList<TEntity>& list, const std::shared_ptr<TEntity>& ent) {
    const char* const fn = "TEntity.EntityListAdd";
    Entity* self = Self(fn);
    if (&list == &entity_list || &list == &animate_list) {
        EntityStaticListAdd_(&list == &entity_list ? ENTITY_entity_list : ENTITY_animate_list, self);
        AddList_(list);
        return;
    }
    if (!ent) return;
    Entity* child = Live(ent, fn);
    if (&list == &child_list) {
        EntityListAdd_(self, ENTITY_child_list, child);
        AddList(list);
    } else if (TGlobal::root_ent && &list == &TGlobal::root_ent->child_list) {
        EntityListAdd_(TGlobal::root_ent->instance, ENTITY_child_list, child);
        AddList(list);
    }
}

void TEntity::EntityListRemove(TList<TEntity>& list, const std::shared_ptr<TEntity>& ent) {
    const char* const fn = "TEntity.EntityListRemove";
    Entity* self = Self(fn);
    // The cursor follows the engine list: it drops only when the engine list really lost an element.
    if (&list == &entity_list || &list == &animate_list) {
        const int member = &list == &entity_list ? ENTITY_entity_list : ENTITY_animate_list;
        int& cursor = &list == &entity_list ? entity_list_id : animate_list_id;
        const int before = StaticListSize_(ENTITY_class, member);
        EntityStaticListRemove_(member, self);
        list.Remove(this);
        if (StaticListSize_(ENTITY_class, member) < before && cursor > 0) --cursor;
        return;
    }
    if (!ent) return;
    Entity* child = Live(ent, fn);
    TEntity* owner = nullptr;
    if (&list == &child_list)
        owner = this;
    else if (TGlobal::root_ent && &list == &TGlobal::root_ent->child_list)
        owner = TGlobal::root_ent.get();
    if (!owner) return;
    const int before = EntityListSize_(owner->instance, ENTITY_child_list);
    EntityListRemove_(owner->instance, ENTITY_child_list, child);
    list.Remove(ent.get());
    if (EntityListSize_(owner->instance, ENTITY_child_list) < before && owner->child_list_id > 0)
        --owner->child_list_id;
}

// --- hierarchy ---

void TEntity::SetParent(const std::shared_ptr<TEntity>& new_par) {
    const char* const fn = "TEntity.SetParent";
    Self(fn);
    LiveOrNull(new_par, fn);
    auto self = shared_from_this();
    // The engine's parent is the one to leave: a link the mirrors lost track of must not leave the entity listed
    // under two parents.
    Entity* old = EntityEntity_(instance, ENTITY_parent);
    std::shared_ptr<TEntity> holder = old ? GetObject(old) : TGlobal::root_ent;
    if (holder && holder.get() != this)
        holder->EntityListRemove(holder->child_list, self);
    else if (Entity* engine_holder = old ? old : StaticPivot_(GLOBAL_class, GLOBAL_root_ent))
        EntityListRemove_(engine_holder, ENTITY_child_list, instance);
    parent.reset();
    AddParent(new_par);
}

void TEntity::AddParent(const std::shared_ptr<TEntity>& parent_ent) {
    const char* const fn = "TEntity.AddParent";
    Entity* self = Self(fn);
    AddParent_(self, LiveOrNull(parent_ent, fn));
    std::shared_ptr<TEntity> par = GetObject(EntityEntity_(self, ENTITY_parent));
    parent = par;
    if (par)
        par->CopyList(par->child_list);
    else if (TGlobal::root_ent)
        TGlobal::root_ent->CopyList(TGlobal::root_ent->child_list);
}

void TEntity::EntityParent(const std::shared_ptr<TEntity>& parent_ent, int glob) {
    const char* const fn = "TEntity.EntityParent";
    Entity* self = Self(fn);
    Entity* new_par = LiveOrNull(parent_ent, fn);
    // The old parent's mirror is left first, so freeing that parent later cannot unregister this entity.
    Entity* old = EntityEntity_(self, ENTITY_parent);
    std::shared_ptr<TEntity> old_par = old ? GetObject(old) : TGlobal::root_ent;
    if (old_par.get() == this) old_par.reset();
    EntityParent_(self, new_par, static_cast<FlatFlag>(glob != 0));
    if (old_par && old_par->child_list.Remove(this) && old_par->child_list_id > 0) --old_par->child_list_id;
    std::shared_ptr<TEntity> par = GetObject(EntityEntity_(self, ENTITY_parent));
    parent = par;
    if (par)
        par->CopyList(par->child_list);
    else if (TGlobal::root_ent && TGlobal::root_ent.get() != this)
        TGlobal::root_ent->CopyList(TGlobal::root_ent->child_list);
}

std::shared_ptr<TEntity> TEntity::GetParent() {
    return GetObject(GetParent_(Self("TEntity.GetParent")));
}

int TEntity::CountChildren() {
    return CountChildren_(Self("TEntity.CountChildren"));
}

std::shared_ptr<TEntity> TEntity::GetChild(int child_no) {
    return GetObject(GetChild_(Self("TEntity.GetChild"), child_no));
}

std::shared_ptr<TEntity> TEntity::FindChild(const std::string& child_name) {
    return GetObject(FindChild_(Self("TEntity.FindChild"), child_name.c_str()));
}

int TEntity::CountAllChildren(const std::shared_ptr<TEntity>& ent, int no_children) {
    return CountAllChildren_(Live(ent, "TEntity.CountAllChildren"), no_children);
}

std::shared_ptr<TEntity> TEntity::GetChildFromAll(int child_no, int& no_children, const std::shared_ptr<TEntity>& ent) {
    const char* const fn = "TEntity.GetChildFromAll";
    Entity* self = Self(fn);
    return GetObject(GetChildFromAll_(self, child_no, &no_children, LiveOrNull(ent, fn)));
}

void TEntity::ListParents(TList<TEntity>& list) {
    // Walked upward in a loop: a deep hierarchy costs no stack. The root pivot ends the walk unlisted.
    for (std::shared_ptr<TEntity> par = GetParent(); par && par != TGlobal::root_ent; par = par->GetParent())
        list.AddLast(par);
}

// --- transforms ---

namespace {
FlatFlag Flag(int glob) {
    return static_cast<FlatFlag>(glob != 0);
}
} // namespace

void TEntity::PositionEntity(float x, float y, float z, int glob) {
    PositionEntity_(Self("TEntity.PositionEntity"), x, y, z, Flag(glob));
}

void TEntity::MoveEntity(float x, float y, float z) {
    MoveEntity_(Self("TEntity.MoveEntity"), x, y, z);
}

void TEntity::TranslateEntity(float x, float y, float z, int glob) {
    TranslateEntity_(Self("TEntity.TranslateEntity"), x, y, z, Flag(glob));
}

void TEntity::ScaleEntity(float x, float y, float z, int glob) {
    ScaleEntity_(Self("TEntity.ScaleEntity"), x, y, z, Flag(glob));
}

// Pitch crosses the API with its sign flipped, both ways; yaw and roll cross as they are.
void TEntity::RotateEntity(float x, float y, float z, int glob) {
    RotateEntity_(Self("TEntity.RotateEntity"), -x, y, z, Flag(glob));
}

void TEntity::TurnEntity(float x, float y, float z, int glob) {
    TurnEntity_(Self("TEntity.TurnEntity"), -x, y, z, Flag(glob));
}

void TEntity::PointEntity(const std::shared_ptr<TEntity>& target_ent, float roll) {
    const char* const fn = "TEntity.PointEntity";
    Entity* self = Self(fn);
    PointEntity_(self, Live(target_ent, fn), roll);
}

void TEntity::AlignToVector(float x, float y, float z, int axis, float rate) {
    AlignToVector_(Self("TEntity.AlignToVector"), x, y, z, axis, rate);
}

float TEntity::EntityX(int glob) {
    return EntityX_(Self("TEntity.EntityX"), Flag(glob));
}

float TEntity::EntityY(int glob) {
    return EntityY_(Self("TEntity.EntityY"), Flag(glob));
}

float TEntity::EntityZ(int glob) {
    return EntityZ_(Self("TEntity.EntityZ"), Flag(glob));
}

float TEntity::EntityPitch(int glob) {
    return -EntityPitch_(Self("TEntity.EntityPitch"), Flag(glob));
}

float TEntity::EntityYaw(int glob) {
    return EntityYaw_(Self("TEntity.EntityYaw"), Flag(glob));
}

float TEntity::EntityRoll(int glob) {
    return EntityRoll_(Self("TEntity.EntityRoll"), Flag(glob));
}

float TEntity::EntityScaleX(int glob) {
    return EntityScaleX_(Self("TEntity.EntityScaleX"), Flag(glob));
}

float TEntity::EntityScaleY(int glob) {
    return EntityScaleY_(Self("TEntity.EntityScaleY"), Flag(glob));
}

float TEntity::EntityScaleZ(int glob) {
    return EntityScaleZ_(Self("TEntity.EntityScaleZ"), Flag(glob));
}

float TEntity::EntityDistance(const std::shared_ptr<TEntity>& ent2) {
    const char* const fn = "TEntity.EntityDistance";
    Entity* self = Self(fn);
    return EntityDistance_(self, Live(ent2, fn));
}

float TEntity::EntityDistanceSquared(const std::shared_ptr<TEntity>& ent2) {
    const char* const fn = "TEntity.EntityDistanceSquared";
    Entity* self = Self(fn);
    return EntityDistanceSquared_(self, Live(ent2, fn));
}

float TEntity::DeltaYaw(const std::shared_ptr<TEntity>& ent2) {
    const char* const fn = "TEntity.DeltaYaw";
    Entity* self = Self(fn);
    return DeltaYaw_(self, Live(ent2, fn));
}

float TEntity::DeltaPitch(const std::shared_ptr<TEntity>& ent2) {
    const char* const fn = "TEntity.DeltaPitch";
    Entity* self = Self(fn);
    return -DeltaPitch_(self, Live(ent2, fn));
}

void TEntity::TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                         const std::shared_ptr<TEntity>& dest_ent) {
    const char* const fn = "TEntity.TFormPoint";
    TFormPoint_(x, y, z, LiveOrNull(src_ent, fn), LiveOrNull(dest_ent, fn));
}

void TEntity::TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                          const std::shared_ptr<TEntity>& dest_ent) {
    const char* const fn = "TEntity.TFormVector";
    TFormVector_(x, y, z, LiveOrNull(src_ent, fn), LiveOrNull(dest_ent, fn));
}

void TEntity::TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                          const std::shared_ptr<TEntity>& dest_ent) {
    const char* const fn = "TEntity.TFormNormal";
    TFormNormal_(x, y, z, LiveOrNull(src_ent, fn), LiveOrNull(dest_ent, fn));
}

float TEntity::TFormedX() {
    return TFormedX_();
}

float TEntity::TFormedY() {
    return TFormedY_();
}

float TEntity::TFormedZ() {
    return TFormedZ_();
}

float TEntity::GetMatElement(int row, int col) {
    const char* const fn = "TEntity.GetMatElement";
    Self(fn);
    Require(row >= 0 && row <= 3 && col >= 0 && col <= 3, fn, "row or column out of range");
    Require(mat && mat->grid, fn, "no world matrix");
    return mat->grid[row * 4 + col];
}

void TEntity::UpdateMat(uint8_t load_identity) {
    UpdateMat_(Self("TEntity.UpdateMat"), load_identity);
}

void TEntity::UpdateChildren(const std::shared_ptr<TEntity>& ent_p) {
    UpdateChildren_(Live(ent_p, "TEntity.UpdateChildren"));
}

void TEntity::MQ_Update() {
    MQ_Update_(Self("TEntity.MQ_Update"));
}

void TEntity::MQ_GetMatrix(const std::shared_ptr<TMatrix>& mat3) {
    const char* const fn = "TEntity.MQ_GetMatrix";
    Entity* self = Self(fn);
    MQ_GetMatrix_(self, RequireObject(TMatrix::GetInstance(mat3), fn));
}

void TEntity::MQ_GetInvMatrix(const std::shared_ptr<TMatrix>& mat0) {
    const char* const fn = "TEntity.MQ_GetInvMatrix";
    Entity* self = Self(fn);
    MQ_GetInvMatrix_(self, RequireObject(TMatrix::GetInstance(mat0), fn));
}

void TEntity::MQ_GetScaleXYZ(float& width, float& height, float& depth) {
    MQ_GetScaleXYZ_(Self("TEntity.MQ_GetScaleXYZ"), &width, &height, &depth);
}

void TEntity::MQ_Turn(float ang, float vx, float vy, float vz, int glob) {
    MQ_Turn_(Self("TEntity.MQ_Turn"), ang, vx, vy, vz, glob);
}
