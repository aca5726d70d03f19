/*
 * Wraps engine blobs: creation and copying go through engine calls, and the entity each call
 * returns is then wrapped so the API finds a TBlob for it.
 */
#include "inc/TBlob.h"

#include "engine/api/Functions.h"
#include "inc/TFluid.h"
#include "inc/TPick.h"

TBlob::TBlob() {
    LogNew("TBlob");
}

TBlob::~TBlob() {
    LogDel("TBlob");
}

std::shared_ptr<TBlob> TBlob::CreateObject(Entity* inst) {
    return CreateAs<TBlob>(inst, "TBlob.CreateObject");
}

void TBlob::InitFields() {
    TEntity::InitFields();
}

std::shared_ptr<TBlob> TBlob::CreateBlob(const std::shared_ptr<TFluid>& fluid, float radius,
                                         const std::shared_ptr<TEntity>& parent_ent) {
    const char* const fn = "TBlob.CreateBlob";
    Entity* fluid_inst = LiveOrNull(fluid, fn);
    return CreateObject(CreateBlob_(static_cast<Fluid*>(fluid_inst), radius, LiveOrNull(parent_ent, fn)));
}

std::shared_ptr<TBlob> TBlob::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    const char* const fn = "TBlob.CopyEntity";
    Entity* self = Self(fn);
    Entity* copy = CopyEntity_(self, LiveOrNull(parent, fn));
    if (!copy) return nullptr;
    // Wrapping the copy and its subtree first lets GetObject below find its wrapper; the static
    // cast relies on the copy of a blob still being a blob.
    WrapSubtree(copy);
    // The engine listed the copy when the original is pickable; the mirror takes the step.
    TPick::CatchUp();
    return std::static_pointer_cast<TBlob>(GetObject(copy));
}
