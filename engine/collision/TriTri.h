#pragma once
// Exact overlap of two triangles that stand still, for mesh-against-mesh checks.

#include "engine/collision/Geom.h"

/// Whether triangle (v0, v1, v2) and triangle (u0, u1, u2), in one space, touch or cross.
bool TriTriIntersect(const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0, const Vector& u1,
                     const Vector& u2);

/// The same for two triangles lying in one plane with normal n.
bool CoplanarTriTri(const Vector& n, const Vector& v0, const Vector& v1, const Vector& v2, const Vector& u0,
                    const Vector& u1, const Vector& u2);
