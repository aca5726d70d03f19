// The sequence table: starting and posing by sequence, read-backs, cutting, adding and loading sequences, and
// writing keys.
#include "engine/core/Pivot.h"
#include "engine/geometry/MeshLoad.h"
#include "support/EngineFixture.h"
#include "tests/engine/core/AnimRig.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class AnimSeqTest : public EngineTest {};

// Packs sequence n's first and last frame into one vector, so a single EXPECT_EQ checks both ends.
std::vector<int> Seq(const Entity* e, int n) {
    return {e->anim_seqs_first[n], e->anim_seqs_last[n]};
}

TEST_F(AnimSeqTest, ANewEntityHasOneEmptySequence) {
    Pivot* p = Pivot::CreatePivot();
    EXPECT_EQ(p->AnimLength(), 0);
    EXPECT_EQ(p->AnimTime(), 0);
    EXPECT_EQ(Seq(p, 0), (std::vector<int>{0, 0}));
}

TEST_F(AnimSeqTest, ExtractedSequencesCanBeRelativeToAnother) {
    Pivot* p = Pivot::CreatePivot();
    // Relative to sequence 0, which starts at frame 0, the frames stay as given. The return value
    // is the new sequence's number.
    EXPECT_EQ(p->ExtractAnimSeq(10, 20, 0), 1);
    EXPECT_EQ(Seq(p, 1), (std::vector<int>{10, 20}));
    // Relative to sequence 1, which starts at 10, frames 2 to 5 become 12 to 15.
    EXPECT_EQ(p->ExtractAnimSeq(2, 5, 1), 2);
    EXPECT_EQ(Seq(p, 2), (std::vector<int>{12, 15}));
    // A base sequence that does not exist gives 0, adds nothing (no_seqs stays 2) and logs.
    EXPECT_EQ(p->ExtractAnimSeq(0, 1, 7), 0);
    EXPECT_EQ(p->no_seqs, 2);
    EXPECT_TRUE(Logged("ExtractAnimSeq: sequence 7 does not exist"));
}

TEST_F(AnimSeqTest, AnimateJoinsTheListOnceAndStartsTransitionsAtZero) {
    Pivot* p = Pivot::CreatePivot();
    p->ExtractAnimSeq(10, 20, 0);
    // With no transition, Animate puts anim_time at the sequence's first frame, 10.
    p->Animate(1, 1, 1, 0);
    EXPECT_FLOAT_EQ(p->anim_time, 10);
    // With a 5-step transition the time restarts at 0 and AnimTime reports 0 while it runs. The
    // second Animate call still leaves the pivot listed only once. AnimLength is 20 - 10 = 10.
    p->Animate(1, 0.5f, 1, 5);
    EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), p), 1);
    EXPECT_FLOAT_EQ(p->anim_time, 0);
    EXPECT_EQ(p->AnimTime(), 0); // a transition is running
    EXPECT_EQ(p->anim_update, 1);
    EXPECT_EQ(p->AnimLength(), 10);
    // A sequence that does not exist starts nothing.
    p->Animate(2, 1, 9, 0);
    // The failed call leaves the mode of the earlier call, 1, in place.
    EXPECT_EQ(p->anim_mode, 1);
    EXPECT_TRUE(Logged("Animate: sequence 9 does not exist"));
}

