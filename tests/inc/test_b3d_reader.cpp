// The object layer's B3D reader: the same files through it and through the engine's reader give the same
// model; the header, chunk and hierarchy rules; skin weights; and damaged files that give nothing and leave
// nothing behind.
#include "IncFixture.h"
#include "RegistryCounts.h"
#include "support/BentArm.h"
#include "support/TempDir.h"

#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ReaderBytes.h"
#include "inc/TB3D.h"
#include "inc/TBone.h"
#include "inc/TBrush.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TMeshLoader.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions/EntityCommands.h"
#include "inc/functions/LoaderCommands.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"
#include "platform/Paths.h"
#include "tools/writers/ModelWriters.h"

#include <cmath>

namespace {

using V = B3DWriter::Vertex;

V Vert(float x, float y = 0, float z = 0) {
    V v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

/// A skinned model: two brushes, a mesh of six vertices in two surfaces, an animation, a bone chain of two with
/// keys. Vertex 2 is weighted by both bones.
std::string SkinnedModel(int version = 1, bool turned_root = false) {
    B3DWriter w;
    w.Header(version);
    w.Brushes({{"red", 1, 0, 0, 1, 0.5f, 1, 0, {}}, {"blue", 0, 0, 1, 0.5f, 0, 3, 4, {}}});
    if (turned_root)
        w.Node("root", 1, 2, 3, 1, 1, 1, 0.9238795f, 0, 0.3826834f, 0);
    else
        w.Node("root");
    w.Mesh(-1);
    std::vector<V> verts;
    for (int i = 0; i < 6; ++i) {
        V v;
        v.x = float(i);
        v.y = float(i * i) * 0.5f;
        v.z = float(3 - i);
        v.nx = 0, v.ny = 1, v.nz = 0;
        v.r = 0.5f, v.g = 0.25f, v.b = 1, v.a = 0.75f;
        v.uv = {0.1f * float(i), 1 - 0.1f * float(i)};
        verts.push_back(v);
    }
    w.Vrts(3, 1, 2, verts);
    w.Tris(0, {0, 1, 2, 1, 2, 3});
    w.Tris(1, {3, 4, 5});
    w.End(); // MESH
    w.Anim(10, 0, 30.9f);
    w.Node("hip", 0, 1, 2, 1, 1, 1, 0.7071068f, 0.7071068f, 0, 0);
    w.Bone({{0, 1.0f}, {2, 0.75f}, {5, 0.5f}});
    B3DWriter::Key k;
    k.frame = 3;
    k.p[0] = 1, k.p[1] = 2, k.p[2] = 2;
    k.q[0] = 0.5f, k.q[1] = 0.5f, k.q[2] = 0.5f, k.q[3] = 0.5f;
    w.Keys(7, {k});
    w.Node("knee", 0, -1, 0.5f);
    w.Bone({{2, 0.25f}, {3, 1.0f}});
    k.frame = 10;
    w.Keys(1, {k});
    w.End(); // knee
    w.End(); // hip
    w.EndAll();
    return w.bytes;
}

class B3DReaderTest : public IncTest {
protected:
    std::shared_ptr<TMesh> Read(const std::string& bytes, const std::string& url = "model.b3d") {
        data_ = bytes;
        platform::StreamPtr s = platform::CreateRamStream(data_.data(), int64_t(data_.size()), true, false);
        return TB3D::LoadAnimB3DFromStream(s, url, nullptr);
    }
    static Mesh* M(const std::shared_ptr<TMesh>& m) { return static_cast<Mesh*>(m->instance); }

    std::string data_;
};

// ----------------------------------------------------------------------------------------------- against engine

TEST_F(B3DReaderTest, GivesTheEngineReadersModel) {
    const std::string bytes = SkinnedModel();
    std::shared_ptr<TMesh> ours = Read(bytes);
    ASSERT_TRUE(ours);
    Mesh* theirs = LoadB3DBytes(bytes, "model.b3d", nullptr);
    ASSERT_TRUE(theirs);
    Mesh* mine = M(ours);

    // Geometry: the same surfaces with the same vertex ranges, vertices and triangles.
    ASSERT_EQ(mine->surf_list.size(), theirs->surf_list.size());
    auto a = mine->surf_list.begin();
    for (Surface* b : theirs->surf_list) {
        Surface* s = *a++;
        EXPECT_EQ(s->no_verts, b->no_verts);
        EXPECT_EQ(s->vmin, b->vmin);
        EXPECT_EQ(s->tris, b->tris);
        EXPECT_EQ(s->vert_coords, b->vert_coords);
        EXPECT_EQ(s->vert_norm, b->vert_norm);
        EXPECT_EQ(s->vert_tex_coords0, b->vert_tex_coords0);
        for (size_t i = 0; i < b->vert_col.size(); ++i)
            EXPECT_NEAR(s->vert_col[i], b->vert_col[i], 1e-6) << i;
        EXPECT_EQ(s->brush->red, b->brush->red);
        EXPECT_EQ(s->brush->blend, b->brush->blend);
    }

    // Bones: the same chain, bind matrices, inverses and keys.
    ASSERT_EQ(mine->bones.size(), 2u);
    ASSERT_EQ(theirs->bones.size(), 2u);
    for (size_t b = 0; b < 2; ++b) {
        Bone* x = mine->bones[b];
        Bone* y = theirs->bones[b];
        EXPECT_EQ(x->name, y->name);
        EXPECT_EQ(x->parent == mine ? 0 : 1, y->parent == theirs ? 0 : 1) << b;
        EXPECT_FLOAT_EQ(x->pz, y->pz);
        EXPECT_FLOAT_EQ(x->py, y->py);
        EXPECT_FLOAT_EQ(x->qx, y->qx);
        // The bind matrix and its inverse, of the bone under the mesh and of the bone under that bone.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_NEAR(x->mat.grid[i][j], y->mat.grid[i][j], 1e-5) << b << i << j;
                EXPECT_NEAR(x->inv_mat.grid[i][j], y->inv_mat.grid[i][j], 1e-5) << b << i << j;
            }
        ASSERT_TRUE(x->keys && y->keys);
        EXPECT_EQ(x->keys->frames, y->keys->frames);
        EXPECT_EQ(x->keys->flags, y->keys->flags);
        EXPECT_EQ(x->keys->px, y->keys->px);
        EXPECT_EQ(x->keys->pz, y->keys->pz);
        EXPECT_EQ(x->keys->qw, y->keys->qw);
        EXPECT_EQ(x->keys->qz, y->keys->qz);
    }
    // Keys as stored: z negated, rotation (-w, x, y, -z); frame 10 of a 10-frame animation is kept.
    AnimationKeys* k = mine->bones[0]->keys;
    EXPECT_EQ(k->flags[3], 7);
    EXPECT_FLOAT_EQ(k->pz[3], -2);
    EXPECT_FLOAT_EQ(k->qw[3], -0.5f);
    EXPECT_FLOAT_EQ(k->qz[3], -0.5f);
    EXPECT_EQ(mine->bones[1]->keys->flags[10], 1);

    // Weights: the same slots on the animation surfaces.
    ASSERT_EQ(mine->anim_surf_list.size(), theirs->anim_surf_list.size());
    auto c = theirs->anim_surf_list.begin();
    for (Surface* s : mine->anim_surf_list) {
        Surface* t = *c++;
        for (int v = 0; v < s->no_verts; ++v) {
            EXPECT_EQ(s->vert_bone1_no[v], t->vert_bone1_no[v]) << v;
            EXPECT_EQ(s->vert_bone2_no[v], t->vert_bone2_no[v]) << v;
            EXPECT_FLOAT_EQ(s->vert_weight1[v], t->vert_weight1[v]) << v;
            EXPECT_FLOAT_EQ(s->vert_weight2[v], t->vert_weight2[v]) << v;
        }
    }
    EXPECT_EQ(mine->anim, 1);
    EXPECT_EQ(mine->anim_seqs_last[0], 10);
}

TEST_F(B3DReaderTest, NodesAndBonesTakeTheirMatricesFromTheFile) {
    const std::string bytes = SkinnedModel(1, true);
    std::shared_ptr<TMesh> ours = Read(bytes);
    ASSERT_TRUE(ours);
    Mesh* theirs = LoadB3DBytes(bytes, "model.b3d", nullptr);
    ASSERT_TRUE(theirs);
    // A turned and moved node: the same world matrix as the engine's reader gives (z mirrored the same way),
    // and the entity keeps the file's position.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(M(ours)->mat.grid[i][j], theirs->mat.grid[i][j], 1e-5) << i << j;
    EXPECT_FLOAT_EQ(*ours->pz, 3);
    EXPECT_NEAR(M(ours)->ry, theirs->ry, 1e-3);
    // A bone directly under the mesh keeps its own rest matrix, without the mesh's; a bone under a bone gets
    // the parent's matrix times its own; inv_mat is the inverse of each.
    Bone* hip = M(ours)->bones[0];
    Bone* knee = M(ours)->bones[1];
    const float s = 0.7071068f;
    const float hip_rest[4][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 1, -2, 1}};
    (void)s;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(std::fabs(hip->mat.grid[i][j]), std::fabs(hip_rest[i][j]), 1e-5) << i << j;
    EXPECT_NEAR(hip->mat.grid[3][2], -2, 1e-6);
    Matrix chain = hip->mat;
    Matrix knee_rest;
    knee_rest.grid[3][0] = 0, knee_rest.grid[3][1] = -1, knee_rest.grid[3][2] = -0.5f;
    chain.Multiply(knee_rest);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(knee->mat.grid[i][j], chain.grid[i][j], 1e-5) << i << j;
            float product = 0;
            for (int k = 0; k < 4; ++k)
                product += knee->mat.grid[i][k] * knee->inv_mat.grid[k][j];
            EXPECT_NEAR(product, i == j ? 1 : 0, 1e-5) << i << j;
        }
}

