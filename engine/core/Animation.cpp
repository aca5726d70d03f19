#include "engine/core/Animation.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Global.h"
#include "engine/core/Maths.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

/// The previous (p) and next (q) key frames of one kind; -1 when the sequence holds none.
struct KeySpan {
    int p = -1;
    int q = -1;
};

/// Searches the key frames carrying bit around frame f, wrapping within [first, last] as the posing always has:
/// back from f to first, then back from last; forward from f + 1 to last, then forward from first. Frames past
/// the arrays hold no key.
KeySpan FindKeys(const AnimationKeys& k, int bit, int f, int first, int last) {
    const int lo = std::max(first, 0);
    const int hi = std::min(last, k.Held() - 1);
    auto has = [&](int i) { return (k.flags[i] & bit) != 0; };
    KeySpan s;
    for (int i = std::min(f, hi); i >= lo && s.p < 0; --i)
        if (has(i)) s.p = i;
    for (int i = hi; i >= lo && s.p < 0; --i)
        if (has(i)) s.p = i;
    if (s.p < 0) return s;
    for (int i = std::max(f + 1, lo); i <= hi && s.q < 0; ++i)
        if (has(i)) s.q = i;
    for (int i = lo; i <= hi && s.q < 0; ++i)
        if (has(i)) s.q = i;
    return s;
}

bool HasKey(const AnimationKeys* k, int frame, int bit) {
    return k && frame >= 0 && frame < k->Held() && (k->flags[frame] & bit) != 0;
}

/// Slerp over quaternions held w first.
void SlerpWXYZ(const float a[4], const float b[4], float t, float out[4]) {
    Quaternion::Slerp(a[1], a[2], a[3], a[0], b[1], b[2], b[3], b[0], out[1], out[2], out[3], out[0], t);
}

/// Rebuilds rotmat, the entity position, mat2 and tform_mat of a bone from a key pose (position with z in the
/// drawing orientation, rotation as w, x, y, z).
void ApplyPose(Bone* b, const float pos[3], const float rot[4]) {
    Quaternion::QuatToMat(rot[0], rot[1], rot[2], rot[3], b->rotmat);
    b->px = pos[0];
    b->py = pos[1];
    // Keys hold z in the drawing orientation; the entity keeps the API's.
    b->pz = -pos[2];
    b->mat2 = b->rotmat;
    b->mat2.grid[3][0] = pos[0];
    b->mat2.grid[3][1] = pos[1];
    b->mat2.grid[3][2] = pos[2];
    // The bone list holds parents before their children, so the parent's mat2 is already this pose's.
    if (const Bone* pb = dynamic_cast<const Bone*>(b->parent)) {
        Matrix m = pb->mat2;
        m.Multiply(b->mat2);
        b->mat2 = m;
    }
    b->tform_mat = b->mat2;
    b->tform_mat.Multiply(b->inv_mat);
}

/// Rebuilds a bone's matrices from its current key.
void ApplyKey(Bone* b) {
    const float pos[3] = {b->kx, b->ky, b->kz};
    const float rot[4] = {b->kqw, b->kqx, b->kqy, b->kqz};
    ApplyPose(b, pos, rot);
}

void PoseBone(Bone* b, float t, int f, int first, int last) {
    float pos[3] = {b->n_px, b->n_py, b->n_pz};
    float rot[4] = {b->n_qw, b->n_qx, b->n_qy, b->n_qz};
    if (AnimationKeys* k = b->keys) {
        k->Cover();
        const KeySpan ps = FindKeys(*k, KEY_POSITION, f, first, last);
        if (ps.p >= 0) {
            const int p = ps.p, q = ps.q;
            const float from[3] = {k->px[p], k->py[p], k->pz[p]};
            const float to[3] = {k->px[q], k->py[q], k->pz[q]};
            // Near the ends of a sequence the wrapped span can be negative; it is used as it comes.
            const float u = q - p == 0 ? 0.0f : (t - p) / float(q - p);
            for (int i = 0; i < 3; ++i)
                pos[i] = q - p == 0 ? from[i] : from[i] + (to[i] - from[i]) * u;
        }
        const KeySpan rs = FindKeys(*k, KEY_ROTATION, f, first, last);
        if (rs.p >= 0) {
            const int p = rs.p, q = rs.q;
            const float from[4] = {k->qw[p], k->qx[p], k->qy[p], k->qz[p]};
            const float to[4] = {k->qw[q], k->qx[q], k->qy[q], k->qz[q]};
            if (q - p == 0)
                std::copy(from, from + 4, rot);
            else
                SlerpWXYZ(from, to, (t - p) / float(q - p), rot);
        }
    }
    b->kx = pos[0];
    b->ky = pos[1];
    b->kz = pos[2];
    b->kqw = rot[0];
    b->kqx = rot[1];
    b->kqy = rot[2];
    b->kqz = rot[3];
    ApplyKey(b);
}

