/*
 * Exercises the B3D model reader end to end. Each test builds a chunked file in memory with
 * B3DWriter, then loads it with LoadB3DFile, LoadB3DBytes or the Mesh loaders. The test then
 * checks the entity tree, surfaces, brushes, textures, bones and animation keys that come out.
 * Helpers such as EightVertices, Skinned, MeshWith, CutQuietly and SlidingBone write known vertex
 * data and structure, so the assertions can trace exact numbers back to them. The damaged-file
 * cases expect a refused file to leave nothing in Entity::entity_list, and most of them also
 * expect a debug-log line.
 */
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/File.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReaderB3D.h"
#include "engine/readers/ReaderBytes.h"
#include "support/BentArm.h"
#include "support/EngineFixture.h"
#include "support/ModelChecks.h"
#include "support/ModelWriters.h"
#include "support/TempDir.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Fixture that gives every test a temporary directory and a one-call loader on top of EngineTest.
class ReaderB3DTest : public EngineTest {
protected:
    // Tests write their model and texture files here and name them by paths relative to it.
    TempDir dir{true};

    // Always writes to the same name, so each call replaces the file the previous call wrote. It
    // returns whatever LoadB3DFile gives, which is nullptr for a refused file, and hangs the model
    // under parent when one is given.
    Mesh* Load(const std::string& bytes, Entity* parent = nullptr) {
        dir.Write("model.b3d", bytes);
        return LoadB3DFile("model.b3d", parent);
    }
};

/// Eight vertices along x (vertex i at (i, 0, 2)), with normals, colours and two uv sets.
void EightVertices(B3DWriter& w, int flags = 3) {
    // Vertex i lies at x = i; the loop leaves y and the other unset fields at their defaults.
    std::vector<B3DWriter::Vertex> verts(8);
    for (int i = 0; i < 8; ++i) {
        verts[i].x = float(i);
        verts[i].z = 2;
        verts[i].nz = 1;
        verts[i].r = 0.5f;
        verts[i].a = 0.25f;
        // Two sets of three floats: set 0 is (i/8, 0.5, 0) and set 1 is (1 - i/8, 0.75, 0). Vertex
        // 5, for example, gives u0 = 0.625 and u1 = 0.375, the values the first test reads back.
        verts[i].uv = {float(i) / 8, 0.5f, 0, 1.0f - float(i) / 8, 0.75f, 0};
    }
    // Two texture coordinate sets of three floats each, matching the six uv values above; the
    // flags argument decides whether normals and colours are written.
    w.Vrts(flags, 2, 3, verts);
}

// Builds a brush that carries only a name and texture indices; an index of -1 leaves that slot
// empty, as the textures test shows.
B3DWriter::Brus NamedBrush(const std::string& name, std::vector<int> texs = {}) {
    B3DWriter::Brus b;
    b.name = name;
    b.texs = std::move(texs);
    return b;
}

// Two TRIS chunks with different brushes must become two surfaces, each cut down to the vertex
// range its own triangles use.
TEST_F(ReaderB3DTest, EachTrisChunkBecomesATrimmedSurface) {
    B3DWriter w;
    w.Header();
    w.Brushes({NamedBrush("zero"), NamedBrush("one")});
    w.Node("box", 1, 2, 3);
    w.Mesh(-1);
    EightVertices(w);
    // These triangles touch vertices 0 to 3 only, so surface a keeps four vertices with vmin 0 and
    // vmax 3.
    w.Tris(0, {0, 1, 2, 1, 3, 2});
    w.Tris(1, {4, 5, 6, 7, 6, 5});
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ModelFault(mesh), "");
    EXPECT_EQ(mesh->name, "box");
    EXPECT_EQ(mesh->class_name, "Mesh");
    EXPECT_FLOAT_EQ(mesh->px, 1);
    // The position keeps the file's z, while the world matrix holds it negated.
    EXPECT_FLOAT_EQ(mesh->pz, 3); // the file's z, as vertices keep it
    EXPECT_FLOAT_EQ(mesh->mat.grid[3][2], -3);
    EXPECT_EQ(mesh->parent, nullptr);
    // With no parent given, the mesh must sit exactly once among the root entity's children.
    EXPECT_EQ(std::count(Global::root_ent->child_list.begin(), Global::root_ent->child_list.end(), mesh), 1);
    ASSERT_EQ(mesh->no_surfs, 2);

    Surface* a = mesh->surf_list[0];
    Surface* b = mesh->surf_list[1];
    EXPECT_EQ(a->brush->name, "zero");
    EXPECT_EQ(b->brush->name, "one");
    EXPECT_EQ(a->no_verts, 4);
    EXPECT_EQ(a->vmin, 0);
    EXPECT_EQ(a->vmax, 3);
    // Vertices 4 to 7 become 0 to 3, triangles renumbered with them.
    ASSERT_EQ(b->no_verts, 4);
    EXPECT_EQ(b->vmin, 4);
    // Triangle 1 was (7, 6, 5) in the file; subtracting vmin 4 gives (3, 2, 1), so corner 0 is 3
    // and corner 2 is 1.
    EXPECT_EQ(b->TriangleVertex(1, 0), 3);
    EXPECT_EQ(b->TriangleVertex(1, 2), 1);
    // Vertex 0 of surface b is file vertex 4, so its x is 4.
    EXPECT_FLOAT_EQ(b->VertexX(0), 4);
    EXPECT_FLOAT_EQ(b->VertexZ(0), 2);
    // The raw stored z is -2 while VertexZ reports 2, which shows that storage negates z and the
    // accessor undoes it.
    EXPECT_FLOAT_EQ(b->vert_coords[2], -2);
    EXPECT_FLOAT_EQ(b->VertexNZ(0), 1);
    // The file's red of 0.5 reads back as 127.5, a 0 to 255 scale, while alpha stays at 0.25.
    EXPECT_NEAR(b->VertexRed(0), 127.5f, 1e-3);
    EXPECT_FLOAT_EQ(b->VertexAlpha(0), 0.25f);
    // Vertex 1 of b is file vertex 5: set 0 gives u = 5/8 and set 1 gives 1 - 5/8.
    EXPECT_FLOAT_EQ(b->VertexU(1, 0), 5.0f / 8);
    EXPECT_FLOAT_EQ(b->VertexV(1, 0), 0.5f); // v is not flipped
    EXPECT_FLOAT_EQ(b->VertexU(1, 1), 1.0f - 5.0f / 8);
    EXPECT_FLOAT_EQ(b->VertexV(1, 1), 0.75f);
}

