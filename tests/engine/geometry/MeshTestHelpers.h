#pragma once
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <array>
#include <initializer_list>

using Vec3 = std::array<float, 3>;

/// A new surface on m holding one triangle per three given corners, numbered in order.
inline Surface* AddTriangles(Mesh* m, std::initializer_list<Vec3> corners, const Brush* brush = nullptr) {
    Surface* s = m->CreateSurface(brush);
    for (const Vec3& c : corners)
        s->AddVertex(c[0], c[1], c[2]);
    for (int v = 0; v + 2 < s->CountVertices(); v += 3)
        s->AddTriangle(v, v + 1, v + 2);
    return s;
}

/// True when e is still named by any engine list or child list.
inline bool OnAnyList(const Entity* e) {
    auto has = [e](const auto& list) { return std::find(list.begin(), list.end(), e) != list.end(); };
    if (has(Entity::entity_list) || has(Entity::animate_list) || has(Pick::ent_list)) return true;
    for (const auto& list : CollisionPair::ent_lists)
        if (has(list)) return true;
    for (const Entity* x : Entity::entity_list)
        if (has(x->child_list)) return true;
    return has(Global::root_ent->child_list);
}
