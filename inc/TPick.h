#pragma once
// The API layer's face of the engine's picking: the mirror of the engine's pick list, the pick operations and
// the results of the last pick. Every pick runs in the engine; this type maps what comes back to wrappers.
#include "inc/TEntity.h"
#include "inc/TList.h"
#include "inc/TObject.h"

#include <memory>

class TCamera;
class TSurface;

/// Static holder of the pick list mirror and the pick results; it has no instances.
class TPick : public TObject {
public:
    /// Wrappers of the engine's pickable entities, in the engine's order.
    static TList<TEntity> ent_list;
    /// Engine pick-list entries already mirrored: the index of the next one.
    static int ent_list_id;
    // Pointers at the engine's pick results: null until InitGlobals.
    static float *picked_x, *picked_y, *picked_z;
    static float *picked_nx, *picked_ny, *picked_nz;
    /// 1 after a pick that hit nothing.
    static float* picked_time;
    /// The wrapper PickedEntity last found.
    static std::shared_ptr<TEntity> picked_ent;
    /// The wrapper PickedSurface last found.
    static std::shared_ptr<TSurface> picked_surface;
    static int* picked_triangle;

    /// Binds the result pointers to the engine statics.
    static int InitGlobals();
    /// Start values of every static (module set-up and test reset).
    static void InitStatics();
    /// Mirror steps of ent_list over the engine pick list, one for each engine element past the cursor; a
    /// wrapper already listed is not added again.
    static int AddList_(TList<TEntity>& list);
    /// Rebuilds ent_list from the engine pick list; any other list is only emptied.
    static int CopyList_(TList<TEntity>& list);
    /// Mirror steps until ent_list_id has reached the engine pick list's size (after a copied subtree).
    static void CatchUp();

    /// The entity under window point (x, y) of cam, y from the top; Null when nothing is hit.
    static std::shared_ptr<TEntity> CameraPick(const std::shared_ptr<TCamera>& cam, float x, float y);
    /// Picks from ent's position along its own +z axis over Range units.
    static std::shared_ptr<TEntity> EntityPick(const std::shared_ptr<TEntity>& ent, float Range);
    /// Picks from (x, y, z) to (x + dx, y + dy, z + dz) with the given radius.
    static std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);
    /// 1 when nothing pickable lies between the two entities or the first thing hit is dest_ent; the earlier
    /// pick results stay.
    static int EntityVisible(const std::shared_ptr<TEntity>& src_ent, const std::shared_ptr<TEntity>& dest_ent);
    static float PickedX();
    static float PickedY();
    static float PickedZ();
    static float PickedNX();
    static float PickedNY();
    static float PickedNZ();
    static float PickedTime();
    /// The entity of the last pick; it is also kept in picked_ent.
    static std::shared_ptr<TEntity> PickedEntity();
    /// The surface of the last pick; it is also kept in picked_surface.
    static std::shared_ptr<TSurface> PickedSurface();
    static int PickedTriangle();
    /// The raw segment pick from a to b.
    static std::shared_ptr<TEntity> Pick(float ax, float ay, float az, float bx, float by, float bz, float radius = 0);
};
