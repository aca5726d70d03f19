// The B3D reader: a hierarchy of meshes and bones with surfaces, brushes, textures, skin weights and keys.
// The walk does not trust chunk sizes to end chunks: a chunk's entries run until the next four bytes spell a
// known tag. Only the NODE sizes count, for the nesting.
#include "engine/readers/ReaderB3D.h"

#include "engine/core/Entity.h"
#include "engine/core/Maths.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/ByteReader.h"
#include "engine/readers/ModelFile.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReadProblems.h"
#include "engine/readers/ReaderBones.h"
#include "engine/readers/ReaderBytes.h"
#include "engine/readers/ReaderTextures.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t Tag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

constexpr uint32_t TAG_TEXS = Tag("TEXS"), TAG_BRUS = Tag("BRUS"), TAG_NODE = Tag("NODE"), TAG_ANIM = Tag("ANIM"),
                   TAG_MESH = Tag("MESH"), TAG_VRTS = Tag("VRTS"), TAG_TRIS = Tag("TRIS"), TAG_BONE = Tag("BONE"),
                   TAG_KEYS = Tag("KEYS"), TAG_PHYS = Tag("PHYS"), TAG_BB3D = Tag("BB3D");

/// 1 for the ten tags the reader knows.
int NewB3DTag(uint32_t tag) {
    switch (tag) {
    case TAG_TEXS:
    case TAG_BRUS:
    case TAG_NODE:
    case TAG_ANIM:
    case TAG_MESH:
    case TAG_VRTS:
    case TAG_TRIS:
    case TAG_BONE:
    case TAG_KEYS:
    case TAG_PHYS:
        return 1;
    default:
        return 0;
    }
}

/// The number of a tag (TEXS 1 to KEYS 9), 0 for PHYS and anything else.
int B3DTagId(uint32_t tag) {
    const uint32_t order[9] = {TAG_TEXS, TAG_BRUS, TAG_NODE, TAG_ANIM, TAG_MESH,
                               TAG_VRTS, TAG_TRIS, TAG_BONE, TAG_KEYS};
    for (int i = 0; i < 9; ++i)
        if (order[i] == tag) return i + 1;
    return 0;
}

/// Nodes deeper than this are refused: the engine walks its hierarchies recursively.
constexpr int kMaxNodeLevels = 100;
/// Key storage a file may ask for, counted in frames over all bones, before the file counts as hostile.
constexpr int64_t kMaxKeyFrames = 1 << 23;
/// Below the cap, key storage is also bounded by what the file holds: this many frames, plus as many per byte
/// of KEYS data. Sparse keys are normal (frames between keys are interpolated), so the allowance is generous.
constexpr int64_t kFreeKeyFrames = 1 << 16;
constexpr int64_t kKeyFramesPerByte = 256;
/// Highest frame count an animation may claim.
constexpr int kMaxAnimFrames = 1 << 20;

/// The last VRTS list, kept as surfaces store their arrays (z negated, colours 0 to 1).
struct VertexList {
    int count = 0;
    std::vector<float> coords, norm, col, tex0, tex1;
    void Clear() {
        count = 0;
        coords.clear();
        norm.clear();
        col.clear();
        tex0.clear();
        tex1.clear();
    }
};

/// A thrown-away load: the file is not what it claims.
struct BadFile {
    const char* what;
};

class LoaderB3D {
public:
    LoaderB3D(const std::string& path, const std::string& bytes) : problems_(path), in_(bytes.data(), bytes.size()) {}

    ~LoaderB3D() {
        for (Brush* b : brushes_)
            b->FreeBrush();
    }

    Mesh* Load(Entity* parent) {
        parent_ = parent;
        try {
            Walk();
            Finish();
        } catch (const BadFile& bad) {
            problems_.Report(bad.what);
            if (root_) root_->FreeEntity();
            return nullptr;
        }
        Mesh* mesh = dynamic_cast<Mesh*>(root_);
        if (!root_) problems_.Report("the file holds no model");
        if (!mesh && root_) {
            // A bone at the top is returned to nobody and hangs nowhere: it goes again.
            problems_.Report("the model's first node is a bone");
            root_->FreeEntity();
        }
        return mesh;
    }

private:
    // ------------------------------------------------------------------ walk