// Consecutive TRIS chunks naming the same brush must merge into one surface.
TEST_F(ReaderB3DTest, TrisChunksOfOneBrushInARowFillOneSurface) {
    B3DWriter w;
    w.Header();
    w.Brushes({NamedBrush("only")});
    w.Node("n");
    w.Mesh(0);
    EightVertices(w);
    w.Tris(0, {0, 1, 2});
    // Together the two chunks touch vertices 0 to 7, so no vertex is trimmed and all eight stay.
    w.Tris(0, {5, 6, 7});
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->no_surfs, 1);
    EXPECT_EQ(mesh->surf_list[0]->no_tris, 2);
    EXPECT_EQ(mesh->surf_list[0]->no_verts, 8);
    // The MESH brush paints the entity.
    EXPECT_EQ(mesh->brush.name, "only");
}

TEST_F(ReaderB3DTest, ListsWithoutNormalsOrColoursTakeSmoothNormalsAndTheLastColour) {
    B3DWriter w;
    w.Header();
    w.Node("n");
    w.Mesh(-1);
    // No colours were read yet: black with alpha 0, not AddVertex's white.
    std::vector<B3DWriter::Vertex> quad(4);
    quad[1].x = 1;
    quad[2].x = 1;
    quad[2].y = 1;
    quad[3].y = 1;
    // Flags 0 and no texture coordinate sets, so the file holds only positions. The quad spans
    // (0,0)-(1,1) in the xy plane, so the smoothed normals must lie along z.
    w.Vrts(0, 0, 0, quad);
    w.Tris(-1, {0, 1, 2});
    w.Tris(-1, {0, 2, 3});
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->no_surfs, 1);
    Surface* s = mesh->surf_list[0];
    EXPECT_FLOAT_EQ(s->VertexAlpha(0), 0);
    EXPECT_FLOAT_EQ(s->VertexRed(0), 0);
    // Both triangles were in before the normals were smoothed: every corner has a unit normal along z.
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(std::fabs(s->VertexNZ(v)), 1, 1e-6) << v;
}

// Each NODE chunk's size decides which later chunks are its children. An End closes the innermost
// open node, and EndAll closes all the rest.
TEST_F(ReaderB3DTest, NodesNestByTheirSizes) {
    B3DWriter w;
    w.Header();
    // The root is scaled by 2, which the child translations below pick up.
    w.Node("root", 0, 0, 0, 2, 2, 2);
    w.Node("a", 1, 0, 0);
    w.Node("a1", 0, 1, 0);
    w.End();
    w.Node("a2", 0, 0, 1);
    w.End();
    w.End();
    w.Node("b");
    w.Node("b1");
    w.Node("b11", 0, 0, 5);
    w.Mesh(-1);
    w.End();
    w.EndAll();
    // A hand-made pivot, added to entity_list so that the count below includes it, stands at x 10
    // and serves as the parent of the loaded root.
    Pivot* parent = new Pivot();
    parent->AddParent(nullptr);
    Entity::entity_list.push_back(parent);
    parent->mat.grid[3][0] = 10;
    Mesh* root = Load(w.bytes, parent);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent, parent);
    ASSERT_EQ(root->CountChildren(), 2);
    Entity* a = root->GetChild(1);
    Entity* b = root->GetChild(2);
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(b->name, "b");
    ASSERT_EQ(a->CountChildren(), 2);
    EXPECT_EQ(a->GetChild(1)->name, "a1");
    EXPECT_EQ(a->GetChild(2)->name, "a2");
    ASSERT_EQ(b->CountChildren(), 1);
    // GetChild counts from 1, so this walks from b to b1 and then to b11.
    Entity* b11 = b->GetChild(1)->GetChild(1);
    ASSERT_NE(b11, nullptr);
    EXPECT_EQ(b11->name, "b11");
    // Plain nodes are meshes without surfaces; every one is listed.
    EXPECT_NE(dynamic_cast<Mesh*>(a), nullptr);
    // The seven nodes are root, a, a1, a2, b, b1 and b11.
    EXPECT_EQ(Entity::entity_list.size(), 8u); // seven nodes and the parent
    // World matrices are built from the parents': x = 10 + 2 * 1 for "a"; z of b11 = -(2 * 5).
    EXPECT_FLOAT_EQ(a->mat.grid[3][0], 12);
    EXPECT_FLOAT_EQ(b11->mat.grid[3][2], -10);
    // a2 sits at local z 1 under the root's scale 2 and comes out as -2 after the negation of z.
    EXPECT_FLOAT_EQ(a->GetChild(2)->mat.grid[3][2], -2);
}

