/*
 * Wraps engine pivots. Creation checks that a given parent is live, passes its instance (the root
 * for Null) to the engine and wraps the result. CopyEntity reuses the entity copy and narrows the
 * result to a pivot.
 */
#include "inc/TPivot.h"

#include "engine/api/Functions.h"
#include "engine/core/Pivot.h"

namespace {
/// The run-time error of an operation on Null or on a freed object.
constexpr const char* kNullObject = "Attempt to access field or method of Null object";
} // namespace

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
    Require(!parent || parent->exists, "TPivot.CreatePivot", kNullObject);
    return CreateObject(CreatePivot_(GetInstance(parent)));
}

std::shared_ptr<TPivot> TPivot::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    return std::static_pointer_cast<TPivot>(TEntity::CopyEntity(parent));
}
