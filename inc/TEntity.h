#pragma once
// The entity family's base API type: binding to the engine entity, the entity registry, the mirrored entity
// lists and the wrapper choice by engine class. The entity operations themselves build on this.
#include "engine/api/Binding.h"
#include "engine/api/RuntimeError.h"
#include "inc/TList.h"
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>
#include <string>
#include <vector>

/// The run-time error of an operation on Null or on a freed object.
inline constexpr const char* kNullObjectError = "Attempt to access field or method of Null object";

class TBrush;
class TMatrix;
class TSurface;
class TTexture;

/// Abstract base of every entity wrapper; one per engine entity in ent_map.
class TEntity : public TObject, public std::enable_shared_from_this<TEntity> {
public:
    // --- binding ---
    /// The engine entity; set once by CreateObject.
    Entity* instance = nullptr;
    /// 1 from the end of InitFields until the engine entity is freed.
    int exists = 0;
    /// The wrappers of the engine children, in engine order.
    TList<TEntity> child_list;
    /// Index of the next engine child to mirror into child_list.
    int child_list_id = 0;
    /// The parent's wrapper; empty for an entity directly under the root.
    std::weak_ptr<TEntity> parent;
    int is_anim = 0;

    // Live engine members, bound once by InitFields (scalars and fixed arrays never move).
    std::shared_ptr<TMatrix> mat;
    std::shared_ptr<TMatrix> rotmat;
    std::shared_ptr<TMatrix> old_mat;
    /// Mirror of the entity's own engine brush (held by value in the engine).
    std::shared_ptr<TBrush> brush;
    float *px = nullptr, *py = nullptr, *pz = nullptr;
    float *sx = nullptr, *sy = nullptr, *sz = nullptr;
    float *rx = nullptr, *ry = nullptr, *rz = nullptr;
    float *qw = nullptr, *qx = nullptr, *qy = nullptr, *qz = nullptr;
    int* order = nullptr;
    float* alpha_order = nullptr;
    int* hide = nullptr;
    float* cull_radius = nullptr;
    const char* name = nullptr;
    const char* class_name = nullptr;
    int *anim = nullptr, *anim_render = nullptr, *anim_mode = nullptr;
    float *anim_time = nullptr, *anim_speed = nullptr;
    int *anim_seq = nullptr, *anim_trans = nullptr, *anim_dir = nullptr;
    int *anim_seqs_first = nullptr, *anim_seqs_last = nullptr;
    int *no_seqs = nullptr, *anim_update = nullptr, *anim_list = nullptr;
    int* collision_type = nullptr;
    float *radius_x = nullptr, *radius_y = nullptr;
    float *box_x = nullptr, *box_y = nullptr, *box_z = nullptr, *box_w = nullptr, *box_h = nullptr, *box_d = nullptr;
    int* no_collisions = nullptr;
    float *old_x = nullptr, *old_y = nullptr, *old_z = nullptr;
    float *old_pitch = nullptr, *old_yaw = nullptr, *old_roll = nullptr;
    float *new_x = nullptr, *new_y = nullptr, *new_z = nullptr;
    int* new_no = nullptr;
    int* dynamic = nullptr;
    float *dynamic_x = nullptr, *dynamic_y = nullptr, *dynamic_z = nullptr;
    float *dynamic_yaw = nullptr, *dynamic_pitch = nullptr, *dynamic_roll = nullptr;
    int* pick_mode = nullptr;
    int* obscurer = nullptr;

    /// Set while a batch waits to rebuild child_list (a child was wrapped out of engine order inside it).
    bool child_mirror_pending = false;

    // --- type-level state ---
    /// Engine entity -> its wrapper, for every entity type.
    static TPtrMap<TEntity> ent_map;
    static TList<TEntity> entity_list;
    static TList<TEntity> animate_list;
    /// Entities whose child_list still lacks wrappers for some engine children.
    static TList<TEntity> child_list_queue;
    static int entity_list_id;
    static int animate_list_id;
    static float* tformed_x;
    static float* tformed_y;
    static float* tformed_z;

