// Posing and advancing animated meshes: bones in every mode and through transitions, skinning, vertex frames
// and baked frames.
#include "engine/core/Animation.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "support/EngineFixture.h"
#include "tests/engine/core/AnimRig.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class MeshAnimTest : public EngineTest {};

void Step(Mesh* m) {
    Global::UpdateAnimatedEntity(m);
}

TEST_F(MeshAnimTest, PosingBonesGivesTheKeyedPoseBetweenAndAtKeys) {
    AnimRig rig;
    for (float t : {0.0f, 2.5f, 5.0f, 10.0f}) {
        Animation::AnimateMesh(rig.mesh, t, 0, 10);
        rig.ExpectFrame(t, ("time " + std::to_string(t)).c_str());
    }
    // Bones carry the pose as entities too: position from the key, z back in the API's orientation.
    EXPECT_FLOAT_EQ(rig.b1->px, 10);
    EXPECT_FLOAT_EQ(rig.b2->EntityX(true), 10);
    EXPECT_FLOAT_EQ(rig.b2->EntityY(true), 5);
    EXPECT_EQ(rig.mesh->anim_render, 1);
    // A time outside the sequence is clamped into it.
    Animation::AnimateMesh(rig.mesh, 14, 0, 10);
    rig.ExpectFrame(10, "clamped");
    // Vertex 2 has no bone: it keeps what its posed surface held.
    EXPECT_FLOAT_EQ(rig.Vertex(2)[1], 6);
}

struct ModeCase {
    const char* name;
    int mode;
    float speed;
    float global_speed;
    std::vector<float> shown; // the frame posed by each update
    float time_after;
    int update_after;
};

