// The entity's animation control: starting and posing its sequences and adding new ones.
#include "engine/api/Functions.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBone.h"
#include "inc/TEntity.h"
#include "inc/TMesh.h"

void TEntity::Animate(int Mode, float speed, int seq, int trans) {
    const char* const fn = "TEntity.Animate";
    Entity* self = Self(fn);
    Animate_(self, Mode, speed, seq, trans);
    // The mirror follows whatever the engine appended to its animation list.
    AddList_(animate_list);
}

void TEntity::SetAnimTime(float time, int seq) {
    SetAnimTime_(Self("TEntity.SetAnimTime"), time, seq);
}

int TEntity::AnimSeq() {
    return AnimSeq_(Self("TEntity.AnimSeq"));
}

int TEntity::AnimLength() {
    return AnimLength_(Self("TEntity.AnimLength"));
}

float TEntity::AnimTime() {
    return AnimTime_(Self("TEntity.AnimTime"));
}

int TEntity::Animating() {
    return Animating_(Self("TEntity.Animating"));
}

int TEntity::ExtractAnimSeq(int first_frame, int last_frame, int seq) {
    const int added = ExtractAnimSeq_(Self("TEntity.ExtractAnimSeq"), first_frame, last_frame, seq);
    RebindAnimArrays();
    return added;
}

int TEntity::AddAnimSeq(int length) {
    const int added = AddAnimSeq_(Self("TEntity.AddAnimSeq"), length);
    RebindAnimArrays();
    return added;
}

void TEntity::SetAnimKey(float frame, int pos_key, int rot_key, int scale_key) {
    SetAnimKey_(Self("TEntity.SetAnimKey"), frame, pos_key, rot_key, scale_key);
}

int TEntity::LoadAnimSeq(const std::string& file) {
    const int added = LoadAnimSeq_(Self("TEntity.LoadAnimSeq"), file.c_str());
    RebindAnimArrays();
    return added;
}

void TEntity::RebindAnimArrays() {
    // Every added sequence grows the sequence arrays, whatever kind of animation the entity has.
    anim_seqs_first = EntityInt_(instance, ENTITY_anim_seqs_first);
    anim_seqs_last = EntityInt_(instance, ENTITY_anim_seqs_last);
    // A bone-animated mesh also grows every bone's key tracks.
    auto* mesh = dynamic_cast<TMesh*>(this);
    if (!mesh || !anim || *anim != 1) return;
    for (const std::shared_ptr<TEntity>& ent : mesh->bones)
        if (auto* bone = dynamic_cast<TBone*>(ent.get()); bone && bone->keys) bone->keys->InitFields();
}