// Vertices on a bone under a bone land where the posing rules put them, at rest and with the elbow turned.
TEST_F(B3DReaderTest, BonesUnderBonesSkinFromTheirOwnRestMatrices) {
    std::shared_ptr<TMesh> mesh = Read(bent_arm::File());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(M(mesh)->bones.size(), 2u);
    for (int frame = 0; frame < 2; ++frame) {
        mesh->SetAnimTime(float(frame));
        const Surface* posed = M(mesh)->anim_surf_list.front();
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(posed->vert_coords[3 * v], bent_arm::kPosed[frame][v][0], 1e-5) << frame << " " << v;
            EXPECT_NEAR(posed->vert_coords[3 * v + 1], bent_arm::kPosed[frame][v][1], 1e-5) << frame << " " << v;
            EXPECT_NEAR(posed->vert_coords[3 * v + 2], 0, 1e-5) << frame << " " << v;
        }
    }
}

// The brush table and the matrices a read works with go with the read: loading again and again, freeing each model
// or clearing the world, leaves every registry and engine list where it was.
TEST_F(B3DReaderTest, RepeatedLoadsLeaveNothingBehind) {
    // Brushes, a mesh node under a node, and (in the skinned model) a bone under a bone.
    B3DWriter nested;
    nested.Header();
    nested.Brushes({{"red", 1, 0, 0, 1, 0, 1, 0, {}}, {"blue", 0, 0, 1, 1, 0, 1, 0, {}}});
    nested.Node("root");
    nested.Node("child", 1, 2, 3);
    nested.Mesh(0);
    nested.Vrts(0, 0, 0, {Vert(0), Vert(1), Vert(0, 1)});
    nested.Tris(1, {0, 1, 2});
    nested.EndAll();
    for (const std::string& bytes : {SkinnedModel(1, true), nested.bytes}) {
        for (bool clear : {false, true}) {
            SCOPED_TRACE(clear ? "ClearWorld" : "FreeEntity");
            ClearWorld(1, 1, 1);
            const RegistryCounts before = RegistryCounts::Now();
            for (int i = 0; i < 3; ++i) {
                std::shared_ptr<TMesh> mesh = Read(bytes);
                ASSERT_TRUE(mesh);
                if (clear)
                    ClearWorld(1, 1, 1);
                else
                    mesh->FreeEntity();
            }
            EXPECT_EQ(RegistryCounts::Now(), before);
        }
    }
}

