#pragma once
// How the collision pass and picking see an entity: its transform in API space, the collision tree it offers
// to polygon tests, and the surface a hit names.

#include "engine/collision/Geom.h"

class CollisionInfo;
class Entity;
class Matrix;
class MeshCollider;
class Surface;

/// An entity world matrix as the collision code sees it.
Transform EntityTransform(const Matrix& m);

/// The collision tree an entity offers to polygon tests, made current first; null when it has none. Terrain
/// kinds build theirs around the move or line held in info.
MeshCollider* EntityColTree(Entity* e, CollisionInfo& info);

/// The surface numbered surface_no (from 1) of e when e is a mesh; null otherwise or out of range.
Surface* EntityHitSurface(Entity* e, int surface_no);
