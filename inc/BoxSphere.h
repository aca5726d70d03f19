#pragma once
// Axis-aligned box builders and box overlap tests. A box is (x1, y1, z1)-(x2, y2, z2) with the smallest
// coordinates first. No state, no engine objects.

/// The box spanned by two points, through the six reference arguments. Returns 0.
int BoxFromPoints(float px1, float py1, float pz1, float px2, float py2, float pz2, float& bx1, float& by1, float& bz1,
                  float& bx2, float& by2, float& bz2);
/// The box around a triangle, through the six reference arguments. Exact only within +-1000000, the
/// starting bounds. Returns 0.
int BoxFromTri(float tx1, float ty1, float tz1, float tx2, float ty2, float tz2, float tx3, float ty3, float tz3,
               float& bx1, float& by1, float& bz1, float& bx2, float& by2, float& bz2);
/// 1 when boxes a and b overlap or touch (a shared face, edge or corner counts), else 0.
int BoxBoxIntersection(float ax1, float ay1, float az1, float ax2, float ay2, float az2, float bx1, float by1,
                       float bz1, float bx2, float by2, float bz2);
/// 1 when the sphere (sx, sy, sz, radius sr) overlaps or touches the box, else 0.
int BoxSphereIntersection(float x1, float y1, float z1, float x2, float y2, float z2, float sx, float sy, float sz,
                          float sr);
