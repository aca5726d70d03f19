#pragma once
#include <list>

class Entity;

/// Keeps two entities at a set distance, one relaxation step per world update, working on their world
/// matrices only. Members are in their binding order.
class Constraint {
public:
    Entity* p1 = nullptr;
    Entity* p2 = nullptr;
    /// The rest length, squared.
    float length_sq = 0;

    static std::list<Constraint*> constraint_list;

    /// A new constraint holding p1 and p2 l apart, at the end of constraint_list.
    static Constraint* CreateConstraint(Entity* p1, Entity* p2, float l);
    static void FreeConstraint(Constraint* constraint);
    /// The constraint pass: each end moves about half the length error, in list order.
    static void UpdateConstraints();
    /// Lets go of both ends of every constraint naming ent (ent is being freed); the record stays listed, unstepped,
    /// until its Free.
    static void EntityFreed(Entity* ent);
};