TEST_F(B3DReaderTest, TwoBrushIdsGiveTwoTrimmedSurfacesAndRepeatedIdsShareOne) {
    std::shared_ptr<TMesh> mesh = Read(SkinnedModel());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->surf_list.Count(), 2);
    auto s = mesh->surf_list.ToVector();
    // Surface 0 uses vertices 0..3, surface 1 vertices 3..5, each rebased to its range.
    EXPECT_EQ(*s[0]->no_verts, 4);
    EXPECT_EQ(*s[1]->no_verts, 3);
    EXPECT_EQ(s[1]->TriangleVertex(0, 0), 0);
    EXPECT_EQ(s[1]->TriangleVertex(0, 2), 2);
    EXPECT_FLOAT_EQ(s[1]->VertexX(0), 3);
    EXPECT_FLOAT_EQ(*s[0]->brush->red, 1);
    EXPECT_FLOAT_EQ(*s[1]->brush->blue, 1);
    EXPECT_EQ(*s[1]->brush->fx, 4);

    B3DWriter w;
    w.Header();
    w.Node("m");
    w.Mesh();
    w.Vrts(0, 0, 0, {Vert(0), Vert(1), Vert(0, 1), Vert(1, 1)});
    w.Tris(2, {0, 1, 2});
    w.Tris(2, {1, 3, 2});
    w.EndAll();
    std::shared_ptr<TMesh> one = Read(w.bytes);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->surf_list.Count(), 1);
    EXPECT_EQ(*one->surf_list.ToVector()[0]->no_tris, 2);
    // No normals in the file: they come from the faces, as the engine's reader makes them.
    Mesh* theirs = LoadB3DBytes(w.bytes, "m.b3d", nullptr);
    EXPECT_EQ(M(one)->surf_list.front()->vert_norm, theirs->surf_list.front()->vert_norm);
    EXPECT_NEAR(std::fabs(one->surf_list.ToVector()[0]->VertexNZ(0)), 1, 1e-5);
}

