#include "inc/TPivot.h"

#include "engine/api/Functions.h"
#include "engine/core/Pivot.h"

TPivot::TPivot() {
    LogNew("TPivot");
}

TPivot::~TPivot() {
    LogDel("TPivot");
}

std::shared_ptr<TPivot> TPivot::CreateObject(Entity* inst) {
    return CreateAs<TPivot>(inst, "TPivot.CreateObject");
}

std::shared_ptr<TPivot> TPivot::CreatePivot(const std::shared_ptr<TEntity>& parent) {
    Require(!parent || parent->exists, "TPivot.CreatePivot", "null object");
    return CreateObject(CreatePivot_(GetInstance(parent)));
}

std::shared_ptr<TPivot> TPivot::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    Require(exists, "TPivot.CopyEntity", "null object");
    Require(!parent || parent->exists, "TPivot.CopyEntity", "null object");
    return CreateObject(CopyEntity_(instance, GetInstance(parent)));
}
