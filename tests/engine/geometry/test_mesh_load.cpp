/*
 * Tests model loading, hierarchy collapsing and mesh repeating against the engine's mesh code. The
 * fixture swaps the model readers for recorders that log into the shared last_read, so a test can
 * see which reader a file name chose and which parent it was handed. ReadHierarchy builds a small
 * tree with known positions and brushes, so the merged surfaces can be checked vertex by vertex.
 * The RepeatMesh tests check that repeats share their source's surfaces and baked animation
 * frames. They also check that freeing a source or a subtree destroys only the surfaces it owns
 * and clears every record that named them.
 */
#include "MeshTestHelpers.h"
#include "engine/collision/MeshCollider.h"
#include "engine/geometry/MeshLoad.h"
#include "engine/readers/ModelReaders.h"
#include "support/EngineFixture.h"
#include "support/MD2Writer.h"
#include "support/TempDir.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the test readers were asked for, and what the hierarchy reader builds.
struct ReaderLog {
    // Name of the last reader that ran; the empty default shows that no reader has run yet.
    const char* reader = "";
    // Parent the last reader was given, which shows whether the loader passes the caller's parent
    // through or loads under none.
    Entity* parent = nullptr;
    // Number of reader calls since the last SetUp.
    int calls = 0;
};
// Shared by every reader below and reset in SetUp, so one test's reads never show up in the next.
ReaderLog last_read;

// Logs the reader and parent, then returns a fresh empty mesh under that parent so the loader
// always has a model to work on.
Mesh* Record(const char* reader, const std::string&, Entity* parent) {
    last_read.reader = reader;
    last_read.parent = parent;
    ++last_read.calls;
    return Mesh::CreateMesh(parent);
}

