/*
 * Checks Mesh behaviour through the EngineTest fixture. It covers creation under a parent or the
 * root, surfaces and their 1-based lookup, copying and merging geometry, the whole-mesh edits with
 * the change bits and stale flags each must set, lazily computed bounds and cull radius, alpha,
 * skinning and freeing. Most tests build meshes through the public API and clear reset_bounds,
 * reset_col_tree or reset_vbo first, so that a later check proves the call under test set them.
 * Positions in checks are in API axes, where z is stored negated in the matrix.
 */
#include "MeshTestHelpers.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Empty subclass so every test here runs under EngineTest's fixture.
class MeshTest : public EngineTest {};

TEST_F(MeshTest, CreateMeshHangsUnderItsParentWithTheParentsMatrix) {
    Pivot* p = Pivot::CreatePivot();
    p->PositionEntity(1, 2, 3);
    Mesh* m = Mesh::CreateMesh(p);
    EXPECT_EQ(m->class_name, "Mesh");
    EXPECT_EQ(m->GetParent(), p);
    EXPECT_EQ(Entity::entity_list.back(), m);
    // The child starts with its parent's matrix, whose translation row holds API z 3 as -3 because
    // z is stored negated.
    EXPECT_FLOAT_EQ(m->mat.grid[3][2], -3);
    // A new mesh starts with stale bounds, so the first size query computes them.
    EXPECT_EQ(m->reset_bounds, 1);
    EXPECT_EQ(m->CountSurfaces(), 0);

    Mesh* loose = Mesh::CreateMesh();
    EXPECT_EQ(loose->GetParent(), nullptr);
    // Without a parent the mesh is appended to the root entity's children instead.
    EXPECT_EQ(Global::root_ent->child_list.back(), loose);
}

TEST_F(MeshTest, CreateSurfaceCopiesTheBrushAndMarksTheMeshStale) {
    Mesh* m = Mesh::CreateMesh();
    // The flags are cleared first so the checks below prove that CreateSurface sets them.
    m->reset_bounds = m->reset_col_tree = 0;
    std::unique_ptr<Brush> b(Brush::CreateBrush(255, 0, 0));
    Surface* s1 = m->CreateSurface(b.get());
    Surface* s2 = m->CreateSurface();
    EXPECT_EQ(m->CountSurfaces(), 2);
    EXPECT_EQ(m->reset_bounds, 1);
    EXPECT_EQ(m->reset_col_tree, 1);
    // The surface holds its own copy of the brush: equal by CompareBrushes, but not the same
    // object.
    EXPECT_NE(s1->brush, b.get());
    EXPECT_EQ(Brush::CompareBrushes(s1->brush, b.get()), 1);
    EXPECT_FLOAT_EQ(s2->brush->green, 1);
    EXPECT_EQ(m->GetSurface(1), s1);
    EXPECT_EQ(m->GetSurface(2), s2);
    // Surface numbers are 1-based, and both 0 and one past the count give nullptr.
    EXPECT_EQ(m->GetSurface(0), nullptr);
    EXPECT_EQ(m->GetSurface(3), nullptr);
}