void PoseBones(Mesh* mesh, float t, int first, int last) {
    t = std::max(float(first), std::min(t, float(last)));
    const int f = static_cast<int>(t);
    for (Bone* b : mesh->bones)
        if (b) PoseBone(b, t, f, first, last);
    mesh->MQ_Update();
    Animation::VertexDeform(mesh);
}

/// Floats in one pose of animation surface a, and how many whole poses s holds.
std::size_t BlockSize(const Surface* a) {
    return a->no_verts > 0 ? 3 * static_cast<std::size_t>(a->no_verts) : 0;
}

void PoseVertexFrames(Mesh* mesh, float t) {
    const std::size_t pairs = std::min(mesh->anim_surf_list.size(), mesh->surf_list.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        Surface* a = mesh->anim_surf_list[i];
        const Surface* s = mesh->surf_list[i];
        a->reset_vbo |= SURF_CHANGED_COORDS;
        const std::vector<float>& keys = a->vert_weight4;
        const int n = static_cast<int>(keys.size());
        const std::size_t block = BlockSize(a);
        const std::size_t stored = block ? s->vert_coords.size() / block : 0;
        if (n == 0 || stored == 0) continue;

        int lo, hi;
        float u;
        if (t <= keys[0]) {
            // Before the first key the pose runs from the last stored frame to the first.
            lo = n - 1;
            hi = 0;
        } else {
            hi = -1;
            for (int k = 1; k < n && hi < 0; ++k)
                if (keys[k] >= t) hi = k;
            // Past the last key the last frame is held.
            lo = hi < 0 ? n - 1 : hi - 1;
            if (hi < 0) hi = n - 1;
        }
        float span = keys[hi] - keys[lo];
        if (span == 0) span = 1;
        u = (t - keys[lo]) / span;
        const int have = static_cast<int>(std::min<std::size_t>(stored, static_cast<std::size_t>(n)));
        if (lo >= have || hi >= have) {
            PrintMessage("AnimateMesh: a surface holds %d of its %d vertex frames; the last one is used", have, n);
            lo = std::min(lo, have - 1);
            hi = std::min(hi, have - 1);
        }
        const std::size_t count = std::min(block, a->vert_coords.size());
        const float* from = s->vert_coords.data() + lo * block;
        const float* to = s->vert_coords.data() + hi * block;
        float* out = a->vert_coords.data();
        if (lo == hi) {
            std::copy(from, from + count, out);
        } else {
            for (std::size_t j = 0; j < count; ++j)
                out[j] = from[j] * (1 - u) + to[j] * u;
        }
    }
}

void PoseBakedFrame(Mesh* mesh, float t) {
    const std::size_t n = mesh->surf_list.size();
    std::vector<Surface*>& list = mesh->anim_surf_list;
    if (n == 0 || list.size() < n) return;
    const int frames = static_cast<int>(list.size() / n);
    // The frame number is absolute, not counted from the sequence's first frame.
    const int k = t >= 1 ? static_cast<int>(std::min(t, float(frames - 1))) : 0;
    const int shown = std::clamp(mesh->baked_frame, 0, frames - 1);
    if (k == shown) return;
    // The drawn block trades places with the frame shown, so no surface is ever listed twice or lost.
    auto swap_with_front = [&](int frame) {
        for (std::size_t i = 0; i < n; ++i)
            std::swap(list[i], list[frame * n + i]);
    };
    if (shown != 0) swap_with_front(shown);
    if (k != 0) swap_with_front(k);
    mesh->baked_frame = k;
}

} // namespace

void Animation::AnimateMesh(Mesh* mesh, float time, int first, int last) {
    if (!mesh || mesh->anim <= 0) return;
    mesh->anim_render = 1;
    if (mesh->anim == 1)
        PoseBones(mesh, time, first, last);
    else if (mesh->anim == 64)
        PoseBakedFrame(mesh, time);
    else
        PoseVertexFrames(mesh, time);
}

