#pragma once
#include "engine/core/Maths.h"
#include "engine/geometry/Brush.h"

#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Bone;
class Mesh;
class Surface;
class Texture;
struct CollisionImpact;

/// Base class of every object placed in the scene. Members are in their binding order; the four virtual
/// operations are in slot order: CopyEntity, FreeEntity, Update, Render.
class Entity {
public:
    static std::list<Entity*> entity_list;
    std::list<Entity*> child_list;
    Entity* parent = nullptr;
    Matrix mat;
    Matrix rotmat;
    float px = 0, py = 0, pz = 0;
    float sx = 1, sy = 1, sz = 1;
    float rx = 0, ry = 0, rz = 0;
    float qw = 1, qx = 0, qy = 0, qz = 0;
    Brush brush;
    int order = 0;
    float alpha_order = 0;
    int hide = 0;
    float cull_radius = 0;
    std::string name;
    std::string class_name;
    static std::list<Entity*> animate_list;
    int anim = 0;
    int anim_render = 0;
    int anim_mode = 0;
    float anim_time = 0;
    float anim_speed = 0;
    int anim_seq = 0;
    int anim_trans = 0;
    int anim_dir = 1;
    std::vector<int> anim_seqs_first{0};
    std::vector<int> anim_seqs_last{0};
    int no_seqs = 0;
    int anim_update = 0;
    int anim_list = 0;
    int collision_type = 0;
    float radius_x = 1, radius_y = 1;
    float box_x = -1, box_y = -1, box_z = -1, box_w = 2, box_h = 2, box_d = 2;
    int no_collisions = 0;
    std::vector<CollisionImpact*> collision;
    float old_x = 0, old_y = 0, old_z = 0;
    float old_pitch = 0, old_yaw = 0, old_roll = 0;
    float new_x = 0, new_y = 0, new_z = 0;
    int new_no = 0;
    Matrix old_mat;
    int dynamic = 0;
    float dynamic_x = 0, dynamic_y = 0, dynamic_z = 0, dynamic_yaw = 0, dynamic_pitch = 0, dynamic_roll = 0;
    int pick_mode = 0;
    int obscurer = 0;
    static float tformed_x, tformed_y, tformed_z;
    /// One free of a subtree. Its entities are taken off the engine's lists in one pass at the start (one
    /// removal each would walk a whole list); what would otherwise walk the remaining world once per freed
    /// entity waits for one pass at the end.
    struct FreeBatch {
        /// The entity whose free began the batch: the only one that leaves its parent.
        const Entity* top = nullptr;
        std::unordered_set<const Entity*> entities;
        /// Surfaces the freed meshes destroy (copies of a sprite freed together name their quad twice):
        /// records elsewhere forget them and each is deleted once, at the end.
        std::vector<Surface*> surfaces;
        /// Freed bones that no mesh above them listed: every remaining mesh drops them at the end.
        std::vector<Bone*> stray_bones;
        /// The bone lists of freed meshes as sets, made when a bone below first asks.
        std::unordered_map<const Mesh*, std::unordered_set<const Bone*>> listed_bones;
    };
    /// The free running now, else null.
    static FreeBatch* freeing;
    static bool BeingFreed(const Entity* e) { return freeing && freeing->entities.contains(e); }

    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() = default;

    // --- virtual operations, in slot order ---
    /// A copy of this entity and its subtree under parent.
    virtual Entity* CopyEntity(Entity* parent) = 0;
    /// Takes the entity off every list and frees its subtree; each class then releases the object.
    virtual void FreeEntity();
    virtual void Update() {}
    virtual void Render() {}

    // --- hierarchy ---
    /// Attaches this new entity under parent (the root pivot's child list when null).
    void AddParent(Entity* parent);
    Entity* GetParent() const { return parent; }
    int CountChildren() const;
    /// The n-th child counting from 1, or null.
    Entity* GetChild(int n) const;
    /// The first descendant named name, depth first in pre-order; the entity itself is not tested.
    Entity* FindChild(const std::string& name) const;
    int CountAllChildren(int start) const;
    /// The n-th descendant in pre-order, counted through *counter (start it at 0).
    Entity* GetChildFromAll(int n, int* counter, Entity* from = nullptr);
    /// Calls callback(child, camera) for the visible part of the subtree (a hidden child is still reported).
    template <class Callback, class Cam> void ForEachVisibleChild(Callback&& callback, Cam* camera);
    /// True when candidate is this entity or one of its descendants.
    bool IsSelfOrDescendant(const Entity* candidate) const;

    // --- transforms ---
    void MQ_GetMatrix(Matrix& out) const;
    void MQ_Update();
    void UpdateChildren();
    void UpdateMat(bool flag = false);
    void MQ_GetInvMatrix(Matrix& out) const;
    void MQ_GetScaleXYZ(float& x, float& y, float& z) const;
    void MQ_Turn(float angle, float ax, float ay, float az, bool global);
    Matrix* EntityMatrix() { return &mat; }
    void SetMatrix(const float m[16]);

    void PositionEntity(float x, float y, float z, bool global = false);
    void MoveEntity(float x, float y, float z);
    void TranslateEntity(float x, float y, float z, bool global = false);
    void TurnEntity(float pitch, float yaw, float roll, bool global = false);
    void RotateEntity(float pitch, float yaw, float roll, bool global = false);
    void ScaleEntity(float x, float y, float z, bool global = false);
    void PointEntity(Entity* target, float roll = 0);
    void AlignToVector(float x, float y, float z, int axis, float rate = 1);
    void EntityParent(Entity* new_parent, bool global = true);