TEST_F(MeshTest, CopyMeshMergesSurfacesWithEqualBrushes) {
    Mesh* m = Mesh::CreateMesh();
    Surface* a = AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    a->VertexColor(1, 10, 20, 30, 0.5f);
    a->VertexNormal(2, 0, 0, 1);
    a->VertexTexCoords(2, 0.25f, 0.75f, 0, 1);
    a->vert_bone1_no.assign(4, 2);
    m->CreateSurface(); // empty: skipped
    AddTriangles(m, {{5, 0, 0}, {5, 1, 0}, {6, 1, 0}, {7, 0, 0}, {7, 1, 0}, {8, 1, 0}});
    std::unique_ptr<Brush> red(Brush::CreateBrush(255, 0, 0));
    AddTriangles(m, {{0, 0, 9}, {0, 1, 9}, {1, 1, 9}}, red.get());

    // CopyMesh merges surfaces 1 and 3, whose default brushes compare equal, and keeps the red one
    // apart. The first surface gets 3 + 6 vertices and 1 + 2 triangles.
    Mesh* c = m->CopyMesh();
    ASSERT_EQ(c->CountSurfaces(), 2);
    const Surface* merged = c->GetSurface(1);
    EXPECT_EQ(merged->CountVertices(), 9);
    EXPECT_EQ(merged->CountTriangles(), 3);
    // The second source surface's triangles are offset by the first's vertex count.
    EXPECT_EQ(merged->TriangleVertex(1, 0), 3);
    // Last corner of the last triangle: vertex 5 of the second source surface plus the offset 3
    // gives 8.
    EXPECT_EQ(merged->TriangleVertex(2, 2), 8);
    // Merged vertex 6 is the second source's vertex 3, which is (7, 0, 0).
    EXPECT_FLOAT_EQ(merged->VertexX(6), 7);
    // Colours are checked within 1e-3, not exactly, because they are stored scaled.
    EXPECT_NEAR(merged->VertexBlue(1), 30, 1e-3);
    EXPECT_FLOAT_EQ(merged->VertexAlpha(1), 0.5f);
    EXPECT_FLOAT_EQ(merged->VertexNZ(2), 1);
    EXPECT_FLOAT_EQ(merged->VertexV(2, 1), 0.75f);
    EXPECT_TRUE(merged->vert_bone1_no.empty()) << "bone numbers are not carried";
    EXPECT_FLOAT_EQ(c->GetSurface(2)->VertexZ(0), 9);
    EXPECT_EQ(Brush::CompareBrushes(c->GetSurface(2)->brush, red.get()), 1);

    // The copy's surfaces are its own.
    c->GetSurface(1)->VertexCoords(0, 50, 50, 50);
    // Editing the copy must touch neither source surface a nor the source's red surface. That
    // surface is number 4 in the source because the empty surface still counts.
    c->ScaleMesh(2, 2, 2);
    EXPECT_FLOAT_EQ(a->VertexX(0), 0);
    EXPECT_FLOAT_EQ(m->GetSurface(4)->VertexZ(0), 9);
}

TEST_F(MeshTest, AddMeshOntoItselfDoublesOnce) {
    Mesh* m = Mesh::CreateMesh();
    AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // The three original vertices are copied once, giving 6, and the new triangle's indices start
    // at 3.
    Mesh::AddMesh(m, m);
    ASSERT_EQ(m->CountSurfaces(), 1);
    EXPECT_EQ(m->GetSurface(1)->CountVertices(), 6);
    EXPECT_EQ(m->GetSurface(1)->TriangleVertex(1, 0), 3);
}

TEST_F(MeshTest, AddMeshRefusesToOverfillASurface) {
    Mesh* big = Mesh::CreateMesh();
    Surface* s = big->CreateSurface();
    // 65530 vertices leave room for exactly 6 more under the 65536 limit checked below.
    for (int i = 0; i < 65530; ++i)
        s->AddVertex(0, 0, 0);
    Mesh* small = Mesh::CreateMesh();
    AddTriangles(small,
                 {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}, {4, 1, 0}, {5, 1, 0}});
    // Of the 9 incoming vertices the first 6 fit and carry two whole triangles. The third
    // triangle's 3 vertices are dropped and logged.
    Mesh::AddMesh(small, big);
    EXPECT_EQ(s->CountVertices(), 65536);
    EXPECT_EQ(s->CountTriangles(), 2) << "the triangle whose corners did not fit is dropped";
    EXPECT_TRUE(Logged("3 vertices and their triangles dropped"));
}

