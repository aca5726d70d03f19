/*
 * Creates, copies and frees pivots, hanging each one under the root pivot whenever no parent is
 * given.
 */
#include "engine/core/Pivot.h"
#include "engine/core/Global.h"

Pivot* Pivot::CreatePivot(Entity* parent) {
    Pivot* p = new Pivot();
    p->class_name = "Pivot";
    p->AddParent(parent ? parent : Global::root_ent);
    entity_list.push_back(p);
    p->UpdateMat();
    return p;
}

Entity* Pivot::CopyEntity(Entity* parent) {
    Pivot* p = new Pivot();
    p->CopyEntityPart(*this, parent ? parent : Global::root_ent);
    return p;
}

void Pivot::FreeEntity() {
    Entity::FreeEntity();
    // The base free runs on the still-live object first; after this delete the pointer must not be
    // used again.
    delete this;
}
