#pragma once
// The swept-sphere core shared by the collision pass and picking: a sphere moving along a segment against
// spheres, triangles and boxes, and the per-move state that turns contacts into stop and slide responses.

#include "engine/collision/Geom.h"

class MeshCollider;

/// Collision methods (a pair's method, or an entity's pick mode).
inline constexpr int COLLISION_METHOD_SPHERE = 1;
inline constexpr int COLLISION_METHOD_POLYGON = 2;
inline constexpr int COLLISION_METHOD_BOX = 3;

/// Responses of a collision pair. Other values slide with no length limit.
inline constexpr int COLLISION_RESPONSE_STOP = 1;
inline constexpr int COLLISION_RESPONSE_SLIDE = 2;
inline constexpr int COLLISION_RESPONSE_SLIDE_XZ = 3;

/// When a contact is met along its line, 0 to 1, read and written as a float, together with when the line reaches
/// the contact's plane: the same time, but for a start already behind the plane, whose contact is met at 0 with its
/// plane before the start. A time written by hand stands for its plane as well, and a copy keeps both together.
class ContactTime {
public:
    ContactTime(float t = 1.0f) : met_(t), plane_(t) {}
    ContactTime& operator=(float t) {
        met_ = t;
        plane_ = t;
        return *this;
    }
    operator float() const { return met_; }
    /// Met at `met`, its plane reached at `plane`.
    void Set(float met, double plane) {
        met_ = met;
        plane_ = plane;
    }
    double Plane() const { return plane_; }

private:
    float met_;
    double plane_;
};

/// The earliest contact found so far along one tested line.
class Collision {
public:
    /// When the contact is met along the line, 0 to 1; a contact behind the start is met at 0.
    ContactTime time;
    /// The contact's unit normal as the test worked it out; Normal() gives it in floats.
    double nx = 0, ny = 0, nz = 0;
    /// How far the line's start lies behind the contact plane, for a contact met at the start (0 otherwise). Of
    /// two contacts at one time the deeper comes first.
    double depth = 0;
    /// How far positions of the space the tests run in were rounded on each axis before they were brought into it:
    /// a move taken into a destination's own space carries the rounding of the world positions it came from. The
    /// allowance behind a start counts it with the rounding of the start's own coordinates.
    double carried[3] = {0, 0, 0};
    /// Set for the steps of a move, whose positions are stored as floats: a face, its edges and its corners are
    /// met at least as far off as those positions are rounded along the face's normal, where that is more than
    /// 0.001, so a centre is never rounded past a face it was clear of, and a start clear of the sphere's own
    /// radius still meets the face where the move begins. Picks store nothing and meet faces at their radius.
    bool keeps_clear = false;
    /// The largest radius a face is met with along line, whatever its normal: what a search for faces near the
    /// line must reach.
    float FaceReach(const Line& line, float radius) const;
    int surface = 0;
    int index = 0;

    static Collision* Create() { return new Collision(); }
    static void Free(Collision* c) { delete c; }

    Vector Normal() const { return {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)}; }

    /// Makes the contact by hand: met at time t with unit normal n, its plane reached at that time.
    void Set(float t, double n_x, double n_y, double n_z);
    /// When the line reaches the contact's plane: the contact's own time, which for a start already behind the
    /// plane lies before the time the contact is met at. A time given by hand stands for its plane.
    double PlaneTime() const { return time.Plane(); }

    /// Takes the contact (t, unit normal n) when it comes no later than the current one, faces against the move
    /// and lies behind the start by no more than the allowance. A new contact has no surface or triangle until a
    /// triangle test names them. A contact met at more than the sphere's radius (see keeps_clear) gives how much
    /// more as widening: a start that far further behind its plane is still clear of the sphere's own.
    bool Update(const Line& line, double t, double n_x, double n_y, double n_z, double widening = 0);
    /// Moving sphere against a sphere at centre; the radii are summed.
    bool SphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius);
    /// Moving sphere against a sphere whose y is scaled by y_scale (a destination sphere in the scaled space of
    /// an ellipsoid move). The two shapes together are taken as one ellipsoid with the radii added per axis.
    bool ScaledSphereCollide(const Line& line, float radius, const Vector& centre, float dest_radius, float y_scale);
    /// Moving sphere against the front face of triangle (a, b, c), then its edges and corners.
    bool TriangleCollide(const Line& line, float radius, const Vector& a, const Vector& b, const Vector& c);
    /// Moving sphere against the edge e0-e1 (a cylinder) and the corner e0 (a sphere); the far corner belongs to
    /// the next edge.
    bool EdgeTest(const Vector& e0, const Vector& e1, const Line& line, float radius);
    /// Moving sphere against the outside of box, in the box's space.
    bool BoxCollide(const Line& line, float radius, const Box& box);
    /// The box test on any parallelepiped given by its 8 corners in box corner order; mirrored when the
    /// corners came through a transform that turns the box inside out.
    bool HexahedronCollide(const Line& line, float radius, const Vector corners[8], bool mirrored);