TEST_F(ReaderB3DTest, NodeRotationGivesAnglesAndMatrix) {
    // A quarter turn about y: w = cos 45, y = sin 45.
    const float h = std::sqrt(0.5f);
    B3DWriter w;
    w.Header();
    // The arguments are the name, position (0,0,0), scale (1,1,1) and the quaternion (w, x, y, z)
    // = (h, 0, h, 0).
    w.Node("turned", 0, 0, 0, 1, 1, 1, h, 0, h, 0);
    w.Anim(0);
    w.EndAll();
    Mesh* m = Load(w.bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->qw, h);
    EXPECT_FLOAT_EQ(m->qy, h);
    // The angles come from (w, x, y, -z), the matrix from (-w, x, y, -z), as files of this kind expect.
    EXPECT_NEAR(m->ry, -90, 1e-3);
    EXPECT_NEAR(m->rx, 0, 1e-3);
    EXPECT_NEAR(m->mat.grid[0][0], 0, 1e-6);
    EXPECT_NEAR(m->mat.grid[0][2], -1, 1e-6);
    // Later moves of the entity keep the rotation.
    EXPECT_NEAR(m->rotmat.grid[0][2], m->mat.grid[0][2], 1e-6);
}

TEST_F(ReaderB3DTest, TexturesAndBrushes) {
    // Two images on disk whose names differ in case from the names the model file uses.
    dir.Write("Models/Skin.PNG", texfiles::PngBytes(2, 2, texfiles::Solid(2, 2, 1, 2, 3)));
    dir.Write("Models/glass.png", texfiles::PngBytes(2, 2, texfiles::Solid(2, 2, 4, 5, 6)));
    B3DWriter w;
    w.Header();
    B3DWriter::Tex skin;
    skin.file = "textures\\skin.png"; // next to the model, in another case
    // Read back as flags 1 and coords 1, so the 65536 part of these flags must not remain among
    // the texture's flags.
    skin.flags = 65536 + 1;
    // About pi/2 radians; the loaded texture angle must be exactly 90 degrees.
    skin.rotation = 1.5707963705062866f;
    skin.x_scale = 2;
    skin.y_pos = 0.5f;
    B3DWriter::Tex glass;
    glass.file = "Models\\Glass.png"; // as written, in another case
    glass.flags = 2;
    // One radian must become 57.2957763671875 degrees as a float.
    glass.rotation = 1;
    B3DWriter::Tex gone;
    gone.file = "gone.png";
    // No such file exists; its blend of 5 must still survive on the texture that stands in for it.
    gone.blend = 5;
    w.Texs({skin, glass, gone});
    // Slot 0 holds the skin texture and slot 1 stays empty.
    B3DWriter::Brus a = NamedBrush("a", {0, -1});
    a.blend = 1;
    B3DWriter::Brus b = NamedBrush("b", {1, 2});
    b.blend = 1;
    b.r = 0.5f;
    w.Brushes({a, b});
    w.Node("n");
    w.Mesh(-1);
    EightVertices(w);
    w.Tris(0, {0, 1, 2});
    w.Tris(1, {3, 4, 5});
    w.EndAll();
    dir.Write("Models/thing.b3d", w.bytes);
    CaptureStdout();
    // Upper case and backslashes are used on purpose; the loader must still find Models/thing.b3d.
    Mesh* mesh = LoadB3DFile("MODELS\\THING.B3D", nullptr);
    // The missing texture's name must be printed on stdout.
    EXPECT_NE(GetCapturedStdout().find("gone.png"), std::string::npos);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->no_surfs, 2);

    Brush* ba = mesh->surf_list[0]->brush;
    Brush* bb = mesh->surf_list[1]->brush;
    EXPECT_EQ(ba->no_texs, 2);
    ASSERT_NE(ba->tex[0], nullptr);
    EXPECT_EQ(ba->tex[1], nullptr);
    Texture* t0 = ba->tex[0];
    // The texture keeps the file name as it is spelled on disk, not as the model file spelled it.
    EXPECT_EQ(t0->file, "Models/Skin.PNG");
    EXPECT_EQ(t0->flags, 1);
    EXPECT_EQ(t0->coords, 1);
    EXPECT_EQ(t0->angle, 90.0f);
    EXPECT_FLOAT_EQ(t0->u_scale, 2);
    EXPECT_FLOAT_EQ(t0->v_pos, 0.5f);
    // The skin's flags of 1 carry no alpha, so brush a must not get the blended fx bit 32.
    EXPECT_EQ(ba->fx & 32, 0);

    ASSERT_NE(bb->tex[0], nullptr);
    EXPECT_EQ(bb->tex[0]->file, "Models/glass.png");
    EXPECT_EQ(bb->tex[0]->angle, 57.2957763671875f);
    // An alpha texture on a blend-1 brush draws blended.
    EXPECT_EQ(bb->fx & 32, 32);
    EXPECT_FLOAT_EQ(bb->red, 0.5f);
    // A texture that is not found stands in as its template, without an image.
    ASSERT_NE(bb->tex[1], nullptr);
    EXPECT_EQ(bb->tex[1]->file, "");
    EXPECT_EQ(bb->tex[1]->blend, 5);
    EXPECT_NE(std::find(Texture::tex_list.begin(), Texture::tex_list.end(), bb->tex[1]), Texture::tex_list.end());
}