// ----------------------------------------------------------------------------------------------- header

TEST_F(B3DReaderTest, HeaderChecksRejectWithTheirLinesAndRestoreTheFolder) {
    TempDir dir;
    std::vector<std::string> log;
    platform::SetDebugLogSink([&](const std::string& line) { log.push_back(line); });
    const std::string before = platform::CurrentDir();
    const std::string url = dir / "model.b3d";
    std::string wrong = SkinnedModel();
    wrong[0] = 'X';
    struct Case {
        std::string bytes;
        bool loads;
        std::string line;    // in the debug log
        std::string printed; // the earlier revision's line on the standard output instead
    };
    const Case cases[] = {
        {SkinnedModel(99), true, "", ""},
        {SkinnedModel(100), false, " Invalid B3D version: 100", "Invalid b3d file version\n"},
        {wrong, false, " Invalid B3D file: " + dir.path(), "Invalid b3d file\n"},
        {"BB3D", false, " Invalid B3D file: " + dir.path(), "Invalid b3d file\n"},
    };
    for (const Case& c : cases) {
        log.clear();
        testing::internal::CaptureStdout();
        std::shared_ptr<TMesh> mesh = Read(c.bytes, url);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bool(mesh), c.loads) << c.line;
        if (build::kEarlierRevision) {
            EXPECT_EQ(printed, c.printed);
        } else if (!c.line.empty()) {
            EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end()) << c.line;
        }
        EXPECT_EQ(platform::CurrentDir(), before);
        EXPECT_EQ(TB3D::filepath, platform::ExtractDir(url));
    }
    platform::SetDebugLogSink(nullptr);
}

// ----------------------------------------------------------------------------------------------- chunks

TEST_F(B3DReaderTest, UnknownChunksArePassedOverAndNodesNestBySize) {
    B3DWriter w;
    w.Header();
    w.Begin("PHYS");
    w.Ints({1, 2, 3});
    w.End();
    w.Node("R");
    w.Node("A");
    w.Node("A1");
    w.Node("leaf"); // makes A1 a pivot
    w.Mesh();
    w.End();
    w.End();
    w.End(); // A1
    w.End(); // A
    w.Node("B");
    w.Node("B1");
    w.Mesh();
    w.End();
    w.End();
    w.End(); // B
    w.EndAll();
    std::shared_ptr<TMesh> r = Read(w.bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->EntityName(), "R");
    ASSERT_EQ(r->CountChildren(), 2);
    // The wrappers' mirrors agree with the engine's hierarchy.
    EXPECT_EQ(r->child_list.Count(), 2);
    EXPECT_EQ(r->child_list.ToVector()[1]->parent.lock(), r);
    std::shared_ptr<TEntity> a = r->GetChild(1), b = r->GetChild(2);
    EXPECT_EQ(a->EntityName(), "A");
    EXPECT_EQ(b->EntityName(), "B");
    ASSERT_EQ(a->CountChildren(), 1);
    EXPECT_EQ(a->GetChild(1)->EntityName(), "A1");
    EXPECT_EQ(a->GetChild(1)->EntityClass(), "Mesh");
    EXPECT_EQ(a->GetChild(1)->GetChild(1)->EntityName(), "leaf");
    EXPECT_EQ(b->GetChild(1)->EntityName(), "B1");
}

