/*
 * Drives the object layer through random lifecycle operations and checks it against the engine
 * after each one. Step picks one of sixteen operations from op and runs it through the free
 * functions. It catches a RuntimeError into the trace line and compares the engine-owned member
 * addresses before and after the step. Fault runs five checks in a fixed order and returns only
 * the first message that is not empty. handles_ keeps at most 48 wrappers, live or freed, and
 * these become the operands of later steps. departed_ is rebuilt on every Step, so CheckDeparted
 * only looks at what the last step released.
 */
#pragma once
// A driver of the object layer's lifecycle: steps of create / copy / parent / load / free / ClearWorld through
// the command set, each chosen by three bytes, and a check of every registry, mirror, child mirror, parent link
// and cursor against the engine's own lists. The random lifecycle test feeds it from a seeded generator, the
// fuzz target from the fuzzer's bytes.
#include "engine/api/RuntimeError.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBone.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TConstraint.h"
#include "inc/TEntity.h"
#include "inc/TGeosphere.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TOcTree.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "inc/TSurface.h"
#include "inc/TTerrain.h"
#include "inc/functions.h"
#include "platform/BuildVariant.h"
#include "tools/writers/ModelWriters.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

class LifecycleDriver {
public:
    /// Writes the model files the load steps read into folder (which must exist).
    explicit LifecycleDriver(const std::string& folder) : b3d_(folder + "/rig.b3d"), tds_(folder + "/parts.3ds") {
        // Written once at construction; the load steps read these files by path, so they must stay
        // in the folder for as long as the driver is used.
        std::ofstream(b3d_, std::ios::binary) << RigB3D();
        std::ofstream(tds_, std::ios::binary) << Parts3DS();
    }

    /// What the last step did, for a trace line.
    const std::string& Last() const { return last_; }

    /// One step: op picks the operation, a and b its operands (handles, parents, variants).
    void Step(uint8_t op, uint8_t a, uint8_t b) {
        // Emptied first, so departed_ describes only this step.
        departed_.clear();
        // This snapshot is taken before the step runs; an address counts as departed only if it
        // was live here and is gone afterwards.
        const Members before = LiveMembers();
        std::ostringstream what;
        // A RuntimeError ends only the current step; its message goes into the trace line and the
        // sequence goes on.
        try {
            Run(op, a, b, what);
        } catch (const RuntimeError& e) {
            what << " raised: " << e.what();
        }
        last_ = what.str();
        const Members after = LiveMembers();
        // Addresses that are new after the step are ignored; only losses are recorded.
        for (const void* address : before.all)
            if (!after.all.count(address)) departed_.insert(address);
    }

    /// "" when the object layer agrees with the engine, else the first disagreement found.
    std::string Fault() const {
        std::string why;
        // The checks run in this order, and the first disagreement found is the one reported.
        if (!(why = CheckEntityRegistry()).empty()) return why;
        if (!(why = CheckStaticMirrors()).empty()) return why;
        if (!(why = CheckHierarchy()).empty()) return why;
        if (!(why = CheckMeshes()).empty()) return why;
        return CheckDeparted();
    }

    /// Handles the driver holds (live or freed), for a test that looks closer.
    const std::vector<std::shared_ptr<TEntity>>& Handles() const { return handles_; }

private:
    std::string b3d_, tds_;
    std::vector<std::shared_ptr<TEntity>> handles_;
    std::string last_;
    /// Engine addresses (matrices, brushes, surfaces) that belonged to a live object before the last step and
    /// to none after it.
    std::unordered_set<const void*> departed_;

    // The cap on held handles; once it is reached, Keep overwrites a slot instead of growing the
    // vector.
    static constexpr size_t kMostHandles = 48;

    // --- the steps ---

    std::shared_ptr<TEntity> Handle(uint8_t pick) const {
        // With nothing held, every operand is Null, and the steps run with Null.
        if (handles_.empty()) return nullptr;
        // The pick is reduced modulo the count: with 10 handles held, a pick of 23 selects index
        // 3. The handle may already be freed.
        return handles_[pick % handles_.size()];
    }
    /// Null for a quarter of the values, else a held handle (possibly freed).
    std::shared_ptr<TEntity> Parent(uint8_t pick) const { return pick % 4 == 0 ? nullptr : Handle(pick / 4); }
    void Keep(const std::shared_ptr<TEntity>& ent) {
        // A failed or null result is never kept.
        if (!ent) return;
        // Once the vector is full, its size is 48, so the slot is child_list_id % 48: a
        // child_list_id of 50 replaces slot 2.
        if (handles_.size() < kMostHandles)
            handles_.push_back(ent);
        else
            handles_[(handles_.size() + ent->child_list_id) % kMostHandles] = ent;
    }
    static std::string Name(const std::shared_ptr<TEntity>& ent) {
        if (!ent) return "Null";
        std::ostringstream s;
        // Freed wrappers show as "freed" because their class can no longer be asked; the address
        // tells apart handles that share a class.
        s << (ent->exists ? ent->EntityClass() : std::string("freed")) << "@" << static_cast<const void*>(ent.get());
        return s.str();
    }