TEST_F(AnimSeqTest, SetAnimTimeWrapsIntoTheSequenceAndStopsTheAdvance) {
    Pivot* p = Pivot::CreatePivot();
    p->ExtractAnimSeq(10, 20, 0);
    p->ExtractAnimSeq(30, 30, 0);
    p->Animate(1, 1, 1, 0);
    struct Case {
        float time;
        int seq;
        float expected;
    };
    // Times are offsets into the sequence, wrapped by its length 10. For sequence 1 (10 to 20):
    // 5.5 gives 15.5; 25 wraps to 5 and gives 15; -3 wraps to 7 and gives 17; 10 gives the end,
    // 20, not the start; -10 wraps to 0 and gives 10. Sequence 2 (30 to 30) has length 0, so 7 is
    // added unwrapped: 37.
    for (const Case& c :
         {Case{5.5f, 1, 15.5f}, Case{25, 1, 15}, Case{-3, 1, 17}, Case{10, 1, 20}, Case{-10, 1, 10}, Case{7, 2, 37}}) {
        p->SetAnimTime(c.time, c.seq);
        EXPECT_FLOAT_EQ(p->anim_time, c.expected) << c.time;
    }
    // However far off, the time lands in the sequence at once.
    p->SetAnimTime(-1e30f, 1);
    // Only the range is checked, because the wrap does not step by whole lengths from -1e30.
    EXPECT_GE(p->anim_time, 10);
    EXPECT_LE(p->anim_time, 20);
    p->SetAnimTime(5.5f, 1);
    // AnimTime reads back the offset from the sequence start, not the absolute 15.5. Mode -1 with
    // update 0 means the advance is stopped, yet the pivot stays listed once.
    EXPECT_FLOAT_EQ(p->AnimTime(), 5.5f);
    EXPECT_EQ(p->anim_mode, -1);
    EXPECT_EQ(p->anim_update, 0);
    EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), p), 1);
    p->anim_mode = 0;
    // In mode 0, AnimTime gives 0 whatever anim_time holds.
    EXPECT_EQ(p->AnimTime(), 0);
}

TEST_F(AnimSeqTest, SetAnimTimePosesAMeshAtOnce) {
    AnimRig rig;
    // The pose is applied by SetAnimTime itself, with no update step.
    rig.mesh->SetAnimTime(15, 1); // wraps to 5
    rig.ExpectFrame(5, "wrapped");
}

// A static mesh gets two key frames, 0 and 20, both holding its current vertices. The drawn
// surface stores the frames back to back: 2 frames x 2 vertices x 3 = 12 floats, with z negated (3
// becomes -3). The animation surface keeps one frame of coordinates and lists the key frames in
// vert_weight4.
TEST_F(AnimSeqTest, AddAnimSeqTurnsAStaticMeshIntoTwoKeyFramesThenExtendsIt) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    s->AddVertex(1, 2, 3);
    s->AddVertex(4, 5, 6);
    EXPECT_EQ(m->AddAnimSeq(20), 0);
    EXPECT_EQ(m->anim, 2);
    EXPECT_EQ(m->anim_render, 1);
    EXPECT_EQ(Seq(m, 0), (std::vector<int>{0, 20}));
    ASSERT_EQ(m->anim_surf_list.size(), 1u);
    const Surface* a = m->anim_surf_list[0];
    EXPECT_EQ(a->vert_weight4, (std::vector<float>{0, 20}));
    EXPECT_EQ(a->vert_coords, (std::vector<float>{1, 2, -3, 4, 5, -6}));
    EXPECT_EQ(s->vert_coords, (std::vector<float>{1, 2, -3, 4, 5, -6, 1, 2, -3, 4, 5, -6}));

    // The next sequence follows at 20 to 30. It moves the last key from 20 to 30 rather than
    // adding a frame, so the drawn surface stays at 12 floats.
    EXPECT_EQ(m->AddAnimSeq(10), 1);
    EXPECT_EQ(Seq(m, 1), (std::vector<int>{20, 30}));
    EXPECT_EQ(a->vert_weight4, (std::vector<float>{0, 30}));
    EXPECT_EQ(s->vert_coords.size(), 12u);

    // Not a mesh and not animated: nothing changes.
    Pivot* p = Pivot::CreatePivot();
    // A pivot with anim 0 takes no sequence, and the call returns 0.
    EXPECT_EQ(p->AddAnimSeq(5), 0);
    EXPECT_EQ(p->anim, 0);
    EXPECT_EQ(Seq(p, 0), (std::vector<int>{0, 0}));
}

TEST_F(AnimSeqTest, AddAnimSeqGrowsEveryBonesKeys) {
    // The timeline is cut to 5 frames, with six keys (frames 0 to 5) per bone, before it is
    // extended.
    AnimRig rig; // total 10
    rig.mesh->anim_seqs_last[0] = 5;
    for (Bone* b : rig.mesh->bones) {
        b->keys->frames = 5;
        b->keys->Resize(6);
    }
    rig.b1->keys->px[5] = 7;
    // The rig already has sequences 0 and 1, so this is sequence 2: frames 5 to 9. Each bone's
    // arrays grow to 10 entries; the new ones are zero and px[5] = 7 is kept.
    EXPECT_EQ(rig.mesh->AddAnimSeq(4), 2);
    EXPECT_EQ(Seq(rig.mesh, 2), (std::vector<int>{5, 9}));
    const AnimationKeys& k = *rig.b1->keys;
    EXPECT_EQ(k.frames, 9);
    EXPECT_EQ(k.qz.size(), 10u);
    EXPECT_EQ(k.px, (std::vector<float>{0, 0, 0, 0, 0, 7, 0, 0, 0, 0}));
    // A negative length adds no frames: frames stays 9, and the call returns 2 here.
    EXPECT_EQ(rig.mesh->AddAnimSeq(-3), 2);
    EXPECT_EQ(k.frames, 9);
}