    void Walk() {
        if (!in_.Has(12)) throw BadFile{"the file is too short for a header"};
        const uint32_t first = in_.Peek32();
        cur_tag_ = first;
        in_.U32();
        const uint32_t size = in_.U32();
        in_.U32(); // version
        // A header that claims more than the file holds marks a cut file.
        if (first == TAG_BB3D && static_cast<uint64_t>(size) + 8 > in_.Size()) throw BadFile{"the file is cut short"};

        while (!in_.AtEnd()) {
            const uint32_t tag = in_.Peek32();
            if (!NewB3DTag(tag)) {
                // Unknown chunks (and PHYS data) are passed over a byte at a time until a known tag appears.
                cur_tag_ = 0;
                in_.Skip(1);
                continue;
            }
            if (!in_.Has(8)) throw BadFile{"the file ends inside a chunk header"};
            in_.U32();
            const int32_t chunk_size = in_.I32();
            prev_tag_ = cur_tag_;
            cur_tag_ = tag;
            switch (B3DTagId(tag)) {
            case 1:
                Texs();
                break;
            case 2:
                Brus();
                break;
            case 3:
                PlaceNode(chunk_size);
                Node();
                break;
            case 4:
                Anim();
                break;
            case 5:
                MeshChunk();
                break;
            case 6:
                Vrts(chunk_size);
                break;
            case 7:
                Tris(chunk_size);
                break;
            case 8:
                BoneChunk();
                break;
            case 9:
                Keys();
                break;
            default:
                break; // PHYS: its data is passed over like an unknown chunk's
            }
        }
    }

    /// True while the entries of the chunk go on: not at the end and not at a known tag.
    bool MoreEntries() const {
        if (in_.AtEnd()) return false;
        const uint32_t next = in_.Peek32();
        // Every tag begins with a capital from A to V: entry bytes outside that range need no full test.
        const uint8_t first = uint8_t(next);
        return first < 'A' || first > 'V' || !NewB3DTag(next);
    }

    /// Makes sure a whole entry of n bytes is there.
    void NeedEntry(size_t n) {
        if (!in_.Has(n)) throw BadFile{"the file ends inside a chunk"};
    }

    void NeedRead() {
        if (in_.overrun) throw BadFile{"the file ends inside a chunk"};
    }

    // ------------------------------------------------------------------ textures and brushes

    void Texs() {
        while (MoreEntries()) {
            std::string file = in_.CString();
            NeedEntry(28);
            const int flags = in_.I32();
            auto tmpl = std::make_unique<Texture>();
            tmpl->blend = in_.I32();
            // Flag 65536 picks the second coordinate set; it is no flag of the texture itself.
            tmpl->coords = (flags & 65536) ? 1 : 0;
            tmpl->u_pos = in_.F32();
            tmpl->v_pos = in_.F32();
            tmpl->u_scale = in_.F32();
            tmpl->v_scale = in_.F32();
            tmpl->angle = static_cast<float>(in_.F32() * 57.29577791868205);
            tmpl->no_frames = 1;
            tmpl->cube_mode = 1;
            tmpl->multitex_factor = 0.5f;
            Texture* tex = ReaderLoadTexture(file, flags & ~65536, tmpl.get());
            if (tex == tmpl.get()) {
                tmpl.release();
            } else if (!tex) {
                // The template stands in without an image; the engine's list owns it from now on.
                tex = tmpl.release();
                Texture::tex_list.push_back(tex);
            }
            textures_.push_back(tex);
        }
    }

    void Brus() {
        NeedEntry(4);
        const int n = in_.I32();
        if (n < 0) throw BadFile{"a brush list has a negative texture count"};
        if (n > 8) problems_.Report("brushes hold 8 textures; the rest are dropped");
        while (MoreEntries()) {
            std::string name = in_.CString();
            NeedEntry(28 + 4 * static_cast<size_t>(n));
            Brush* b = Brush::CreateBrush(255, 255, 255);
            brushes_.push_back(b);
            b->no_texs = std::min(n, 8);
            b->name = name;
            b->red = in_.F32();
            b->green = in_.F32();
            b->blue = in_.F32();
            b->alpha = in_.F32();
            b->shine = in_.F32();
            b->blend = in_.I32();
            b->fx = in_.I32();
            for (int j = 0; j < n; ++j) {
                const int t = in_.I32();
                if (j >= 8 || t < 0) continue;
                if (t >= static_cast<int>(textures_.size())) {
                    problems_.Report("a brush names a texture that does not exist");
                    continue;
                }
                Texture* tex = textures_[t];
                b->tex[j] = tex;
                b->cache_frame[j] = tex->texture;
                if ((tex->flags & 2) && b->blend == 1) b->fx |= 32;
            }
        }
    }

