#pragma once
// The debug overlay: entity counts of the scene, and a walk through one entity's subtree under the keypad
// with its bounds, a world-space copy of one surface, two projected markers and four pages of values.
#include "inc/TObject.h"

#include <memory>
#include <string>

class Surface;
class TCamera;
class TEntity;
class TMesh;

/// Holder of the overlay's state and type functions; it has no instances.
class TDebug : public TObject {
public:
    /// 1 shows the two debug meshes; keypad 0 flips it.
    static int show_ents;
    /// The page DebugEntity prints, 1 to 5.
    static int info;
    /// Index of the selection in the inspected subtree (0: the entity itself, then depth-first pre-order).
    static int cno;
    /// 1-based number of the selected surface of the selected mesh; 0 when there is none.
    static int surf_no;
    static std::shared_ptr<TMesh> bounding_sphere;
    static std::shared_ptr<TMesh> debug_mesh;
    /// The only surface of debug_mesh.
    static Surface* debug_surf;

    /// Start values of the statics (module start-up and tests).
    static void InitStatics();

    /// Prints how many entities, cameras, lights, pivots, meshes, sprites and bones the scene holds.
    static void DebugWorld();
    /// One frame of the subtree walk under the keypad keys; returns the selection (Null for a Null ent).
    static std::shared_ptr<TEntity> DebugEntity(const std::shared_ptr<TEntity>& ent,
                                                const std::shared_ptr<TCamera>& cam);
    static void UpdateBoundingSphere(const std::shared_ptr<TEntity>& ent);
    static void UpdateSurface(const std::shared_ptr<TEntity>& ent, Surface* surf);
    static void UpdateMarker(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);
    /// Page 1: global and local position and angles, and the world matrix.
    static void EntityInfo1(const std::shared_ptr<TEntity>& ent);
    /// Page 2: the selected surface's counts and values.
    static void EntityInfo2(const std::shared_ptr<TEntity>& ent, Surface* surf);
    /// Page 3: the surface's brush and the entity's brush.
    static void EntityInfo3(const std::shared_ptr<TEntity>& ent, Surface* surf);
    /// Pages 4 and 5: whether the camera sees the entity.
    static void EntityInfo4(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);

    /// A Float as the overlay prints it: "%#.9g".
    static std::string FloatText(float value);
    /// Most triangles a surface copy takes: three new 16-bit vertex numbers per triangle.
    static constexpr int kMaxCopiedTriangles = 65536 / 3;
};
