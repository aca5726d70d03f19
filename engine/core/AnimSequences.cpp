// Entity operations on the animation timeline: starting and posing by sequence, cutting and adding sequences,
// and writing keys.
#include "engine/core/Animation.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Entity.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/MeshLoad.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <cmath>

namespace {
bool SeqExists(const Entity* e, int seq, const char* operation) {
    if (seq >= 0 && seq < static_cast<int>(e->anim_seqs_first.size()) &&
        seq < static_cast<int>(e->anim_seqs_last.size()))
        return true;
    PrintMessage("%s: sequence %d does not exist; ignored", operation, seq);
    return false;
}

int Total(const Entity* e) {
    return e->anim_seqs_last.empty() ? 0 : e->anim_seqs_last[0];
}

void AppendSeq(Entity* e, int first, int last) {
    e->anim_seqs_first.push_back(first);
    e->anim_seqs_last.push_back(last);
    ++e->no_seqs;
}

/// t wrapped into [first, last] the way repeated steps of one sequence length would wrap it: from above it
/// lands in (first, last], from below in [first, last). Done by remainder so that no time can keep it looping.
double WrapTime(double t, int first, int last) {
    const double len = double(last) - first;
    if (t > last) {
        const double r = std::fmod(t - first, len);
        return first + (r == 0 ? len : r);
    }
    if (t < first) {
        const double r = std::fmod(t - first, len);
        return r == 0 ? first : first + len + r;
    }
    return t;
}

/// Appends to every array of dest the matching array of src.
void AppendKeys(AnimationKeys& dest, const AnimationKeys& src) {
    dest.flags.insert(dest.flags.end(), src.flags.begin(), src.flags.end());
    const std::vector<float>* from[10] = {&src.px, &src.py, &src.pz, &src.sx, &src.sy,
                                          &src.sz, &src.qw, &src.qx, &src.qy, &src.qz};
    int i = 0;
    dest.ForEachFloatArray([&](std::vector<float>& a) {
        a.insert(a.end(), from[i]->begin(), from[i]->end());
        ++i;
    });
}
} // namespace

void Entity::Animate(int mode, float speed, int seq, int trans) {
    if (!SeqExists(this, seq, "Animate")) return;
    // A transition blends from the bones' keys. One that interrupts another starts from the blended pose on
    // screen, which is taken into the keys first so that nothing jumps.
    if (trans > 0 && anim_trans > 0)
        if (Mesh* m = dynamic_cast<Mesh*>(this)) Animation::AnimateMesh3(m);
    anim_mode = mode;
    anim_speed = speed;
    anim_seq = seq;
    anim_trans = trans;
    // During a transition anim_time holds the blend factor, which starts at 0.
    anim_time = trans > 0 ? 0.0f : float(anim_seqs_first[seq]);
    anim_update = 1;
    if (anim_list == 0) {
        anim_list = 1;
        animate_list.push_back(this);
    }
}

void Entity::SetAnimTime(float time, int seq) {
    if (!SeqExists(this, seq, "SetAnimTime")) return;
    anim_mode = -1;
    anim_speed = 0;
    anim_trans = 0;
    anim_update = 0;
    anim_seq = seq;
    const int first = anim_seqs_first[seq], last = anim_seqs_last[seq];
    double t = double(first) + time;
    if (last > first) t = WrapTime(t, first, last);
    if (Mesh* m = dynamic_cast<Mesh*>(this)) Animation::AnimateMesh(m, float(t), first, last);
    anim_time = float(t);
}

int Entity::AnimLength() const {
    if (anim_seq < 0 || anim_seq >= static_cast<int>(anim_seqs_first.size()) ||
        anim_seq >= static_cast<int>(anim_seqs_last.size()))
        return 0;
    return anim_seqs_last[anim_seq] - anim_seqs_first[anim_seq];
}

float Entity::AnimTime() const {
    if (anim_trans > 0 || anim_mode == 0) return 0;
    if (anim_seq < 0 || anim_seq >= static_cast<int>(anim_seqs_first.size())) return 0;
    return anim_time - anim_seqs_first[anim_seq];
}

int Entity::ExtractAnimSeq(int first, int last, int seq) {
    if (seq != 0) {
        if (!SeqExists(this, seq, "ExtractAnimSeq")) return 0;
        first += anim_seqs_first[seq];
        last += anim_seqs_first[seq];
    }
    AppendSeq(this, first, last);
    return no_seqs;
}

int Entity::AddAnimSeq(int length) {
    if (length < 0) {
        PrintMessage("AddAnimSeq: a sequence of %d frames cannot be added; ignored", length);
        return no_seqs;
    }
    Mesh* mesh = dynamic_cast<Mesh*>(this);
    if (anim == 0) {
        if (!mesh) return no_seqs;
        // A static mesh becomes vertex-animated: two identical key frames, at 0 and at length.
        anim = 2;
        anim_render = 1;
        anim_seqs_first[0] = 0;
        anim_seqs_last[0] = length;
        for (Surface* s : mesh->surf_list) {
            const std::size_t block =
                std::min(3 * static_cast<std::size_t>(std::max(s->no_verts, 0)), s->vert_coords.size());
            Surface* a = new Surface();
            a->no_verts = s->no_verts;
            a->vert_coords.assign(s->vert_coords.begin(), s->vert_coords.begin() + block);
            a->vmin = s->vmin;
            a->vmax = s->vmax;
            a->vert_weight4 = {0.0f, float(length)};
            mesh->anim_surf_list.push_back(a);
            s->vert_coords.resize(block);
            s->vert_coords.insert(s->vert_coords.end(), a->vert_coords.begin(), a->vert_coords.end());
        }
        return no_seqs;
    }

    const int total = Total(this);
    const int new_total = total + length;
    AppendSeq(this, total, new_total);
    anim_seqs_last[0] = new_total;
    if (mesh && anim == 1) {
        for (Bone* b : mesh->bones) {
            if (!b || !b->keys) continue;
            b->keys->frames = new_total;
            b->keys->Resize(new_total + 1);
        }
    } else if (mesh && anim == 2) {
        // The last key moves to the new end; no key frame is added.
        for (Surface* a : mesh->anim_surf_list)
            if (!a->vert_weight4.empty()) a->vert_weight4.back() = float(new_total);
    }
    return no_seqs;
}