    // ------------------------------------------------------------------ nodes

    /// Finds the node's level from its end offset and those of the open nodes, and the parent for what it makes.
    void PlaceNode(int32_t size) {
        const size_t pos = in_.Pos();
        node_bone_ = nullptr;
        if (level_ < 0) {
            level_ = 0;
            node_end_[0] = NodeEnd(pos, size, in_.Size());
            new_parent_ = nullptr;
            return;
        }
        int candidate = level_ + 1;
        // A NODE whose tag begins at or after the end of the node below it is not inside that node.
        while (candidate > 0 && pos > node_end_[candidate - 1] && pos - node_end_[candidate - 1] > 7)
            --candidate;
        if (candidate >= kMaxNodeLevels) throw BadFile{"nodes nest too deep"};
        // A child cannot end after its parent.
        node_end_[candidate] = NodeEnd(pos, size, candidate > 0 ? node_end_[candidate - 1] : in_.Size());
        if (candidate > level_) {
            new_parent_ = last_;
        } else if (candidate < level_) {
            if (candidate <= 1) {
                new_parent_ = root_;
            } else {
                Entity* e = root_;
                for (int i = 0; i < candidate - 1 && e; ++i)
                    e = e->CountChildren() ? e->GetChild(e->CountChildren()) : nullptr;
                new_parent_ = e ? e : root_;
            }
        }
        level_ = candidate;
    }

    /// Where a node's data ends, cut to limit (its parent's end or the file's).
    size_t NodeEnd(size_t pos, int32_t size, size_t limit) {
        if (size < 0 || pos > limit) {
            problems_.Report("a node's size is out of range");
            return pos;
        }
        if (static_cast<uint64_t>(size) > limit - pos) {
            problems_.Report("a node runs past its parent or the file");
            return limit;
        }
        return pos + static_cast<size_t>(size);
    }

    void Node() {
        node_.name = in_.CString();
        float v[10];
        if (!in_.Floats(v, 10)) throw BadFile{"the file ends inside a node"};
        node_.px = v[0];
        node_.py = v[1];
        node_.pz = -v[2];
        node_.sx = v[3];
        node_.sy = v[4];
        node_.sz = v[5];
        node_.qw = v[6];
        node_.qx = v[7];
        node_.qy = v[8];
        node_.qz = v[9];
        float pitch, yaw, roll;
        Quaternion::QuatToEuler(node_.qw, node_.qx, node_.qy, -node_.qz, pitch, yaw, roll);
        node_.rx = -pitch;
        node_.ry = yaw;
        node_.rz = roll;
        const uint32_t next = in_.Peek32();
        // A plain node is an empty mesh; a node that carries a MESH or BONE gets its entity from that chunk.
        if (next == TAG_NODE || next == TAG_ANIM) MakeMesh();
    }

    /// The node's rotation as a GL-space matrix: the quaternion with w and z negated.
    Matrix NodeRotation() const {
        Matrix r;
        Quaternion::QuatToMat(-node_.qw, node_.qx, node_.qy, -node_.qz, r);
        return r;
    }

    /// Hangs a new entity: the first of the load under the caller's parent (meshes only), the others under the
    /// parent for new entities, or under the first when that is missing, so every entity belongs to the model.
    void Hang(Entity* e, bool is_mesh) {
        if (!root_) {
            root_ = e;
            if (is_mesh) e->AddParent(parent_);
            return;
        }
        e->AddParent(new_parent_ ? new_parent_ : root_);
    }

