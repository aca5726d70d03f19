#pragma once
#include <list>

class Entity;

/// Makes one entity follow four point entities: its origin sits on the first and its three axes reach to the
/// other three. The world matrix is rebuilt directly, once per world update. Members are in their binding order.
class RigidBody {
public:
    Entity* body = nullptr;
    /// Origin point.
    Entity* p1 = nullptr;
    /// Points along the body's x, y and z axes.
    Entity* p2 = nullptr;
    Entity* p3 = nullptr;
    Entity* p4 = nullptr;

    static std::list<RigidBody*> rigidbody_list;

    static RigidBody* CreateRigidBody(Entity* body, Entity* p1, Entity* p2, Entity* p3, Entity* p4);
    static void FreeRigidBody(RigidBody* rigid_body);
    /// The rigid-body pass: rebuilds each body's world matrix from its points and updates its children.
    static void UpdateRigidBodies();
    /// Lets go of every entity of each rigid body naming ent (ent is being freed); the record stays listed,
    /// unstepped, until its Free.
    static void EntityFreed(Entity* ent);
};
