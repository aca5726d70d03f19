#pragma once
// A two-bone skinned mesh built in code. Bone 1 hangs under the mesh and slides along x from 0 at frame 0 to 10
// at frame 10; bone 2 hangs under bone 1, 5 up, and rolls from 0 to 90 degrees over the same frames. Vertex 0
// (1, 0, 0) follows bone 1, vertex 1 (0, 6, 0) follows bone 2, and vertex 2 (0, 6, 0) has no bone.
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Maths.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

struct AnimRig {
    Mesh* mesh = nullptr;
    Bone* b1 = nullptr;
    Bone* b2 = nullptr;

    /// A rotation key about z by deg degrees, stored the way keys are (negated w).
    static void RollKey(AnimationKeys& k, int frame, float deg) {
        const double h = deg * DEG_TO_RAD / 2;
        k.flags[frame] |= 4;
        k.qw[frame] = static_cast<float>(-std::cos(h));
        k.qx[frame] = 0;
        k.qy[frame] = 0;
        k.qz[frame] = static_cast<float>(std::sin(h));
    }
    static void PosKey(AnimationKeys& k, int frame, float x, float y, float z) {
        k.flags[frame] |= 1;
        k.px[frame] = x;
        k.py[frame] = y;
        k.pz[frame] = z;
    }

    AnimRig() {
        mesh = Mesh::CreateMesh();
        Surface* s = mesh->CreateSurface();
        s->AddVertex(1, 0, 0);
        s->AddVertex(0, 6, 0);
        s->AddVertex(0, 6, 0);
        b1 = mesh->CreateBone(mesh);
        b2 = mesh->CreateBone(b1);
        b1->name = "hip";
        b2->name = "arm";
        mesh->AddAnimSeq(10); // sequence 1 = [0, 10], keys 0 to 10
        b2->n_py = 5;
        b1->n_qw = b2->n_qw = 1;
        PosKey(*b1->keys, 0, 0, 0, 0);
        PosKey(*b1->keys, 10, 10, 0, 0);
        RollKey(*b1->keys, 0, 0);
        RollKey(*b1->keys, 10, 0);
        PosKey(*b2->keys, 0, 0, 5, 0);
        PosKey(*b2->keys, 10, 0, 5, 0);
        RollKey(*b2->keys, 0, 0);
        RollKey(*b2->keys, 10, 90);
        b2->inv_mat.SetTranslate(0, -5, 0);
        mesh->SkinMesh(1, 0, 1, 1, 0, 0, 0, 0, 0, 0);
        mesh->SkinMesh(1, 1, 2, 1, 0, 0, 0, 0, 0, 0);
    }

    Surface* Posed() const { return mesh->anim_surf_list[0]; }
    std::array<float, 3> Vertex(int v) const {
        const float* c = &Posed()->vert_coords[3 * v];
        return {c[0], c[1], c[2]};
    }

    /// Expects the pose with bone 1 at x and bone 2 rolled by deg.
    void ExpectPose(float x, float deg, const char* where) const {
        SCOPED_TRACE(where);
        const double r = deg * DEG_TO_RAD;
        const auto v0 = Vertex(0), v1 = Vertex(1);
        EXPECT_NEAR(v0[0], 1 + x, 1e-4);
        EXPECT_NEAR(v0[1], 0, 1e-4);
        EXPECT_NEAR(v1[0], x - std::sin(r), 1e-4);
        EXPECT_NEAR(v1[1], 5 + std::cos(r), 1e-4);
        EXPECT_NEAR(v1[2], 0, 1e-4);
    }
    /// Expects the pose of frame t of the rig's keys.
    void ExpectFrame(float t, const char* where) const { ExpectPose(t, 9 * t, where); }
};