    virtual ~TEntity();

    // --- binding operations ---
    /// Wraps inst with the API type of its engine class (a sprite gets a TSprite), registers the wrapper and
    /// binds it; Null for null. Raises RuntimeError for an engine class that has no API type yet.
    static std::shared_ptr<TEntity> CreateObject(Entity* inst);
    /// The registered wrapper of inst, or Null.
    static std::shared_ptr<TEntity> GetObject(Entity* inst);
    /// Drops inst's registry entry; nothing else changes. Returns 0.
    static int FreeObject(Entity* inst);
    /// The wrapper's engine entity; null for Null.
    static Entity* GetInstance(const TEntity* obj);
    static Entity* GetInstance(const std::shared_ptr<TEntity>& obj) { return GetInstance(obj.get()); }
    /// Binds tformed_x, tformed_y and tformed_z to the engine statics.
    static int InitGlobals();
    /// Start values of the type-level state (module set-up and test reset).
    static void InitStatics();

    /// Binds the wrapper to its engine entity and mirrors it into the lists; CreateObject runs it once.
    virtual void InitFields();

    // --- mirrored lists ---
    /// One mirror step of list: the receiver's child_list or the root's child_list.
    void AddList(TList<TEntity>& list);
    /// Mirror steps of a static list (entity_list, animate_list, the pick list; subtypes add their own): one for
    /// each engine element past the cursor, none when the engine list did not grow.
    virtual void AddList_(TList<TEntity>& list);
    /// Rebuilds the receiver's child_list from the engine; any other list is only emptied.
    void CopyList(TList<TEntity>& list);
    /// Rebuilds entity_list, animate_list or the pick list from the engine in one pass; any other list is only
    /// emptied.
    static int CopyList_(TList<TEntity>& list);
    /// Brings the mirror of a static list in step with the engine's (outside a MirrorBatch, which does it when
    /// it ends).
    static void CatchUpMirror(TList<TEntity>& list);

    /// Adds ent to one mirrored list on both sides: a child list (the receiver's or the root's) takes ent; the
    /// static lists take the receiver itself and ignore ent.
    void EntityListAdd(TList<TEntity>& list, const std::shared_ptr<TEntity>& ent);
    /// Takes ent (child lists) or the receiver (static lists) out of one mirrored list on both sides.
    void EntityListRemove(TList<TEntity>& list, const std::shared_ptr<TEntity>& ent);

    // --- hierarchy ---
    /// Leaves the current parent on both sides, then AddParent(new_par); Null is the root.
    void SetParent(const std::shared_ptr<TEntity>& new_par);
    /// Links the entity under parent_ent (Null: the root) and rebuilds that parent's child mirror.
    void AddParent(const std::shared_ptr<TEntity>& parent_ent);
    /// Moves the entity under parent_ent (Null: the root), keeping its world transform when glob is non-zero;
    /// the parent field and both child mirrors follow.
    void EntityParent(const std::shared_ptr<TEntity>& parent_ent, int glob = 1);
    /// The engine's current parent; Null directly under the root.
    std::shared_ptr<TEntity> GetParent();
    int CountChildren();
    /// The child_no-th child, counted from 1; Null outside 1..CountChildren.
    std::shared_ptr<TEntity> GetChild(int child_no);
    /// The first descendant, depth first, named child_name; Null when none.
    std::shared_ptr<TEntity> FindChild(const std::string& child_name);
    /// no_children plus the number of ent's descendants.
    static int CountAllChildren(const std::shared_ptr<TEntity>& ent, int no_children = 0);
    /// The child_no-th descendant in preorder, walking from ent (Null: the receiver); no_children counts the
    /// visited entities.
    std::shared_ptr<TEntity> GetChildFromAll(int child_no, int& no_children, const std::shared_ptr<TEntity>& ent = {});
    /// Appends the parent, the grandparent and so on up to (not including) the root.
    void ListParents(TList<TEntity>& list);