/// A mesh node with a skin: two bones, each with weights for vertices 0 to 3 and keys; ANIM before the bones
/// or after them.
std::string Skinned(bool anim_first, int frames = 10) {
    B3DWriter w;
    w.Header();
    w.Node("body");
    w.Mesh(-1);
    EightVertices(w);
    w.Tris(-1, {0, 1, 2, 1, 3, 2});
    w.Tris(-1, {4, 5, 6}); // same brush, one surface
    // Vertices 5 to 7 with brush 7 make a second surface starting at vmin 5.
    w.Tris(7, {5, 6, 7});  // brush past the list: no paint
    w.End();
    if (anim_first) w.Anim(frames);
    // The loop writes three bone nodes, bone1 to bone3, placed at x = 1, 2 and 3.
    for (int bone = 1; bone <= 3; ++bone) {
        w.Node("bone" + std::to_string(bone), float(bone));
        const float weights[3] = {0.5f, 0.3f, 0.7f};
        // Vertex 0 gets a different weight from each bone, vertex 5 gets 0.5 from every bone, and
        // vertex 6 gets weight 0.
        w.Bone({{0, weights[bone - 1]}, {5, 0.5f}, {6, 0}});
        // k0 keeps its default frame 0; k5 is frame 5 with z 4.
        B3DWriter::Key k0, k5;
        k5.frame = 5;
        k5.p[2] = 4;
        // Chunk flag 1 writes position keys at frames 0 and 5, and flag 4 adds a rotation at frame
        // 5, so frame 5's flags must be 1 + 4.
        w.Keys(1, {k0, k5});
        w.Keys(4, {k5});
        w.End();
    }
    if (!anim_first) w.Anim(frames);
    w.EndAll();
    return w.bytes;
}

TEST_F(ReaderB3DTest, SkinWeightsKeepTheFourHeaviestWhereverTheAnimComes) {
    for (bool anim_first : {true, false}) {
        SCOPED_TRACE(anim_first ? "ANIM before the bones" : "ANIM after the bones");
        Mesh* mesh = Load(Skinned(anim_first));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(ModelFault(mesh), "");
        // An ANIM chunk before or after the bones must give the same result, with one sequence
        // running from frame 0 to frame 10.
        EXPECT_EQ(mesh->anim, 1);
        EXPECT_EQ(mesh->anim_seqs_first[0], 0);
        EXPECT_EQ(mesh->anim_seqs_last[0], 10);
        ASSERT_EQ(mesh->no_surfs, 2);
        ASSERT_EQ(mesh->anim_surf_list.size(), 2u);
        Surface* a = mesh->anim_surf_list[0];
        EXPECT_EQ(a->no_verts, mesh->surf_list[0]->no_verts);
        // Each animated surface starts as a copy of its static surface's coordinates.
        EXPECT_EQ(a->vert_coords, mesh->surf_list[0]->vert_coords);
        // Vertex 0: weights 0.5 (bone 1), 0.3 (bone 2), 0.7 (bone 3), sorted heaviest first.
        EXPECT_EQ(a->vert_bone1_no[0], 3);
        EXPECT_FLOAT_EQ(a->vert_weight1[0], 0.7f);
        EXPECT_EQ(a->vert_bone2_no[0], 1);
        EXPECT_EQ(a->vert_bone3_no[0], 2);
        EXPECT_FLOAT_EQ(a->vert_weight3[0], 0.3f);
        // Only three bones carry weights, so the fourth slot stays bone 0 with weight 0.
        EXPECT_EQ(a->vert_bone4_no[0], 0);
        EXPECT_FLOAT_EQ(a->vert_weight4[0], 0);
        // Vertex 5 lies in both surfaces (0 to 6, and 5 to 7 at 0): equal weights keep the file's order.
        Surface* b = mesh->anim_surf_list[1];
        EXPECT_EQ(b->vmin, 5);
        for (auto [s, v] : {std::pair{a, 5}, std::pair{b, 0}}) {
            EXPECT_EQ(s->vert_bone1_no[v], 1);
            EXPECT_EQ(s->vert_bone2_no[v], 2);
            EXPECT_EQ(s->vert_bone3_no[v], 3);
            EXPECT_FLOAT_EQ(s->vert_weight3[v], 0.5f);
        }
        // A zero weight is dropped.
        EXPECT_EQ(a->vert_bone1_no[6], 0);
        // The three bones are kept in file order with their keys: frame 5 has a position and a rotation.
        ASSERT_EQ(mesh->bones.size(), 3u);
        for (int n = 0; n < 3; ++n) {
            Bone* bone = mesh->bones[size_t(n)];
            ASSERT_NE(bone, nullptr);
            EXPECT_EQ(bone->class_name, "Bone");
            EXPECT_EQ(bone->name, "bone" + std::to_string(n + 1));
            ASSERT_NE(bone->keys, nullptr);
            EXPECT_EQ(bone->keys->frames, 10);
            EXPECT_EQ(bone->keys->flags[0], 1);
            EXPECT_EQ(bone->keys->flags[5], 1 + 4);
            EXPECT_FLOAT_EQ(bone->keys->pz[5], -4); // z negated
        }
        // Bones must also be reachable as named children of the mesh.
        EXPECT_EQ(mesh->FindChild("bone2"), mesh->bones[1]);
        // Freed before the next iteration loads the other ordering.
        mesh->FreeEntity();
    }
}

