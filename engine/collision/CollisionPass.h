#pragma once
// The once-per-frame collision pass. Pair registration and the main pass are Global statics (Global.h).

class Entity;

/// Second stage of the pass: moving destinations carry along the sources that touch them.
void UpdateDynamicCollisions();

/// True when the entity's world position differs from where its next collision move starts.
bool EntityMoved(const Entity* entity);