TEST_F(MeshTest, CopyEntityCopiesGeometryAnimationAndLists) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    s->ShadeSurface(reinterpret_cast<Shader*>(0x10));
    s->vert_bone1_no.assign(4, 1);
    s->alpha_enable = 1;
    // A hand-built animation surface with positions and first weights only. The copy must
    // duplicate it rather than share the pointer.
    Surface* anim = new Surface();
    anim->no_verts = 3;
    anim->vert_coords = s->vert_coords;
    anim->vert_weight1 = {1, 1, 1, 0};
    m->anim_surf_list.push_back(anim);
    m->anim = 1;
    m->anim_update = 1;
    m->anim_list = 1;
    // With anim_update 1 and the mesh on animate_list, the copy is registered too; the second copy
    // below checks anim_update 0.
    Entity::animate_list.push_back(m);
    m->EntityColor(255, 0, 0);
    m->brush.BrushGLBlendFunc(1, 2);
    m->EntityType(7);
    m->EntityPickMode(2);
    m->TurnEntity(0, 90, 0);
    Pivot* child = Pivot::CreatePivot(m);
    child->NameEntity("child");

    // Geometry, animation surfaces, brush, matrix, collision type, pick mode and children are
    // carried. The surface shader, vertex bone numbers and alpha_enable fall back to construction
    // defaults.
    Mesh* c = static_cast<Mesh*>(m->CopyEntity(nullptr));
    EXPECT_EQ(c->class_name, "Mesh");
    EXPECT_EQ(c->CountSurfaces(), 1);
    const Surface* cs = c->GetSurface(1);
    EXPECT_NE(cs, s);
    EXPECT_EQ(cs->vert_coords, s->vert_coords);
    EXPECT_TRUE(cs->vert_bone1_no.empty());
    EXPECT_EQ(cs->ShaderMat, nullptr) << "the copy keeps the construction default";
    EXPECT_EQ(cs->alpha_enable, 0);
    ASSERT_EQ(c->anim_surf_list.size(), 1u);
    EXPECT_NE(c->anim_surf_list[0], anim);
    EXPECT_EQ(c->anim_surf_list[0]->vert_weight1, anim->vert_weight1);
    EXPECT_EQ(c->anim, 1);
    EXPECT_EQ(c->brush.dfactor, 2);
    // A 90-degree yaw puts 1 at grid[2][0], so finding it in the copy shows the matrix was
    // carried.
    EXPECT_NEAR(c->mat.grid[2][0], 1, 1e-6) << "the rotation is kept";
    EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), c), 1);
    EXPECT_EQ(c->anim_list, 1);
    // Collision type 7 puts the copy at the back of collision list 7, and pick mode 2 puts it on
    // Pick's list.
    EXPECT_EQ(CollisionPair::ent_lists[7].back(), c);
    EXPECT_EQ(Pick::ent_list.back(), c);
    ASSERT_NE(c->FindChild("child"), nullptr);
    // A child of that name exists under the copy, but it is a new entity.
    EXPECT_NE(c->FindChild("child"), child);

    // A mesh whose animation was stopped is copied off the list, and the copy can still be started later.
    m->anim_update = 0;
    Mesh* stopped = static_cast<Mesh*>(m->CopyEntity(nullptr));
    EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), stopped), 0);
    EXPECT_EQ(stopped->anim_list, 0);
}