int Entity::LoadAnimSeq(const std::string& path) {
    ModelReader read = ModelReaders().b3d;
    Mesh* loaded = read ? read(path, nullptr) : nullptr;
    if (!loaded) {
        PrintMessage("LoadAnimSeq: '%s' gave no model", path.c_str());
        return 0;
    }
    if (anim == 0 || loaded->anim == 0) {
        PrintMessage("LoadAnimSeq: '%s' adds no animation", path.c_str());
        loaded->FreeEntity();
        return 0;
    }

    const int t = Total(this);
    const int f = Total(loaded);
    AppendSeq(this, t, t + f);
    anim_seqs_last[0] = t + f;
    if (Mesh* mesh = dynamic_cast<Mesh*>(this)) {
        for (Bone* b : mesh->bones) {
            if (!b || !b->keys) continue;
            const Bone* found = dynamic_cast<const Bone*>(loaded->FindChild(b->name));
            if (!found || !found->keys) continue;
            AnimationKeys from = *found->keys;
            from.Cover();
            // Frame t of the timeline becomes the file's frame 0; every array ends exactly at the new total.
            b->keys->Resize(t);
            AppendKeys(*b->keys, from);
            b->keys->Resize(t + f + 1);
            b->keys->frames = t + f;
        }
    }
    loaded->FreeEntity();
    return no_seqs;
}

void Entity::SetAnimKey(float frame, int position, int rotation, int scale) {
    Mesh* mesh = dynamic_cast<Mesh*>(this);
    if (!mesh) return;
    if (anim == 1) {
        int refused_by = -1;
        for (Bone* b : mesh->bones) {
            if (!b || !b->keys) continue;
            AnimationKeys& k = *b->keys;
            // Keys are only written inside the timeline; AddAnimSeq grows it.
            if (!(frame > -1.0f && frame < float(k.frames) + 1.0f)) {
                refused_by = k.frames;
                continue;
            }
            const int i = static_cast<int>(frame);
            k.Cover();
            k.flags[i] = (position ? KEY_POSITION : 0) + (scale ? KEY_SCALE : 0) + (rotation ? KEY_ROTATION : 0);
            if (position) {
                k.px[i] = b->px;
                k.py[i] = b->py;
                k.pz[i] = -b->pz;
            }
            if (scale) {
                k.sx[i] = b->sx;
                k.sy[i] = b->sy;
                k.sz[i] = b->sz;
            }
            if (rotation) {
                float x, y, z, w;
                b->rotmat.ToQuat(x, y, z, w);
                // Keys hold the negated w: QuatToMat turns that back into this rotation.
                k.qw[i] = -w;
                k.qx[i] = x;
                k.qy[i] = y;
                k.qz[i] = z;
            }
        }
        if (refused_by >= 0)
            PrintMessage("SetAnimKey: frame %g is outside 0 to %d; ignored", double(frame), refused_by);
    } else if (anim == 2) {
        const std::size_t pairs = std::min(mesh->surf_list.size(), mesh->anim_surf_list.size());
        const float w = rotmat.W();
        for (std::size_t p = 0; p < pairs; ++p) {
            Surface* s = mesh->surf_list[p];
            Surface* a = mesh->anim_surf_list[p];
            const std::size_t verts = static_cast<std::size_t>(std::max(a->no_verts, 0));
            if (s->vert_coords.size() < 3 * verts) {
                PrintMessage("SetAnimKey: a surface holds no whole key frame; no key written to it");
                continue;
            }
            std::vector<float>& keys = a->vert_weight4;
            const std::size_t at = std::lower_bound(keys.begin(), keys.end(), frame) - keys.begin();
            keys.insert(keys.begin() + at, frame);

            // Translate, then scale, then rotate: the order keys have always been built in.
            std::vector<float> block(s->vert_coords.begin(), s->vert_coords.begin() + 3 * verts);
            for (std::size_t v = 0; v < verts; ++v) {
                float* c = &block[3 * v];
                if (position) {
                    c[0] += px;
                    c[1] += py;
                    c[2] += -pz;
                }
                if (scale) {
                    c[0] *= sx;
                    c[1] *= sy;
                    c[2] *= sz;
                }
                if (rotation) {
                    const Matrix& r = rotmat;
                    const float x = c[0], y = c[1], z = c[2];
                    for (int j = 0; j < 3; ++j)
                        c[j] = (r.grid[0][j] * x + r.grid[1][j] * y + r.grid[2][j] * z) / w;
                }
            }
            const std::size_t pos = std::min(at * 3 * verts, s->vert_coords.size());
            s->vert_coords.insert(s->vert_coords.begin() + pos, block.begin(), block.end());
        }
    }
}