// A root mesh at x 10 holding one white triangle, with a child mesh at local y 5 (white), a child mesh with a red
// brush and a pivot that holds a white mesh of its own.
Mesh* ReadHierarchy(const std::string&, Entity* parent) {
    last_read.reader = "hierarchy";
    last_read.parent = parent;
    ++last_read.calls;
    Mesh* root = Mesh::CreateMesh(parent);
    root->PositionEntity(10, 0, 0);
    AddTriangles(root, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    Mesh* up = Mesh::CreateMesh(root);
    up->PositionEntity(0, 5, 0);
    AddTriangles(up, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // The brush only lives until this function returns, and it colours just this mesh's triangles,
    // so the collapse has to keep it apart as a second surface.
    std::unique_ptr<Brush> red(Brush::CreateBrush(255, 0, 0));
    Mesh* tinted = Mesh::CreateMesh(root);
    AddTriangles(tinted, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, red.get());
    // The pivot carries no geometry of its own; it shifts the mesh below it to local z 2 and shows
    // that collapsing walks through non-mesh nodes.
    Pivot* holder = Pivot::CreatePivot(root);
    holder->PositionEntity(0, 0, 2);
    Mesh* deep = Mesh::CreateMesh(holder);
    AddTriangles(deep, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    return root;
}

// Yields no model, as a reader does when it cannot produce one.
Mesh* ReadNothing(const std::string&, Entity*) {
    return nullptr;
}

class MeshLoadTest : public EngineTest {
protected:
    // The base setup runs first, then the log is cleared and all four readers are replaced, in the
    // order b3d, 3ds, x, md2, each with a recorder that names itself.
    void SetUp() override {
        EngineTest::SetUp();
        last_read = {};
        ModelReaders() = {[](const std::string& f, Entity* p) { return Record("b3d", f, p); },
                          [](const std::string& f, Entity* p) { return Record("3ds", f, p); },
                          [](const std::string& f, Entity* p) { return Record("x", f, p); },
                          [](const std::string& f, Entity* p) { return Record("md2", f, p); }};
    }
};

// Traced cases: "gun.x" goes to the b3d reader when animated but to the x reader when static,
// while "gun.X" and "map.3DS" use b3d both ways, so extensions match only in lower case. A bare
// "x" or an empty name also falls back to b3d.
TEST_F(MeshLoadTest, ReadersAreChosenByCaseSensitiveExtension) {
    struct Case {
        const char* file;
        const char* anim_reader;
        const char* static_reader;
    };
    const Case cases[] = {
        {"map.3ds", "3ds", "3ds"}, {"map.3DS", "b3d", "b3d"}, {"guy.md2", "md2", "md2"}, {"gun.x", "b3d", "x"},
        {"gun.X", "b3d", "b3d"},   {"guy.b3d", "b3d", "b3d"}, {"x", "b3d", "b3d"},       {"", "b3d", "b3d"},
    };
    Pivot* parent = Pivot::CreatePivot();
    for (const Case& c : cases) {
        Mesh::LoadAnimMesh(c.file, parent);
        // The animated load hands the caller's parent to every reader it picks.
        EXPECT_STREQ(last_read.reader, c.anim_reader) << c.file;
        EXPECT_EQ(last_read.parent, parent) << c.file;
        Mesh::LoadMesh(c.file, parent);
        EXPECT_STREQ(last_read.reader, c.static_reader) << c.file;
        // Only the readers that build one mesh themselves see the parent; the others load under no parent.
        const bool direct = std::string(c.static_reader) == "3ds" || std::string(c.static_reader) == "x";
        EXPECT_EQ(last_read.parent, direct ? parent : nullptr) << c.file;
    }
}

// Traced numbers: root vertices sit at x 10, the child's at x 10, y 5, the pivot's mesh at x 10, z
// 2, and the red triangle at x 10 to 11. The parent's z 100 moves only the new mesh, not its
// merged vertices, and all x values fall between 10 and 11, so the width is 1.
TEST_F(MeshLoadTest, LoadMeshFlattensTheHierarchyInWorldSpace) {
    ModelReaders().b3d = ReadHierarchy;
    Pivot* parent = Pivot::CreatePivot();
    parent->PositionEntity(0, 0, 100);
    Entity* loaded = Mesh::LoadMesh("model.b3d", parent);
    Mesh* m = dynamic_cast<Mesh*>(loaded);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->class_name, "Mesh");
    EXPECT_EQ(m->hide, 0);
    EXPECT_EQ(m->GetParent(), parent);
    EXPECT_FLOAT_EQ(m->EntityZ(true), 100);
    // The temporary hierarchy is gone: only the parent and the new mesh remain.
    EXPECT_EQ(Entity::entity_list.size(), 2u);
    EXPECT_EQ(Entity::entity_list.back(), m);

    // One surface per brush: the three white meshes merge into surface 1 and the red mesh stays in
    // surface 2.
    ASSERT_EQ(m->CountSurfaces(), 2);
    const Surface* white = m->GetSurface(1);
    const Surface* red = m->GetSurface(2);
    // Three meshes of three vertices each give 9, with root at 0 to 2, up at 3 to 5 and the
    // pivot's mesh at 6 to 8, so the third triangle starts at vertex 6.
    EXPECT_EQ(white->CountVertices(), 9) << "root, the child at y 5 and the pivot's mesh, merged";
    EXPECT_EQ(white->CountTriangles(), 3);
    EXPECT_EQ(red->CountVertices(), 3);
    // Depth first, each node before its children: root, up, (tinted), holder's mesh.
    EXPECT_FLOAT_EQ(white->VertexX(0), 10);
    EXPECT_FLOAT_EQ(white->VertexY(3), 5);
    EXPECT_FLOAT_EQ(white->VertexX(3), 10);
    EXPECT_FLOAT_EQ(white->VertexZ(6), 2);
    EXPECT_EQ(white->TriangleVertex(2, 0), 6);
    EXPECT_FLOAT_EQ(red->VertexX(2), 11);
    EXPECT_NEAR(red->brush->red, 1, 1e-6);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 1);
}

// Writes a one-triangle MD2 file to disk and reads it with the engine's MD2 reader, then checks
// that the static load keeps one frame only.
TEST_F(MeshLoadTest, LoadMeshOfAVertexAnimatedModelKeepsItsFirstFrame) {
    TempDir dir{true};
    dir.Write("model.md2", MD2Triangle().Bytes());
    ModelReaders().md2 = LoadMD2File;
    Mesh* m = dynamic_cast<Mesh*>(Mesh::LoadMesh("model.md2"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->CountSurfaces(), 1);
    const Surface* s = m->GetSurface(1);
    EXPECT_EQ(s->CountTriangles(), 1);
    ASSERT_EQ(s->CountVertices(), 3);
    // Frame 0, not frame 1 one higher.
    EXPECT_FLOAT_EQ(s->VertexX(1), 1);
    EXPECT_FLOAT_EQ(s->VertexY(2), 1);
    EXPECT_FLOAT_EQ(s->VertexU(1), 0.25f);
    // 9 floats are 3 vertices times 3 coordinates, so no second frame's coordinates are kept.
    EXPECT_EQ(s->vert_coords.size(), 9u);
}

// Both the b3d and 3ds readers yield nothing, so LoadMesh and LoadAnimMesh must return null, log
// the file name and leave no entity behind.
TEST_F(MeshLoadTest, LoadMeshPassesAMissingModelThrough) {
    ModelReaders().b3d = ReadNothing;
    ModelReaders().three_ds = ReadNothing;
    EXPECT_EQ(Mesh::LoadMesh("missing.b3d"), nullptr);
    EXPECT_TRUE(Logged("LoadMesh: 'missing.b3d' gave no model"));
    EXPECT_EQ(Mesh::LoadMesh("missing.3ds"), nullptr);
    EXPECT_EQ(Mesh::LoadAnimMesh("missing.b3d"), nullptr);
    EXPECT_TRUE(Entity::entity_list.empty());
}

TEST_F(MeshLoadTest, TheEngineReadersGiveNothingForMissingFiles) {
    // Puts the engine's own readers back in place of the recorders, so these files are really
    // looked for and not found.
    ResetModelReaders();
    EXPECT_EQ(Mesh::LoadAnimMesh("a.b3d"), nullptr);
    EXPECT_EQ(Mesh::LoadMesh("a.x"), nullptr);
    EXPECT_EQ(Mesh::LoadAnimMesh("a.md2"), nullptr);
    EXPECT_TRUE(Entity::entity_list.empty());
}

// CollapseAnimMesh with no destination builds a new mesh that has no parent and no class name.
// entity_list keeps its size while the source tree still exists, so the new mesh is not added to
// it.
TEST_F(MeshLoadTest, CollapseWithoutDestinationMakesAnUnattachedMesh) {
    Mesh* root = ReadHierarchy("", nullptr);
    const size_t before = Entity::entity_list.size();
    Mesh* flat = root->CollapseAnimMesh();
    EXPECT_EQ(flat->GetParent(), nullptr);
    EXPECT_TRUE(flat->class_name.empty());
    EXPECT_EQ(Entity::entity_list.size(), before);
    EXPECT_EQ(flat->CountSurfaces(), 2);
    // The sources were moved into world space in place.
    EXPECT_FLOAT_EQ(root->GetSurface(1)->VertexX(0), 10);
    flat->FreeEntity();

    Pivot* top = Pivot::CreatePivot();
    Mesh* only = Mesh::CreateMesh(top);
    AddTriangles(only, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Built with new, not CreateMesh, so CollapseChildren fills a bare mesh and returns that same
    // pointer.
    Mesh* dest = new Mesh();
    EXPECT_EQ(Mesh::CollapseChildren(top, dest), dest);
    EXPECT_EQ(dest->GetSurface(1)->CountVertices(), 3);
    dest->FreeEntity();
}

class RepeatMeshTest : public EngineTest {};

// A repeat takes the source's name, collision type and pick mode but not its transform. It renders
// as animated without joining the animate list, and it reads the source's surfaces through the
// shared list, so later vertex edits show through.
TEST_F(RepeatMeshTest, AStaticMeshIsSharedNotCopied) {
    Mesh* src = Mesh::CreateMesh();
    Surface* s = AddTriangles(src, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    src->PositionEntity(5, 0, 0);
    src->NameEntity("rock");
    src->EntityType(9);
    src->EntityPickMode(2);
    src->anim_mode = 1;
    src->anim_update = 1;
    src->anim_list = 1;
    Entity::animate_list.push_back(src);
    Pivot* parent = Pivot::CreatePivot();

    Mesh* r = src->RepeatMesh(parent);
    EXPECT_EQ(r->CountSurfaces(), -1);
    EXPECT_EQ(r->surf_list, src->surf_list);
    EXPECT_EQ(r->GetParent(), parent);
    EXPECT_FLOAT_EQ(r->EntityX(true), 0) << "the source's transform is not copied";
    EXPECT_EQ(r->name, "rock");
    EXPECT_EQ(r->anim_render, 1);
    EXPECT_EQ(r->anim_list, 0);
    EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), r), 0);
    // Type 9 was set on the source, so the repeat is added to that collision list and to the pick
    // list.
    EXPECT_EQ(CollisionPair::ent_lists[9].back(), r);
    EXPECT_EQ(Pick::ent_list.back(), r);

    s->VertexCoords(0, 3, 3, 3);
    EXPECT_FLOAT_EQ(r->GetSurface(1)->VertexX(0), 3);

    // Freeing the repeat leaves the shared surfaces with the source and removes the repeat from
    // the source's repeats.
    r->FreeEntity();
    EXPECT_EQ(src->CountSurfaces(), 1);
    EXPECT_FLOAT_EQ(src->GetSurface(1)->VertexX(0), 3) << "the source's surfaces are intact";
    EXPECT_TRUE(src->repeats.empty());
}

// Each of the 2 frames stores a copy of one surface's coordinates. Frames 0 to 9 across 2 surfaces
// bake into 20 anim surfaces, which the source and its repeat then share.
TEST_F(RepeatMeshTest, AnAnimatedMeshIsBakedFrameByFrame) {
    Mesh* src = Mesh::CreateMesh();
    for (int i = 0; i < 2; ++i) {
        AddTriangles(src, {{0, 0, 0}, {0, 1, 0}, {1, 1, float(i)}});
        Surface* a = new Surface();
        a->no_verts = 3;
        a->vert_coords = src->GetSurface(i + 1)->vert_coords;
        src->anim_surf_list.push_back(a);
    }
    src->anim = 2;
    src->anim_seqs_first[0] = 0;
    src->anim_seqs_last[0] = 9;

    Mesh* r = src->RepeatMesh();
    EXPECT_EQ(src->anim_surf_list.size(), 20u);
    EXPECT_EQ(r->anim_surf_list, src->anim_surf_list);
    EXPECT_EQ(src->anim, 64);
    EXPECT_EQ(r->anim, 64);
    EXPECT_EQ(r->anim_surf_list[3]->no_verts, 3);
    // Index 3 is frame 1's second surface, and surface 2's third vertex was given z 1, so the
    // baked value reads back negated as -1.
    EXPECT_FLOAT_EQ(r->anim_surf_list[3]->vert_coords[8], -1) << "frame 1, surface 2";

    // A second repeat of the baked mesh shares the baked frames.
    Mesh* again = src->RepeatMesh();
    EXPECT_EQ(again->anim_surf_list, src->anim_surf_list);
    EXPECT_EQ(src->repeats.size(), 2u);
}

// A repeat of a repeat points at the original owner, so freeing the source must strip both. Each
// one is left with no surfaces, no owner and an empty collision tree.
TEST_F(RepeatMeshTest, FreeingTheSourceLeavesTheRepeatsNothingToDangle) {
    Mesh* src = Mesh::CreateMesh();
    AddTriangles(src, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    Mesh* r1 = src->RepeatMesh();
    Mesh* r2 = r1->RepeatMesh();
    EXPECT_EQ(r2->repeat_of, src) << "a repeat of a repeat shares the owner's surfaces";
    // The pick state names the source's surface, so the free has to clear it.
    Pick::picked_ent = r2;
    Pick::picked_surface = src->GetSurface(1);

    src->FreeEntity();
    for (Mesh* r : {r1, r2}) {
        EXPECT_TRUE(r->surf_list.empty());
        EXPECT_EQ(r->CountSurfaces(), 0);
        EXPECT_EQ(r->repeat_of, nullptr);
        r->TreeCheck(); // a tree of its own, over no triangles
        ASSERT_NE(r->c_col_tree, nullptr);
        EXPECT_TRUE(r->c_col_tree->triangles.empty());
    }
    EXPECT_EQ(Pick::picked_surface, nullptr);
    // The former repeats now own what they are given.
    AddTriangles(r1, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    EXPECT_EQ(r1->CountSurfaces(), 1);
    EXPECT_FLOAT_EQ(r1->MeshWidth(), 1);
}

// A subtree shares surfaces with meshes that stay, both ways: it holds the source of a repeat that stays and a
// repeat of a source that stays. Only what the subtree owns is destroyed, and only records naming that let go.
TEST_F(RepeatMeshTest, FreeingASubtreeDestroysOnlyTheSurfacesItOwns) {
    Mesh* kept_src = Mesh::CreateMesh();
    Surface* kept = AddTriangles(kept_src, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    Pivot* doomed = Pivot::CreatePivot();
    Mesh* gone_src = Mesh::CreateMesh(doomed);
    Surface* owned = AddTriangles(gone_src, {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}});
    // kept_repeat lives outside the doomed pivot but shares gone_src's surface, while gone_repeat
    // lives inside it and shares kept_src's surface.
    Mesh* kept_repeat = gone_src->RepeatMesh();
    Mesh* gone_repeat = kept_src->RepeatMesh(doomed);
    // This surface is added to the repeat inside the subtree, and the free destroys it along with
    // owned.
    Surface* added = AddTriangles(gone_repeat, {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}});

    // A survivor's impacts name one surface of each kind; the pick names one the free destroys.
    Pivot* survivor = Pivot::CreatePivot();
    for (Surface* s : {kept, owned, added}) {
        auto* impact = new CollisionImpact();
        impact->surf = s;
        survivor->collision.push_back(impact);
    }
    Pick::picked_ent = survivor;
    Pick::picked_surface = owned;

    doomed->FreeEntity();
    // Only the three entities outside the subtree remain.
    EXPECT_EQ(Entity::entity_list, (std::list<Entity*>{kept_src, kept_repeat, survivor}));
    EXPECT_EQ(kept_src->surf_list, std::vector<Surface*>{kept});
    EXPECT_EQ(kept->CountVertices(), 3) << "the source that stays keeps what its freed repeat shared";
    EXPECT_TRUE(kept_src->repeats.empty());
    EXPECT_TRUE(kept_repeat->surf_list.empty());
    EXPECT_EQ(kept_repeat->repeat_of, nullptr);
    // Impacts that named the destroyed surfaces are set to null, and the one naming kept stays as
    // it was.
    EXPECT_EQ(survivor->collision[0]->surf, kept);
    EXPECT_EQ(survivor->collision[1]->surf, nullptr);
    EXPECT_EQ(survivor->collision[2]->surf, nullptr);
    EXPECT_EQ(Pick::picked_surface, nullptr);
    EXPECT_EQ(Pick::picked_ent, survivor);
}

} // namespace