    // --- transforms ---
    void PositionEntity(float x, float y, float z, int glob = 0);
    void MoveEntity(float x, float y, float z);
    void TranslateEntity(float x, float y, float z, int glob = 0);
    void ScaleEntity(float x, float y, float z, int glob = 0);
    /// Pitch x is the API's pitch: the negative of the engine's.
    void RotateEntity(float x, float y, float z, int glob = 0);
    /// Pitch x is the API's pitch: the negative of the engine's.
    void TurnEntity(float x, float y, float z, int glob = 0);
    void PointEntity(const std::shared_ptr<TEntity>& target_ent, float roll = 0);
    /// Turns axis 1, 2 or 3 (x, y, z) toward (x, y, z) by rate; any other axis or a null vector does nothing.
    void AlignToVector(float x, float y, float z, int axis, float rate = 1);
    float EntityX(int glob = 0);
    float EntityY(int glob = 0);
    float EntityZ(int glob = 0);
    float EntityPitch(int glob = 0);
    float EntityYaw(int glob = 0);
    float EntityRoll(int glob = 0);
    float EntityScaleX(int glob = 0);
    float EntityScaleY(int glob = 0);
    float EntityScaleZ(int glob = 0);
    float EntityDistance(const std::shared_ptr<TEntity>& ent2);
    float EntityDistanceSquared(const std::shared_ptr<TEntity>& ent2);
    float DeltaYaw(const std::shared_ptr<TEntity>& ent2);
    float DeltaPitch(const std::shared_ptr<TEntity>& ent2);
    /// Point from src_ent's space to dest_ent's (Null: world); the result goes to TFormedX..Z.
    static void TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                           const std::shared_ptr<TEntity>& dest_ent);
    static void TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                            const std::shared_ptr<TEntity>& dest_ent);
    static void TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                            const std::shared_ptr<TEntity>& dest_ent);
    static float TFormedX();
    static float TFormedY();
    static float TFormedZ();
    /// Element (row, col) of the world matrix as stored (row 3: translation, z negated); both in 0..3.
    float GetMatElement(int row, int col);
    /// Recomputes the world matrices of the entity (from identity when load_identity) and its descendants.
    void UpdateMat(uint8_t load_identity = 0);
    /// Recomputes the matrices of every descendant of ent_p.
    static void UpdateChildren(const std::shared_ptr<TEntity>& ent_p);
    void MQ_Update();
    /// Writes the world matrix into mat3's engine matrix.
    void MQ_GetMatrix(const std::shared_ptr<TMatrix>& mat3);
    /// Writes the inverse world matrix into mat0's engine matrix.
    void MQ_GetInvMatrix(const std::shared_ptr<TMatrix>& mat0);
    /// The world scale along x, y and z.
    void MQ_GetScaleXYZ(float& width, float& height, float& depth);
    /// Turns by ang degrees about (vx, vy, vz), locally or globally.
    void MQ_Turn(float ang, float vx, float vy, float vz, int glob = 0);

    // --- copying and the per-frame step ---
    /// A copy of the entity and its subtree under parent (Null: the root), every copied entity wrapped with the
    /// type of its own engine class; pickable copies join TPick::ent_list. Subtypes narrow the result type.
    std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    /// The type's per-frame step; an entity with nothing to update returns 0.
    virtual int Update() { return 0; }

    // --- animation ---
    /// Starts the animation: Mode 0 stop, 1 loop, 2 ping-pong, 3 once; the entity joins animate_list once.
    void Animate(int Mode = 1, float speed = 1, int seq = 0, int trans = 0);
    /// Poses the entity at time within sequence seq and stops automatic playing.
    void SetAnimTime(float time, int seq = 0);
    int AnimSeq();
    /// Last minus first frame of the current sequence.
    int AnimLength();
    /// The current frame relative to the sequence's first frame.
    float AnimTime();
    int Animating();
    /// Appends a sequence of first_frame..last_frame counted from sequence seq's first frame; its number.
    int ExtractAnimSeq(int first_frame, int last_frame, int seq = 0);
    /// Appends a sequence of length frames and rebinds the fields whose engine arrays grew; its number.
    int AddAnimSeq(int length);
    /// Keys the current pose of the mesh's bones at frame.
    void SetAnimKey(float frame, int pos_key = 1, int rot_key = 1, int scale_key = 1);
    /// Appends the animation of a model file as a new sequence; its number.
    int LoadAnimSeq(const std::string& file);

    // --- appearance, visibility and names ---
    /// Colour in 0-255, stored 0-1.
    void EntityColor(float red, float green, float blue);
    void EntityAlpha(float alpha);
    void EntityShininess(float shine);
    void EntityBlend(int blend);
    void EntityFX(int fx);
    /// Puts tex (Null: none) into brush slot index; the brush mirrors of the entity and its children follow.
    void EntityTexture(const std::shared_ptr<TTexture>& tex, int frame = 0, int index = 0);
    /// Copies bru into the entity's brush.
    void PaintEntity(const std::shared_ptr<TBrush>& bru);
    /// A new brush copied from the entity's, owned by the caller.
    std::shared_ptr<TBrush> GetEntityBrush();
    void EntityOrder(int order);
    /// Shows the entity; a shown camera becomes TGlobal::camera_in_use.
    void ShowEntity();
    void HideEntity();
    /// 1 when the entity or an ancestor is hidden.
    int Hidden();
    void MeshCullRadius(float radius);
    void NameEntity(const std::string& name);
    std::string EntityName();
    std::string EntityClass();
    /// The text of the name or class_name field picked by strPtr; "" for any other pointer.
    std::string GetString(const char* strPtr);
    /// Stores strValue in the name or class_name field picked by strPtr and rebinds that field.
    void SetString(const char* strPtr, const std::string& strValue);

    // --- collision and picking ---
    /// Collision radii; radius_y 0 means radius_x.
    void EntityRadius(float radius_x, float radius_y = 0);
    void EntityBox(float x, float y, float z, float w, float h, float d);
    /// Collision type (negative: a moving entity), for all descendants too when recursive.
    void EntityType(int type_no, int recursive = 0);
    int GetEntityType();
    /// Forgets the last update's impacts and makes the current position the old one.
    void ResetEntity();
    /// Pick mode 0 none, 1 sphere, 2 polygon, 3 box; TPick::ent_list follows.
    void EntityPickMode(int pick_mode_no, int obscurer = 1);
    /// An entity of type type_no this one hit in the last update, else Null.
    std::shared_ptr<TEntity> EntityCollided(int type_no);
    int CountCollisions();
    // Impacts count from 1; outside 1..CountCollisions the queries give 0 or Null.
    float CollisionX(int index);
    float CollisionY(int index);
    float CollisionZ(int index);
    float CollisionNX(int index);
    float CollisionNY(int index);
    float CollisionNZ(int index);
    float CollisionTime(int index);
    std::shared_ptr<TEntity> CollisionEntity(int index);
    std::shared_ptr<TSurface> CollisionSurface(int index);
    int CollisionTriangle(int index);
    /// Picks along the entity's own +z axis over Range units.
    std::shared_ptr<TEntity> EntityPick(float Range);
    /// The line pick of TPick; the receiver is not used.
    std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);
    /// The visibility test of TPick; the receiver is not used.
    int EntityVisible(const std::shared_ptr<TEntity>& src_ent, const std::shared_ptr<TEntity>& dest_ent);

    // --- freeing ---
    /// Frees the entity and its subtree: every wrapper of the subtree is unregistered, taken off every mirror
    /// and marked exists 0 before the engine frees anything. A second call does nothing.
    virtual void FreeEntity();
    /// The API side of freeing alone: unregisters the entity and its subtree and takes them off every mirror.
    void FreeEntityList();

    /// The engine entity of a live argument; Null or a freed one is the null-object error of function.
    static Entity* Live(const std::shared_ptr<TEntity>& ent, const char* function);
    /// The engine entity of an optional argument: null for Null, the error of function for a freed one.
    static Entity* LiveOrNull(const std::shared_ptr<TEntity>& ent, const char* function);