TEST_F(MeshTest, GeometryEditsMoveVerticesAndSetTheirFlags) {
    // Each row applies one edit to a fresh mesh holding vertex (1, 2, 3) with normal (0, 0, 1).
    struct Case {
        const char* name;
        std::function<void(Mesh&)> edit;
        Vec3 vertex; // API position of vertex (1, 2, 3) afterwards
        Vec3 normal; // API normal (0, 0, 1) afterwards
        int bits;    // change bits of the surface
        int stale;   // reset_bounds and reset_col_tree
    };
    // Yaw 90 maps (x, y, z) to (-z, y, x), so (1, 2, 3) becomes (-3, 2, 1) and the normal swings
    // to -x. Pitch 90 maps it to (x, z, -y). Rotations set bits 5, while scale and move set only
    // 1. The TransformMesh row expects neither bits nor stale flags.
    const Case cases[] = {
        {"ScaleMesh", [](Mesh& m) { m.ScaleMesh(2, 3, 4); }, {2, 6, 12}, {0, 0, 1}, 1, 1},
        {"PositionMesh", [](Mesh& m) { m.PositionMesh(1, 1, 1); }, {2, 3, 4}, {0, 0, 1}, 1, 1},
        {"RotateMesh yaw", [](Mesh& m) { m.RotateMesh(0, 90, 0); }, {-3, 2, 1}, {-1, 0, 0}, 5, 1},
        {"RotateMesh pitch", [](Mesh& m) { m.RotateMesh(90, 0, 0); }, {1, 3, -2}, {0, 1, 0}, 5, 1},
        {"TransformMesh",
         [](Mesh& m) {
             Matrix t;
             t.Translate(1, 0, -1); // API z + 1
             m.TransformMesh(t);
         },
         {2, 2, 4},
         {0, 0, 1},
         0,
         0},
    };
    for (const Case& c : cases) {
        Mesh* m = Mesh::CreateMesh();
        Surface* s = m->CreateSurface();
        s->AddVertex(1, 2, 3);
        s->VertexNormal(0, 0, 0, 1);
        // Zeroed so each row's expected bits come from the edit alone.
        s->reset_vbo = 0;
        m->reset_bounds = m->reset_col_tree = 0;
        c.edit(*m);
        EXPECT_NEAR(s->VertexX(0), c.vertex[0], 1e-5) << c.name;
        EXPECT_NEAR(s->VertexY(0), c.vertex[1], 1e-5) << c.name;
        EXPECT_NEAR(s->VertexZ(0), c.vertex[2], 1e-5) << c.name;
        EXPECT_NEAR(s->VertexNX(0), c.normal[0], 1e-6) << c.name;
        EXPECT_NEAR(s->VertexNY(0), c.normal[1], 1e-6) << c.name;
        EXPECT_NEAR(s->VertexNZ(0), c.normal[2], 1e-6) << c.name;
        EXPECT_EQ(s->reset_vbo, c.bits) << c.name;
        EXPECT_EQ(m->reset_bounds, c.stale) << c.name;
        EXPECT_EQ(m->reset_col_tree, c.stale) << c.name;
    }
}

TEST_F(MeshTest, RotateMeshTurnsVerticesAsTurningTheEntityWould) {
    Mesh* m = Mesh::CreateMesh();
    AddTriangles(m, {{1, 2, 3}, {0, 1, 0}, {1, 1, 0}});
    // All three angles are set and none is a right angle, so the rotation order must match
    // RotateEntity's for the points to agree.
    m->RotateMesh(30, 40, 50);
    Mesh* e = Mesh::CreateMesh();
    e->RotateEntity(30, 40, 50);
    // Turns (1, 2, 3) by e's rotation, for comparison with the rotated vertex 0.
    Entity::TFormPoint(1, 2, 3, e, nullptr);
    EXPECT_NEAR(m->GetSurface(1)->VertexX(0), Entity::TFormedX(), 1e-5);
    EXPECT_NEAR(m->GetSurface(1)->VertexY(0), Entity::TFormedY(), 1e-5);
    EXPECT_NEAR(m->GetSurface(1)->VertexZ(0), Entity::TFormedZ(), 1e-5);
}