    Mesh* MakeMesh() {
        Mesh* m = new Mesh();
        m->class_name = "Mesh";
        m->name = node_.name;
        m->px = node_.px;
        m->py = node_.py;
        // node_.pz is the file z negated, as bones keep it; a mesh keeps the file z, like every other entity's pz,
        // and its matrix below takes the negation, so recomputing the matrix leaves the node where it is.
        m->pz = -node_.pz;
        m->sx = node_.sx;
        m->sy = node_.sy;
        m->sz = node_.sz;
        m->rx = node_.rx;
        m->ry = node_.ry;
        m->rz = node_.rz;
        m->qw = node_.qw;
        m->qx = node_.qx;
        m->qy = node_.qy;
        m->qz = node_.qz;
        Entity::entity_list.push_back(m);
        Hang(m, true);
        // The world matrix is built here from the stored (negated) z, not by the entity's own transform.
        Matrix local = NodeRotation();
        m->rotmat = local;
        const float scale[3] = {node_.sx, node_.sy, node_.sz};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                local.grid[i][j] *= scale[i];
        local.grid[3][0] = node_.px;
        local.grid[3][1] = node_.py;
        local.grid[3][2] = node_.pz;
        if (m->parent) {
            Matrix world = m->parent->mat;
            world.Multiply(local);
            m->mat = world;
        } else {
            m->mat = local;
        }
        last_ = m;
        return m;
    }

    void MeshChunk() {
        NeedEntry(4);
        mesh_brush_ = in_.I32();
        mesh_ = MakeMesh();
    }

    // ------------------------------------------------------------------ geometry

    void Vrts(int32_t chunk_size) {
        NeedEntry(12);
        vrts_flags_ = in_.I32();
        const int sets = in_.I32(), set_size = in_.I32();
        if (sets < 0 || set_size < 0) throw BadFile{"a vertex list has a negative coordinate count"};
        const bool normals = vrts_flags_ & 1, colours = vrts_flags_ & 2;
        const uint64_t tex_floats = uint64_t(sets) * uint64_t(set_size);
        const uint64_t entry_floats = 3 + (normals ? 3 : 0) + (colours ? 4 : 0) + tex_floats;
        holder_.Clear();
        if (!MoreEntries()) return;
        // Nothing is sized from the counts before one entry is known to fit.
        if (entry_floats > in_.Remaining() / 4) throw BadFile{"the file ends inside a chunk"};
        // Sets without floats have nothing to walk past the two that are stored.
        const int sets_walked = set_size > 0 ? sets : std::min(sets, 2);
        const size_t entry_bytes = size_t(entry_floats) * 4;
        // The chunk's size says how many entries to expect; it only sizes the arrays, which grow if it lied.
        size_t expect = chunk_size > 12 ? (size_t(chunk_size) - 12) / entry_bytes : 0;
        expect = std::min(expect, in_.Remaining() / entry_bytes);
        SizeHolder(expect);
        size_t n = 0;
        while (MoreEntries()) {
            if (!in_.Has(entry_bytes)) throw BadFile{"the file ends inside a chunk"};
            if (n == holder_.coords.size() / 3)
                SizeHolder(std::min(std::max(2 * n, n + 64), n + in_.Remaining() / entry_bytes));
            const unsigned char* f = in_.Here();
            in_.Skip(entry_bytes);
            float* coords = holder_.coords.data() + 3 * n;
            coords[0] = FloatAt(f);
            coords[1] = FloatAt(f + 4);
            coords[2] = -FloatAt(f + 8);
            f += 12;
            if (normals) {
                for (int i = 0; i < 3; ++i)
                    last_normal_[i] = FloatAt(f + 4 * i);
                f += 12;
            }
            if (colours) {
                for (int i = 0; i < 4; ++i)
                    last_colour_[i] = FloatAt(f + 4 * i);
                f += 16;
            }
            // Lists without normals or colours take the ones read last in this file.
            float* norm = holder_.norm.data() + 3 * n;
            norm[0] = last_normal_[0];
            norm[1] = last_normal_[1];
            norm[2] = -last_normal_[2];
            float* col = holder_.col.data() + 4 * n;
            col[0] = last_colour_[0] * 255 * COLOR_SCALE;
            col[1] = last_colour_[1] * 255 * COLOR_SCALE;
            col[2] = last_colour_[2] * 255 * COLOR_SCALE;
            col[3] = last_colour_[3];
            float uv[2][2] = {{0, 0}, {0, 0}};
            for (int j = 0; j < sets_walked; ++j) {
                // A set shorter than three keeps the values read last for what it lacks.
                if (set_size > 0) last_uvw_[0] = FloatAt(f);
                if (set_size > 1) last_uvw_[1] = FloatAt(f + 4);
                if (set_size > 2) last_uvw_[2] = FloatAt(f + 8);
                if (j < 2) {
                    uv[j][0] = last_uvw_[0];
                    uv[j][1] = last_uvw_[1];
                }
                f += 4 * size_t(set_size);
            }
            float* tex0 = holder_.tex0.data() + 2 * n;
            tex0[0] = uv[0][0];
            tex0[1] = uv[0][1];
            float* tex1 = holder_.tex1.data() + 2 * n;
            tex1[0] = uv[1][0];
            tex1[1] = uv[1][1];
            ++n;
        }
        SizeHolder(n);
        holder_.count = static_cast<int>(n);
    }