TEST_F(ReaderB3DTest, NodesKeepTheirPlaceWhenTheirMatricesAreBuiltAgain) {
    // An arm 3 in front of a body at z 4, turned a quarter about y, with a triangle of its own.
    const float h = std::sqrt(0.5f);
    B3DWriter w;
    w.Header();
    w.Node("body", 1, 2, 4);
    w.Mesh(-1);
    EightVertices(w);
    w.Tris(-1, {0, 1, 2});
    // The arm is at local z 3 with scale (1, 2, 1) and a quarter turn about y, nested inside the
    // body node.
    w.Node("arm", 0, 0, 3, 1, 2, 1, h, 0, h, 0);
    w.Mesh(-1);
    EightVertices(w);
    w.Tris(-1, {0, 1, 2});
    w.EndAll();
    Mesh* body = Load(w.bytes);
    ASSERT_NE(body, nullptr);
    Entity* arm = body->FindChild("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_FLOAT_EQ(body->EntityZ(), 4);
    EXPECT_FLOAT_EQ(body->EntityZ(true), 4);
    EXPECT_FLOAT_EQ(arm->EntityZ(), 3);
    // World z is 4 + 3 = 7, because the body is unscaled and unturned.
    EXPECT_FLOAT_EQ(arm->EntityZ(true), 7);
    const Matrix body_mat = body->mat, arm_mat = arm->mat;
    // Each change leaves the values as they were but makes the entities' matrices be built again;
    // both matrices and the arm's world z must come out unchanged.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"move by nothing", [&] { body->MoveEntity(0, 0, 0); }},
        {"turn by nothing", [&] { body->TurnEntity(0, 0, 0); }},
        {"scale to the same", [&] { body->ScaleEntity(1, 1, 1); }},
        {"arm moved by nothing", [&] { arm->MoveEntity(0, 0, 0); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_NEAR(body->mat.grid[i][j], body_mat.grid[i][j], 1e-5) << i << "," << j;
                EXPECT_NEAR(arm->mat.grid[i][j], arm_mat.grid[i][j], 1e-5) << i << "," << j;
            }
        EXPECT_NEAR(arm->EntityZ(true), 7, 1e-5);
    }
}

TEST_F(ReaderB3DTest, VertexRangesStartAboveEveryVertexNumber) {
    // A list longer than any small starting value, used only at its end.
    constexpr int kCount = 1070003;
    B3DWriter w;
    w.bytes.reserve(size_t(kCount) * 12 + 256);
    w.Header();
    w.Node("long");
    w.Mesh(-1);
    // VRTS is written by hand. Its header is flags 0, zero sets and set size 0, followed by kCount
    // - 3 zeroed 12-byte positions and then three positions: (0,0,0), (1,0,0) and (0,1,0).
    w.Begin("VRTS");
    w.Ints({0, 0, 0});
    w.bytes.append(size_t(kCount - 3) * 12, '\0');
    w.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.End();
    // The one triangle uses only the last three vertices, so trimming must leave three with vmin
    // kCount - 3.
    w.Tris(-1, {kCount - 3, kCount - 2, kCount - 1});
    w.EndAll();
    // Loaded straight from memory under a given name, without a file.
    Mesh* mesh = LoadB3DBytes(w.bytes, "long.b3d", nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->no_surfs, 1);
    const Surface* s = mesh->surf_list[0];
    EXPECT_EQ(s->no_verts, 3);
    EXPECT_EQ(s->no_tris, 1);
    EXPECT_EQ(s->vmin, kCount - 3);
    // The third kept vertex is (0, 1, 0).
    EXPECT_FLOAT_EQ(s->VertexY(2), 1);
}

TEST_F(ReaderB3DTest, EmptyTrisChunksGiveEmptySurfaces) {
    // Many empty chunks of alternating brushes after a long list: each is a surface holding nothing.
    constexpr int kVerts = 4000, kChunks = 2000;
    B3DWriter w;
    w.Header();
    w.Brushes({NamedBrush("a"), NamedBrush("b")});
    w.Node("empty");
    w.Mesh(-1);
    std::vector<B3DWriter::Vertex> verts(kVerts);
    // Four thousand zeroed vertices that no triangle uses until the last chunk.
    w.Vrts(1, 0, 0, verts);
    for (int i = 0; i < kChunks; ++i)
        w.Tris(i % 2, {});
    w.Tris(0, {0, 1, 2});
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->no_surfs, kChunks + 1);
    size_t held = 0;
    for (const Surface* s : mesh->surf_list)
        held += s->vert_coords.size();
    // Three vertices times three floats; the empty surfaces hold no coordinates at all.
    EXPECT_EQ(held, 9u); // the last surface's three vertices
    EXPECT_EQ(mesh->surf_list.back()->no_verts, 3);
    EXPECT_EQ(mesh->surf_list[0]->no_verts, 0);
}

TEST_F(ReaderB3DTest, KeyChunksOfOneFrameCombineTheirKinds) {
    B3DWriter w;
    w.Header();
    w.Node("body");
    w.Mesh(-1);
    EightVertices(w);
    w.Tris(-1, {0, 1, 2});
    w.Node("bone");
    w.Bone({{0, 1}});
    B3DWriter::Key k1, k2;
    k1.frame = 1;
    k2.frame = 2;
    w.Keys(1, {k1});
    // Key chunks that name the same frame must combine their kind bits rather than replace them.
    w.Keys(1, {k1});  // a second position chunk: still a position
    w.Keys(4, {k1});  // plus a rotation
    w.Keys(-1, {k2}); // every bit set, twice: no overflow, the three kinds
    w.Keys(-1, {k2});
    w.End();
    w.Anim(3);
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->bones.size(), 1u);
    const AnimationKeys* keys = mesh->bones[0]->keys;
    ASSERT_NE(keys, nullptr);
    // No key names frame 0, so its flags stay 0.
    EXPECT_EQ(keys->flags[0], 0);
    EXPECT_EQ(keys->flags[1], 1 + 4);
    // An all-bits flag word must give only the three known kinds, 1, 2 and 4, however often it
    // repeats.
    EXPECT_EQ(keys->flags[2], 1 + 2 + 4);
}

TEST_F(ReaderB3DTest, KeyStorageIsBoundedByTheKeysTheFileHolds) {
    // Bones of a long animation with hardly any keys: what they ask for is out of all proportion to the file.
    auto file = [](int bones, int frames) {
        B3DWriter w;
        w.Header();
        w.Node("body");
        w.Mesh(-1);
        EightVertices(w);
        w.Tris(-1, {0, 1, 2});
        w.Anim(frames);
        for (int b = 0; b < bones; ++b) {
            w.Node("bone" + std::to_string(b));
            w.Bone({{0, 1}});
            B3DWriter::Key k;
            k.frame = frames;
            w.Keys(1, {k});
            w.End();
        }
        w.EndAll();
        return w.bytes;
    };
    // Two bones with a million frames each but one key apiece must be refused.
    EXPECT_EQ(Load(file(2, 1000000)), nullptr);
    // Sparse keys over a fair animation are kept.
    Mesh* fair = Load(file(20, 2000));
    ASSERT_NE(fair, nullptr);
    ASSERT_EQ(fair->bones.size(), 20u);
    EXPECT_EQ(fair->bones[19]->keys->frames, 2000);
    // Index 2000 is valid for 2000 frames, so the key arrays hold frames + 1 entries.
    EXPECT_EQ(fair->bones[19]->keys->flags[2000], 1);
}