TEST_F(MeshTest, FlipMeshTurnsTrianglesAndNormals) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    s->VertexNormal(0, 0, 0, -1);
    s->reset_vbo = 0;
    m->reset_bounds = m->reset_col_tree = 0;
    // The triangle normal is taken before flipping so its sign can be compared afterwards.
    const float nz = s->TriangleNZ(0);
    m->FlipMesh();
    // Flipping reverses each triangle's corner order, so (0, 1, 2) becomes (2, 1, 0), and it
    // negates the vertex normals.
    EXPECT_EQ(s->TriangleVertex(0, 0), 2);
    EXPECT_EQ(s->TriangleVertex(0, 2), 0);
    EXPECT_FLOAT_EQ(s->TriangleNZ(0), -nz);
    EXPECT_FLOAT_EQ(s->VertexNZ(0), 1);
    // Normals and triangles are marked changed, but positions (bit 1) are not.
    EXPECT_EQ(s->reset_vbo, 4 | 16);
    EXPECT_EQ(m->reset_col_tree, 1);
    EXPECT_EQ(m->reset_bounds, 0) << "flipping leaves the bounds alone";
}

TEST_F(MeshTest, FitMeshKeepsProportionsWhenUniform) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = AddTriangles(m, {{-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}, {0, 0, 0}});
    s->VertexNormal(0, 1, 1, 1);
    // A uniform fit scales by the widest extent, x's 2 to 10, a factor of 5. Height and depth
    // become 5 and are centred in the box, so y runs from 2.5 to 7.5.
    m->FitMesh(0, 0, 0, 10, 10, 10, 1);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 10);
    EXPECT_FLOAT_EQ(m->MeshHeight(), 5);
    EXPECT_FLOAT_EQ(m->MeshDepth(), 5);
    EXPECT_FLOAT_EQ(m->min_y, 2.5f);
    EXPECT_FLOAT_EQ(m->max_y, 7.5f);
    EXPECT_FLOAT_EQ(m->min_x, 0);
    // Normals scale by the old size over the new, not normalised.
    EXPECT_FLOAT_EQ(s->VertexNX(0), 0.2f);
    EXPECT_FLOAT_EQ(s->VertexNZ(0), 0.2f);

    // A non-uniform fit stretches each axis to its own size, so z runs from 1 to 1 + 6 = 7.
    m->FitMesh(1, 1, 1, 2, 4, 6, 0);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 2);
    EXPECT_FLOAT_EQ(m->MeshHeight(), 4);
    EXPECT_FLOAT_EQ(m->max_z, 7);
}

TEST_F(MeshTest, FitMeshPutsAFlatAxisAtTheTarget) {
    Mesh* quad = Mesh::CreateQuad();
    // The quad has no depth, so z cannot be scaled. Every vertex lands on the box's z of 5 rather
    // than its middle, 6.5.
    quad->FitMesh(-2, -2, 5, 4, 4, 3);
    const Surface* s = quad->GetSurface(1);
    for (int v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(s->VertexZ(v), 5);
    EXPECT_FLOAT_EQ(quad->MeshWidth(), 4);
    EXPECT_FLOAT_EQ(s->VertexX(0), -2);
}

TEST_F(MeshTest, BoundsAreRecomputedOnTheNextQueryAndSetTheCullRadius) {
    Mesh* m = Mesh::CreateMesh();
    // The extents are 2, 0.5 and 0.25. sqrt(3) is the half-diagonal of a cube whose half-side is
    // the largest half-extent, 1.
    AddTriangles(m, {{-1, 0, 0}, {1, 0.5f, 0}, {0, 0, 0.25f}});
    EXPECT_FLOAT_EQ(m->MeshWidth(), 2);
    EXPECT_FLOAT_EQ(m->cull_radius, std::sqrt(3.0f));
    // ScaleMesh marks the bounds stale, so the next MeshWidth recomputes 4.
    m->ScaleMesh(2, 1, 1);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 4);
    EXPECT_FLOAT_EQ(m->MeshDepth(), 0.25f);

    // A radius the user chose (stored negated) survives bounds updates.
    Mesh::MeshCullRadius(m, 7);
    m->ScaleMesh(2, 1, 1);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 8);
    EXPECT_FLOAT_EQ(m->cull_radius, -7);

    Mesh* empty = Mesh::CreateMesh();
    empty->GetBounds();
    // With no vertices the bounds keep their sentinels, 1e9 and -1e9, and the radius becomes
    // sqrt(3) times 1e9.
    EXPECT_FLOAT_EQ(empty->min_x, 1e9f);
    EXPECT_FLOAT_EQ(empty->max_z, -1e9f);
    EXPECT_FLOAT_EQ(empty->cull_radius, 1.7320508e9f);
}