    /// Gives the vertex arrays room for n vertices (or cuts them to n), keeping what they hold.
    void SizeHolder(size_t n) {
        holder_.coords.resize(3 * n);
        holder_.norm.resize(3 * n);
        holder_.col.resize(4 * n);
        holder_.tex0.resize(2 * n);
        holder_.tex1.resize(2 * n);
    }

    static float FloatAt(const unsigned char* p) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static int IntAt(const unsigned char* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }

    void Tris(int32_t chunk_size) {
        NeedEntry(4);
        const int brush = in_.I32();
        if (!mesh_) problems_.Report("triangles come before any mesh");
        const bool new_surface = !(prev_tag_ == TAG_TRIS && brush == last_tris_brush_ && surf_);
        if (mesh_ && new_surface) {
            FinishSurface();
            surf_ = mesh_->CreateSurface(nullptr);
            // The range shrinks from the largest int: any valid vertex number lies below it.
            surf_->vmin = INT_MAX;
            surf_->vmax = 0;
            surf_open_ = true;
            pending_tris_.clear();
        }
        // The chunk's size only says how much room to make for its triangles; many small chunks of one surface
        // still grow the list geometrically.
        if (mesh_ && chunk_size > 4) {
            const size_t need = pending_tris_.size() + std::min(size_t(chunk_size) - 4, in_.Remaining()) / 12 * 3;
            if (need > pending_tris_.capacity()) pending_tris_.reserve(std::max(need, 2 * pending_tris_.capacity()));
        }
        int vmin = mesh_ ? surf_->vmin : 0, vmax = mesh_ ? surf_->vmax : 0;
        while (MoreEntries()) {
            NeedEntry(12);
            const unsigned char* p = in_.Here();
            in_.Skip(12);
            const int c[3] = {IntAt(p), IntAt(p + 4), IntAt(p + 8)};
            if (!mesh_) continue;
            if (std::min({c[0], c[1], c[2]}) < 0 || std::max({c[0], c[1], c[2]}) >= holder_.count) {
                problems_.Report("a triangle uses a vertex that does not exist");
                continue;
            }
            vmin = std::min({vmin, c[0], c[1], c[2]});
            vmax = std::max({vmax, c[0], c[1], c[2]});
            pending_tris_.insert(pending_tris_.end(), c, c + 3);
        }
        if (!mesh_) return;
        surf_->vmin = vmin;
        surf_->vmax = vmax;
        if (mesh_brush_ >= 0) {
            if (Brush* b = BrushAt(mesh_brush_)) mesh_->PaintEntity(*b);
        }
        if (brush >= 0) {
            if (Brush* b = BrushAt(brush)) surf_->PaintSurface(b);
        }
        last_tris_brush_ = brush;
        const uint32_t next = in_.Peek32();
        if (next != TAG_TRIS) {
            FinishSurface();
            // Smooth normals once the mesh's last triangles are in, when its list gave none.
            if (!(vrts_flags_ & 1)) mesh_->UpdateNormals();
        }
    }

    Brush* BrushAt(int n) {
        if (n < static_cast<int>(brushes_.size())) return brushes_[n];
        problems_.Report("a brush number is past the brush list");
        return nullptr;
    }