TEST_F(ReaderB3DTest, UnknownChunksArePassedOverByteByByte) {
    B3DWriter w;
    w.Header();
    w.Begin("XTRA");
    // Unknown tags with arbitrary contents must be skipped whole, and the node that follows must
    // still load.
    w.Raw("some bytes that are nothing");
    w.End();
    w.Begin("PHYS");
    w.Ints({1, 2, 3});
    w.End();
    w.Node("after");
    w.Mesh(-1);
    EightVertices(w);
    w.Tris(-1, {0, 1, 2});
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, "after");
    EXPECT_EQ(mesh->no_surfs, 1);
}

TEST_F(ReaderB3DTest, LoadsAreIndependentAndGoThroughTheMeshLoaders) {
    dir.Write("twice.b3d", Skinned(true));
    Mesh* a = LoadB3DFile("twice.b3d", nullptr);
    // A second load of the same file through the animated mesh loader must give its own surfaces.
    Entity* b = Mesh::LoadAnimMesh("twice.b3d", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Mesh* mb = dynamic_cast<Mesh*>(b);
    ASSERT_NE(mb, nullptr);
    ASSERT_EQ(mb->no_surfs, a->no_surfs);
    EXPECT_NE(mb->surf_list[0], a->surf_list[0]);
    EXPECT_EQ(mb->surf_list[0]->vert_coords, a->surf_list[0]->vert_coords);
    EXPECT_NE(mb->anim_surf_list[0], a->anim_surf_list[0]);
    // Freeing the first model must not touch the second. That model's first surface holds 7
    // vertices because its triangles span vertices 0 to 6.
    a->FreeEntity();
    EXPECT_EQ(mb->surf_list[0]->no_verts, 7);
    // One static mesh through the collapsing loader.
    Entity* flat = Mesh::LoadMesh("twice.b3d", nullptr);
    ASSERT_NE(dynamic_cast<Mesh*>(flat), nullptr);
    EXPECT_EQ(static_cast<Mesh*>(flat)->anim, 0);
}

TEST_F(ReaderB3DTest, TrimVertsKeepsTheUsedRange) {
    // Six vertices at x = 0 to 5, with one triangle on 2, 3 and 4 and the range set by hand.
    Surface* s = Surface::NewSurface();
    for (int i = 0; i < 6; ++i)
        s->AddVertex(float(i), 0, 0);
    s->AddTriangle(2, 3, 4);
    s->vmin = 2;
    s->vmax = 4;
    TrimVerts(s);
    EXPECT_EQ(s->no_verts, 3);
    EXPECT_FLOAT_EQ(s->VertexX(0), 2);
    // Corner 2 was vertex 4; after vertices 2 to 4 become 0 to 2, it is 2.
    EXPECT_EQ(s->TriangleVertex(0, 2), 2);
    EXPECT_EQ(s->vmin, 2); // left as it was
    // Without triangles, or with a range outside the vertices, nothing changes.
    Surface* empty = Surface::NewSurface();
    empty->AddVertex(0, 0, 0);
    empty->vmin = 5;
    TrimVerts(empty);
    EXPECT_EQ(empty->no_verts, 1);
    // A vmax past the last vertex must leave the surface as it was.
    s->vmax = 40;
    TrimVerts(s);
    EXPECT_EQ(s->no_verts, 3);
    delete s;
    delete empty;
}

/// bytes cut to n, with the header's size made to fit, so only the chunks show the cut.
std::string CutQuietly(const std::string& bytes, size_t n) {
    ByteWriter w;
    w.bytes = bytes.substr(0, n);
    if (n >= 8) w.PatchI32(4, static_cast<int32_t>(n - 8));
    return w.bytes;
}

/// A header, a mesh node and raw chunk bytes inside it.
std::string MeshWith(const std::function<void(B3DWriter&)>& body) {
    B3DWriter w;
    w.Header();
    w.Node("n");
    w.Mesh(-1);
    body(w);
    w.EndAll();
    return w.bytes;
}

TEST_F(ReaderB3DTest, DamagedFilesGiveNoMeshOrASoundOne) {
    const std::string good = Skinned(true);
    // Offset of the VRTS tag; the cuts below are measured from it.
    const size_t vrts_at = good.find("VRTS");
    std::string deep;
    {
        // One hundred fifty nodes, each nested in the one before, closed only by EndAll.
        B3DWriter w;
        w.Header();
        for (int i = 0; i < 150; ++i)
            w.Node("d");
        w.EndAll();
        deep = w.bytes;
    }
    // mesh says whether a loaded mesh is expected; damage says whether a debug-log line is
    // expected.
    struct Case {
        const char* name;
        std::string bytes;
        bool mesh;
        bool damage = true; // expects a debug-log line
    } cases[] = {
        {"empty file", "", false},
        {"shorter than a header", "BB3D\1\0", false},
        {"no tag at all", std::string(64, 'x'), false},
        {"cut at a quarter", good.substr(0, good.size() / 4), false},
        {"cut in the middle", good.substr(0, good.size() / 2), false},
        {"cut one byte short", good.substr(0, good.size() - 1), false},
        {"cut inside the vertex list", CutQuietly(good, vrts_at + 8 + 12 + 30), false},
        {"cut inside a chunk header", CutQuietly(good, vrts_at + 5), false},
        {"node name runs to the end", CutQuietly(good, good.find("bone1") + 3), false},
        {"huge texture coordinate sets", MeshWith([](B3DWriter& w) {
             w.Begin("VRTS");
             // Flags 0, then a set count and a set size that are both the largest int.
             w.Ints({0, 0x7fffffff, 0x7fffffff});
             w.Floats({1, 2, 3});
             w.End();
         }),
         false},
        {"negative texture coordinate sets", MeshWith([](B3DWriter& w) {
             w.Begin("VRTS");
             // A set count of -1, with two floats per set.
             w.Ints({0, -1, 2});
             w.Floats({1, 2, 3});
             w.End();
         }),
         false},
        {"many sets of no floats", MeshWith([](B3DWriter& w) {
             w.Begin("VRTS");
             // A huge set count but zero floats per set, so the nine floats are three plain
             // vertices. This case expects a mesh and no log line.
             w.Ints({0, 0x7fffffff, 0});
             w.Floats({1, 2, 3, 4, 5, 6, 7, 8, 9});
             w.End();
             w.Tris(-1, {0, 1, 2});
         }),
         true, false},
        {"brush texture count past the file", MeshWith([](B3DWriter& w) {
             w.Begin("BRUS");
             // Claims 2^30 textures for the one brush.
             w.Ints({1 << 30});
             w.Str("b");
             w.Floats({1, 1, 1, 1, 0});
             w.End();
         }),
         false},
        {"negative brush texture count", MeshWith([](B3DWriter& w) {
             w.Begin("BRUS");
             w.Ints({-4});
             w.End();
         }),
         false},
        {"triangles past the vertex list", MeshWith([](B3DWriter& w) {
             EightVertices(w);
             // Triangles that refer to vertex 8, to -1 and to the largest int, while only vertices
             // 0 to 7 exist.
             w.Tris(-1, {0, 1, 2, 0, 1, 8, -1, 2, 3, 0x7fffffff, 0, 1});
         }),
         true},
        {"triangles before any vertices", MeshWith([](B3DWriter& w) {
             // A TRIS chunk with no VRTS before it.
             w.Tris(-1, {0, 1, 2});
         }),
         true},
        {"brush numbers past the list", MeshWith([](B3DWriter& w) {
             EightVertices(w);
             // Brush 99 with no BRUS chunk at all.
             w.Tris(99, {0, 1, 2});
         }),
         true},
        {"texture numbers past the table", MeshWith([](B3DWriter& w) {
             // Texture indices 3 and the largest int with no TEXS chunk.
             w.Brushes({NamedBrush("b", {3, 0x7fffffff})});
             EightVertices(w);
             w.Tris(0, {0, 1, 2});
         }),
         true},
        {"nine textures in a brush", MeshWith([](B3DWriter& w) {
             w.Brushes({NamedBrush("b", {-1, -1, -1, -1, -1, -1, -1, -1, -1})});
             EightVertices(w);
             w.Tris(0, {0, 1, 2});
         }),
         true},
        {"huge frame count", MeshWith([](B3DWriter& w) {
             EightVertices(w);
             w.Tris(-1, {0, 1, 2});
             w.Anim(0x7fffffff);
         }),
         true},
        {"negative frame count", MeshWith([](B3DWriter& w) {
             EightVertices(w);
             w.Tris(-1, {0, 1, 2});
             w.Anim(-5);
         }),
         true},
        {"weights of vertices that do not exist", MeshWith([](B3DWriter& w) {
             EightVertices(w);
             w.Tris(-1, {0, 1, 2});
             w.Anim(3);
             w.Node("b");
             // Vertices -1 and 900 do not exist, and 1e30 is an extreme weight. The keys name
             // frame 40 against an animation of 3 frames, with flag 7.
             w.Bone({{-1, 1}, {900, 1}, {1, 1e30f}});
             B3DWriter::Key k;
             k.frame = 40;
             w.Keys(7, {k});
             w.End();
         }),
         true},
        {"keys of a node that is no bone", MeshWith([](B3DWriter& w) {
             EightVertices(w);
             w.Tris(-1, {0, 1, 2});
             B3DWriter::Key k;
             // KEYS placed straight in the mesh node, with no BONE.
             w.Keys(7, {k});
         }),
         true},
        {"node sizes past the file and negative",
         [] {
             B3DWriter w;
             w.Header();
             w.Node("a");
             w.Node("b");
             w.End();
             w.End();
             // Offset 4 past each tag is its size field: the first node claims the largest int and
             // the last claims -20.
             w.PatchI32(w.bytes.find("NODE") + 4, 0x7fffffff);
             w.PatchI32(w.bytes.rfind("NODE") + 4, -20);
             w.End();
             return w.bytes;
         }(),
         true},
        {"nodes nested too deep", deep, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that each case is judged by its own log lines only.
        log_lines.clear();
        Mesh* mesh = Load(c.bytes);
        if (!c.mesh) {
            EXPECT_EQ(mesh, nullptr);
            // Nothing of a refused file stays in the world.
            EXPECT_EQ(Entity::entity_list.size(), 0u);
        } else {
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(ModelFault(mesh), "");
            mesh->FreeEntity();
        }
        if (c.damage) {
            EXPECT_FALSE(log_lines.empty()) << "no debug-log line";
        }
    }
}

TEST_F(ReaderB3DTest, AMissingFileGivesNoMesh) {
    CaptureStdout();
    EXPECT_EQ(LoadB3DFile("models\\none.b3d", nullptr), nullptr);
    // The message must show the path with its backslashes turned into slashes.
    EXPECT_EQ(GetCapturedStdout(), "Error: Can't Find Resource File: models/none.b3d\n");
    // The expected folder is the directory part of the requested path.
    EXPECT_EQ(File::resource_folder, "models");
}

} // namespace

namespace {
/// A triangle skinned wholly to one bone whose position keys run from z 0 at frame 0 to z 5 at frame 10.
std::string SlidingBone() {
    B3DWriter w;
    w.Header();
    w.Node("body");
    w.Mesh(-1);
    std::vector<B3DWriter::Vertex> verts(3);
    verts[1].x = 1;
    verts[2].y = 1;
    w.Vrts(0, 0, 0, verts);
    w.Tris(-1, {0, 1, 2});
    w.End();
    w.Anim(10);
    w.Node("slider");
    // All three vertices hang wholly on the one bone.
    w.Bone({{0, 1}, {1, 1}, {2, 1}});
    B3DWriter::Key k0, k10;
    k10.frame = 10;
    k10.p[2] = 5;
    // Position keys at z 0 on frame 0 and z 5 on frame 10, so frame f should pose at z = f / 2.
    w.Keys(1, {k0, k10});
    w.End();
    w.EndAll();
    return w.bytes;
}
} // namespace

TEST_F(ReaderB3DTest, SkinnedModelAnimatesThroughTheWorldUpdate) {
    Mesh* mesh = Load(SlidingBone());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->bones.size(), 1u);
    mesh->Animate(3, 1, 0, 0); // play once
    for (int update = 1; update <= 12; ++update) {
        // The frame is read before the update that poses the mesh from it.
        const float frame = mesh->anim_time;
        Global::UpdateWorld(1);
        // The pose is taken before the time advances; the once mode stops on the last frame.
        const float api_z = 5 * std::min(frame, 10.0f) / 10;
        const Surface* posed = mesh->anim_surf_list[0];
        for (int v = 0; v < 3; ++v)
            EXPECT_NEAR(-posed->vert_coords[3 * v + 2], api_z, 1e-4) << "update " << update << " vertex " << v;
        // Index 3 is the x of vertex 1, which a z-only slide must not move.
        EXPECT_NEAR(posed->vert_coords[3], 1, 1e-5); // x of vertex 1 unchanged
    }
    EXPECT_EQ(mesh->anim_render, 1);
    mesh->FreeEntity();
}