TEST_F(MeshTest, AlphaCarriesFromSurfaceToSurface) {
    struct Case {
        float first_alpha, second_alpha;
        int first, second;
    };
    // Each row gives the two surface alphas, then each surface's expected alpha_enable, which is 1
    // here only when that brush's alpha is below 1.
    for (const Case c : {Case{0.5f, 1, 1, 1}, Case{1, 0.5f, 0, 1}, Case{1, 1, 0, 0}}) {
        Mesh* m = Mesh::CreateMesh();
        m->CreateSurface()->brush->alpha = c.first_alpha;
        m->CreateSurface()->brush->alpha = c.second_alpha;
        // Alpha() is 1 when any surface blends, and the flags are checked after it has run.
        EXPECT_EQ(m->Alpha(), int(c.first || c.second));
        EXPECT_EQ(m->GetSurface(1)->alpha_enable, c.first);
        EXPECT_EQ(m->GetSurface(2)->alpha_enable, c.second);
    }
    // The entity's own brush blends every surface, unless its first texture replaces (blend 0).
    Mesh* m = Mesh::CreateMesh();
    m->CreateSurface();
    m->brush.blend = 3;
    EXPECT_EQ(m->Alpha(), 1);
    Texture t;
    t.blend = 0;
    m->brush.tex[0] = &t;
    EXPECT_EQ(m->Alpha(), 0);
    EXPECT_EQ(m->GetSurface(1)->alpha_enable, 0);
}

#if !GRELMOTH_EARLIER_REVISION
TEST_F(MeshTest, LightMeshAddsLightWithoutClamping) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    for (int v = 0; v < 3; ++v)
        s->VertexNormal(v, 0, 0, v == 2 ? 1.0f : -2.0f);
    m->LightMesh(255, 0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(s->VertexRed(0), 510, 1e-3);
    EXPECT_NEAR(s->vert_col[0], 2, 1e-6);
    EXPECT_NEAR(s->VertexGreen(0), 255, 1e-3);

    // Black vertices make the second call's additions read directly.
    s->SurfaceColor(0, 0, 0, 1);
    // Light 2 units in front of vertex 0 along its normal (length 2): 255 * (range 4 / 2) * (2 / 2).
    m->LightMesh(255, 255, 255, 4, 0, 0, -2);
    EXPECT_NEAR(s->VertexRed(0), 510, 1e-2);
    // Vertex 1 is sqrt(5) from the light and its normal's dot with the light direction is 4 /
    // sqrt(5). So 255 * (4 / sqrt(5)) * (4 / sqrt(5)) / 2 = 255 * 1.6.
    EXPECT_NEAR(s->VertexRed(1), 255 * 1.6, 1e-2);
    EXPECT_NEAR(s->VertexRed(2), 0, 1e-6) << "vertex 2 faces away";
    EXPECT_FLOAT_EQ(s->VertexAlpha(0), 1);
}
#endif