    /// Whether live p is ent itself or one of its engine descendants.
    static bool Below(const std::shared_ptr<TEntity>& p, const std::shared_ptr<TEntity>& ent) {
        // Null or freed operands never count as below, so such steps are still attempted.
        if (!p || !ent || !p->exists || !ent->exists) return false;
        // This walks up the engine parents from p; reaching ent's instance means p is ent itself
        // or inside its subtree. So Below(h, h) is true, and parenting h to itself is skipped.
        for (const Entity* e = p->instance; e; e = e->parent)
            if (e == ent->instance) return true;
        return false;
    }

    // Both operands are chosen before the switch; cases 8, 10, 14 and the default also read other
    // bits of a and b.
    void Run(uint8_t op, uint8_t a, uint8_t b, std::ostringstream& what) {
        const std::shared_ptr<TEntity> h = Handle(a);
        const std::shared_ptr<TEntity> p = Parent(b);
        // Cases 6 and 7 both free, so freeing is picked twice as often as any other single
        // operation.
        switch (op % 16) {
        case 0:
            what << "CreatePivot(" << Name(p) << ")";
            Keep(CreatePivot(p));
            break;
        case 1:
            what << "CreateCube(" << Name(p) << ")";
            Keep(CreateCube(p));
            break;
        case 2:
            what << "CreateSprite(" << Name(p) << ")";
            Keep(CreateSprite(p));
            break;
        case 3:
            what << "CopyEntity(" << Name(h) << ", " << Name(p) << ")";
            // A copy into its own subtree would copy itself without end.
            if (!Below(p, h)) Keep(CopyEntity(h, p));
            break;
        case 4:
            what << Name(h) << "->SetParent(" << Name(p) << ")";
            // The engine does not refuse a cycle; a parent below the entity is not a step of a sound program.
            if (h && !Below(p, h)) h->SetParent(p);
            break;
        case 5:
            what << "EntityParent(" << Name(h) << ", " << Name(p) << ", " << (b & 1) << ")";
            // The skipped call is still traced, so the log shows steps that were refused.
            if (!Below(p, h)) EntityParent(h, p, b & 1);
            break;
        case 6:
        case 7:
            what << "FreeEntity(" << Name(h) << ")";
            // Null and already freed handles are passed too, which exercises freeing what is gone.
            FreeEntity(h);
            break;
        case 8: {
            // The engine's readers or the object layer's own, a B3D rig or a 3DS hierarchy, animated or not.
            const bool engine_reader = a & 1;
            const bool rig = a & 2;
            const bool anim = b & 1;
            // The loader is chosen anew on every load step, so the choice depends only on this
            // step's bits.
            MeshLoader(engine_reader ? "cpp" : "qnl");
#if !GRELMOTH_EARLIER_REVISION
            if (!engine_reader && !rig && (a & 4)) MeshLoader("3ds2");
#endif
            const std::string& file = rig ? b3d_ : tds_;
            // Under the root or under any entity, freed ones included.
            const std::shared_ptr<TEntity> parent = (b & 2) ? h : nullptr;
            what << (anim ? "LoadAnimMesh(" : "LoadMesh(") << std::filesystem::path(file).filename().string() << ", "
                 << Name(parent) << (engine_reader ? ", cpp" : ", qnl") << ")";
            Keep(anim ? LoadAnimMesh(file, parent) : LoadMesh(file, parent));
            break;
        }
        case 9: {
            // A null result (no handle, or a handle that is not a mesh) skips the call but still
            // leaves a trace line.
            const auto mesh = std::dynamic_pointer_cast<TMesh>(h);
            what << "CreateBone(" << Name(h) << ", " << Name(p) << ")";
            // The new bone is kept, so later steps can parent, copy or free it.
            if (mesh) Keep(CreateBone(mesh, p));
            break;
        }
        case 10:
            // a % 3 picks among three built-in shapes, each created under p.
            switch (a % 3) {
            case 0:
                what << "CreateTerrain(8, " << Name(p) << ")";
                Keep(CreateTerrain(8, p));
                break;
            case 1:
                what << "CreateGeosphere(8, " << Name(p) << ")";
                Keep(CreateGeosphere(8, p));
                break;
            default:
                what << "CreateOcTree(10, 10, 10, " << Name(p) << ")";
                Keep(CreateOcTree(10, 10, 10, p));
                break;
            }
            break;
        case 11:
            what << "Animate(" << Name(h) << ", " << (b % 4) << ")";
            Animate(h, b % 4);
            break;
        case 12:
            what << "EntityPickMode(" << Name(h) << ", " << (b % 4) << ")";
            EntityPickMode(h, b % 4);
            break;
        case 13:
            // Reaches the descendants a copy or a load made.
            what << "GetChild(" << Name(h) << ", " << (b % 4) << ")";
            Keep(GetChild(h, b % 4));
            break;
        case 14:
            // Only one value of a in eight clears the world; otherwise the same handle is freed
            // twice in a row.
            if (a % 8 == 0) {
                what << "ClearWorld(1, 1, 1)";
                ClearWorld(1, 1, 1);
            } else {
                what << "FreeEntity(" << Name(h) << ") again";
                FreeEntity(h);
                FreeEntity(h);
            }
            break;
        default:
            // Bit 0 of b wins over bit 1, so a light needs b & 3 == 2 and a camera needs b & 3 ==
            // 0.
            if (b & 1) {
                what << "CreateConstraint(" << Name(h) << ", " << Name(p) << ")";
                // The constraint is not kept as a handle; it only joins the engine's records.
                CreateConstraint(h, p, 1);
            } else if (b & 2) {
                what << "CreateLight(1, " << Name(p) << ")";
                Keep(CreateLight(1, p));
            } else {
                what << "CreateCamera(" << Name(p) << ")";
                Keep(CreateCamera(p));
            }
            break;
        }
    }

