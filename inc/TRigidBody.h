#pragma once
// The API type of the engine's rigid body: an entity whose matrix is rebuilt from four point entities.
#include "inc/TObject.h"

#include <memory>

class RigidBody;
class TEntity;

/// Wrapper of an engine rigid body; it only holds its engine pointer.
class TRigidBody : public TObject {
public:
    RigidBody* instance = nullptr;

    TRigidBody();
    ~TRigidBody() override;
    /// A wrapper of inst, unregistered; Null for null.
    static std::shared_ptr<TRigidBody> CreateObject(RigidBody* inst);
    static RigidBody* GetInstance(const std::shared_ptr<TRigidBody>& obj) { return obj ? obj->instance : nullptr; }

    /// body's matrix follows p1 (origin) and p2, p3, p4 (the x, y and z axis points) at every update; all five
    /// must be live entities.
    static std::shared_ptr<TRigidBody> CreateRigidBody(const std::shared_ptr<TEntity>& body,
                                                       const std::shared_ptr<TEntity>& p1,
                                                       const std::shared_ptr<TEntity>& p2,
                                                       const std::shared_ptr<TEntity>& p3,
                                                       const std::shared_ptr<TEntity>& p4);
};
