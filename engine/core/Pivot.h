#pragma once
#include "engine/core/Entity.h"

/// The plainest entity: a group node and reference point, and the root of the scene.
class Pivot : public Entity {
public:
    Entity* CopyEntity(Entity* parent) override;
    void FreeEntity() override;
    void Update() override {}

    /// A new pivot under parent, or under the root pivot when parent is null.
    static Pivot* CreatePivot(Entity* parent = nullptr);
};
