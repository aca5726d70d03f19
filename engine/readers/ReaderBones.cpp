/*
 * Creates bones for a model reader and fills in their rest matrices, animation keys and mesh bone
 * slots. Each setter downcasts its Entity to Bone and returns without effect when it is not one.
 * ReaderNewBone gives each transform value to both its field and its n_ copy.
 */
#include "engine/readers/ReaderBones.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/geometry/Mesh.h"

Entity* ReaderNewBone(const ReaderBoneSetup& setup) {
    Bone* b = Bone::NewBone();
    b->class_name = "Bone";
    b->name = setup.name;
    b->px = b->n_px = setup.px;
    b->py = b->n_py = setup.py;
    b->pz = b->n_pz = setup.pz;
    b->sx = b->n_sx = setup.sx;
    b->sy = b->n_sy = setup.sy;
    b->sz = b->n_sz = setup.sz;
    b->rx = b->n_rx = setup.rx;
    b->ry = b->n_ry = setup.ry;
    b->rz = b->n_rz = setup.rz;
    b->qw = b->n_qw = setup.qw;
    b->qx = b->n_qx = setup.qx;
    b->qy = b->n_qy = setup.qy;
    b->qz = b->n_qz = setup.qz;
    // All four matrices start as identity until ReaderSetBoneRest supplies the rest pair.
    b->mat.LoadIdentity();
    b->inv_mat.LoadIdentity();
    b->mat2.LoadIdentity();
    b->tform_mat.LoadIdentity();
    return b;
}

void ReaderSetBoneRest(Entity* bone, const Matrix& mat, const Matrix& inv_mat) {
    Bone* b = dynamic_cast<Bone*>(bone);
    if (!b) return;
    b->mat = mat;
    b->inv_mat = inv_mat;
}

bool ReaderIsBone(const Entity* e) {
    return dynamic_cast<const Bone*>(e) != nullptr;
}

void ReaderSetBoneKeys(Entity* bone, int frames, const ReaderBoneKey* keys, size_t count) {
    Bone* b = dynamic_cast<Bone*>(bone);
    if (!b || frames < 0) return;
    // The bone owns its key set, so any earlier one is freed before it is replaced.
    delete b->keys;
    b->keys = new AnimationKeys();
    b->keys->frames = frames;
    // Allocates frames+1 slots so frames 0 through frames are all valid; frames=10 gives 11 slots.
    b->keys->Resize(frames + 1);
    AnimationKeys& k = *b->keys;
    for (size_t i = 0; i < count; ++i) {
        const ReaderBoneKey& key = keys[i];
        if (key.frame < 0 || key.frame > frames) continue;
        const size_t f = static_cast<size_t>(key.frame);
        // Separate position, scale and rotation chunks for one frame give their union; two chunks of one kind
        // still mean that kind alone.
        k.flags[f] |= key.flags & (KEY_POSITION | KEY_SCALE | KEY_ROTATION);
        // Only the channels named in a key's flags are copied, so a later key for the same frame
        // overwrites just those channels.
        if (key.flags & KEY_POSITION) {
            k.px[f] = key.px;
            k.py[f] = key.py;
            k.pz[f] = key.pz;
        }
        if (key.flags & KEY_SCALE) {
            k.sx[f] = key.sx;
            k.sy[f] = key.sy;
            k.sz[f] = key.sz;
        }
        if (key.flags & KEY_ROTATION) {
            k.qw[f] = key.qw;
            k.qx[f] = key.qx;
            k.qy[f] = key.qy;
            k.qz[f] = key.qz;
        }
    }
}

void ReaderSetMeshBone(Mesh* mesh, int index, Entity* bone) {
    Bone* b = dynamic_cast<Bone*>(bone);
    if (!mesh || !b || index < 0) return;
    // Pads with nulls so slots can be filled in any order; index 3 on an empty list gives four
    // slots, the first three null.
    if (static_cast<size_t>(index) >= mesh->bones.size()) mesh->bones.resize(static_cast<size_t>(index) + 1, nullptr);
    mesh->bones[static_cast<size_t>(index)] = b;
}