// A bone under a bone keeps its own rest matrix when it is hung: vertices on the elbow of a bent arm land where
// the posing rules put them, at rest and turned.
TEST_F(ReaderB3DTest, BonesUnderBonesSkinFromTheirOwnRestMatrices) {
    Mesh* mesh = Load(bent_arm::File());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->bones.size(), 2u);
    // The second bone must hang under the first, resting at x 3 with an inverse rest translation
    // of -3.
    EXPECT_EQ(mesh->bones[1]->parent, mesh->bones[0]);
    EXPECT_NEAR(mesh->bones[1]->mat.grid[3][0], 3, 1e-6);
    EXPECT_NEAR(mesh->bones[1]->inv_mat.grid[3][0], -3, 1e-6);
    for (int frame = 0; frame < 2; ++frame) {
        // Frame 0 is the rest pose and frame 1 the turned one; kPosed holds the expected x and y
        // for each.
        mesh->SetAnimTime(float(frame), 0);
        const Surface* posed = mesh->anim_surf_list[0];
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(posed->vert_coords[3 * v], bent_arm::kPosed[frame][v][0], 1e-5) << frame << " " << v;
            EXPECT_NEAR(posed->vert_coords[3 * v + 1], bent_arm::kPosed[frame][v][1], 1e-5) << frame << " " << v;
            EXPECT_NEAR(posed->vert_coords[3 * v + 2], 0, 1e-5) << frame << " " << v;
        }
    }
    mesh->FreeEntity();
}