TEST_F(AnimSeqTest, SetAnimKeyWritesEveryBonesTransform) {
    AnimRig rig;
    rig.b2->PositionEntity(1, 2, 3);
    rig.b2->RotateEntity(0, 0, 0);
    // Frame 3.7 writes key 3. All three parts are set, giving flags 7; z is stored negated (3
    // becomes -3), and the zero rotation is stored with qw -1.
    rig.mesh->SetAnimKey(3.7f, 1, 1, 1);
    const AnimationKeys& k = *rig.b2->keys;
    EXPECT_EQ(k.flags[3], 7);
    EXPECT_FLOAT_EQ(k.px[3], 1);
    EXPECT_FLOAT_EQ(k.py[3], 2);
    EXPECT_FLOAT_EQ(k.pz[3], -3);
    EXPECT_FLOAT_EQ(k.sx[3], 1);
    EXPECT_FLOAT_EQ(k.qw[3], -1);
    // With only the middle flag argument set, flags[3] becomes 4 and the other parts' bits are
    // cleared.
    rig.mesh->SetAnimKey(3, 0, 1, 0);
    EXPECT_EQ(k.flags[3], 4);
    // Outside the timeline nothing is written and nothing grows.
    rig.mesh->SetAnimKey(11, 1, 1, 1);
    // Frames 11 and -1 lie outside 0 to 10: nothing is written, and the arrays keep 11 entries.
    rig.mesh->SetAnimKey(-1, 1, 1, 1);
    EXPECT_EQ(k.Held(), 11);
    EXPECT_TRUE(Logged("SetAnimKey: frame 11 is outside 0 to 10"));
}