class MeshAnimModes : public EngineTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MeshAnimModes, EachUpdatePosesTheTimeBeforeItsAdvance) {
    const ModeCase& c = GetParam();
    AnimRig rig;
    Global::anim_speed = c.global_speed;
    rig.mesh->Animate(c.mode, c.speed, 1, 0);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
        Step(rig.mesh);
        rig.ExpectFrame(c.shown[i], ("update " + std::to_string(i + 1)).c_str());
    }
    EXPECT_FLOAT_EQ(rig.mesh->anim_time, c.time_after);
    EXPECT_EQ(rig.mesh->anim_update, c.update_after);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MeshAnimModes,
    ::testing::Values(ModeCase{"loop_wraps_once_past_the_end", 1, 3, 1, {0, 3, 6, 9, 2}, 5, 1},
                      ModeCase{"loop_scaled_by_the_global_speed", 1, 4, 0.5f, {0, 2, 4}, 6, 1},
                      ModeCase{"ping_pong_turns_at_both_ends", 2, 4, 1, {0, 4, 8, 4, 0, 0, 4}, 8, 1},
                      ModeCase{"once_holds_the_last_frame_then_stops", 3, 4, 1, {0, 4, 8, 10, 10}, 10, 0},
                      ModeCase{"stopped_poses_once", 0, 4, 1, {0, 0}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshAnimTest, PingPongAndOnceFollowTheirEdgeRules) {
    AnimRig rig;
    Mesh* m = rig.mesh;
    m->Animate(2, 1, 1, 0);
    m->anim_time = 10.5f;
    Step(m);
    EXPECT_FLOAT_EQ(m->anim_time, 9.5f);
    EXPECT_EQ(m->anim_dir, -1);
    m->anim_time = 0.5f;
    Step(m);
    EXPECT_FLOAT_EQ(m->anim_time, 0.5f);
    EXPECT_EQ(m->anim_dir, 1);

    m->Animate(3, 1, 1, 0);
    m->anim_time = 9.5f;
    Step(m);
    EXPECT_FLOAT_EQ(m->anim_time, 10);
    EXPECT_EQ(m->anim_mode, 0);
    EXPECT_EQ(m->anim_update, 1);
    Step(m);
    rig.ExpectFrame(10, "last frame");
    EXPECT_EQ(m->anim_update, 0);
}

TEST_F(MeshAnimTest, ManualModeSkinsFromTheBonesAsPlaced) {
    AnimRig rig;
    rig.mesh->Animate(4, 1, 1, 0);
    rig.b1->PositionEntity(3, 0, 0);
    rig.b2->PositionEntity(0, 5, 0);
    rig.b2->RotateEntity(0, 0, 45);
    Step(rig.mesh);
    rig.ExpectPose(3, 45, "placed by hand");
    // The current key now describes the placed bone, so a later transition starts from it.
    EXPECT_FLOAT_EQ(rig.b1->kx, 3);
    Matrix back;
    Quaternion::QuatToMat(rig.b2->kqw, rig.b2->kqx, rig.b2->kqy, rig.b2->kqz, back);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(back.grid[i][j], rig.b2->rotmat.grid[i][j], 1e-5);
    EXPECT_FLOAT_EQ(rig.mesh->anim_time, 0);
}

TEST_F(MeshAnimTest, FourStepTransitionBlendsThirdsThenRunsTheSequence) {
    AnimRig rig;
    Mesh* m = rig.mesh;
    m->SetAnimTime(10, 1);
    rig.ExpectFrame(10, "start");
    m->Animate(1, 1, 1, 4);
    EXPECT_FLOAT_EQ(m->anim_time, 0);

    // Each step blends from the pose the transition started at by 1/3, 2/3, then all of the way: bone 1 from 10
    // to 20/3, 10/3, then 0; the roll from 90 to 60, 30, then 0. The keys stay at the start pose meanwhile.
    Step(m);
    EXPECT_NEAR(m->anim_time, 1.0f / 3, 1e-6);
    rig.ExpectPose(20.0f / 3, 60, "step 1");
    EXPECT_FLOAT_EQ(m->AnimTime(), 0);
    Step(m);
    EXPECT_NEAR(m->anim_time, 2.0f / 3, 1e-6);
    rig.ExpectPose(10.0f / 3, 30, "step 2");
    EXPECT_FLOAT_EQ(rig.b1->kx, 10);
    Step(m);
    EXPECT_FLOAT_EQ(m->anim_time, 0);
    EXPECT_EQ(m->anim_trans, 1);
    rig.ExpectPose(0, 0, "step 3");
    Step(m);
    EXPECT_EQ(m->anim_trans, 0);
    rig.ExpectFrame(0, "first ordinary step");
    EXPECT_FLOAT_EQ(m->anim_time, 1);
}

TEST_F(MeshAnimTest, ATransitionInterruptingAnotherStartsFromThePoseOnScreen) {
    AnimRig rig;
    Mesh* m = rig.mesh;
    AnimRig::PosKey(*rig.b1->keys, 4, 4, 0, 0);
    AnimRig::RollKey(*rig.b2->keys, 4, 36);
    m->ExtractAnimSeq(4, 10, 0); // sequence 2 starts at frame 4
    m->SetAnimTime(10, 1);
    m->Animate(1, 1, 1, 4);
    Step(m);
    rig.ExpectPose(20.0f / 3, 60, "a third of the way to frame 0");

    // Three steps to frame 4: halfway from the pose shown, then there.
    m->Animate(1, 1, 2, 3);
    Step(m);
    rig.ExpectPose((20.0f / 3 + 4) / 2, 48, "halfway from the pose shown");
    Step(m);
    rig.ExpectPose(4, 36, "arrived");
}

TEST_F(MeshAnimTest, OneStepTransitionStartsTheSequenceAtItsFirstFrame) {
    AnimRig rig;
    Mesh* m = rig.mesh;
    AnimRig::PosKey(*rig.b1->keys, 4, 4, 0, 0);
    AnimRig::RollKey(*rig.b2->keys, 4, 36);
    m->ExtractAnimSeq(4, 10, 0);
    m->Animate(1, 1, 2, 1);
    Step(m);
    rig.ExpectFrame(4, "first step");
    EXPECT_FLOAT_EQ(m->anim_time, 5);
}

TEST_F(MeshAnimTest, KeySearchUsesSingleKeysAndRestPoses) {
    AnimRig rig;
    AnimationKeys& k1 = *rig.b1->keys;
    // A single position key serves every time; no rotation key at all gives the rest rotation.
    std::fill(k1.flags.begin(), k1.flags.end(), 0);
    AnimRig::PosKey(k1, 6, 2, 0, 0);
    rig.b1->n_qw = 1;
    for (float t : {0.0f, 6.0f, 9.5f}) {
        Animation::AnimateMesh(rig.mesh, t, 0, 10);
        EXPECT_FLOAT_EQ(rig.b1->kx, 2) << t;
        EXPECT_FLOAT_EQ(rig.b1->kqw, 1) << t;
    }
}

TEST_F(MeshAnimTest, ShortKeyArraysReadAsFramesWithoutKeys) {
    AnimRig rig;
    AnimationKeys& k = *rig.b1->keys;
    k.Resize(4); // frames still says 10
    k.px.resize(2);
    Animation::AnimateMesh(rig.mesh, 8, 0, 10);
    // Frame 0 is the only key left, so bone 1 holds it.
    EXPECT_FLOAT_EQ(rig.b1->kx, 0);
    EXPECT_EQ(k.Held(), 11);
    EXPECT_EQ(k.px.size(), 11u);
    EXPECT_EQ(k.flags[8], 0);
    // A sequence reaching past the keys is searched only where keys exist.
    Animation::AnimateMesh(rig.mesh, 50, 0, 1000);
    EXPECT_EQ(k.Held(), 11);
    // A transition reads its target key only after the arrays are made whole.
    AnimRig::PosKey(k, 2, 6, 0, 0);
    k.px.resize(1);
    Animation::AnimateMesh2(rig.mesh, 1, 2, 10);
    EXPECT_FLOAT_EQ(rig.b1->kx, 0);
    EXPECT_EQ(k.px.size(), 11u);
}

TEST_F(MeshAnimTest, SkinningUsesWeightsAsStoredAndStopsAtTheFirstZeroId) {
    AnimRig rig;
    Surface* a = rig.Posed();
    // Vertex 1: both bones at weight 1 doubles it. Vertex 2: first id 0 keeps its old position whatever follows.
    rig.mesh->SkinMesh(1, 1, 1, 1, 1, 1, 0, 0, 2, 1);
    rig.mesh->SkinMesh(1, 2, 0, 0, 1, 1, 0, 0, 0, 0);
    a->vert_coords[6] = 42;
    Animation::AnimateMesh(rig.mesh, 0, 0, 10);
    EXPECT_FLOAT_EQ(rig.Vertex(1)[1], 12);
    EXPECT_FLOAT_EQ(a->vert_coords[6], 42);
    EXPECT_NE(a->reset_vbo & SURF_CHANGED_COORDS, 0);
}

TEST_F(MeshAnimTest, BoneIdsThatNameNoBoneAreIgnored) {
    AnimRig rig;
    rig.mesh->SkinMesh(1, 0, 9, 1, 0, 0, 0, 0, 0, 0);
    rig.mesh->SkinMesh(1, 1, 2, 1, 7, 1, 0, 0, 0, 0);
    Animation::AnimateMesh(rig.mesh, 10, 0, 10);
    EXPECT_FLOAT_EQ(rig.Vertex(0)[0], 1); // unchanged
    // Vertex 1 keeps bone 2's term alone: (10 - sin 90, 5 + cos 90).
    EXPECT_NEAR(rig.Vertex(1)[0], 9, 1e-4);
    EXPECT_NEAR(rig.Vertex(1)[1], 5, 1e-4);
    EXPECT_TRUE(Logged("names no bone"));
}

TEST_F(MeshAnimTest, FreedBonesLeaveTheBoneList) {
    AnimRig rig;
    Pivot* holder = Pivot::CreatePivot(rig.mesh);
    Bone* b3 = rig.mesh->CreateBone(holder);
    ASSERT_EQ(rig.mesh->bones.size(), 3u);
    b3->FreeEntity();
    EXPECT_EQ(rig.mesh->bones, (std::vector<Bone*>{rig.b1, rig.b2}));
    // Freeing an ancestor takes every bone below it off the list as well.
    rig.b1->FreeEntity();
    EXPECT_TRUE(rig.mesh->bones.empty());
    Animation::AnimateMesh(rig.mesh, 5, 0, 10);
    EXPECT_TRUE(Logged("names no bone"));
}

TEST_F(MeshAnimTest, AMeshCopyPosesItsOwnBones) {
    AnimRig rig;
    Mesh* copy = static_cast<Mesh*>(rig.mesh->CopyEntity(nullptr));
    ASSERT_EQ(copy->bones.size(), 2u);
    EXPECT_NE(copy->bones[0], rig.b1);
    EXPECT_EQ(copy->bones[1]->parent, copy->bones[0]);
    Animation::AnimateMesh(copy, 10, 0, 10);
    Animation::AnimateMesh(rig.mesh, 0, 0, 10);
    EXPECT_NEAR(copy->anim_surf_list[0]->vert_coords[0], 11, 1e-4);
    rig.ExpectFrame(0, "source untouched");
}

// ---------------------------------------------------------------- vertex frames

struct FrameMesh {
    Mesh* mesh;
    Surface* s;
    FrameMesh() {
        mesh = Mesh::CreateMesh();
        s = mesh->CreateSurface();
        s->AddVertex(1, 0, 0);
        s->AddVertex(0, 1, 2);
        mesh->AddAnimSeq(20); // keys [0, 20]
        mesh->PositionEntity(0, 4, 0);
        mesh->SetAnimKey(10, 1, 0, 0); // keys [0, 10, 20], frame 10 raised by 4
        mesh->PositionEntity(0, 0, 0);
    }
    const std::vector<float>& Pose() const { return mesh->anim_surf_list[0]->vert_coords; }
};

TEST_F(MeshAnimTest, VertexFramesAreExactAtKeysAndBlendedBetween) {
    FrameMesh f;
    const std::vector<float> rest = {1, 0, 0, 0, 1, -2};
    const std::vector<float> raised = {1, 4, 0, 0, 5, -2};
    Animation::AnimateMesh(f.mesh, 10, 0, 20);
    EXPECT_EQ(f.Pose(), raised);
    Animation::AnimateMesh(f.mesh, 0, 0, 20);
    EXPECT_EQ(f.Pose(), rest);
    Animation::AnimateMesh(f.mesh, 20, 0, 20);
    EXPECT_EQ(f.Pose(), rest);
    Animation::AnimateMesh(f.mesh, 15, 0, 20);
    EXPECT_FLOAT_EQ(f.Pose()[1], 2);
    // Past the last key the last frame is held.
    Animation::AnimateMesh(f.mesh, 35, 0, 20);
    EXPECT_EQ(f.Pose(), rest);
}

TEST_F(MeshAnimTest, VertexFramesLoopThroughTheWorldUpdate) {
    FrameMesh f;
    f.mesh->Animate(1, 5, 0, 0);
    std::vector<float> heights;
    for (int i = 0; i < 5; ++i) {
        Step(f.mesh);
        heights.push_back(f.Pose()[1]);
    }
    EXPECT_EQ(heights, (std::vector<float>{0, 2, 4, 2, 0}));
}

TEST_F(MeshAnimTest, VertexTransitionLandsOnTheTargetFrame) {
    FrameMesh f;
    f.mesh->SetAnimTime(0, 0);
    f.mesh->ExtractAnimSeq(10, 20, 0);
    f.mesh->Animate(1, 1, 1, 3);
    Step(f.mesh);
    EXPECT_FLOAT_EQ(f.Pose()[1], 2); // half way: f = 1/2
    Step(f.mesh);
    EXPECT_FLOAT_EQ(f.Pose()[1], 4); // f = 1
    EXPECT_FLOAT_EQ(f.mesh->anim_time, 10);
    // Called with no transition running, the blend goes all the way instead of dividing by zero.
    f.mesh->anim_trans = 0;
    Animation::AnimateMesh(f.mesh, 0, 0, 20);
    Animation::AnimateMesh2(f.mesh, 0, 10, 20);
    EXPECT_FLOAT_EQ(f.Pose()[1], 4);
}

TEST_F(MeshAnimTest, TransitionsDoNothingWithoutBonesOrFrames) {
    Mesh* m = Mesh::CreateMesh();
    m->CreateSurface()->AddVertex(1, 2, 3);
    Animation::AnimateMesh2(m, 1, 0, 0);
    EXPECT_EQ(m->anim_render, 0);
    m->anim = 64;
    Animation::AnimateMesh2(m, 1, 0, 0);
    EXPECT_EQ(m->anim_render, 0);
}

// ---------------------------------------------------------------- baked frames

TEST_F(MeshAnimTest, BakedFramesTradePlacesWithTheDrawnBlock) {
    FrameMesh f; // three stored frames: rest, raised, rest
    f.mesh->anim_seqs_last[0] = 2;
    f.mesh->anim_surf_list[0]->vert_weight4 = {0, 1, 2};
    Mesh* repeat = f.mesh->RepeatMesh();
    ASSERT_EQ(f.mesh->anim, 64);
    const std::vector<Surface*> baked = f.mesh->anim_surf_list;
    ASSERT_EQ(baked.size(), 3u);

    Animation::AnimateMesh(f.mesh, 1.5f, 0, 2);
    EXPECT_EQ(f.mesh->anim_surf_list[0], baked[1]);
    Animation::AnimateMesh(f.mesh, 2, 0, 2);
    EXPECT_EQ(f.mesh->anim_surf_list[0], baked[2]);
    Animation::AnimateMesh(f.mesh, 9, 0, 2); // clamped to the last frame
    EXPECT_EQ(f.mesh->anim_surf_list[0], baked[2]);
    Animation::AnimateMesh(f.mesh, 0, 0, 2);
    EXPECT_EQ(f.mesh->anim_surf_list, baked);

    // Every frame stays listed exactly once, so freeing releases each surface once.
    Animation::AnimateMesh(repeat, 2, 0, 2);
    Animation::AnimateMesh(f.mesh, 1, 0, 2);
    const std::set<Surface*> held(f.mesh->anim_surf_list.begin(), f.mesh->anim_surf_list.end());
    EXPECT_EQ(held.size(), 3u);
    EXPECT_EQ(repeat->anim_surf_list[0], baked[2]);
    Mesh* copy = static_cast<Mesh*>(f.mesh->CopyEntity(nullptr));
    EXPECT_EQ(copy->baked_frame, 1);
    EXPECT_EQ(copy->anim_surf_list[0]->vert_coords, baked[1]->vert_coords);
    Animation::AnimateMesh(copy, 0, 0, 2);
    EXPECT_EQ(copy->anim_surf_list[1]->vert_coords, baked[1]->vert_coords);
    EXPECT_EQ(baked[1]->vert_coords, (std::vector<float>{1, 4, 0, 0, 5, -2}));
    repeat->FreeEntity();
    f.mesh->FreeEntity();
}

} // namespace
