/*
 * Mirrors the engine's pick list into ent_list and maps pick results back to wrappers. InitGlobals
 * binds the result pointers to the engine's statics, and InitStatics resets them to null, so they
 * can be read only after InitGlobals. Every pick runs in the engine, and its hit is turned into
 * the registered wrapper through TEntity::GetObject. PickedEntity and PickedSurface also cache the
 * wrapper of the engine's picked static. AddList_ and CopyList_ are list hooks that act on
 * ent_list alone.
 */
#include "inc/TPick.h"

#include "engine/api/Functions.h"
#include "inc/TCamera.h"
#include "inc/TSurface.h"

TList<TEntity> TPick::ent_list;
int TPick::ent_list_id = 0;
float* TPick::picked_x = nullptr;
float* TPick::picked_y = nullptr;
float* TPick::picked_z = nullptr;
float* TPick::picked_nx = nullptr;
float* TPick::picked_ny = nullptr;
float* TPick::picked_nz = nullptr;
float* TPick::picked_time = nullptr;
std::shared_ptr<TEntity> TPick::picked_ent;
std::shared_ptr<TSurface> TPick::picked_surface;
int* TPick::picked_triangle = nullptr;

namespace {
/// The engine entity of a live argument; Null or a freed wrapper is the null-object error of function.
Entity* LiveEntity(const std::shared_ptr<TEntity>& ent, const char* function) {
    // Checks both the existence flag and the engine pointer, so a freed wrapper fails here instead
    // of passing a stale entity to the engine.
    Require(ent && ent->exists && ent->instance, function, kNullObjectError);
    return ent->instance;
}
} // namespace

int TPick::InitGlobals() {
    // Each pointer aims at the engine's own value, so it reflects every later pick without any
    // copying here.
    picked_x = StaticFloat_(PICK_class, PICK_picked_x);
    picked_y = StaticFloat_(PICK_class, PICK_picked_y);
    picked_z = StaticFloat_(PICK_class, PICK_picked_z);
    picked_nx = StaticFloat_(PICK_class, PICK_picked_nx);
    picked_ny = StaticFloat_(PICK_class, PICK_picked_ny);
    picked_nz = StaticFloat_(PICK_class, PICK_picked_nz);
    picked_time = StaticFloat_(PICK_class, PICK_picked_time);
    picked_triangle = StaticInt_(PICK_class, PICK_picked_triangle);
    return 0;
}

void TPick::InitStatics() {
    ent_list.Clear();
    ent_list_id = 0;
    picked_x = picked_y = picked_z = nullptr;
    picked_nx = picked_ny = picked_nz = nullptr;
    picked_time = nullptr;
    picked_ent.reset();
    picked_surface.reset();
    picked_triangle = nullptr;
}

int TPick::AddList_(TList<TEntity>& list) {
    // Only ent_list is mirrored, and only while the cursor is behind the engine list. For example,
    // with ent_list_id 3 and an engine list of size 3, it returns at once.
    if (&list != &ent_list || ent_list_id >= StaticListSize_(PICK_class, PICK_ent_list)) return 0;
    // The entity mirrors' bookkeeping: an element without a wrapper stays counted, so its cursor place is
    // followed when it goes and a wrapper made for it later takes its engine place.
    TEntity::CatchUpMirror(list);
    return 0;
}

int TPick::CopyList_(TList<TEntity>& list) {
    // Only the pick list has an engine counterpart to copy, so any other list is left empty.
    if (&list != &ent_list) {
        list.Clear();
        return 0;
    }
    return TEntity::CopyList_(list);
}

void TPick::CatchUp() {
    // Used after a subtree copy, when the engine may have added several pickable entities in one
    // step.
    TEntity::CatchUpMirror(ent_list);
}

std::shared_ptr<TEntity> TPick::CameraPick(const std::shared_ptr<TCamera>& cam, float x, float y) {
    // Only a Null camera is refused here, whereas LiveEntity also refuses freed wrappers.
    Require(cam != nullptr, "TPick.CameraPick", kNullObjectError);
    return cam->CameraPick(x, y);
}

std::shared_ptr<TEntity> TPick::EntityPick(const std::shared_ptr<TEntity>& ent, float Range) {
    // The engine's hit entity is mapped to the wrapper registered for it.
    return TEntity::GetObject(EntityPick_(LiveEntity(ent, "TPick.EntityPick"), Range));
}

std::shared_ptr<TEntity> TPick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
    return TEntity::GetObject(LinePick_(x, y, z, dx, dy, dz, radius));
}

int TPick::EntityVisible(const std::shared_ptr<TEntity>& src_ent, const std::shared_ptr<TEntity>& dest_ent) {
    const char* const fn = "TPick.EntityVisible";
    // Both entities are checked before the engine call, the source first.
    return EntityVisible_(LiveEntity(src_ent, fn), LiveEntity(dest_ent, fn));
}

float TPick::PickedX() {
    return PickedX_();
}

float TPick::PickedY() {
    return PickedY_();
}

float TPick::PickedZ() {
    return PickedZ_();
}

float TPick::PickedNX() {
    return PickedNX_();
}

float TPick::PickedNY() {
    return PickedNY_();
}

float TPick::PickedNZ() {
    return PickedNZ_();
}

float TPick::PickedTime() {
    return PickedTime_();
}

std::shared_ptr<TEntity> TPick::PickedEntity() {
    // The engine call comes first so the static read next reflects this pick. picked_ent is
    // refreshed from the engine static, while the return value comes from the call's own result.
    Entity* picked = PickedEntity_();
    picked_ent = TEntity::GetObject(StaticEntity_(PICK_class, PICK_picked_ent));
    return TEntity::GetObject(picked);
}

std::shared_ptr<TSurface> TPick::PickedSurface() {
    // The same order as PickedEntity: call first, then refresh picked_surface from the engine
    // static.
    Surface* picked = PickedSurface_();
    picked_surface = TSurface::GetObject(StaticSurface_(PICK_class, PICK_picked_surface));
    return TSurface::GetObject(picked);
}

int TPick::PickedTriangle() {
    return PickedTriangle_();
}

std::shared_ptr<TEntity> TPick::Pick(float ax, float ay, float az, float bx, float by, float bz, float radius) {
    // Takes the end point b itself, where LinePick takes an offset from the start.
    return TEntity::GetObject(Pick_(ax, ay, az, bx, by, bz, radius));
}