    /// Gives the open surface the part of the vertex list its triangles use, triangles renumbered from there.
    void FinishSurface() {
        if (!surf_open_) return;
        surf_open_ = false;
        Surface* s = surf_;
        // No triangles: an empty surface holds no vertices either (a copy of the whole list for each of many
        // empty chunks would grow with their product).
        if (pending_tris_.empty()) return;
        int lo = s->vmin, hi = s->vmax;
        if (hi - lo + 1 > SURFACE_MAX_VERTS) {
            problems_.Report("a surface spans more vertices than 16-bit triangles can reach");
            hi = lo + SURFACE_MAX_VERTS - 1;
            s->vmax = hi;
        }
        CopyVertices(s, lo, hi - lo + 1);
        const size_t first = s->tris.size();
        s->tris.resize(first + pending_tris_.size());
        unsigned short* out = s->tris.data() + first;
        for (size_t t = 0; t < pending_tris_.size(); t += 3) {
            const int a = pending_tris_[t], b = pending_tris_[t + 1], c = pending_tris_[t + 2];
            if (std::max({a, b, c}) > hi) continue;
            // Stored with the corners reversed, as every surface keeps them.
            out[0] = static_cast<unsigned short>(c - lo);
            out[1] = static_cast<unsigned short>(b - lo);
            out[2] = static_cast<unsigned short>(a - lo);
            out += 3;
            ++s->no_tris;
        }
        s->tris.resize(size_t(out - s->tris.data()));
        pending_tris_.clear();
        s->reset_vbo = SURF_CHANGED_ALL;
    }

    void CopyVertices(Surface* s, int first, int count) {
        auto part = [&](const std::vector<float>& from, std::vector<float>& to, int stride) {
            to.assign(from.begin() + size_t(first) * stride, from.begin() + size_t(first + count) * stride);
        };
        part(holder_.coords, s->vert_coords, 3);
        part(holder_.norm, s->vert_norm, 3);
        part(holder_.col, s->vert_col, 4);
        part(holder_.tex0, s->vert_tex_coords0, 2);
        part(holder_.tex1, s->vert_tex_coords1, 2);
        s->no_verts = count;
    }

    // ------------------------------------------------------------------ animation

    void Anim() {
        NeedEntry(12);
        in_.I32(); // flags
        int frames = in_.I32();
        in_.F32(); // frames per second
        if (frames < 0 || frames > kMaxAnimFrames) {
            problems_.Report("an animation's frame count is out of range");
            frames = std::clamp(frames, 0, kMaxAnimFrames);
        }
        anim_frames_ = frames;
        if (!mesh_) return;
        mesh_->anim = 1;
        mesh_->anim_seqs_first[0] = 0;
        mesh_->anim_seqs_last[0] = frames;
        if (std::find(animated_.begin(), animated_.end(), mesh_) == animated_.end()) animated_.push_back(mesh_);
        mesh_frames_[mesh_] = frames;
    }

    void BoneChunk() {
        const int number = bones_read_ + 1;
        while (MoreEntries()) {
            NeedEntry(8);
            const int vertex = in_.I32();
            const float weight = in_.F32();
            if (mesh_) weights_.push_back({mesh_, number, vertex, weight});
        }
        bones_read_ = number;

        ReaderBoneSetup setup;
        setup.name = node_.name;
        setup.px = node_.px;
        setup.py = node_.py;
        setup.pz = node_.pz;
        setup.sx = node_.sx;
        setup.sy = node_.sy;
        setup.sz = node_.sz;
        setup.rx = node_.rx;
        setup.ry = node_.ry;
        setup.rz = node_.rz;
        setup.qw = node_.qw;
        setup.qx = node_.qx;
        setup.qy = node_.qy;
        setup.qz = node_.qz;
        Entity* bone = ReaderNewBone(setup);
        if (!bone) {
            problems_.Report("bones are not kept");
            return;
        }
        // Hung first: hanging copies the parent's matrix into the bone, and the rest matrix set below must stay.
        Hang(bone, false);
        // The rest pose without scale; relative to a parent bone's rest pose, else to whatever the bone hangs under.
        Matrix local = NodeRotation();
        local.grid[3][0] = node_.px;
        local.grid[3][1] = node_.py;
        local.grid[3][2] = node_.pz;
        if (bone->parent && ReaderIsBone(bone->parent)) {
            Matrix world = bone->parent->mat;
            world.Multiply(local);
            local = world;
        }
        ReaderSetBoneRest(bone, local, RigidInverse(local));
        Entity::entity_list.push_back(bone);
        if (mesh_) ReaderSetMeshBone(mesh_, number - 1, bone);
        bones_.push_back({bone, mesh_, anim_frames_, {}});
        node_bone_ = &bones_.back();
        last_ = bone;
    }