void Animation::AnimateMesh2(Mesh* mesh, float factor, int first, int) {
    if (!mesh) return;
    if (mesh->anim == 1) {
        mesh->anim_render = 1;
        for (Bone* b : mesh->bones) {
            if (!b) continue;
            AnimationKeys* k = b->keys;
            if (k) k->Cover();
            // The blend runs from the key the transition started at, which stays as it is: each step's factor
            // is the share of the whole way, not of what is left.
            float pos[3] = {b->n_px, b->n_py, b->n_pz};
            if (HasKey(k, first, KEY_POSITION)) {
                pos[0] = b->kx + (k->px[first] - b->kx) * factor;
                pos[1] = b->ky + (k->py[first] - b->ky) * factor;
                pos[2] = b->kz + (k->pz[first] - b->kz) * factor;
            }
            float rot[4] = {b->n_qw, b->n_qx, b->n_qy, b->n_qz};
            if (HasKey(k, first, KEY_ROTATION)) {
                const float from[4] = {b->kqw, b->kqx, b->kqy, b->kqz};
                const float to[4] = {k->qw[first], k->qx[first], k->qy[first], k->qz[first]};
                SlerpWXYZ(from, to, factor, rot);
            }
            ApplyPose(b, pos, rot);
        }
        mesh->MQ_Update();
        VertexDeform(mesh);
    } else if (mesh->anim == 2) {
        mesh->anim_render = 1;
        // Each step covers 1/anim_trans of what is left, so the last one lands on the target frame. Called with
        // no transition running, the target is reached at once rather than divided by zero.
        const float f = mesh->anim_trans > 0 ? 1.0f / mesh->anim_trans : 1.0f;
        const std::size_t pairs = std::min(mesh->anim_surf_list.size(), mesh->surf_list.size());
        for (std::size_t i = 0; i < pairs; ++i) {
            Surface* a = mesh->anim_surf_list[i];
            const Surface* s = mesh->surf_list[i];
            a->reset_vbo |= SURF_CHANGED_COORDS;
            const std::vector<float>& keys = a->vert_weight4;
            std::size_t k = 0;
            while (k < keys.size() && keys[k] < first)
                ++k;
            if (k == keys.size()) k = 0;
            const std::size_t block = BlockSize(a);
            if (block == 0 || s->vert_coords.size() < (k + 1) * block) continue;
            const std::size_t count = std::min(block, a->vert_coords.size());
            const float* target = s->vert_coords.data() + k * block;
            float* out = a->vert_coords.data();
            for (std::size_t j = 0; j < count; ++j)
                out[j] = out[j] * (1 - f) + target[j] * f;
        }
    }
}

void Animation::AnimateMesh3(Mesh* mesh) {
    if (!mesh || mesh->anim != 1) return;
    mesh->anim_render = 1;
    for (Bone* b : mesh->bones) {
        if (!b) continue;
        b->mat2 = b->rotmat;
        b->mat2.grid[3][0] = b->px;
        b->mat2.grid[3][1] = b->py;
        b->mat2.grid[3][2] = -b->pz;
        b->kx = b->px;
        b->ky = b->py;
        b->kz = -b->pz;
        float x, y, z, w;
        b->rotmat.ToQuat(x, y, z, w);
        // The negated w is what QuatToMat turns back into this rotmat.
        b->kqw = -w;
        b->kqx = x;
        b->kqy = y;
        b->kqz = z;
        if (const Bone* pb = dynamic_cast<const Bone*>(b->parent)) {
            Matrix m = pb->mat2;
            m.Multiply(b->mat2);
            b->mat2 = m;
        }
        b->tform_mat = b->mat2;
        b->tform_mat.Multiply(b->inv_mat);
    }
    mesh->MQ_Update();
    VertexDeform(mesh);
}