    // --- the checks ---

    static std::string Describe(const void* address) {
        std::ostringstream s;
        s << address;
        return s.str();
    }

    /// Every entity the engine still has: the scene under the root and everything on the entity list.
    static std::unordered_set<const Entity*> LiveEntities() {
        // This is the union of the entity list, every entity reachable from the root (the root
        // included) and the terrain list; the set counts an entity on several of them only once.
        std::unordered_set<const Entity*> live(Entity::entity_list.begin(), Entity::entity_list.end());
        std::vector<const Entity*> stack{Global::root_ent};
        while (!stack.empty()) {
            const Entity* e = stack.back();
            stack.pop_back();
            live.insert(e);
            // An iterative walk with an explicit stack, so a deep hierarchy does not deepen the
            // call stack.
            for (const Entity* child : e->child_list)
                stack.push_back(child);
        }
        for (const Terrain* t : Terrain::terrain_list)
            live.insert(t);
        return live;
    }

    struct Members {
        std::unordered_set<const void*> all;
    };
    /// The addresses of the matrices, brushes and surfaces that live engine entities own.
    static Members LiveMembers() {
        Members m;
        for (const Entity* e : LiveEntities()) {
            m.all.insert(&e->mat);
            m.all.insert(&e->rotmat);
            m.all.insert(&e->old_mat);
            m.all.insert(&e->brush);
            if (const Mesh* mesh = dynamic_cast<const Mesh*>(e)) {
                m.all.insert(&mesh->mat_sp);
                // Both the surface lists and their brushes are recorded, so a freed surface's
                // brush is checked too.
                for (const auto* list : {&mesh->surf_list, &mesh->anim_surf_list})
                    for (const Surface* s : *list) {
                        m.all.insert(s);
                        m.all.insert(s->brush);
                    }
            }
            if (const Bone* bone = dynamic_cast<const Bone*>(e)) {
                m.all.insert(&bone->mat2);
                m.all.insert(&bone->inv_mat);
                m.all.insert(&bone->tform_mat);
                // A bone without keys adds no null address to the set.
                if (bone->keys) m.all.insert(bone->keys);
            }
        }
        return m;
    }

    // Each registered wrapper must key a live entity, wrap that same entity and still exist.
    std::string CheckEntityRegistry() const {
        const std::unordered_set<const Entity*> live = LiveEntities();
        std::string why;
        TEntity::ent_map.ForEach([&](const void* key, const std::shared_ptr<TEntity>& w) {
            // ForEach cannot stop early, so every later call returns at once once a fault has been
            // set.
            if (!why.empty()) return;
            if (!live.count(static_cast<const Entity*>(key)))
                why = "a wrapper is registered under freed entity " + Describe(key);
            else if (w->instance != key)
                why = "a wrapper is registered under another entity's address " + Describe(key);
            else if (!w->exists)
                why = "a registered wrapper has exists 0: " + Describe(key);
        });
        return why;
    }