    /// The inverse of a rotation and translation: the transposed rotation and the translation turned back.
    static Matrix RigidInverse(const Matrix& m) {
        Matrix inv;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                inv.grid[i][j] = m.grid[j][i];
        for (int i = 0; i < 3; ++i) {
            inv.grid[i][3] = 0;
            inv.grid[3][i] = -(m.grid[3][0] * m.grid[i][0] + m.grid[3][1] * m.grid[i][1] + m.grid[3][2] * m.grid[i][2]);
        }
        inv.grid[3][3] = 1;
        return inv;
    }

    void Keys() {
        NeedEntry(4);
        const int flags = in_.I32();
        const size_t entry = 4 + ((flags & 1) ? 12 : 0) + ((flags & 2) ? 12 : 0) + ((flags & 4) ? 16 : 0);
        if (!node_bone_) problems_.Report("keys of a node that is not a bone are dropped");
        const size_t start = in_.Pos();
        while (MoreEntries()) {
            NeedEntry(entry);
            ReaderBoneKey k;
            k.frame = in_.I32();
            k.flags = flags;
            if (flags & 1) {
                k.px = in_.F32();
                k.py = in_.F32();
                k.pz = -in_.F32();
            }
            if (flags & 2) {
                k.sx = in_.F32();
                k.sy = in_.F32();
                k.sz = in_.F32();
            }
            if (flags & 4) {
                k.qw = -in_.F32();
                k.qx = in_.F32();
                k.qy = in_.F32();
                k.qz = -in_.F32();
            }
            if (node_bone_) node_bone_->keys.push_back(k);
        }
        keys_bytes_ += in_.Pos() - start;
    }

    // ------------------------------------------------------------------ finishing

    /// Skin weights and keys wait for the end, so an ANIM after the bones it times counts as one before them.
    void Finish() {
        FinishSurface();
        for (Mesh* m : animated_) {
            if (m->anim_surf_list.empty()) {
                for (Surface* s : m->surf_list) {
                    Surface* a = Surface::NewSurface();
                    a->no_verts = s->no_verts;
                    a->vert_coords = s->vert_coords;
                    for (std::vector<int>* bones :
                         {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no})
                        bones->assign(size_t(s->no_verts), 0);
                    for (std::vector<float>* w :
                         {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4})
                        w->assign(size_t(s->no_verts), 0.0f);
                    a->vmin = s->vmin;
                    a->vmax = s->vmax;
                    m->anim_surf_list.push_back(a);
                }
            }
        }
        for (const Weight& w : weights_)
            AddWeight(w);

        int64_t total = 0;
        for (BoneRecord& b : bones_) {
            auto found = mesh_frames_.find(b.mesh);
            b.frames = found != mesh_frames_.end() ? found->second : b.frames;
            total += b.frames + 1;
        }
        if (total > kMaxKeyFrames) throw BadFile{"the animation asks for more keys than a model can hold"};
        if (total > kFreeKeyFrames + kKeyFramesPerByte * static_cast<int64_t>(keys_bytes_))
            throw BadFile{"the animation asks for far more keys than the file holds"};
        for (BoneRecord& b : bones_) {
            std::erase_if(b.keys, [&](const ReaderBoneKey& k) {
                if (k.frame >= 0 && k.frame <= b.frames) return false;
                problems_.Report("a key lies outside the animation's frames");
                return true;
            });
            ReaderSetBoneKeys(b.bone, b.frames, b.keys.data(), b.keys.size());
        }
    }

    struct Weight {
        Mesh* mesh;
        int bone;
        int vertex;
        float weight;
    };