TEST_F(MeshTest, SkinMeshWritesTheNamedAnimationSurface) {
    Mesh* m = Mesh::CreateMesh();
    // With no animation surfaces, skinning only logs.
    m->SkinMesh(1, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Logged("no animation surfaces"));
    for (int i = 0; i < 2; ++i) {
        Surface* a = new Surface();
        for (auto* ids : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no})
            ids->assign(3, 0);
        for (auto* w : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4})
            w->assign(3, 0);
        m->anim_surf_list.push_back(a);
    }
    // Surface 1 is anim_surf_list[0]. Its vertex 2 gets bones 5 to 8 with weights 0.5, 0.25, 0.125
    // and 0.125.
    m->SkinMesh(1, 2, 5, 0.5f, 6, 0.25f, 7, 0.125f, 8, 0.125f);
    EXPECT_EQ(m->anim_surf_list[0]->vert_bone3_no[2], 7);
    EXPECT_FLOAT_EQ(m->anim_surf_list[0]->vert_weight2[2], 0.25f);
    m->SkinMesh(9, 1, 4, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(m->anim_surf_list[1]->vert_bone1_no[1], 4) << "past the end means the last";
    // Each animation surface here has slots 0 to 2, so vertex 3 is refused with a log.
    m->SkinMesh(1, 3, 4, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Logged("vertex 3 has no bone slot"));
}

TEST_F(MeshTest, EntityBlendReachesTheMeshsOwnSurfacesOnly) {
    Mesh* m = Mesh::CreateMesh();
    m->CreateSurface();
    Mesh* child = Mesh::CreateMesh(m);
    child->CreateSurface();
    // Without a second argument, the blend reaches the mesh's brush and its own surfaces, and the
    // child's surface keeps blend 0.
    m->EntityBlend(3);
    EXPECT_EQ(m->brush.blend, 3);
    EXPECT_EQ(m->GetSurface(1)->brush->blend, 3);
    EXPECT_EQ(child->GetSurface(1)->brush->blend, 0);
    // A second argument of 1 carries the blend down to children.
    m->EntityBlend(2, 1);
    EXPECT_EQ(child->GetSurface(1)->brush->blend, 2);
    // EntityFX leaves the surface brushes at fx 0.
    m->EntityFX(16);
    EXPECT_EQ(m->GetSurface(1)->brush->fx, 0);
}

TEST_F(MeshTest, PaintAndColourReachEverySurface) {
    Mesh* m = Mesh::CreateMesh();
    AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    std::unique_ptr<Brush> b(Brush::CreateBrush(0, 255, 0));
    b->BrushGLBlendFunc(3, 4);
    // Each surface's brush becomes a copy of b. MeshColor then writes every vertex, and MeshBlue
    // overrides blue alone.
    m->PaintMesh(b.get());
    m->MeshColor(255, 0, 0, 0.5f);
    m->MeshBlue(51);
    m->ShadeMesh(reinterpret_cast<Shader*>(0x20));
    for (int i = 1; i <= 2; ++i) {
        const Surface* s = m->GetSurface(i);
        EXPECT_EQ(Brush::CompareBrushes(s->brush, b.get()), 1);
        EXPECT_EQ(s->brush->sfactor, 3);
        EXPECT_NEAR(s->VertexRed(2), 255, 1e-3);
        EXPECT_NEAR(s->VertexBlue(2), 51, 1e-3);
        EXPECT_FLOAT_EQ(s->VertexAlpha(2), 0.5f);
        EXPECT_EQ(s->ShaderMat, reinterpret_cast<Shader*>(0x20));
    }
}

TEST_F(MeshTest, FreeingAMeshLeavesNothingBehind) {
    Pivot* survivor = Pivot::CreatePivot();
    Mesh* m = Mesh::CreateMesh();
    AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    m->EntityType(3);
    m->EntityPickMode(2);
    m->anim_list = 1;
    Entity::animate_list.push_back(m);
    Mesh* child = Mesh::CreateMesh(m);
    child->EntityType(4);
    Pivot* grandchild = Pivot::CreatePivot(child);
    // A pick result naming another entity but one of the freed surfaces must not keep the surface.
    Pick::picked_ent = survivor;
    Pick::picked_surface = AddTriangles(child, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});

    // Freeing takes the child and grandchild with it and removes each from every list OnAnyList
    // checks.
    m->FreeEntity();
    for (const Entity* gone : std::initializer_list<const Entity*>{m, child, grandchild})
        EXPECT_FALSE(OnAnyList(gone));
    // Only the survivor pivot remains on entity_list.
    EXPECT_EQ(Entity::entity_list.size(), 1u);
    EXPECT_TRUE(Entity::animate_list.empty());
    EXPECT_EQ(Pick::picked_ent, survivor);
    // picked_surface belonged to the freed child, so it is cleared even though picked_ent is
    // another entity.
    EXPECT_EQ(Pick::picked_surface, nullptr);
}