    /// The wrappers of an engine list's elements in engine order (each once when unique).
    template <class List> static std::vector<const TEntity*> Wrapped(const List& engine, bool unique) {
        // Engine entries without a wrapper are skipped. Given [A, B, A], unique yields [wA, wB],
        // and otherwise [wA, wB, wA].
        std::vector<const TEntity*> out;
        std::unordered_set<const TEntity*> seen;
        for (const Entity* e : engine)
            if (const auto* w = TEntity::ent_map.Find(e); w && (!unique || seen.insert(w->get()).second))
                out.push_back(w->get());
        return out;
    }
    static std::vector<const TEntity*> Listed(const TList<TEntity>& mirror) {
        std::vector<const TEntity*> out;
        for (const auto& w : mirror)
            out.push_back(w.get());
        return out;
    }
    template <class List>
    static std::string SameList(const std::string& what, const TList<TEntity>& mirror, const List& engine, int cursor,
                                bool unique) {
        // The comparison covers both contents and order; Wrapped is computed again only to build
        // the message.
        if (Listed(mirror) != Wrapped(engine, unique))
            return what + " mirror holds " + std::to_string(mirror.Count()) + " wrappers, the engine list " +
                   std::to_string(Wrapped(engine, unique).size()) + " wrapped of " + std::to_string(engine.size()) +
                   " (or not in engine order)";
        // The mirror's cursor must equal the engine list's length.
        if (cursor != static_cast<int>(engine.size()))
            return what + " cursor is " + std::to_string(cursor) + ", the engine list holds " +
                   std::to_string(engine.size());
        return "";
    }

    std::string CheckStaticMirrors() const {
        std::string why;
        // The entity list is compared with its repeats kept; the other lists are compared each
        // once.
        if (!(why = SameList("entity_list", TEntity::entity_list, Entity::entity_list, TEntity::entity_list_id, false))
                 .empty())
            return why;
        if (!(why =
                  SameList("animate_list", TEntity::animate_list, Entity::animate_list, TEntity::animate_list_id, true))
                 .empty())
            return why;
        if (!(why = SameList("pick list", TPick::ent_list, Pick::ent_list, TPick::ent_list_id, true)).empty())
            return why;
        if (!(why = SameList("terrain_list", TTerrain::terrain_list, Terrain::terrain_list, TTerrain::terrain_list_id,
                             true))
                 .empty())
            return why;
        if (!(why = SameList("cam_list", TCamera::cam_list, Camera::cam_list, TCamera::cam_list_id, true)).empty())
            return why;
        // The light list has no cursor to check, so only its order and contents are compared.
        if (Listed(TLight::light_list) != Wrapped(Light::light_list, true)) return "light_list mirror differs";
        // Every entity the engine lists has its wrapper, but a bone whose wrapper was freed on its own.
        for (const Entity* e : Entity::entity_list)
            if (!TEntity::ent_map.Contains(e) && !dynamic_cast<const Bone*>(e))
                return "the engine lists an entity without a wrapper: " + Describe(e);
        // Every queued wrapper must still exist.
        for (const auto& q : TEntity::child_list_queue)
            if (!q->exists) return "a freed wrapper waits in child_list_queue";
        for (const auto& block : TOcTree::block_list)
            if (!block->exists) return "a freed octree block is still listed";
        return "";
    }

    std::string CheckHierarchy() const {
        std::string why;
        const Entity* root = Global::root_ent;
        // The root is checked only once it has a wrapper.
        if (TGlobal::root_ent) {
            if (TGlobal::root_ent->instance != root) return "root_ent does not wrap the engine root";
            if (!(why = SameList("root child", TGlobal::root_ent->child_list, root->child_list,
                                 TGlobal::root_ent->child_list_id, false))
                     .empty())
                return why;
        }
        TEntity::ent_map.ForEach([&](const void* key, const std::shared_ptr<TEntity>& w) {
            // The root's own wrapper is skipped here because it was checked above.
            if (!why.empty() || w == TGlobal::root_ent) return;
            const Entity* e = static_cast<const Entity*>(key);
            why = SameList("child list of " + Describe(key), w->child_list, e->child_list, w->child_list_id, false);
            if (!why.empty()) return;
            // Under the root the link is the root's wrapper, or empty when the root was wrapped after the entity.
            const auto* expected = TEntity::ent_map.Find(e->parent);
            const TEntity* held = w->parent.lock().get();
            // Example: an entity under the root whose link is empty passes; any other mismatch
            // between the link and its parent's wrapper fails.
            if (held != (expected ? expected->get() : nullptr) && !(e->parent == root && !held))
                why = "the parent link of " + Describe(key) + " (" + e->class_name + ") is " + Describe(held) +
                      ", not the wrapper of its engine parent " + Describe(e->parent);
        });
        return why;
    }