    float EntityX(bool global = false) const;
    float EntityY(bool global = false) const;
    float EntityZ(bool global = false) const;
    float EntityPitch(bool global = false) const;
    float EntityYaw(bool global = false) const;
    float EntityRoll(bool global = false) const;
    float EntityScaleX(bool global = false) const;
    float EntityScaleY(bool global = false) const;
    float EntityScaleZ(bool global = false) const;
    float EntityDistanceSquared(const Entity* other) const;
    float EntityDistance(const Entity* other) const;
    float DeltaYaw(const Entity* other) const;
    float DeltaPitch(const Entity* other) const;

    static void TFormPoint(float x, float y, float z, const Entity* src, const Entity* dest);
    static void TFormVector(float x, float y, float z, const Entity* src, const Entity* dest);
    static void TFormNormal(float x, float y, float z, const Entity* src, const Entity* dest);
    static float TFormedX() { return tformed_x; }
    static float TFormedY() { return tformed_y; }
    static float TFormedZ() { return tformed_z; }

    // --- appearance, visibility, names ---
    void EntityColor(float r, float g, float b, int recursive = 0);
    void EntityColor(float r, float g, float b, float a, int recursive);
    void EntityRed(float r, int recursive = 0);
    void EntityGreen(float g, int recursive = 0);
    void EntityBlue(float b, int recursive = 0);
    void EntityAlpha(float alpha, int recursive = 0);
    void EntityShininess(float shine, int recursive = 0);
    void EntityBlend(int blend, int recursive = 0);
    void EntityFX(int fx, int recursive = 0);
    void EntityTexture(Texture* texture, int frame = 0, int index = 0, int recursive = 0);
    void PaintEntity(const Brush& brush);
    Brush* GetEntityBrush() const;
    void EntityOrder(int order, int recursive = 0);
    void HideEntity() { hide = 1; }
    void ShowEntity() { hide = 0; }
    int Hidden() const;
    void NameEntity(const std::string& name);
    std::string EntityName() const { return name; }
    std::string EntityClass() const { return class_name; }

    // --- animation sequences ---
    /// Starts an animation: mode 0 stop, 1 loop, 2 ping-pong, 3 once, 4 manual bones; trans steps of blending.
    void Animate(int mode, float speed, int seq, int trans);
    /// Poses the entity at a time of a sequence (wrapped into it) and stops the automatic advance.
    void SetAnimTime(float time, int seq);
    int AnimLength() const;
    /// The time into the current sequence; 0 while a transition runs or when stopped.
    float AnimTime() const;
    /// A new sequence [first, last], relative to sequence seq's first frame when seq is not 0.
    int ExtractAnimSeq(int first, int last, int seq);
    /// Extends the timeline by a new sequence of length frames (a static mesh becomes vertex-animated).
    int AddAnimSeq(int length);
    /// Appends the keys of a model file as a new sequence; 0 when the file gives no animation.
    int LoadAnimSeq(const std::string& path);
    /// Writes the current transform as a key at frame; position, rotation and scale are flags.
    void SetAnimKey(float frame, int position, int rotation, int scale);

    // --- collision and pick settings ---
    void EntityType(int type, int recursive = 0);
    int GetEntityType() const { return collision_type; }
    void EntityRadius(float rx, float ry = 0);
    void EntityBox(float x, float y, float z, float w, float h, float d);
    void EntityPickMode(int mode, int obscurer = 0);
    Entity* EntityCollided(int type);
    int CountCollisions() const { return no_collisions; }
    float CollisionX(int index) const;
    float CollisionY(int index) const;
    float CollisionZ(int index) const;
    float CollisionNX(int index) const;
    float CollisionNY(int index) const;
    float CollisionNZ(int index) const;
    float CollisionTime(int index) const;
    Entity* CollisionEntity(int index) const;
    class Surface* CollisionSurface(int index) const;
    int CollisionTriangle(int index) const;
    void ResetEntity();

protected:
    /// The part of CopyEntity every class shares: copies source's children under this new entity, attaches it
    /// under parent, enters it in the lists source is in, copies the shared values and computes the matrices.
    void CopyEntityPart(const Entity& source, Entity* parent);

    /// Opened first by a FreeEntity that releases anything before Entity::FreeEntity runs, so that the release
    /// joins the batch (defined below the class).
    class FreeScope;

private:
    const CollisionImpact* Impact(int index) const;
    /// Removes the entity from whatever child list holds it (its parent's or the root pivot's).
    void DetachFromParent();
    static bool IsHiddenChain(const Entity* e);
    template <class Callback, class Cam> static void VisitVisible(Entity* e, Callback& callback, Cam* camera);
};

/// Outside any free it begins one at entity; closing the scope that began it ends the batch: the surfaces are
/// forgotten and deleted, the stray bones dropped, and an outer free resumes.
class Entity::FreeScope {
public:
    explicit FreeScope(Entity* entity);
    ~FreeScope();
    FreeScope(const FreeScope&) = delete;
    FreeScope& operator=(const FreeScope&) = delete;

private:
    FreeBatch* outer;
    std::optional<FreeBatch> batch;
};

template <class Callback, class Cam> void Entity::ForEachVisibleChild(Callback&& callback, Cam* camera) {
    if (IsHiddenChain(this)) return;
    VisitVisible(this, callback, camera);
}

template <class Callback, class Cam> void Entity::VisitVisible(Entity* e, Callback& callback, Cam* camera) {
    // The ancestors were tested once above; below that only each child's own flag can stop the walk.
    for (Entity* child : e->child_list) {
        callback(child, camera);
        if (child->hide != 1) VisitVisible(child, callback, camera);
    }
}