// Vertex and triangle chunks end where the next tag begins: a size that claims too little or too much only sizes
// the arrays, and the model is the same.
TEST_F(ReaderB3DTest, VertexAndTriangleListsIgnoreTheSizesTheyClaim) {
    const std::string good = Skinned(true);
    Mesh* expected = Load(good);
    ASSERT_NE(expected, nullptr);
    // A size of 0, one that is too small, and the largest int all must yield the same model.
    for (int32_t size : {0, 12, 0x7fffffff}) {
        SCOPED_TRACE(size);
        std::string bytes = good;
        // Each size field of VRTS and TRIS is overwritten byte by byte, least significant first.
        // The search then resumes 4 bytes past the tag.
        for (const char* tag : {"VRTS", "TRIS"})
            for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 4))
                for (int i = 0; i < 4; ++i)
                    bytes[at + 4 + i] = static_cast<char>(static_cast<uint32_t>(size) >> (8 * i));
        Mesh* mesh = Load(bytes);
        ASSERT_NE(mesh, nullptr);
        // Every surface array must match the load of the untouched file.
        ASSERT_EQ(mesh->surf_list.size(), expected->surf_list.size());
        for (size_t s = 0; s < mesh->surf_list.size(); ++s) {
            const Surface* a = mesh->surf_list[s];
            const Surface* b = expected->surf_list[s];
            EXPECT_EQ(a->no_verts, b->no_verts);
            EXPECT_EQ(a->no_tris, b->no_tris);
            EXPECT_EQ(a->tris, b->tris);
            EXPECT_EQ(a->vert_coords, b->vert_coords);
            EXPECT_EQ(a->vert_norm, b->vert_norm);
            EXPECT_EQ(a->vert_col, b->vert_col);
            EXPECT_EQ(a->vert_tex_coords0, b->vert_tex_coords0);
            EXPECT_EQ(a->vert_tex_coords1, b->vert_tex_coords1);
        }
        mesh->FreeEntity();
    }
    expected->FreeEntity();
}
