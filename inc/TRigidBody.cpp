/*
 * Wraps engine rigid bodies for the API. CreateRigidBody checks that the body and its four point
 * entities are live, passes their engine entities to the engine, and wraps what comes back.
 * CreateObject registers the wrapper nowhere; the wrapper only keeps its engine pointer.
 */
#include "inc/TRigidBody.h"

#include "engine/api/Functions.h"
#include "inc/TEntity.h"

namespace {
Entity* LivePoint(const std::shared_ptr<TEntity>& ent, const char* function) {
    // A Null or freed entity gives the null-object error under the caller's function name.
    Require(ent && ent->exists, function, kNullObjectError);
    return TEntity::GetInstance(ent);
}
} // namespace

TRigidBody::TRigidBody() {
    LogNew("TRigidBody");
}

TRigidBody::~TRigidBody() {
    LogDel("TRigidBody");
}

std::shared_ptr<TRigidBody> TRigidBody::CreateObject(RigidBody* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TRigidBody>();
    obj->instance = inst;
    return obj;
}

std::shared_ptr<TRigidBody> TRigidBody::CreateRigidBody(const std::shared_ptr<TEntity>& body,
                                                        const std::shared_ptr<TEntity>& p1,
                                                        const std::shared_ptr<TEntity>& p2,
                                                        const std::shared_ptr<TEntity>& p3,
                                                        const std::shared_ptr<TEntity>& p4) {
    const char* const fn = "TRigidBody.CreateRigidBody";
    Entity* b = LivePoint(body, fn);
    Entity* e1 = LivePoint(p1, fn);
    Entity* e2 = LivePoint(p2, fn);
    Entity* e3 = LivePoint(p3, fn);
    // All five checks run before CreateRigidBody_ is reached, because the p4 check sits in its
    // argument list. A null engine result comes back as Null.
    return CreateObject(CreateRigidBody_(b, e1, e2, e3, LivePoint(p4, fn)));
}