protected:
    TEntity();
    /// The engine entity of a live receiver; a freed or unbound receiver is the null-object error of function.
    Entity* Self(const char* function) const;
    /// Takes the wrapper off the lists of its own type (cameras, lights...); called when it is dropped.
    virtual void LeaveTypeLists() {}
    /// Lets go of the other wrappers this one holds (at module reset, where wrappers may hold one another in a
    /// ring: a mesh under one of its own bones).
    virtual void ReleaseWrappers() { child_list.Clear(); }
    /// Rebinds the fields whose engine arrays an added sequence may have moved.
    virtual void RebindAnimArrays();
    /// Wraps every unwrapped entity of inst's subtree, children before parents: the order in which the engine
    /// appends a copied subtree to its lists, so each mirror takes one step per new engine entry.
    static void WrapSubtree(Entity* inst);
    /// Whether CreateObject has a wrapper type for engine class class_id.
    static bool HasApiType(int class_id);
    /// Makes, registers and binds a wrapper of type T for inst (CreateObject's steps, in order).
    template <class T> static std::shared_ptr<T> Bind(Entity* inst);
    /// CreateObject as a T: raises RuntimeError when inst's engine class is not T's.
    template <class T> static std::shared_ptr<T> CreateAs(Entity* inst, const char* function);

    friend class TGlobal;
    /// Unregisters the wrapper of every engine entity in inst's subtree (inst included) and marks it dropped.
    static void DropSubtree(Entity* inst);
    /// The same for several subtrees that go in one free (ClearWorld's).
    static void DropSubtrees(const std::vector<Entity*>& tops);
    /// Whether inst is in the subtree being dropped now (its wrapper may not have gone yet).
    static bool Going(const Entity* inst);
    /// Counts an engine element that stays on the static lists after its wrapper went on its own (a bone's).
    static void KeepCounted(const TEntity& gone);
    /// Forgets the engine elements counted without a wrapper (every static list emptied: ClearWorld).
    static void ForgetCounted();

    /// Wraps made inside one batch bring the static mirrors in step once, when the outermost batch ends, so
    /// wrapping a hierarchy in any order costs one pass over the new engine entries.
    class MirrorBatch {
    public:
        MirrorBatch();
        ~MirrorBatch();
        MirrorBatch(const MirrorBatch&) = delete;
        MirrorBatch& operator=(const MirrorBatch&) = delete;
    };
    /// Takes one wrapper off the registry and every mirror and sets exists 0.
    void Drop();
    /// Brings the child mirror in step after child was wrapped: one step when it is the newest engine child,
    /// else a rebuild.
    void MirrorWrappedChild(Entity* child);
};

template <class T> std::shared_ptr<T> TEntity::Bind(Entity* inst) {
    if (!inst) return nullptr;
    // One allocation for the wrapper and its count keeps list walks over many wrappers cache-friendly.
    std::shared_ptr<T> obj = std::make_shared<T>();
    // Wrappers made by this one's InitFields (a mesh's bones) join the static mirrors with it.
    const MirrorBatch batch;
    // Registered before InitFields: the list mirrors find the new wrapper through the registry.
    ent_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

template <class T> std::shared_ptr<T> TEntity::CreateAs(Entity* inst, const char* function) {
    if (!inst) return nullptr;
    Require(T::Accepts(EntityClassId_(inst)), function, "the engine object is of another class");
    return std::static_pointer_cast<T>(CreateObject(inst));
}