    /// Puts a bone's weight into the four slots of every animation surface holding the vertex, keeping the
    /// slots ordered by weight, largest first.
    void AddWeight(const Weight& w) {
        if (!(w.weight > 0)) return;
        for (Surface* a : w.mesh->anim_surf_list) {
            if (w.vertex < a->vmin || w.vertex > a->vmax) continue;
            const size_t v = size_t(w.vertex - a->vmin);
            if (v >= a->vert_weight1.size()) continue;
            int* bone[4] = {&a->vert_bone1_no[v], &a->vert_bone2_no[v], &a->vert_bone3_no[v], &a->vert_bone4_no[v]};
            float* weight[4] = {&a->vert_weight1[v], &a->vert_weight2[v], &a->vert_weight3[v], &a->vert_weight4[v]};
            for (int slot = 0; slot < 4; ++slot) {
                if (!(w.weight > *weight[slot])) continue;
                for (int k = 3; k > slot; --k) {
                    *bone[k] = *bone[k - 1];
                    *weight[k] = *weight[k - 1];
                }
                *bone[slot] = w.bone;
                *weight[slot] = w.weight;
                break;
            }
        }
    }

    struct NodeFields {
        std::string name;
        float px = 0, py = 0, pz = 0, sx = 1, sy = 1, sz = 1, rx = 0, ry = 0, rz = 0, qw = 1, qx = 0, qy = 0, qz = 0;
    };

    struct BoneRecord {
        Entity* bone;
        Mesh* mesh;
        int frames;
        std::vector<ReaderBoneKey> keys;
    };

    ReadProblems problems_;
    ByteReader in_;
    Entity* parent_ = nullptr;

    uint32_t cur_tag_ = 0, prev_tag_ = 0;
    std::vector<Texture*> textures_;
    std::vector<Brush*> brushes_;

    int level_ = -1;
    size_t node_end_[kMaxNodeLevels] = {};
    NodeFields node_;
    Entity* root_ = nullptr;
    Entity* new_parent_ = nullptr;
    Entity* last_ = nullptr;

    Mesh* mesh_ = nullptr;
    int mesh_brush_ = -1;
    VertexList holder_;
    int vrts_flags_ = 0;
    Surface* surf_ = nullptr;
    bool surf_open_ = false;
    std::vector<int> pending_tris_;
    int last_tris_brush_ = 0;
    float last_normal_[3] = {0, 0, 0};
    float last_colour_[4] = {0, 0, 0, 0};
    float last_uvw_[3] = {0, 0, 0};

    int anim_frames_ = 0;
    size_t keys_bytes_ = 0;
    int bones_read_ = 0;
    std::vector<Mesh*> animated_;
    std::map<Mesh*, int> mesh_frames_;
    std::vector<Weight> weights_;
    std::list<BoneRecord> bones_; // stable addresses: node_bone_ points into it
    BoneRecord* node_bone_ = nullptr;
};

} // namespace

void TrimVerts(Surface* surf) {
    if (!surf || surf->no_tris == 0) return;
    const int lo = surf->vmin, hi = surf->vmax;
    if (lo < 0 || hi < lo || hi >= surf->no_verts) {
        PrintMessage("TrimVerts: vertex range %d to %d is outside the surface's %d vertices", lo, hi, surf->no_verts);
        return;
    }
    const int n = surf->no_verts;
    auto keep = [&](std::vector<float>& a) {
        if (a.size() % size_t(n) != 0) return;
        const size_t stride = a.size() / size_t(n);
        a.erase(a.begin() + size_t(hi + 1) * stride, a.end());
        a.erase(a.begin(), a.begin() + size_t(lo) * stride);
    };
    keep(surf->vert_coords);
    keep(surf->vert_col);
    keep(surf->vert_norm);
    keep(surf->vert_tex_coords0);
    keep(surf->vert_tex_coords1);
    for (unsigned short& t : surf->tris)
        t = static_cast<unsigned short>(t - lo);
    surf->no_verts = hi - lo + 1;
}

Mesh* LoadB3DBytes(const std::string& bytes, const std::string& path, Entity* parent) {
    return LoaderB3D(path, bytes).Load(parent);
}

Mesh* LoadB3DFile(const std::string& path, Entity* parent) {
    std::string file_path = path;
    ModelFile file;
    if (!file.Read(file_path)) return nullptr;
    return LoadB3DBytes(file.Bytes(), file_path, parent);
}
