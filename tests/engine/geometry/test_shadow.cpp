/*
 * Tests shadow volumes and stencil masks. CreateShadow turns a caster mesh into shadow triangles
 * linked to their neighbours across shared edges, plus a volume mesh that is listed as an entity
 * but kept off the root's children. UpdateCaster reads static settings shared by every shadow
 * object: the light position, VolumeLength, top_caps and parallel. From them it marks each
 * triangle's facing and rebuilds the ShadowVolume surface, so those settings must be set before
 * the call. Freeing a shadow, its caster, its volume mesh, or the whole world removes shadow
 * objects and can switch Global::Shadows_enabled off. Stencil tests check that masked meshes leave
 * the scene tree and that freed ones leave the mask.
 */
#include "support/EngineFixture.h"

#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Stencil.h"
#include "engine/geometry/Surface.h"

#include <algorithm>

namespace {

using ShadowTest = EngineTest;

// Linear search of the global entity list.
bool Listed(const Entity* e) {
    return std::find(Entity::entity_list.begin(), Entity::entity_list.end(), e) != Entity::entity_list.end();
}

// Looks only at the root's direct children, not deeper descendants.
bool UnderRoot(const Entity* e) {
    const auto& kids = Global::root_ent->child_list;
    return std::find(kids.begin(), kids.end(), e) != kids.end();
}

// Counts shadow triangles by facing; the tests show 0 for triangles facing away from the light and
// 1 for those facing it.
int Count(const ShadowObject* s, int facing) {
    return static_cast<int>(std::count_if(s->tris.begin(), s->tris.end(),
                                          [facing](const ShadowTriangle* t) { return t->facing == facing; }));
}

// These are static fields, so the light applies to every shadow object until set again.
void SetLight(float x, float y, float z) {
    ShadowObject::light_x = x;
    ShadowObject::light_y = y;
    ShadowObject::light_z = z;
}

TEST_F(ShadowTest, ACubeLinksEveryEdgeBothWaysAndItsVolumeMeshStaysOffTheTree) {
    Mesh* cube = Mesh::CreateCube();
    ShadowObject* s = ShadowObject::CreateShadow(cube, 0);
    ASSERT_EQ(s->tris.size(), 12u);
    // cnt_tris holds the last triangle index, one below the count: 11 for the cube's 12 triangles
    // and -1 for an empty mesh.
    EXPECT_EQ(s->cnt_tris, 11);
    for (std::size_t j = 0; j < s->tris.size(); ++j) {
        const ShadowTriangle* t = s->tris[j];
        for (int e = 0; e < 3; ++e) {
            ASSERT_GE(t->nb_index[e], 0) << "triangle " << j << " edge " << e;
            const ShadowTriangle* n = s->tris[t->nb_index[e]];
            EXPECT_EQ(t->nb[e], n);
            // The neighbour must name j exactly once among its three edges, so each link is mutual
            // and not duplicated.
            EXPECT_EQ(std::count(n->nb_index, n->nb_index + 3, static_cast<int>(j)), 1);
        }
    }
    EXPECT_EQ(Global::Shadows_enabled, 1);
    EXPECT_TRUE(Listed(s->ShadowMesh));
    EXPECT_FALSE(UnderRoot(s->ShadowMesh));
    EXPECT_EQ(s->ShadowMesh->CountSurfaces(), 1);
}

TEST_F(ShadowTest, AQuadHasOneSharedEdgeAndBoundaryEdgesWithoutNeighbours) {
    ShadowObject* s = ShadowObject::CreateShadow(Mesh::CreateQuad(), 0);
    ASSERT_EQ(s->tris.size(), 2u);
    for (const ShadowTriangle* t : s->tris) {
        // Each quad triangle shares only the diagonal, so two of its three edges have no
        // neighbour: -1 for the index and nullptr for the pointer.
        EXPECT_EQ(std::count(t->nb_index, t->nb_index + 3, -1), 2);
        EXPECT_EQ(std::count(t->nb, t->nb + 3, nullptr), 2);
    }
    EXPECT_EQ(ShadowObject::CreateShadow(Mesh::CreateMesh(), 0)->cnt_tris, -1);
}

// A light off a cube's corner sees three faces: the other three make the volume.
TEST_F(ShadowTest, CubeVolumeHasSixSilhouetteQuadsAndTheCapsAsSet) {
    struct Case {
        unsigned char top_caps;
        int parallel;
        int tris;
    };
    // Expected triangles are 12 silhouette triangles, plus 6 when top_caps is 1, plus 6 when
    // parallel is 0: for example {1, 0} gives 12 + 6 + 6 = 24.
    for (const Case c : {Case{1, 0, 24}, Case{0, 0, 18}, Case{1, 1, 18}, Case{0, 1, 12}}) {
        ShadowObject::top_caps = c.top_caps;
        ShadowObject::parallel = c.parallel;
        ShadowObject* s = ShadowObject::CreateShadow(Mesh::CreateCube(), 0);
        // The light and length are set after CreateShadow, because only UpdateCaster reads them.
        SetLight(10, 20, -30);
        ShadowObject::VolumeLength = 5;
        s->UpdateCaster();
        EXPECT_EQ(Count(s, 0), 6);
        EXPECT_EQ(Count(s, 1), 6);
        EXPECT_EQ(s->ShadowVolume->CountTriangles(), c.tris) << int(c.top_caps) << " " << c.parallel;
        // Pieces share no vertices: four per quad, three per cap triangle.
        EXPECT_EQ(s->ShadowVolume->CountVertices(), 6 * 4 + (c.tris - 12) * 3);
        // Freed each round so shadow_list does not collect objects across cases.
        ShadowObject::FreeShadow(s);
    }
}

TEST_F(ShadowTest, ExtrudedCornersLieAwayFromTheLightInWorldSpace) {
    Mesh* quad = Mesh::CreateQuad();
    quad->PositionEntity(0, 0, 5);
    ShadowObject* s = ShadowObject::CreateShadow(quad, 0);
    // Both triangles face away from a light behind the quad: its four boundary edges are extruded.
    SetLight(0, 0, 10);
    ShadowObject::VolumeLength = 2;
    s->UpdateCaster();
    ASSERT_EQ(Count(s, 0), 2) << "the quad faces the other way";
    Surface* v = s->ShadowVolume;
    // Eight triangles come from the four extruded boundary edges, plus two pairs of cap triangles.
    EXPECT_EQ(v->CountTriangles(), 4 * 2 + 2 + 2);
    // e(p) = p + 2 (p - L): a corner at z 5 goes to z -5.
    float min_z = 1e9f, max_z = -1e9f;
    for (int i = 0; i < v->CountVertices(); ++i) {
        min_z = std::min(min_z, v->VertexZ(i));
        max_z = std::max(max_z, v->VertexZ(i));
    }
    EXPECT_FLOAT_EQ(max_z, 5);
    EXPECT_FLOAT_EQ(min_z, -5);

    // Lit from the front, nothing faces away and the volume is empty.
    SetLight(0, 0, -10);
    s->UpdateCaster();
    EXPECT_EQ(Count(s, 0), 0);
    EXPECT_EQ(v->CountTriangles(), 0);
}

TEST_F(ShadowTest, AStaticVolumeIsBuiltOnceAndKept) {
    // The second argument 1 makes the volume static.
    ShadowObject* s = ShadowObject::CreateShadow(Mesh::CreateCube(), 1);
    SetLight(10, 20, -30);
    s->UpdateCaster();
    const int built = s->ShadowVolume->CountVertices();
    SetLight(0, 50, 0);
    s->UpdateCaster();
    EXPECT_EQ(s->ShadowVolume->CountVertices(), built);
    // Clearing VCreated is what allows the next UpdateCaster to rebuild; a moved light alone did
    // not.
    s->VCreated = 0;
    s->UpdateCaster();
    EXPECT_NE(s->ShadowVolume->CountVertices(), built);
}

TEST_F(ShadowTest, FreeingShadowsAndTheirCastersLeavesNothingBehind) {
    Mesh* a = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube();
    ShadowObject* sa = ShadowObject::CreateShadow(a, 0);
    ShadowObject::CreateShadow(b, 0);
    Mesh* volume_a = sa->ShadowMesh;
    ShadowObject::FreeShadow(sa);
    EXPECT_FALSE(Listed(volume_a));
    // Still 1 because b's shadow remains in the list.
    EXPECT_EQ(Global::Shadows_enabled, 1);

    // Freeing a caster takes its shadow object and volume with it.
    const std::size_t before = Entity::entity_list.size();
    b->FreeEntity();
    EXPECT_TRUE(ShadowObject::shadow_list.empty());
    // Two entities go: the caster b and its volume mesh.
    EXPECT_EQ(Entity::entity_list.size(), before - 2);
    EXPECT_EQ(Global::Shadows_enabled, 0);

    // So does clearing the world, for casters anywhere under the root.
    Mesh* parent = Mesh::CreateCube();
    // The caster is a child of another mesh, not of the root, so ClearWorld must reach casters
    // below the root's direct children.
    ShadowObject::CreateShadow(Mesh::CreateCube(parent), 0);
    Global::ClearWorld();
    EXPECT_TRUE(ShadowObject::shadow_list.empty());
    EXPECT_EQ(Global::Shadows_enabled, 0);
}

TEST_F(ShadowTest, AVolumeMeshFreedFromOutsideEndsItsShadowObject) {
    Mesh* cube = Mesh::CreateCube();
    ShadowObject::CreateShadow(cube, 0)->ShadowMesh->FreeEntity();
    EXPECT_TRUE(ShadowObject::shadow_list.empty());
    EXPECT_EQ(Global::Shadows_enabled, 0);
    // Only the shadow ends; the caster mesh stays listed.
    EXPECT_TRUE(Listed(cube));
}

TEST_F(ShadowTest, RemovingFromAMeshUnlistsTheFirstOnlyAndKeepsShadowsOn) {
    Mesh* cube = Mesh::CreateCube();
    ShadowObject* first = ShadowObject::CreateShadow(cube, 0);
    ShadowObject* second = ShadowObject::CreateShadow(cube, 0);
    // Removes only the first shadow listed for this mesh, so two calls are needed for two shadows.
    ShadowObject::RemoveShadowfromMesh(cube);
    EXPECT_EQ(ShadowObject::shadow_list, std::list<ShadowObject*>{second});
    ShadowObject::RemoveShadowfromMesh(cube);
    EXPECT_TRUE(ShadowObject::shadow_list.empty());
    // Unlike freeing, unlisting leaves Shadows_enabled at 1.
    EXPECT_EQ(Global::Shadows_enabled, 1);
    // Unlisted shadow objects stay valid and still need FreeShadow.
    ShadowObject::FreeShadow(first);
    ShadowObject::FreeShadow(second);
}

TEST_F(ShadowTest, ShadowColourIsStoredInSteps) {
    // Each channel is divided by 255: 51 becomes 0.2, and 128 becomes 128/255, written as a
    // multiple of 1/255.
    ShadowObject::SetShadowColor(255, 0, 51, 128);
    EXPECT_FLOAT_EQ(ShadowObject::ShadowRed, 1.0f);
    EXPECT_FLOAT_EQ(ShadowObject::ShadowGreen, 0.0f);
    EXPECT_FLOAT_EQ(ShadowObject::ShadowBlue, 0.2f);
    EXPECT_FLOAT_EQ(ShadowObject::ShadowAlpha, static_cast<float>(128 * 0.00392156862745098));
}

using StencilTest = EngineTest;

TEST_F(StencilTest, MaskMeshesLeaveTheWalkAndFreedOnesLeaveTheMask) {
    Stencil* st = Stencil::CreateStencil();
    // A new stencil starts with ref 1 and func 1.
    EXPECT_EQ(st->stencil_ref, 1);
    EXPECT_EQ(st->stencil_func, 1);
    Mesh* a = Mesh::CreateCube();
    Mesh* parent = Mesh::CreateCube();
    Mesh* b = Mesh::CreateCube(parent);
    Stencil::StencilMesh(st, a, 2);
    Stencil::StencilMesh(st, b, -1);
    // Stenciling detaches a mesh from its parent's child list (the root for a, parent for b) but
    // keeps it listed as an entity.
    EXPECT_FALSE(UnderRoot(a));
    EXPECT_TRUE(parent->child_list.empty());
    EXPECT_TRUE(Listed(a));
    // b keeps its parent pointer even though parent no longer lists it as a child.
    EXPECT_EQ(b->parent, parent);
    // meshes and modes are parallel lists in the order StencilMesh was called.
    EXPECT_EQ(st->meshes, (std::list<Mesh*>{a, b}));
    EXPECT_EQ(st->modes, (std::list<int>{2, -1}));

    a->FreeEntity();
    // Freeing a mesh removes its entry from both lists at the same position.
    EXPECT_EQ(st->meshes, std::list<Mesh*>{b});
    EXPECT_EQ(st->modes, std::list<int>{-1});
    // Its parent goes first; the mask mesh no longer points there and can still be freed.
    parent->FreeEntity();
    EXPECT_EQ(b->parent, nullptr);
    b->FreeEntity();
    EXPECT_TRUE(st->meshes.empty());
    EXPECT_TRUE(st->modes.empty());
    Stencil::FreeStencil(st);
    // A null stencil is accepted.
    Stencil::FreeStencil(nullptr);
}

TEST_F(StencilTest, SettersStoreTheirValues) {
    Stencil* st = Stencil::CreateStencil();
    st->StencilClsColor(255, 0, 51);
    // Colour channels are divided by 255, so 255 gives 1 and 51 gives 0.2.
    EXPECT_FLOAT_EQ(st->cls_r, 1.0f);
    EXPECT_FLOAT_EQ(st->cls_b, 0.2f);
    st->StencilClsMode(0, 7);
    EXPECT_EQ(st->cls_color, 0);
    // The non-zero 7 is stored as 1.
    EXPECT_EQ(st->cls_zbuffer, 1);
    st->StencilAlpha(0.25f);
    EXPECT_FLOAT_EQ(st->alpha, 0.25f);
    st->StencilMode(3, 0);
    EXPECT_EQ(st->stencil_ref, 3);
    EXPECT_EQ(st->stencil_func, 0);
    Stencil::FreeStencil(st);
}

} // namespace