TEST_F(MeshTest, FreeSurfaceUnlinksItFromItsMesh) {
    Mesh* m = Mesh::CreateMesh();
    Surface* a = AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    Surface* b = AddTriangles(m, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    m->reset_bounds = 0;
    Pick::picked_surface = a;
    // The surface is unlinked from its mesh, the bounds are marked stale and the pick result
    // naming it is cleared. A null surface is ignored.
    Surface::FreeSurface(a);
    Surface::FreeSurface(nullptr);
    EXPECT_EQ(m->CountSurfaces(), 1);
    EXPECT_EQ(m->GetSurface(1), b);
    EXPECT_EQ(m->reset_bounds, 1);
    EXPECT_EQ(Pick::picked_surface, nullptr);
}

} // namespace

namespace {

// A surface whose counts run ahead of its arrays, as an animation surface (positions only) or a surface edited
// from outside can be: no operation may read or write past what the arrays hold.
TEST_F(MeshTest, ArraysLeftShortAreNeverOverrun) {
    Mesh* m = Mesh::CreateMesh();
    Surface* s = m->CreateSurface();
    // The counts claim three vertices while only positions exist, and two triangles while tris
    // holds one.
    s->no_verts = 3;
    s->vert_coords = {0, 0, 0, 0, 1, 0, 1, 1, 0};
    s->no_tris = 2;
    s->tris = {2, 1, 0};

    // Normals, colours and texture coordinates have no array to write into, so these writes are
    // refused and logged, and reads give 0.
    s->VertexNormal(0, 1, 0, 0);
    s->VertexColor(1, 1, 1, 1, 1);
    s->VertexTexCoords(2, 1, 1, 0, 1);
    EXPECT_FLOAT_EQ(s->VertexRed(1), 0);
    EXPECT_EQ(s->TriangleVertex(1, 0), 0);
    EXPECT_TRUE(Logged("keeps no such values"));
    s->SurfaceColor(1, 2, 3, 1);
    s->UpdateNormals();
    s->UpdateTexCoords();
    // UpdateTexCoords builds the first texture-coordinate array itself: 9 floats for the three
    // vertices.
    EXPECT_EQ(s->vert_tex_coords1.size(), 9u);
    m->ScaleMesh(2, 2, 2);
    m->RotateMesh(10, 20, 30);
    m->FitMesh(0, 0, 0, 1, 1, 1, 1);
    m->FlipMesh();
    m->TransformMesh(Matrix());
    m->MeshColor(1, 1, 1, 1);
#if !GRELMOTH_EARLIER_REVISION
    m->LightMesh(1, 1, 1, 0, 0, 0, 0);
#endif
    // The unit fit leaves the widest extent at 1, and the later flip, identity transform and
    // colouring keep it there.
    EXPECT_NEAR(std::max({m->MeshWidth(), m->MeshHeight(), m->MeshDepth()}), 1, 1e-5);
    Mesh* copy = m->CopyMesh();
    ASSERT_EQ(copy->CountSurfaces(), 1);
    EXPECT_EQ(copy->GetSurface(1)->CountVertices(), 0) << "no vertex has every array";
    EXPECT_EQ(copy->GetSurface(1)->CountTriangles(), 0);
    // Removing the triangle that the counts claim but tris never stored changes nothing.
    s->RemoveTri(1);
    EXPECT_EQ(s->CountTriangles(), 2) << "the second triangle was never stored";
}

} // namespace