private:
    // The edge test at radius, met that much further out than the sphere's own radius.
    bool EdgeAt(const Vector& e0, const Vector& e1, const Line& line, double radius, double widening);
};

/// The state of one move of one entity: an ellipsoid turned into a sphere by scaling y, the current step,
/// and the slide planes met so far.
class CollisionInfo {
public:
    Vector dv;
    Vector sv;
    Vector radii;
    Vector start;
    Transform y_tform;
    float radius = 0;
    float y_scale_inv = 1;
    float y_scale = 1;
    int n_hit = 0;
    /// Slide planes (nx, ny, nz, d): p is in front when n . p + d >= 0.
    double planes[2][4] = {};
    Line coll_line;
    Vector dir;
    float td = 0;
    float td_xz = 0;
    int hits = 0;
    float dest_radius = 1;
    Box dest_box{{1, 1, 1}, {1, 1, 1}};
    /// The move is already in the destination's own space (the moving-destination stage), so a terrain builds
    /// its tree around the line as it stands rather than bringing it in from the world.
    bool line_local = false;
    /// How far the move's positions were rounded on each axis of its space before they were brought into it (in
    /// that space, y unscaled); 0 for a move tested where its positions are stored.
    Vector carried{0, 0, 0};
    /// Sets carried for a move whose positions a and b were stored in the world, each axis rounded by a float step
    /// of the larger of them there, and brought into this space by inverse.
    void CarryWorldRounding(const MMatrix& inverse, const Vector& a, const Vector& b);
    /// The carried rounding on each axis of the space the tests run in (y scaled with the move).
    void CarriedRounding(double out[3]) const;

    CollisionInfo() = default;
    /// A move of an ellipsoid with radii (radius x, radius y, radius x) from old_position to new_position.
    CollisionInfo(const Vector& new_position, const Vector& old_position, const Vector& radii);

    static CollisionInfo* Create(const Vector& new_position, const Vector& old_position, const Vector& radii) {
        return new CollisionInfo(new_position, old_position, radii);
    }
    static void Free(CollisionInfo* info) { delete info; }

    /// Sets the move without any y scaling.
    void SetMove(const Vector& target, const Vector& start_position);
    /// The destination's sphere radius (method 1) and box (method 3).
    void SetDestShape(float radius, float min_x, float min_y, float min_z, float max_x, float max_y, float max_z);

    /// One test of line against a destination placed by dest_transform, by method.
    bool CollisionTest(const Line& line, float radius, const Transform& dest_transform, MeshCollider* collider,
                       int method, Collision& collision) const;
    /// Tests the current step against a destination, in the scaled space; a hit fills the last-hit record.
    bool HitTest(Collision& collision, const Transform& dest_transform, MeshCollider* collider, int method);
    /// Applies the response to the step's earliest contact; true when another step follows.
    bool CollisionResponse(const Collision& collision, int response);
    /// Writes the final position of the move into the last-hit record; false when nothing was hit.
    bool CollisionFinal();
    /// The unscaled y of a y of the scaled space.
    float UnscaledY(float y) const;
    /// The largest radius a face is met with along the current step (see Collision::keeps_clear): what a search
    /// for triangles near the step must reach.
    float FaceReach() const;
    /// A pick test along line with no y scaling; a hit fills the last-hit record.
    bool PickTest(const Line& line, float radius, Collision& collision, const Transform& dest_transform,
                  MeshCollider* collider, int method);
};

// The last-hit record: overwritten by every accepted hit, read right after the test that wrote it.
float CollisionFinalX();
float CollisionFinalY();
float CollisionFinalZ();
float CollisionImpactX();
float CollisionImpactY();
float CollisionImpactZ();
float CollisionNormalX();
float CollisionNormalY();
float CollisionNormalZ();
float CollisionHitTime();
int CollisionHitSurface();
int CollisionHitTriangle();