    std::string CheckMeshes() const {
        std::string why;
        TEntity::ent_map.ForEach([&](const void*, const std::shared_ptr<TEntity>& w) {
            if (!why.empty()) return;
            const auto* mesh = dynamic_cast<const TMesh*>(w.get());
            if (!mesh) return;
            // The static_cast relies on a TMesh wrapper always wrapping an engine Mesh.
            const Mesh* m = static_cast<const Mesh*>(w->instance);
            const std::pair<const TList<TSurface>*, const std::vector<Surface*>*> lists[] = {
                {&mesh->surf_list, &m->surf_list}, {&mesh->anim_surf_list, &m->anim_surf_list}};
            for (const auto& [mirror, engine] : lists) {
                std::vector<const TSurface*> want, have;
                for (Surface* s : *engine) {
                    // Every engine surface must have an existing wrapper, and the mirror must list
                    // those wrappers in the same order.
                    const auto* sw = TSurface::surf_map.Find(s);
                    if (!sw || !(*sw)->exists) {
                        why = "a surface of a live mesh has no live wrapper: " + Describe(s);
                        return;
                    }
                    want.push_back(sw->get());
                }
                for (const auto& s : *mirror)
                    have.push_back(s.get());
                if (want != have) {
                    why = "a surface mirror differs from its engine list in " + Describe(m);
                    return;
                }
            }
            std::vector<const TEntity*> bones;
            // Bones whose wrapper is gone are left out, so only the wrapped bones must match the
            // mirror in order.
            for (const Bone* b : m->bones)
                if (const auto* bw = TEntity::ent_map.Find(b)) bones.push_back(bw->get());
            if (Listed(mesh->bones) != bones) why = "the bone mirror differs from the engine's in " + Describe(m);
        });
        return why;
    }

    std::string CheckDeparted() const {
        // No departed address may remain a key in any of the four wrapper maps.
        for (const void* address : departed_) {
            // matrix_map is keyed by Matrix*, hence the casts from the untyped address.
            if (TMatrix::matrix_map.count(static_cast<Matrix*>(const_cast<void*>(address))))
                return "a matrix wrapper stays registered under a freed address " + Describe(address);
            if (TBrush::brush_map.Contains(address))
                return "a brush wrapper stays registered under a freed address " + Describe(address);
            if (TSurface::surf_map.Contains(address))
                return "a surface wrapper stays registered under a freed address " + Describe(address);
            if (TAnimationKeys::animkeys_map.Contains(address))
                return "a keys wrapper stays registered under a freed address " + Describe(address);
        }
        return "";
    }

    // --- the model files ---

    /// A B3D mesh with a bone chain of two under it and a pivot beside the bones, all animated.
    static std::string RigB3D() {
        B3DWriter w;
        w.Header();
        w.Node("body");
        w.Mesh(-1);
        std::vector<B3DWriter::Vertex> verts(4);
        for (int i = 0; i < 4; ++i) {
            // The four vertices are the corners of a unit square: i = 0 gives (0, 0), 1 gives (1,
            // 0), 2 gives (0, 1) and 3 gives (1, 1).
            verts[i].x = float(i & 1);
            verts[i].y = float(i >> 1);
        }
        w.Vrts(0, 0, 0, verts);
        w.Tris(-1, {0, 1, 2, 1, 3, 2});
        w.End();
        w.Anim(4);
        w.Node("hip");
        // The hip weights vertices 0 and 1, and the knee weights vertices 2 and 3, each at full
        // weight.
        w.Bone({{0, 1}, {1, 1}});
        B3DWriter::Key k;
        k.frame = 2;
        // A single default key at frame 2 gives the hip an animation track.
        w.Keys(1, {k});
        w.Node("knee");
        w.Bone({{2, 1}, {3, 1}});
        w.End();
        w.End();
        w.Node("tag");
        w.End();
        w.EndAll();
        return w.bytes;
    }

    /// A 3DS file of three objects.
    static std::string Parts3DS() {
        Writer3DS w;
        w.Start();
        for (int n = 0; n < 3; ++n) {
            w.Object("part" + std::to_string(n));
            // Object n is a single triangle in the plane z = n, so the three parts lie at
            // different depths.
            w.Vertices({0, 0, float(n), 1, 0, float(n), 1, 1, float(n)});
            w.Faces({0, 1, 2});
            w.End();
            w.End();
            w.End();
        }
        w.EndAll();
        return w.bytes;
    }
};
