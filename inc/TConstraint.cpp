#include "inc/TConstraint.h"

#include "engine/api/Functions.h"
#include "inc/TEntity.h"

namespace {
/// A constraint or rigid body names live entities only: the engine would keep the pointer and step it later.
Entity* LivePoint(const std::shared_ptr<TEntity>& ent, const char* function) {
    Require(ent && ent->exists, function, kNullObjectError);
    return TEntity::GetInstance(ent);
}
} // namespace

TConstraint::TConstraint() {
    LogNew("TConstraint");
}

TConstraint::~TConstraint() {
    LogDel("TConstraint");
}

std::shared_ptr<TConstraint> TConstraint::CreateObject(Constraint* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TConstraint>();
    obj->instance = inst;
    return obj;
}

std::shared_ptr<TConstraint> TConstraint::CreateConstraint(const std::shared_ptr<TEntity>& p1,
                                                           const std::shared_ptr<TEntity>& p2, float l) {
    const char* const fn = "TConstraint.CreateConstraint";
    Entity* first = LivePoint(p1, fn);
    return CreateObject(CreateConstraint_(first, LivePoint(p2, fn), l));
}
