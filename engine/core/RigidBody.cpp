#include "engine/core/RigidBody.h"
#include "engine/core/Entity.h"

std::list<RigidBody*> RigidBody::rigidbody_list;

RigidBody* RigidBody::CreateRigidBody(Entity* body, Entity* p1, Entity* p2, Entity* p3, Entity* p4) {
    RigidBody* r = new RigidBody();
    r->body = body;
    r->p1 = p1;
    r->p2 = p2;
    r->p3 = p3;
    r->p4 = p4;
    rigidbody_list.push_back(r);
    return r;
}

void RigidBody::FreeRigidBody(RigidBody* rigid_body) {
    if (!rigid_body) return;
    rigidbody_list.remove(rigid_body);
    delete rigid_body;
}

void RigidBody::UpdateRigidBodies() {
    for (RigidBody* r : rigidbody_list) {
        if (!r->body || !r->p1 || !r->p2 || !r->p3 || !r->p4) continue;
        float o[3], x[3], y[3], z[3];
        for (int j = 0; j < 3; ++j) {
            o[j] = r->p1->mat.grid[3][j];
            x[j] = r->p2->mat.grid[3][j];
            y[j] = r->p3->mat.grid[3][j];
            z[j] = r->p4->mat.grid[3][j];
        }
        Matrix& m = r->body->mat;
        // The axes are not normalised: their lengths become the body's scale. Row 3 keeps its values.
        for (int j = 0; j < 3; ++j) {
            m.grid[0][j] = x[j] - o[j];
            m.grid[1][j] = y[j] - o[j];
            // z is held in the drawing orientation, where the body's own +z lies at -1.
            m.grid[2][j] = o[j] - z[j];
            m.grid[3][j] = o[j];
        }
        r->body->UpdateChildren();
    }
}

void RigidBody::EntityFreed(Entity* ent) {
    // The record stays listed until its own free, so nothing loses it; without its entities the pass skips it,
    // and it names nothing that could be freed after it.
    for (RigidBody* r : rigidbody_list)
        if (r->body == ent || r->p1 == ent || r->p2 == ent || r->p3 == ent || r->p4 == ent)
            r->body = r->p1 = r->p2 = r->p3 = r->p4 = nullptr;
}
