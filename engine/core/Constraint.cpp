#include "engine/core/Constraint.h"
#include "engine/core/Entity.h"

std::list<Constraint*> Constraint::constraint_list;

Constraint* Constraint::CreateConstraint(Entity* p1, Entity* p2, float l) {
    Constraint* c = new Constraint();
    c->p1 = p1;
    c->p2 = p2;
    c->length_sq = l * l;
    constraint_list.push_back(c);
    return c;
}

void Constraint::FreeConstraint(Constraint* constraint) {
    if (!constraint) return;
    constraint_list.remove(constraint);
    delete constraint;
}

void Constraint::UpdateConstraints() {
    for (Constraint* c : constraint_list) {
        if (!c->p1 || !c->p2) continue;
        float* a = c->p1->mat.grid[3];
        float* b = c->p2->mat.grid[3];
        const double d[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Squared lengths stand in for lengths, so no root is taken. Ends at one point have no direction to
        // move apart along and stay where they are.
        if (dd == 0) continue;
        const double k = 0.25 * (dd - c->length_sq) / dd;
        for (int i = 0; i < 3; ++i) {
            a[i] = static_cast<float>(a[i] - k * d[i]);
            b[i] = static_cast<float>(b[i] + k * d[i]);
        }
    }
}

void Constraint::EntityFreed(Entity* ent) {
    // The record stays listed until its own free (or the world's reset), so nothing loses it; without its ends
    // the pass skips it, and it names nothing that could be freed after it.
    for (Constraint* c : constraint_list)
        if (c->p1 == ent || c->p2 == ent) c->p1 = c->p2 = nullptr;
}
