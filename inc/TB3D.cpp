// The object layer's B3D reader. The stream's remaining bytes are read once and walked with the engine's
// bounds-checked cursor: every read is bounded by the data, every count is checked against the bytes that hold
// it, and every index from the file is checked before it is used. A file it cannot read leaves nothing behind.
#include "inc/TB3D.h"

#include "engine/api/Functions.h"
#include "engine/core/Bone.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ByteReader.h"
#include "inc/SurfaceArrays.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBone.h"
#include "inc/TBrush.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TQuaternion.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions/EntityCommands.h"
#include "inc/functions/MeshCommands.h"
#include "inc/functions/TextureCommands.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

std::string TB3D::filepath;

namespace {

constexpr const char* kTags[9] = {"TEXS", "BRUS", "NODE", "ANIM", "MESH", "VRTS", "TRIS", "BONE", "KEYS"};
constexpr int kNodeLevels = 100;
/// Highest frame count an ANIM chunk may claim.
constexpr int kMaxAnimFrames = 1 << 20;
/// Key storage over all bones, in frames: a fixed allowance plus some per byte of the file, so a small file
/// cannot ask for gigabytes of empty keys.
constexpr int64_t kFreeKeyFrames = 1 << 16;
constexpr int64_t kKeyFramesPerByte = 256;
/// Triangle corners are 16-bit: a surface reaches at most this many vertices.
constexpr int kMaxSurfaceVerts = 65536;

/// The four bytes at the cursor as text (fewer at the end), without moving.
std::string PeekTag(const ByteReader& in) {
    const size_t n = std::min<size_t>(4, in.Remaining());
    return std::string(reinterpret_cast<const char*>(in.Here()), n);
}

bool KnownTag(const std::string& tag) {
    for (const char* t : kTags)
        if (tag == t) return true;
    return false;
}

constexpr uint32_t TagValue(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

/// The four bytes at the cursor spell a known tag.
bool AtKnownTag(const ByteReader& in) {
    if (!in.Has(4)) return false;
    const uint32_t v = in.Peek32();
    for (const char* t : kTags)
        if (v == TagValue(t)) return true;
    return false;
}

/// A read that cannot go on: the file is not what it claims.
struct BadB3D {
    const char* what;
};

/// Puts the working directory back however the read ends.
struct DirGuard {
    std::string saved = platform::CurrentDir();
    ~DirGuard() { platform::ChangeDir(saved); }
};

void Trace(const std::string& line) {
    if (TGlobal::Log_B3D) platform::DebugLog(line);
}

/// mat becomes parent's matrix times mat. The product is worked out in an unregistered copy, so it goes when this
/// returns instead of staying registered for every node of every load.
void UnderParent(const std::shared_ptr<TMatrix>& mat, const std::shared_ptr<TMatrix>& parent) {
    std::shared_ptr<TMatrix> world = TMatrix::Unregistered(parent->Copy());
    world->Multiply(mat);
    mat->Overwrite(world);
}

class B3DRead {
public:
    B3DRead(const uint8_t* data, size_t size, std::string dir, std::shared_ptr<TEntity> parent_ext)
        : in_(data, size), dir_(std::move(dir)), parent_ext_(std::move(parent_ext)) {}

    /// The brush table goes with the read: surfaces and entities keep copies of what they were painted with.
    ~B3DRead() {
        for (const std::shared_ptr<TBrush>& b : brush_)
            b->FreeBrush();
    }
    B3DRead(const B3DRead&) = delete;
    B3DRead& operator=(const B3DRead&) = delete;

    /// Reads the chunks after the header; the root, or null (everything made is freed again).
    std::shared_ptr<TMesh> Walk() {
        try {
            while (!in_.AtEnd()) {
                new_tag_ = PeekTag(in_);
                if (!KnownTag(new_tag_)) {
                    // Bytes that are no chunk header (an unknown chunk's body) are passed over one at a time.
                    tag_.clear();
                    in_.Skip(1);
                    continue;
                }
                prev_tag_ = tag_;
                tag_ = new_tag_;
                Need(8);
                in_.U32();
                const int32_t size = in_.I32();
                if (tag_ == "NODE") PlaceNode(size);
                prefix_.clear();
                for (int i = 0; i <= node_level_; ++i)
                    prefix_ += "- ";
                Dispatch();
            }
            FinishSurface();
            RefreshMirrors();
        } catch (const BadB3D& bad) {
            if (TGlobal::Log_Mesh)
                platform::DebugLog(std::string(" Invalid B3D file: ") + dir_ + " (" + bad.what + ")");
            Discard();
            return nullptr;
        }
        auto mesh = std::dynamic_pointer_cast<TMesh>(root_);
        if (root_ && !mesh) Discard();
        if (mesh && TGlobal::Log_B3D) Listing(mesh);
        return mesh;
    }

private:
    void Dispatch() {
        if (tag_ == "TEXS")
            Texs();
        else if (tag_ == "BRUS")
            Brus();
        else if (tag_ == "NODE")
            Node();
        else if (tag_ == "ANIM")
            Anim();
        else if (tag_ == "MESH")
            MeshChunk();
        else if (tag_ == "VRTS")
            Vrts();
        else if (tag_ == "TRIS")
            Tris();
        else if (tag_ == "BONE")
            Bone();
        else if (tag_ == "KEYS")
            Keys();
    }

    void Need(size_t n) {
        if (!in_.Has(n)) throw BadB3D{"the file ends inside a chunk"};
    }
    /// True while a chunk's records go on: not at the end and not at a known tag.
    bool MoreRecords() const { return !in_.AtEnd() && !AtKnownTag(in_); }
    std::string String() {
        std::string s = in_.CString();
        if (in_.unterminated) throw BadB3D{"the file ends inside a name"};
        return s;
    }

    /// Frees everything the read made (its hierarchy and the entities made outside it).
    void Discard() {
        std::shared_ptr<TEntity> root = root_;
        root_.reset();
        if (root && root->exists) root->FreeEntity();
    }

    // ------------------------------------------------------------------ nodes

    void PlaceNode(int32_t size) {
        const int old_level = node_level_;
        const int64_t pos = static_cast<int64_t>(in_.Pos());
        ++node_level_;
        // A node leaves every enclosing level whose node ended at or before its own header.
        while (node_level_ > 0 && pos - node_pos_[node_level_ - 1] > 7)
            --node_level_;
        if (node_level_ >= kNodeLevels) throw BadB3D{"nodes nest too deep"};
        // A node's end is cut to its parent's (or the file's): a size cannot claim bytes that are not there.
        const int64_t limit = node_level_ > 0 ? node_pos_[node_level_ - 1] : static_cast<int64_t>(in_.Size());
        node_pos_[node_level_] = size < 0 ? pos : std::min<int64_t>(pos + size, std::max(limit, pos));
        if (node_level_ > old_level) {
            parent_ = node_level_ > 0 ? last_ : nullptr;
        } else if (node_level_ < old_level) {
            parent_ = nullptr;
            if (node_level_ > 1 && root_) {
                std::shared_ptr<TEntity> e = root_;
                for (int i = 0; i < node_level_ - 1 && e; ++i) {
                    const int n = e->CountChildren();
                    e = n > 0 ? e->GetChild(n) : nullptr;
                }
                parent_ = e;
            } else if (node_level_ == 1) {
                parent_ = root_;
            }
        }
    }

    void Node() {
        node_bone_.reset();
        node_.name = String();
        float v[10];
        if (!in_.Floats(v, 10)) throw BadB3D{"the file ends inside a node"};
        node_.x = v[0];
        node_.y = v[1];
        node_.z = v[2];
        node_.sx = v[3];
        node_.sy = v[4];
        node_.sz = v[5];
        node_.qw = v[6];
        node_.qx = v[7];
        node_.qy = v[8];
        node_.qz = v[9];
        new_tag_ = PeekTag(in_);
        if (TGlobal::Log_B3D) {
            std::string suffix = parent_ ? " (parent=" + parent_->EntityName() + ")" : "";
            Trace(prefix_ + "NODE name=" + node_.name + suffix);
        }
        if (new_tag_ == "NODE" || new_tag_ == "ANIM") MakeMesh();
    }

    /// Hangs a new entity: the root under the caller's parent, the others under the current parent. An entity
    /// with no parent in the file (a second outermost node) goes under the root, so it belongs to the model.
    void Hang(const std::shared_ptr<TEntity>& e, bool may_take_caller_parent) {
        if (!root_) {
            root_ = e;
            if (may_take_caller_parent) e->AddParent(parent_ext_);
            return;
        }
        const std::shared_ptr<TEntity>& par = parent_ && parent_->exists ? parent_ : root_;
        // Linked on the engine side only; each parent's child mirror is rebuilt once at the end, so a node with
        // many children costs linear time, not quadratic.
        AddParent_(e->instance, par->instance);
        e->parent = par;
        stale_children_.insert(par);
    }

    /// Brings the mirrors that the read left behind up to date.
    void RefreshMirrors() {
        for (const std::shared_ptr<TEntity>& par : stale_children_)
            if (par->exists) par->CopyList(par->child_list);
        for (const std::shared_ptr<TMesh>& m : stale_meshes_)
            if (m->exists) {
                m->CopyList(m->surf_list);
                m->CopyList(m->bones);
            }
        stale_children_.clear();
        stale_meshes_.clear();
    }

    std::shared_ptr<TMesh> MakeMesh() {
        std::shared_ptr<TMesh> m = TMesh::NewMesh();
        m->SetString(m->class_name, "Mesh");
        m->SetString(m->name, node_.name);
        // The entity keeps the file's z, as every entity does; its matrix below takes the negation.
        *m->px = node_.x;
        *m->py = node_.y;
        *m->pz = node_.z;
        *m->sx = node_.sx;
        *m->sy = node_.sy;
        *m->sz = node_.sz;
        *m->qw = node_.qw;
        *m->qx = node_.qx;
        *m->qy = node_.qy;
        *m->qz = node_.qz;
        // The angles too, so a later recompute of the matrix from the entity's fields keeps the node's turn.
        float pitch, yaw, roll;
        TQuaternion::QuatToEuler(node_.qw, node_.qx, node_.qy, -node_.qz, pitch, yaw, roll);
        *m->rx = -pitch;
        *m->ry = yaw;
        *m->rz = roll;
        m->EntityListAdd(TEntity::entity_list, nullptr);
        Hang(m, true);
        TQuaternion::QuatToMat(-node_.qw, node_.qx, node_.qy, -node_.qz, m->mat);
        TQuaternion::QuatToMat(-node_.qw, node_.qx, node_.qy, -node_.qz, m->rotmat);
        m->mat->grid[12] = node_.x;
        m->mat->grid[13] = node_.y;
        m->mat->grid[14] = -node_.z;
        m->mat->Scale(node_.sx, node_.sy, node_.sz);
        if (std::shared_ptr<TEntity> par = m->GetParent()) UnderParent(m->mat, par->mat);
        last_ = m;
        return m;
    }

    void MeshChunk() {
        Need(4);
        mesh_brush_ = in_.I32();
        Trace(prefix_ + "MESH brush_id=" + std::to_string(mesh_brush_));
        FinishSurface();
        mesh_ = MakeMesh();
    }

    // ------------------------------------------------------------------ textures and brushes

    void Texs() {
        while (MoreRecords()) {
            const std::string file = String();
            Need(28);
            const int flags = in_.I32();
            const int blend = in_.I32();
            float f[5];
            in_.Floats(f, 5);
            Trace(prefix_ + "TEXS file=" + file + " flags=" + std::to_string(flags) +
                  " blend=" + std::to_string(blend) + " tex_no=" + std::to_string(tex_.size()));
            // Flag 65536 picks the second coordinate set; it is no flag of the texture itself.
            const int coords = (flags & 65536) ? 1 : 0;
            const int load_flags = flags & ~65536;
            std::shared_ptr<TTexture> tex = TTexture::NewTexture();
            *tex->blend = blend;
            *tex->coords = coords;
            *tex->u_pos = f[0];
            *tex->v_pos = f[1];
            *tex->u_scale = f[2];
            *tex->v_scale = f[3];
            *tex->angle = static_cast<float>(f[4] * 57.29577951308232);
            std::string name = platform::StripDir(file);
            if (dir_.rfind("incbin::", 0) == 0 || dir_.rfind("zip::", 0) == 0) name = TB3D::filepath + "/" + name;
            std::shared_ptr<TTexture> loaded;
            if (!file.empty()) loaded = LoadTexture(name, load_flags, tex);
            if (loaded) Trace(prefix_ + new_tag_ + " tex_name=" + name + " flags=" + std::to_string(*loaded->flags));
            // A template the load did not keep (a texture already loaded came back, or none was found) is no one's.
            if (loaded != tex) TTexture::Discard(tex);
            tex_.push_back(loaded);
        }
    }

    void Brus() {
        Need(4);
        const int n = in_.I32();
        if (n < 0) throw BadB3D{"a brush list has a negative texture count"};
        // Brushes hold 8 textures: further ids are read and dropped.
        const int kept = std::min(n, 8);
        while (MoreRecords()) {
            const std::string name = String();
            Need(28 + 4 * static_cast<size_t>(n));
            float f[5];
            in_.Floats(f, 5);
            const int blend = in_.I32();
            const int fx = in_.I32();
            std::shared_ptr<TBrush> b = CreateBrush(255, 255, 255);
            *b->no_texs = kept;
            b->SetString(b->name, name);
            *b->red = f[0];
            *b->green = f[1];
            *b->blue = f[2];
            *b->alpha = f[3];
            *b->shine = f[4];
            *b->blend = blend;
            *b->fx = fx;
            Trace(prefix_ + "BRUS name=" + name + " blend=" + std::to_string(blend) + " fx=" + std::to_string(fx) +
                  " b_no_texs=" + std::to_string(n));
            for (int ix = 0; ix < n; ++ix) {
                const int id = in_.I32();
                if (ix >= kept || id < 0 || id >= static_cast<int>(tex_.size()) || !tex_[id]) continue;
                const std::shared_ptr<TTexture>& t = tex_[id];
                BrushTexture(b, t, 0, ix);
                if ((*t->flags & 2) && (*b->fx & 16)) BrushFX(b, *b->fx | 32);
                Trace(prefix_ + "BRUS brush_no=" + std::to_string(brush_.size()) + " b_tex_id=" + std::to_string(id) +
                      " ix=" + std::to_string(ix) + " flags=" + std::to_string(*t->flags));
            }
            brush_.push_back(b);
        }
    }

    std::shared_ptr<TBrush> BrushAt(int id) const {
        return id >= 0 && id < static_cast<int>(brush_.size()) ? brush_[id] : nullptr;
    }

    // ------------------------------------------------------------------ geometry

    void Vrts() {
        Need(12);
        v_flags_ = in_.I32();
        const int sets = in_.I32(), set_size = in_.I32();
        Trace(prefix_ + "VRTS flags=" + std::to_string(v_flags_) + " tc_sets=" + std::to_string(sets) +
              " tc_size=" + std::to_string(set_size));
        if (sets < 0 || set_size < 0) throw BadB3D{"a vertex list has a negative coordinate count"};
        const bool normals = v_flags_ & 1, colours = v_flags_ & 2;
        const uint64_t entry = 3 + (normals ? 3 : 0) + (colours ? 4 : 0) + uint64_t(sets) * uint64_t(set_size);
        verts_ = Vertices{};
        if (!MoreRecords()) return;
        // Nothing is sized from the counts before one record is known to fit.
        if (entry > in_.Remaining() / 4) throw BadB3D{"the file ends inside a vertex"};
        // Sets without floats have nothing to walk past beyond the two that are kept.
        const int sets_walked = set_size > 0 ? sets : std::min(sets, 2);
        std::vector<float> rec(entry);
        const size_t expect = in_.Remaining() / (entry * 4);
        verts_.coords.reserve(3 * expect);
        verts_.norm.reserve(3 * expect);
        verts_.col.reserve(4 * expect);
        verts_.tex0.reserve(2 * expect);
        verts_.tex1.reserve(2 * expect);
        while (MoreRecords()) {
            if (!in_.Floats(rec.data(), rec.size())) throw BadB3D{"the file ends inside a vertex"};
            const float* f = rec.data();
            // Surfaces keep z negated (positions and normals); colours 0 to 1.
            verts_.coords.insert(verts_.coords.end(), {f[0], f[1], -f[2]});
            f += 3;
            if (normals) {
                std::copy(f, f + 3, normal_);
                f += 3;
            }
            if (colours) {
                std::copy(f, f + 4, colour_);
                f += 4;
            }
            // A record without normals or colours takes the last ones read in this file.
            verts_.norm.insert(verts_.norm.end(), {normal_[0], normal_[1], -normal_[2]});
            verts_.col.insert(verts_.col.end(), {colour_[0], colour_[1], colour_[2], colour_[3]});
            float uv[2][2] = {};
            for (int j = 0; j < sets_walked; ++j) {
                // A set shorter than three keeps the last values for what it lacks; floats past three are dropped.
                for (int k = 0; k < std::min(set_size, 3); ++k)
                    uvw_[k] = f[k];
                if (j < 2) {
                    uv[j][0] = uvw_[0];
                    uv[j][1] = uvw_[1];
                    if (TGlobal::Log_B3D && verts_.count == 0)
                        Trace("VRTS 0: u=" + std::to_string(uvw_[0]) + " v=" + std::to_string(uvw_[1]) +
                              " cset=" + std::to_string(j) + " nsets=" + std::to_string(sets));
                }
                f += set_size;
            }
            verts_.tex0.insert(verts_.tex0.end(), {uv[0][0], uv[0][1]});
            verts_.tex1.insert(verts_.tex1.end(), {uv[1][0], uv[1][1]});
            ++verts_.count;
        }
    }

    void Tris() {
        Need(4);
        const int brush_id = in_.I32();
        Trace(prefix_ + "TRIS tr_brush_id=" + std::to_string(brush_id));
        const bool same = prev_tag_ == "TRIS" && brush_id == tr_brush_id_ && surf_;
        tr_brush_id_ = brush_id;
        if (mesh_ && !same) {
            FinishSurface();
            // The mesh's surface mirror is rebuilt once, when it is next needed, not for every new surface.
            surf_ = TSurface::CreateObject(CreateSurface_(static_cast<Mesh*>(mesh_->instance), nullptr));
            stale_meshes_.insert(mesh_);
            // The range shrinks from above any vertex number a surface can hold.
            *surf_->vmin = 1000000;
            *surf_->vmax = 0;
            pending_.clear();
        }
        while (MoreRecords()) {
            Need(12);
            int c[3];
            for (int& k : c)
                k = in_.I32();
            if (!mesh_) continue;
            // Corners naming no vertex of the list would reach outside the surface: the triangle is dropped.
            if (std::min({c[0], c[1], c[2]}) < 0 || std::max({c[0], c[1], c[2]}) >= verts_.count) {
                bad_corner_ = true;
                continue;
            }
            *surf_->vmin = std::min({*surf_->vmin, c[0], c[1], c[2]});
            *surf_->vmax = std::max({*surf_->vmax, c[0], c[1], c[2]});
            pending_.insert(pending_.end(), {c[0], c[1], c[2]});
        }
        if (!mesh_) return;
        if (auto b = BrushAt(mesh_brush_)) PaintEntity(mesh_, b);
        if (auto b = BrushAt(brush_id)) PaintSurface(surf_, b);
        if (PeekTag(in_) != "TRIS") {
            FinishSurface();
            if (!(v_flags_ & 1)) mesh_->UpdateNormals();
        }
    }

    /// Gives the open surface the part of the vertex list its triangles use, triangles renumbered from there.
    void FinishSurface() {
        if (!surf_) return;
        std::shared_ptr<TSurface> s = std::move(surf_);
        surf_.reset();
        // A surface without triangles keeps no vertices: a copy of the whole list for each of many empty
        // chunks would grow with their product.
        if (pending_.empty()) return;
        const int lo = *s->vmin;
        int hi = *s->vmax;
        if (hi - lo + 1 > kMaxSurfaceVerts) {
            hi = lo + kMaxSurfaceVerts - 1;
            *s->vmax = hi;
        }
        const size_t first = static_cast<size_t>(lo), n = static_cast<size_t>(hi - lo + 1);
        auto copy = [&](int varid, const std::vector<float>& from, size_t stride, float*& field) {
            field = surface_arrays::ResizeFloats(*s, varid, static_cast<int>(n * stride));
            std::memcpy(field, from.data() + first * stride, n * stride * sizeof(float));
        };
        copy(SURFACE_vert_coords, verts_.coords, 3, s->vert_coords);
        copy(SURFACE_vert_norm, verts_.norm, 3, s->vert_norm);
        copy(SURFACE_vert_col, verts_.col, 4, s->vert_col);
        copy(SURFACE_vert_tex_coords0, verts_.tex0, 2, s->vert_tex_coords0);
        copy(SURFACE_vert_tex_coords1, verts_.tex1, 2, s->vert_tex_coords1);
        *s->no_verts = static_cast<int>(n);
        // Corners were checked against the vertex list when read: the engine takes them straight.
        Surface* engine = TSurface::GetInstance(s);
        for (size_t t = 0; t < pending_.size(); t += 3) {
            const int a = pending_[t], b = pending_[t + 1], c = pending_[t + 2];
            if (std::max({a, b, c}) > hi) continue;
            AddTriangle_(engine, static_cast<unsigned short>(a - lo), static_cast<unsigned short>(b - lo),
                         static_cast<unsigned short>(c - lo));
        }
        s->tris = SurfaceShort_(engine, SURFACE_tris);
        pending_.clear();
        *s->reset_vbo = SURF_CHANGED_ALL;
    }

    // ------------------------------------------------------------------ animation

    void Anim() {
        Need(12);
        const int flags = in_.I32();
        int frames = in_.I32();
        const float fps = in_.F32();
        const int ifps = std::isfinite(fps) && std::fabs(fps) < 2e9f ? static_cast<int>(fps) : 0;
        Trace(prefix_ + "ANIM flags=" + std::to_string(flags) + " frames=" + std::to_string(frames) +
              " fps=" + std::to_string(ifps));
        // A frame count past what any key store may hold is cut; keys past it are dropped later.
        frames = std::clamp(frames, 0, kMaxAnimFrames);
        a_frames_ = frames;
        if (!mesh_) return;
        FinishSurface();
        *mesh_->anim = 1;
        mesh_->anim_seqs_first[0] = 0;
        mesh_->anim_seqs_last[0] = frames;
        // A second ANIM of the same mesh keeps the animation surfaces it has (and the weights on them).
        if (mesh_->anim_surf_list.Count() > 0) return;
        mesh_->CopyList(mesh_->surf_list);
        std::vector<std::shared_ptr<TSurface>> surfaces = mesh_->surf_list.ToVector();
        for (const std::shared_ptr<TSurface>& s : surfaces) {
            std::shared_ptr<TSurface> a = mesh_->NewSurface();
            mesh_->MeshListAdd(mesh_->anim_surf_list, a);
            const int n = *s->no_verts;
            *a->no_verts = n;
            a->vert_coords = a->SurfaceArrayCopy(SURFACE_vert_coords, s);
            int** bones[4] = {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no};
            float** weights[4] = {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4};
            for (int k = 0; k < 4; ++k) {
                *bones[k] = surface_arrays::ResizeInts(*a, SURFACE_vert_bone1_no + k, n + 1);
                *weights[k] = surface_arrays::ResizeFloats(*a, SURFACE_vert_weight1 + k, n + 1);
            }
            *a->vmin = *s->vmin;
            *a->vmax = *s->vmax;
            // The weight arrays are not resized again during the read: their addresses stay good.
            slots_[mesh_.get()].push_back({*a->vmin,
                                           *a->vmax,
                                           static_cast<size_t>(n),
                                           {a->vert_bone1_no, a->vert_bone2_no, a->vert_bone3_no, a->vert_bone4_no},
                                           {a->vert_weight1, a->vert_weight2, a->vert_weight3, a->vert_weight4}});
        }
    }

    /// Puts one weight into the four slots of every animation surface covering the vertex, keeping the slots
    /// ordered by weight, heaviest first; a weight lighter than all four, or not above 0, is not stored.
    void AddWeight(int vertex, float weight, int bone_no) {
        if (!(weight > 0)) return;
        auto found = slots_.find(mesh_.get());
        if (found == slots_.end()) return;
        for (const WeightSlots& a : found->second) {
            if (vertex < a.vmin || vertex > a.vmax) continue;
            const size_t i = static_cast<size_t>(vertex - a.vmin);
            if (i > a.n) continue;
            int* bone[4] = {&a.bone[0][i], &a.bone[1][i], &a.bone[2][i], &a.bone[3][i]};
            float* w[4] = {&a.weight[0][i], &a.weight[1][i], &a.weight[2][i], &a.weight[3][i]};
            for (int slot = 0; slot < 4; ++slot) {
                if (!(weight > *w[slot])) continue;
                for (int k = 3; k > slot; --k) {
                    *bone[k] = *bone[k - 1];
                    *w[k] = *w[k - 1];
                }
                *bone[slot] = bone_no;
                *w[slot] = weight;
                break;
            }
        }
    }

    void Bone() {
        if (!mesh_) {
            // A bone belongs to a mesh: without one its records are passed over and no entity is made.
            while (MoreRecords()) {
                Need(8);
                in_.Skip(8);
            }
            return;
        }
        std::shared_ptr<TBone> bone = std::dynamic_pointer_cast<TBone>(mesh_->NewBone());
        if (!bone) throw BadB3D{"no bone could be made"};
        ++bo_no_bones_;
        while (MoreRecords()) {
            Need(8);
            const int vertex = in_.I32();
            const float weight = in_.F32();
            AddWeight(vertex, weight, bo_no_bones_);
        }
        new_tag_ = PeekTag(in_);
        bone->SetString(bone->class_name, "Bone");
        bone->SetString(bone->name, node_.name);
        const float pz = -node_.z;
        *bone->px = *bone->n_px = node_.x;
        *bone->py = *bone->n_py = node_.y;
        *bone->pz = *bone->n_pz = pz;
        *bone->sx = *bone->n_sx = node_.sx;
        *bone->sy = *bone->n_sy = node_.sy;
        *bone->sz = *bone->n_sz = node_.sz;
        *bone->qw = *bone->n_qw = node_.qw;
        *bone->qx = *bone->n_qx = node_.qx;
        *bone->qy = *bone->n_qy = node_.qy;
        *bone->qz = *bone->n_qz = node_.qz;

        key_frames_ += static_cast<int64_t>(a_frames_) + 1;
        if (key_frames_ > kFreeKeyFrames + kKeyFramesPerByte * static_cast<int64_t>(in_.Size()))
            throw BadB3D{"the animation asks for far more keys than the file holds"};
        std::shared_ptr<TAnimationKeys> keys = TAnimationKeys::NewAnimationKeys(bone);
        *keys->frames = a_frames_;
        keys->flags = keys->AnimationKeysIntArrayResize(ANIMATIONKEYS_flags, a_frames_ + 1);
        float** tracks[10] = {&keys->px, &keys->py, &keys->pz, &keys->sx, &keys->sy,
                              &keys->sz, &keys->qw, &keys->qx, &keys->qy, &keys->qz};
        for (int k = 0; k < 10; ++k)
            *tracks[k] = keys->AnimationKeysFloatArrayResize(ANIMATIONKEYS_px + k, a_frames_ + 1);

        // A bone is never the root here (a mesh came first), so it never takes the caller's parent.
        Hang(bone, false);
        // The bind pose without scale, relative to the first entity above that is no bone.
        TQuaternion::QuatToMat(-node_.qw, node_.qx, node_.qy, -node_.qz, bone->mat);
        bone->mat->grid[12] = node_.x;
        bone->mat->grid[13] = node_.y;
        bone->mat->grid[14] = pz;
        std::shared_ptr<TEntity> par = bone->GetParent();
        if (std::dynamic_pointer_cast<TBone>(par)) UnderParent(bone->mat, par->mat);
        bone->mat->GetInverse(bone->inv_mat);
        node_bone_ = bone;
        last_ = bone;
        if (new_tag_ != "KEYS") FinishBone();
    }

    /// Lists the current bone once: in the entity list and in its mesh's bones.
    void FinishBone() {
        if (!node_bone_ || bone_listed_ == node_bone_) return;
        bone_listed_ = node_bone_;
        node_bone_->EntityListAdd(TEntity::entity_list, nullptr);
        // The bone mirror is rebuilt once at the end (see Hang).
        MeshArrayResize_(mesh_->instance, MESH_bones, static_cast<unsigned>(bo_no_bones_));
        MeshArraySet_(mesh_->instance, MESH_bones, bo_no_bones_ - 1, static_cast<::Bone*>(node_bone_->instance));
        stale_meshes_.insert(mesh_);
    }

    void Keys() {
        Need(4);
        const int flags = in_.I32();
        const size_t entry = 4 + ((flags & 1) ? 12 : 0) + ((flags & 2) ? 12 : 0) + ((flags & 4) ? 16 : 0);
        // Keys of a node that made no bone are dropped (they would land on an earlier node's bone).
        std::shared_ptr<TAnimationKeys> keys = node_bone_ ? node_bone_->keys : nullptr;
        const int frames = keys ? *keys->frames : -1;
        while (MoreRecords()) {
            Need(entry);
            const int frame = in_.I32();
            float p[3] = {}, s[3] = {}, q[4] = {};
            if (flags & 1) in_.Floats(p, 3);
            if (flags & 2) in_.Floats(s, 3);
            if (flags & 4) in_.Floats(q, 4);
            // The key arrays hold frames 0 to the ANIM's count; keys outside them are dropped.
            if (!keys || frame < 0 || frame > frames) continue;
            // Flags of repeated keys add up (not or-ed); wrapping keeps hostile sums defined.
            keys->flags[frame] =
                static_cast<int>(static_cast<unsigned>(keys->flags[frame]) + static_cast<unsigned>(flags));
            if (flags & 1) {
                keys->px[frame] = p[0];
                keys->py[frame] = p[1];
                keys->pz[frame] = -p[2];
            }
            if (flags & 2) {
                keys->sx[frame] = s[0];
                keys->sy[frame] = s[1];
                keys->sz[frame] = s[2];
            }
            if (flags & 4) {
                keys->qw[frame] = -q[0];
                keys->qx[frame] = q[1];
                keys->qy[frame] = q[2];
                keys->qz[frame] = -q[3];
            }
        }
        if (PeekTag(in_) != "KEYS") FinishBone();
    }

    void Listing(const std::shared_ptr<TMesh>& root) {
        std::vector<std::shared_ptr<TMesh>> meshes{root};
        const int count = TEntity::CountAllChildren(root);
        for (int i = 1; i <= count; ++i) {
            int visited = 0;
            if (auto m = std::dynamic_pointer_cast<TMesh>(root->GetChildFromAll(i, visited))) meshes.push_back(m);
        }
        for (const auto& m : meshes) {
            Trace("MESH name=" + m->EntityName());
            for (const std::shared_ptr<TSurface>& s : m->surf_list)
                Trace("TRIS no_verts=" + std::to_string(*s->no_verts) + " no_tris=" + std::to_string(*s->no_tris));
        }
    }

    /// One animation surface's range and weight arrays, for the weights of the bones that follow.
    struct WeightSlots {
        int vmin, vmax;
        size_t n;
        int* bone[4];
        float* weight[4];
    };

    struct Vertices {
        int count = 0;
        std::vector<float> coords, norm, col, tex0, tex1;
    };
    struct NodeValues {
        std::string name;
        float x = 0, y = 0, z = 0, sx = 0, sy = 0, sz = 0, qw = 0, qx = 0, qy = 0, qz = 0;
    };

    ByteReader in_;
    std::string dir_;
    std::shared_ptr<TEntity> parent_ext_;

    std::string tag_, prev_tag_, new_tag_, prefix_;
    int node_level_ = -1;
    int64_t node_pos_[kNodeLevels] = {};
    NodeValues node_;
    std::shared_ptr<TEntity> root_, parent_, last_;

    std::vector<std::shared_ptr<TTexture>> tex_;
    std::vector<std::shared_ptr<TBrush>> brush_;

    std::shared_ptr<TMesh> mesh_;
    int mesh_brush_ = 0;
    Vertices verts_;
    int v_flags_ = 0;
    float normal_[3] = {}, colour_[4] = {}, uvw_[3] = {};
    std::shared_ptr<TSurface> surf_;
    std::vector<int> pending_;
    int tr_brush_id_ = 0;
    bool bad_corner_ = false;

    int a_frames_ = 0;
    int bo_no_bones_ = 0;
    int64_t key_frames_ = 0;
    std::shared_ptr<TBone> node_bone_, bone_listed_;
    std::set<std::shared_ptr<TEntity>> stale_children_;
    std::set<std::shared_ptr<TMesh>> stale_meshes_;
    std::map<const TMesh*, std::vector<WeightSlots>> slots_;

public:
    bool BadCorners() const { return bad_corner_; }
};

} // namespace

std::shared_ptr<TMesh> TB3D::LoadAnimB3D(const std::string& url, const std::shared_ptr<TEntity>& parent_ent_ext) {
    platform::StreamPtr file = platform::LittleEndianStream(platform::ReadFile(url));
    if (!file) {
#if !GRELMOTH_EARLIER_REVISION
        // The earlier revision said nothing here.
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid B3D stream: " + url);
#endif
        return nullptr;
    }
    std::shared_ptr<TMesh> mesh = LoadAnimB3DFromStream(file, url, parent_ent_ext);
    platform::CloseStream(file);
    return mesh;
}

std::shared_ptr<TMesh> TB3D::LoadAnimB3DFromStream(const platform::StreamPtr& file, const std::string& url,
                                                   const std::shared_ptr<TEntity>& parent_ent_ext) {
    if (!file) return nullptr;
    DirGuard guard;
    const size_t cut = url.find_last_of("\\/");
    const std::string dir = cut == std::string::npos ? url : url.substr(0, cut);
    filepath = platform::ExtractDir(url);
    // Texture names in the file resolve against the model's folder.
    if (!filepath.empty()) platform::ChangeDir(filepath);

    const int64_t start = file->Pos();
    const std::vector<uint8_t> bytes = platform::ReadRemaining(*file);
    ByteReader head(bytes.data(), bytes.size());
    const bool magic = head.Has(12) && std::memcmp(head.Here(), "BB3D", 4) == 0;
    head.Skip(8);
    const int32_t version = head.I32();
    file->Seek(start + 12);
    if (!magic) {
#if GRELMOTH_EARLIER_REVISION
        std::puts("Invalid b3d file");
#else
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid B3D file: " + dir);
#endif
        return nullptr;
    }
    if (version > 99) {
#if GRELMOTH_EARLIER_REVISION
        std::puts("Invalid b3d file version");
#else
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid B3D version: " + std::to_string(version));
#endif
        return nullptr;
    }
    if (TGlobal::Log_B3D) {
        platform::DebugLog("");
        platform::DebugLog(" Dir=" + dir + " file.size=" + std::to_string(file->Size()));
    }
    B3DRead read(bytes.data() + 12, bytes.size() - 12, dir, parent_ent_ext);
    std::shared_ptr<TMesh> mesh = read.Walk();
    if (read.BadCorners() && TGlobal::Log_Mesh)
        platform::DebugLog(" B3D triangles naming no vertex were dropped: " + url);
    file->Seek(start + static_cast<int64_t>(bytes.size()));
    return mesh;
}

int TB3D::TrimVerts(const std::shared_ptr<TSurface>& surf) {
    Surface* s = RequireObject(TSurface::GetInstance(surf), "TB3D.TrimVerts");
    TrimVerts_(s);
    surf->InitFields();
    return 0;
}

std::string TB3D::b3dReadString(platform::TStream& file) {
    std::string s;
    while (!file.Eof()) {
        const int c = file.ReadByte();
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

std::string TB3D::ReadTag(platform::TStream& file) {
    const int64_t pos = file.Pos();
    std::string tag;
    for (int i = 0; i < 4 && file.Pos() < file.Size(); ++i)
        tag += static_cast<char>(file.ReadByte());
    file.Seek(pos);
    return tag;
}

int TB3D::NewTag(const std::string& tag) {
    return KnownTag(tag) ? 1 : 0;
}
