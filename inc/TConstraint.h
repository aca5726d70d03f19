#pragma once
// The API types of the engine's distance constraint and rigid body: each only holds its engine pointer.
#include "inc/TObject.h"

#include <memory>

class Constraint;
class TEntity;

/// Wrapper of an engine distance constraint: two entities held at one distance at every update.
class TConstraint : public TObject {
public:
    Constraint* instance = nullptr;

    TConstraint();
    ~TConstraint() override;
    /// A wrapper of inst, unregistered; Null for null.
    static std::shared_ptr<TConstraint> CreateObject(Constraint* inst);
    static Constraint* GetInstance(const std::shared_ptr<TConstraint>& obj) { return obj ? obj->instance : nullptr; }

    /// Holds p1 and p2 l units apart from the next update on; both must be live entities.
    static std::shared_ptr<TConstraint> CreateConstraint(const std::shared_ptr<TEntity>& p1,
                                                         const std::shared_ptr<TEntity>& p2, float l);
};
