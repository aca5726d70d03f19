/*
 * Builds axis-aligned boxes, stored as a min corner then a max corner, from two points or a
 * triangle, and tests such boxes against each other or a sphere. The two intersection tests expect
 * each min no greater than its max, as both builders produce. Builders always return 0, and tests
 * return 1 for overlap and 0 otherwise.
 */
#include "inc/BoxSphere.h"

namespace {

// Equal inputs take the else branch, which gives the same lo and hi.
void SpanOf(float p1, float p2, float& lo, float& hi) {
    if (p2 > p1) {
        lo = p1;
        hi = p2;
    } else {
        lo = p2;
        hi = p1;
    }
}

// The squared distance from s to [lo, hi] on one axis.
float GapSquared(float lo, float hi, float s) {
    // Assumes lo <= hi, so at most one branch can apply.
    if (lo > s) return (s - lo) * (s - lo);
    if (s > hi) return (s - hi) * (s - hi);
    return 0;
}

} // namespace

int BoxFromPoints(float px1, float py1, float pz1, float px2, float py2, float pz2, float& bx1, float& by1, float& bz1,
                  float& bx2, float& by2, float& bz2) {
    SpanOf(px1, px2, bx1, bx2);
    SpanOf(py1, py2, by1, by2);
    SpanOf(pz1, pz2, bz1, bz2);
    return 0;
}

int BoxFromTri(float tx1, float ty1, float tz1, float tx2, float ty2, float tz2, float tx3, float ty3, float tz3,
               float& bx1, float& by1, float& bz1, float& bx2, float& by2, float& bz2) {
    // Fixed starting bounds rather than the first corner: a triangle beyond them gets a box that still holds
    // it but reaches back to the bound.
    bx1 = by1 = bz1 = 1000000;
    bx2 = by2 = bz2 = -1000000;
    const float xs[3] = {tx1, tx2, tx3}, ys[3] = {ty1, ty2, ty3}, zs[3] = {tz1, tz2, tz3};
    for (int i = 0; i < 3; ++i) {
        if (bx1 > xs[i]) bx1 = xs[i];
        if (by1 > ys[i]) by1 = ys[i];
        if (bz1 > zs[i]) bz1 = zs[i];
    }
    for (int i = 0; i < 3; ++i) {
        if (xs[i] > bx2) bx2 = xs[i];
        if (ys[i] > by2) by2 = ys[i];
        if (zs[i] > bz2) bz2 = zs[i];
    }
    return 0;
}

int BoxBoxIntersection(float ax1, float ay1, float az1, float ax2, float ay2, float az2, float bx1, float by1,
                       float bz1, float bx2, float by2, float bz2) {
    // Strict comparisons make boxes that only touch on a face, such as bx1 == ax2, count as
    // intersecting.
    if (bx1 > ax2 || ax1 > bx2) return 0;
    if (by1 > ay2 || ay1 > by2) return 0;
    if (bz1 > az2 || az1 > bz2) return 0;
    return 1;
}

int BoxSphereIntersection(float x1, float y1, float z1, float x2, float y2, float z2, float sx, float sy, float sz,
                          float sr) {
    float dmin = 0;
    const float sr2 = sr * sr;
    dmin += GapSquared(x1, x2, sx);
    dmin += GapSquared(y1, y2, sy);
    dmin += GapSquared(z1, z2, sz);
    // Squared values are compared, so no square root is needed. Box [0,1]^3 with centre
    // (2,0.5,0.5) and radius 1 gives dmin 1 and sr2 1, so a touching sphere returns 1.
    return sr2 >= dmin ? 1 : 0;
}