void Animation::VertexDeform(Mesh* mesh) {
    if (!mesh) return;
    // Skinning matrices by 1-based bone id; slot 0 and bones that are missing stay null.
    std::vector<const float*> mats(mesh->bones.size() + 1, nullptr);
    for (std::size_t i = 0; i < mesh->bones.size(); ++i)
        if (mesh->bones[i]) mats[i + 1] = mesh->bones[i]->tform_mat.data();
    const unsigned id_end = static_cast<unsigned>(mats.size());
    int bad_id = 0;
    auto matrix = [&](int id) -> const float* {
        const float* m = static_cast<unsigned>(id) < id_end ? mats[id] : nullptr;
        if (!m) bad_id = id;
        return m;
    };
    const std::size_t pairs = std::min(mesh->anim_surf_list.size(), mesh->surf_list.size());
    for (std::size_t si = 0; si < pairs; ++si) {
        Surface* a = mesh->anim_surf_list[si];
        const Surface* s = mesh->surf_list[si];
        a->reset_vbo |= SURF_CHANGED_COORDS;
        std::size_t n = a->no_verts > 0 ? static_cast<std::size_t>(a->no_verts) : 0;
        for (const std::vector<int>* ids : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no})
            n = std::min(n, ids->size());
        for (const std::vector<float>* w : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4})
            n = std::min(n, w->size());
        n = std::min({n, a->vert_coords.size() / 3, s->vert_coords.size() / 3});

        const int* const ids[4] = {a->vert_bone1_no.data(), a->vert_bone2_no.data(), a->vert_bone3_no.data(),
                                   a->vert_bone4_no.data()};
        const float* const weights[4] = {a->vert_weight1.data(), a->vert_weight2.data(), a->vert_weight3.data(),
                                         a->vert_weight4.data()};
        const float* rest = s->vert_coords.data();
        float* out = a->vert_coords.data();
        for (std::size_t i = 0; i < n; ++i) {
            if (ids[0][i] == 0) continue;
            const float* m1 = matrix(ids[0][i]);
            if (!m1) continue;
            const float x = rest[3 * i], y = rest[3 * i + 1], z = rest[3 * i + 2];
            float r[3] = {0, 0, 0};
            auto add = [&](const float* m, float w) {
                for (int j = 0; j < 3; ++j)
                    r[j] += w * (m[j] * x + m[4 + j] * y + m[8 + j] * z + m[12 + j]);
            };
            add(m1, weights[0][i]);
            // The first zero id ends the chain; weights are used as stored.
            for (int k = 1; k < 4 && ids[k][i] != 0; ++k)
                if (const float* m = matrix(ids[k][i])) add(m, weights[k][i]);
            out[3 * i] = r[0];
            out[3 * i + 1] = r[1];
            out[3 * i + 2] = r[2];
        }
    }
    if (bad_id != 0) PrintMessage("VertexDeform: bone id %d names no bone of the mesh; ignored", bad_id);
}

void Global::UpdateEntityAnim(Mesh* mesh) {
    if (!mesh) return;
    const int seq = mesh->anim_seq;
    if (seq < 0 || seq >= static_cast<int>(mesh->anim_seqs_first.size()) ||
        seq >= static_cast<int>(mesh->anim_seqs_last.size())) {
        PrintMessage("UpdateEntityAnim: sequence %d does not exist; not stepped", seq);
        return;
    }
    const int first = mesh->anim_seqs_first[seq];
    const int last = mesh->anim_seqs_last[seq];

    if (mesh->anim_trans > 0) {
        --mesh->anim_trans;
        if (mesh->anim_trans == 1) {
            mesh->anim_time = 1.0f;
            Animation::AnimateMesh2(mesh, 1.0f, first, last);
            mesh->anim_time = float(first);
            return;
        }
        if (mesh->anim_trans > 1) {
            mesh->anim_time += (1 - mesh->anim_time) / mesh->anim_trans;
            Animation::AnimateMesh2(mesh, mesh->anim_time, first, last);
            return;
        }
        // A one-step transition has blended nothing; its sequence still starts at its first frame.
        mesh->anim_time = float(first);
    }

    if (mesh->anim_mode == 4) {
        Animation::AnimateMesh3(mesh);
        return;
    }

    // The pose shown is the one for the time before this step's advance.
    Animation::AnimateMesh(mesh, mesh->anim_time, first, last);

    const float s = mesh->anim_speed * Global::anim_speed;
    switch (mesh->anim_mode) {
    case 0:
        mesh->anim_update = 0;
        break;
    case 1: {
        const float t = mesh->anim_time + s;
        mesh->anim_time = t > last ? t - last + first : t;
        break;
    }
    case 2:
        if (mesh->anim_dir == 1) {
            const float t = mesh->anim_time + s;
            if (t <= last) {
                mesh->anim_time = t;
                break;
            }
            mesh->anim_dir = -1;
        }
        if (mesh->anim_dir == -1) {
            const float t = mesh->anim_time - s;
            if (t >= first)
                mesh->anim_time = t;
            else
                mesh->anim_dir = 1;
        }
        break;
    case 3: {
        const float t = mesh->anim_time + s;
        if (t > last) {
            mesh->anim_time = float(last);
            mesh->anim_mode = 0;
        } else {
            mesh->anim_time = t;
        }
        break;
    }
    default:
        break;
    }
}

void Global::UpdateAnimatedEntity(Entity* entity) {
    if (!entity || entity->anim == 0 || entity->anim_update != 1) return;
    if (Mesh* m = dynamic_cast<Mesh*>(entity)) UpdateEntityAnim(m);
}