TEST_F(B3DReaderTest, VertexListsReadWhatTheFlagsAndSetsSay) {
    // Three sets of four floats: the fourth float and the third set are read and dropped.
    B3DWriter w;
    w.Header();
    w.Node("m");
    w.Mesh();
    std::vector<V> verts(3);
    for (int i = 0; i < 3; ++i) {
        verts[i].x = float(i);
        verts[i].uv = {0.25f, 0.5f, 0.75f, 9, 1, 2, 3, 9, 7, 7, 7, 7};
    }
    w.Vrts(0, 3, 4, verts);
    w.Tris(-1, {0, 1, 2});
    w.EndAll();
    std::shared_ptr<TMesh> m = Read(w.bytes);
    ASSERT_TRUE(m);
    auto s = m->surf_list.ToVector()[0];
    EXPECT_FLOAT_EQ(s->VertexX(2), 2);
    EXPECT_FLOAT_EQ(s->VertexU(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(s->VertexV(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(s->VertexU(1, 1), 1);
    EXPECT_FLOAT_EQ(s->VertexV(1, 1), 2);
    // No colours in the file and none read before: 0.
    EXPECT_FLOAT_EQ(s->VertexAlpha(0), 0);
}

// ----------------------------------------------------------------------------------------------- weights

TEST_F(B3DReaderTest, WeightsFillFourSlotsHeaviestFirst) {
    struct Case {
        std::vector<float> weights; // bone k + 1 gives weights[k] to vertex 0
        int bones[4];
        float kept[4];
    };
    const Case cases[] = {
        {{0.2f, 0.3f, 0.5f}, {3, 2, 1, 0}, {0.5f, 0.3f, 0.2f, 0}},
        // The third and fourth influences are kept too, where their weight fits.
        {{0.5f, 0.3f, 0.2f}, {1, 2, 3, 0}, {0.5f, 0.3f, 0.2f, 0}},
        {{0.4f, 0.1f, 0.2f, 0.3f, 0.05f}, {1, 4, 3, 2}, {0.4f, 0.3f, 0.2f, 0.1f}},
        // A weight of 0 or below is never stored.
        {{0, 0.5f, -1}, {2, 0, 0, 0}, {0.5f, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        B3DWriter w;
        w.Header();
        w.Node("m");
        w.Mesh();
        w.Vrts(0, 0, 0, {Vert(0), Vert(1), Vert(0, 1)});
        w.Tris(-1, {0, 1, 2});
        w.End();
        w.Anim(1);
        for (float weight : c.weights) {
            w.Node("b");
            w.Bone({{0, weight}});
            w.End();
        }
        w.EndAll();
        std::shared_ptr<TMesh> m = Read(w.bytes);
        ASSERT_TRUE(m);
        Surface* a = M(m)->anim_surf_list.front();
        const int bones[4] = {a->vert_bone1_no[0], a->vert_bone2_no[0], a->vert_bone3_no[0], a->vert_bone4_no[0]};
        const float kept[4] = {a->vert_weight1[0], a->vert_weight2[0], a->vert_weight3[0], a->vert_weight4[0]};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(bones[i], c.bones[i]) << c.weights.size() << " slot " << i;
            EXPECT_FLOAT_EQ(kept[i], c.kept[i]) << c.weights.size() << " slot " << i;
        }
        EXPECT_EQ(m->bones.Count(), int(c.weights.size()));
    }
}

// ----------------------------------------------------------------------------------------------- damage

TEST_F(B3DReaderTest, DamagedFilesGiveNothingAndLeaveNothing) {
    const size_t entities = Entity::entity_list.size();
    auto rejects = [&](const std::string& bytes, const std::string& what) {
        std::shared_ptr<TMesh> m = Read(bytes);
        EXPECT_FALSE(m) << what;
        EXPECT_EQ(Entity::entity_list.size(), entities) << what;
        if (m) m->FreeEntity();
    };
    // Every cut of the skinned model inside a record: no crash, and either a model or nothing at all.
    const std::string good = SkinnedModel();
    for (size_t n = 0; n < good.size(); ++n) {
        std::shared_ptr<TMesh> m = Read(good.substr(0, n));
        if (m) {
            m->FreeEntity();
        }
        EXPECT_EQ(Entity::entity_list.size(), entities) << n;
    }

    auto model = [](auto&& body) {
        B3DWriter w;
        w.Header();
        w.Node("m");
        w.Mesh();
        body(w);
        w.EndAll();
        return w.bytes;
    };
    rejects(model([](B3DWriter& w) {
                w.Begin("VRTS");
                w.Ints({0, -1, 2});
                w.Floats({0, 0, 0});
                w.End();
            }),
            "negative coordinate sets");
    rejects(model([](B3DWriter& w) {
                w.Begin("VRTS");
                w.Ints({0, 0x40000000, 0x40000000});
                w.Floats({0, 0, 0});
                w.End();
            }),
            "coordinate sets past the data");
    rejects(model([](B3DWriter& w) {
                w.Begin("BRUS");
                w.I32(-5);
                w.Str("b");
                w.End();
            }),
            "negative brush texture count");
    rejects(model([](B3DWriter& w) {
                w.Vrts(0, 0, 0, {Vert(0), Vert(1), Vert(0, 1)});
                w.Tris(-1, {0, 1, 2});
                w.End();
                w.Anim(0x7fffffff);
                for (int i = 0; i < 4; ++i) {
                    w.Node("b");
                    w.Bone({{0, 1}});
                    w.End();
                }
            }),
            "a huge frame count");
    std::string deep;
    {
        B3DWriter w;
        w.Header();
        for (int i = 0; i < 150; ++i)
            w.Node("n");
        w.Mesh();
        w.EndAll();
        deep = w.bytes;
    }
    rejects(deep, "nodes nested 150 deep");

    // Indices from the file that name nothing are dropped, not followed.
    std::shared_ptr<TMesh> m = Read(model([](B3DWriter& w) {
        w.Vrts(0, 0, 0, {Vert(0), Vert(1), Vert(0, 1)});
        w.Tris(7, {0, 1, 2, 0, 1, 3, -1, 0, 1});
        w.End();
        w.Anim(2);
        w.Node("b");
        w.Bone({{-4, 1}, {99, 1}, {1, 1}});
        w.Keys(1, {{-1}, {3}, {2}});
        w.End();
    }));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->CountTriangles(), 1);
    ASSERT_EQ(m->bones.Count(), 1);
    EXPECT_EQ(M(m)->bones[0]->keys->flags, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(M(m)->anim_surf_list.front()->vert_bone1_no, (std::vector<int>{0, 1, 0, 0}));
}

// ----------------------------------------------------------------------------------------------- the chain

TEST_F(B3DReaderTest, TexturesThatDoNotLoadLeaveNoTextureBehind) {
    // Named pictures that are found nowhere, and an empty name: each record makes a texture to load into, and
    // the load keeps none of them.
    B3DWriter w;
    w.Header();
    w.Texs({{"missing.png"}, {"also/missing.png"}, {""}});
    w.Node("m");
    w.Mesh();
    w.EndAll();
    const int before = TTexture::tex_map.Count();
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<TMesh> m = Read(w.bytes);
        ASSERT_TRUE(m);
        m->FreeEntity();
    }
    EXPECT_EQ(TTexture::tex_map.Count(), before);
}

TEST_F(B3DReaderTest, TheLoaderChainReadsB3DWithThisReader) {
    TempDir dir;
    const std::string path = dir.Write("model.b3d", SkinnedModel());
    TMeshLoader::InitChain();
    TGlobal::Mesh_Loader = 1;
    std::shared_ptr<TMesh> mesh = LoadAnimMesh(path);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->bones.Count(), 2);
    EXPECT_EQ(TGlobal::Anim_Mesh, 1);
    // Upper-case extensions are not this reader's.
    const std::string upper = dir.Write("MODEL.B3D", SkinnedModel());
    EXPECT_FALSE(LoadAnimMesh(upper));
    // A version this reader rejects goes on to the engine's reader, which does not check it.
    const std::string newer = dir.Write("newer.b3d", SkinnedModel(100));
    EXPECT_FALSE(LoadAnimMesh(newer));
    MeshLoader("all");
    std::shared_ptr<TMesh> engine_read = LoadAnimMesh(newer);
    ASSERT_TRUE(engine_read);
    EXPECT_EQ(engine_read->bones.Count(), 2);
}

} // namespace