TEST_F(AnimSeqTest, SetAnimKeyInsertsAVertexFrameInOrder) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    s->AddVertex(1, 0, 0);
    m->AddAnimSeq(10);
    m->PositionEntity(0, 0, 2);
    // The new frame 5 goes between keys 0 and 10. It holds the vertex moved by z 2, stored as -2.
    m->SetAnimKey(5, 1, 0, 0);
    EXPECT_EQ(m->anim_surf_list[0]->vert_weight4, (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(s->vert_coords, (std::vector<float>{1, 0, 0, 1, 0, -2, 1, 0, 0}));
    // Translate, then scale, then rotate; an equal frame goes in front of its twin.
    m->PositionEntity(1, 0, 0);
    m->ScaleEntity(2, 1, 1);
    m->RotateEntity(0, 0, 90);
    // Vertex (1,0,0) is translated to (2,0,0), scaled to (4,0,0), then rolled 90 degrees to
    // (0,4,0). The new frame lands at index 1 (coords 3 to 5); the earlier frame-5 copy moves to
    // index 2, where coords[8] is -2.
    m->SetAnimKey(5, 1, 1, 1);
    EXPECT_EQ(m->anim_surf_list[0]->vert_weight4, (std::vector<float>{0, 5, 5, 10}));
    ASSERT_EQ(s->vert_coords.size(), 12u);
    EXPECT_NEAR(s->vert_coords[3], 0, 1e-5);
    EXPECT_NEAR(s->vert_coords[4], 4, 1e-5);
    EXPECT_NEAR(s->vert_coords[5], 0, 1e-5);
    EXPECT_FLOAT_EQ(s->vert_coords[8], -2);
}

// ---------------------------------------------------------------- LoadAnimSeq through a stand-in reader

/// The model the stand-in reader returns: none, a static mesh, or a 6-frame bone mesh whose "arm" bone moves.
enum class Model { None, Static, Animated };
// Read by StandInReader on each load; each test sets it before calling LoadAnimSeq.
Model next_model = Model::None;

// Ignores the file name. It builds the model picked by next_model under the given parent.
Mesh* StandInReader(const std::string&, Entity* parent) {
    switch (next_model) {
    case Model::None:
        return nullptr;
    case Model::Static: {
        Mesh* m = Mesh::CreateMesh(parent);
        m->CreateSurface()->AddVertex(0, 0, 0);
        return m;
    }
    case Model::Animated: {
        Mesh* m = Mesh::CreateMesh(parent);
        m->CreateSurface()->AddVertex(0, 0, 0);
        Bone* b = m->CreateBone(m);
        b->name = "arm";
        m->AddAnimSeq(6);
        // Frames 0 to 6 inclusive give seven keys, each at (f, 100, 0).
        for (int f = 0; f <= 6; ++f)
            AnimRig::PosKey(*b->keys, f, float(f), 100, 0);
        return m;
    }
    }
    return nullptr;
}

class LoadAnimSeqTest : public AnimSeqTest {
protected:
    void SetUp() override {
        AnimSeqTest::SetUp();
        // Loads routed to the b3d reader reach StandInReader instead.
        ModelReaders().b3d = StandInReader;
    }
};

TEST_F(LoadAnimSeqTest, AFileWithoutAnimationChangesNothingAndLeavesNothing) {
    AnimRig rig;
    // The entity count before loading shows whether the loaded model is freed again.
    const std::size_t entities = Entity::entity_list.size();
    for (Model model : {Model::None, Model::Static}) {
        next_model = model;
        // Without a model, or with an unanimated one, nothing is added: 0 is returned, no_seqs
        // stays 1 and the bone keys are not grown.
        EXPECT_EQ(rig.mesh->LoadAnimSeq("walk.b3d"), 0);
        EXPECT_EQ(rig.mesh->no_seqs, 1);
        EXPECT_EQ(rig.b2->keys->Held(), 11);
        EXPECT_EQ(Entity::entity_list.size(), entities);
    }
    // An entity without animation takes none either, and the loaded model is freed.
    next_model = Model::Animated;
    Pivot* p = Pivot::CreatePivot();
    EXPECT_EQ(p->LoadAnimSeq("walk.b3d"), 0);
    // The count grows only by the new pivot, so the loaded bone mesh was freed.
    EXPECT_EQ(Entity::entity_list.size(), entities + 1);
}

TEST_F(LoadAnimSeqTest, NamesakeBonesTakeTheFilesKeysAfterTheTimeline) {
    AnimRig rig; // total 10
    next_model = Model::Animated;
    const std::size_t entities = Entity::entity_list.size();
    // The file's 6 frames are appended after the rig's 10 as sequence 2 (10 to 16). Sequence 0
    // widens to 16. The arm keys grow to 17 entries, and file frame f lands at 10 + f, so px[16]
    // is 6.
    EXPECT_EQ(rig.mesh->LoadAnimSeq("walk.b3d"), 2);
    EXPECT_EQ(Entity::entity_list.size(), entities);
    EXPECT_EQ(Seq(rig.mesh, 2), (std::vector<int>{10, 16}));
    EXPECT_EQ(Seq(rig.mesh, 0), (std::vector<int>{0, 16}));
    const AnimationKeys& arm = *rig.b2->keys;
    EXPECT_EQ(arm.frames, 16);
    EXPECT_EQ(arm.Held(), 17);
    EXPECT_EQ(arm.qz.size(), 17u);
    EXPECT_FLOAT_EQ(arm.px[9], 0);
    EXPECT_FLOAT_EQ(arm.px[10], 0); // frame 10 is the file's frame 0
    EXPECT_FLOAT_EQ(arm.py[10], 100);
    EXPECT_FLOAT_EQ(arm.px[16], 6);
    // The hip has no namesake: its keys stay short and read as frames without keys.
    EXPECT_EQ(rig.b1->keys->Held(), 11);
    rig.mesh->SetAnimTime(3, 2);
    EXPECT_FLOAT_EQ(rig.b2->kx, 3);
    EXPECT_FLOAT_EQ(rig.b2->ky, 100);
    // Sequence 2 frame 3 is absolute frame 13. The arm reads file frame 3 (kx 3, ky 100), while
    // the hip holds its last key, frame 10, with kx 10.
    EXPECT_FLOAT_EQ(rig.b1->kx, 10);
}

} // namespace
