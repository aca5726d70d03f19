// The flat functions of terrains, geospheres, octrees, fluids and CSG, and the terrains' inner steps.
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/OcTree.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Mesh.h"
#include "support/FlatTable.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using FlatTerrain = EngineTest;

// A constant field whose only use is to check that FluidFunction_ stores the pointer it is given.
float Field(float, float, float) {
    return 1;
}

/// Runs call and expects the run-time error "<function>: <what>".
void ExpectError(const char* function, const char* what, const std::function<void()>& call) {
    // Any failure is labelled with the expected message. A call that returns normally fails the
    // check, and the caught text must equal the function name, a colon, a space and what, exactly.
    SCOPED_TRACE(std::string(function) + ": " + what);
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(function) + ": " + what);
    }
}

/// A camera at (x, y, z) whose frustum lets everything through.
Camera* OpenEye(float x, float y, float z) {
    // Each frustum plane's normal is zeroed and its constant set to 1, so the plane gives the same
    // value at every point.
    Camera* cam = CreateCamera_(nullptr);
    PositionEntity_(cam, x, y, z, 0);
    for (auto& plane : cam->frustum) {
        plane[0] = plane[1] = plane[2] = 0;
        plane[3] = 1;
    }
    return cam;
}

TEST_F(FlatTerrain, CallsLeaveTheEngineAsTheirRowsSay) {
    RunRows({
        {"Terrain heights by grid point; points of the world in the terrain's space",
         [] {
             // Size 0 is refused. Size 8 has grid points 0 to 8 on each axis, so (8, 8) is the far
             // corner.
             EXPECT_EQ(CreateTerrain_(0, nullptr), nullptr);
             Terrain* t = CreateTerrain_(8, nullptr);
             ASSERT_NE(t, nullptr);
             ModifyTerrain_(t, 2, 3, 0.5f);
             ModifyTerrain_(t, 8, 8, 0.25f);
             EXPECT_FLOAT_EQ(TerrainHeight_(t, 2, 3), 0.5f);
             EXPECT_FLOAT_EQ(TerrainHeight_(t, 8, 8), 0.25f);
             PositionEntity_(t, 10, 0, 0, 0);
             // Grid point (2, 3) lies at local (2, -3): the grid runs along -z of the API.
             EXPECT_FLOAT_EQ(TerrainX_(t, 12, 0, -3), 2);
             EXPECT_FLOAT_EQ(TerrainZ_(t, 12, 0, -3), -3);
             // The grid height of 0.5 comes back multiplied by 30, so TerrainY_ gives 15.
             EXPECT_FLOAT_EQ(TerrainY_(t, 12, 0, -3), 0.5f * 30);
             // CreateTerrain_ appends the terrain to Terrain::terrain_list.
             EXPECT_EQ(Terrain::terrain_list.back(), t);
         }},
        {"A heightmap that does not load gives the flat terrain of size 128",
         [] {
             // A missing file still yields a terrain, 128 in size and flat at 0.
             Terrain* t = LoadTerrain_("no such heightmap.png", nullptr);
             ASSERT_NE(t, nullptr);
             EXPECT_FLOAT_EQ(t->size, 128);
             EXPECT_FLOAT_EQ(TerrainHeight_(t, 64, 64), 0);
         }},
        {"Geospheres: map points, the vertical scale",
         [] {
             // Size 2 is refused.
             EXPECT_EQ(CreateGeosphere_(2, nullptr), nullptr);
             Geosphere* g = CreateGeosphere_(16, nullptr);
             ASSERT_NE(g, nullptr);
             // The north pole (any x, z 0) is grid element q * S + q of the 9 x 9 grid.
             ModifyGeosphere_(g, 0, 0, 0.75f);
             // For size 16 the grid is 9 by 9, so the pole's element is 4 * 9 + 4 = 40.
             EXPECT_FLOAT_EQ(g->height[4 * 9 + 4], 0.75f);
             // x 16 and z 8 are accepted at the map's edge; the error test shows 17 and 9 are
             // rejected.
             ModifyGeosphere_(g, 16, 8, 0.5f);
             GeosphereHeight_(g, 2);
             // GeosphereHeight_ stores its value in vsize unchanged.
             EXPECT_FLOAT_EQ(g->vsize, 2);
             // As with LoadTerrain_, a missing map gives size 128.
             EXPECT_EQ(LoadGeosphere_("no such map.png", nullptr)->size, 128);
         }},
        {"OctreeMesh_ hides the mesh under the octree; OctreeBlock_ takes it out of the scene",
         [] {
             OcTree* o = CreateOcTree_(8, 8, 8, nullptr);
             Mesh* m = CreateCube_(nullptr);
             Mesh* b = CreateCube_(nullptr);
             // In the 8-unit octree, position (1, 1, 1) goes to root child 7 and (-1, -1, -1) to
             // child 0.
             OctreeMesh_(o, m, 1, 1, 1, 1, 0, 100);
             OctreeBlock_(o, b, 1, -1, -1, -1, 0, 100);
             ASSERT_NE(o->root.child[7], nullptr);
             EXPECT_EQ(o->root.child[7]->mesh, m);
             // OctreeMesh_ reparents m under the octree and hides it. OctreeBlock_ instead leaves
             // b without a parent, marks its node with block 1 and appends b to
             // OcTree::block_list.
             EXPECT_EQ(m->GetParent(), o);
             EXPECT_EQ(m->hide, 1);
             EXPECT_EQ(o->root.child[0]->mesh, b);
             EXPECT_EQ(o->root.child[0]->block, 1);
             EXPECT_EQ(b->GetParent(), nullptr);
             EXPECT_EQ(OcTree::block_list.back(), b);
         }},
        {"Fluids: blobs, threshold, function",
         [] {
             Fluid* f = CreateFluid_();
             Blob* b = CreateBlob_(f, 2, nullptr);
             EXPECT_EQ(f->blobs.back(), b);
             EXPECT_FLOAT_EQ(b->radius, 2);
             // A blob created without a fluid keeps a null fluid pointer.
             EXPECT_EQ(CreateBlob_(nullptr, 1, nullptr)->fluid, nullptr);
             FluidThreshold_(f, 0.25f);
             EXPECT_FLOAT_EQ(f->threshold, 0.25f);
             FluidFunction_(f, Field);
             EXPECT_EQ(f->field_function, &Field);
         }},
        {"FluidArray_ shares the caller's samples, which outlive the caller's hold",
         [] {
             Fluid* f = CreateFluid_();
             // 27 samples fit a 3 by 3 by 3 grid; the error test shows 26 is refused.
             auto grid = std::make_shared<std::vector<float>>(27, 0.0f);
             std::weak_ptr<std::vector<float>> watch = grid;
             // FluidArray_ switches the fluid to field_mode 2 and stores the returned FieldArray,
             // which holds the caller's own shared_ptr rather than a copy of the samples.
             FieldArray* a = FluidArray_(f, grid, 3, 3, 3);
             EXPECT_EQ(f->field_mode, 2);
             EXPECT_EQ(f->field_array, a);
             EXPECT_EQ(a->grid, grid);
             (*grid)[13] = 4; // the caller's later change is what the fluid reads
             // After the caller drops its hold, the FieldArray's reference keeps the vector alive,
             // so the weak pointer has not expired.
             grid.reset();
             ASSERT_FALSE(watch.expired());
             // ArrayFieldFunction reads the static field_source, so it is set before sampling and
             // cleared afterwards so that no other row sees it.
             Fluid::field_source = a;
             f->MQ_GetInvMatrix(a->mat); // what drawing does before it samples
             // Whatever the axis order, (1, 1, 1) is the middle sample of the 3 by 3 by 3 grid,
             // element 13, which was set to 4.
             EXPECT_FLOAT_EQ(Fluid::ArrayFieldFunction(1, 1, 1), 4);
             Fluid::field_source = nullptr;
             // Freeing the fluid releases the last reference to the samples.
             FreeEntity_(f);
             EXPECT_TRUE(watch.expired());
         }},
        {"MeshCSG_ makes a new mesh and leaves its inputs",
         [] {
             Mesh* a = CreateCube_(nullptr);
             Mesh* b = CreateCube_(nullptr);
             PositionEntity_(b, 1, 0, 0, 0);
             // Each cube is 2 wide and the second is shifted 1 along x, so the result spans 3.
             // Input a is still 2 wide.
             Mesh* out = MeshCSG_(a, b, 1);
             ASSERT_NE(out, nullptr);
             EXPECT_NE(out, a);
             EXPECT_NEAR(MeshWidth_(out), 3, 1e-4f);
             EXPECT_NEAR(MeshWidth_(a), 2, 1e-4f);
         }},
        {"Inner steps: the drawing split, one step past the last level, the collision split, normals",
         [] {
             Terrain* t = CreateTerrain_(8, nullptr);
             // triangleindex counts the triangles built, and it stays 0 while the terrain has no
             // eye point.
             RecreateROAM_(t); // no eye yet: no triangles
             EXPECT_EQ(Terrain::triangleindex, 0);
             // With an open camera above the terrain at least 2 triangles are built, and
             // vertex_data holds 24 floats per triangle.
             t->eyepoint = OpenEye(4, 10, -4);
             RecreateROAM_(t);
             const int drawn = Terrain::triangleindex;
             EXPECT_GE(drawn, 2);
             EXPECT_EQ(Terrain::vertex_data.size(), size_t(drawn) * 24);
             const float p1[3] = {0, 0, 0}, p2[3] = {8, 0, 0}, p3[3] = {8, 0, 8};
             // Level 20 adds exactly one triangle as given. Its second corner (x 8) appears at
             // offset 8 of the new 24-float block.
             drawsub_(t, 20, p1, p2, p3);
             EXPECT_EQ(Terrain::triangleindex, drawn + 1);
             EXPECT_FLOAT_EQ(Terrain::vertex_data[size_t(drawn) * 24 + 8], 8); // the second corner's x

             // col_tree_sub_ refuses to run without Terrain::mesh_info, so it is created here,
             // then freed and nulled afterwards.
             Terrain::mesh_info = MeshInfo::Create();
             col_tree_sub_(t, 20, p1, p2, p3);
             EXPECT_EQ(Terrain::mesh_info->vertices.size(), 3u);
             // Grid z 8 of p3 is stored as z -8, the same flip TerrainZ_ shows.
             EXPECT_FLOAT_EQ(Terrain::mesh_info->vertices[2].z, -8); // API z of grid z 8
             MeshInfo::Free(Terrain::mesh_info);
             Terrain::mesh_info = nullptr;

             // Raising (3, 4) to 1 makes the difference at grid point (2, 4) equal h(1, 4) - h(3,
             // 4) = 0 - 1 = -1. Normals hold 3 floats per point, and point (2, 4) is element 2 * 9
             // + 4.
             ModifyTerrain_(t, 3, 4, 1);
             TerrainUpdateNormals_(t);
             EXPECT_FLOAT_EQ(t->normals[size_t(2 * 9 + 4) * 3], -1); // h(1, 4) - h(3, 4)
         }},
    });
}

TEST_F(FlatTerrain, ALinePickThroughAGridPointFindsTheTerrain) {
    // Every grid point is set to 0.5, which the scale of 30 places at world y 15.
    Terrain* t = CreateTerrain_(16, nullptr);
    for (int x = 0; x <= 16; ++x)
        for (int z = 0; z <= 16; ++z)
            ModifyTerrain_(t, x, z, 0.5f);
    EntityPickMode_(t, 2, 1);
    // The ray starts at (8, 40, -8) and runs straight down by 80, crossing the flat surface at y
    // 15.
    EXPECT_EQ(LinePick_(8, 40, -8, 0, -80, 0, 0), t);
    EXPECT_EQ(PickedEntity_(), t);
    EXPECT_NEAR(PickedY_(), 15, 1e-4f);
    // A second ray runs from y 17 down by 4 to y 13, so it still crosses the surface at 15.
    EXPECT_EQ(LinePick_(3, 17, -11, 0, -4, 0, 0), t);
}

TEST_F(FlatTerrain, BadGridPointsAndArgumentsAreRunTimeErrors) {
    Terrain* t = CreateTerrain_(8, nullptr);
    // Each point lies one step past the 0 to 8 range on one axis.
    for (const std::pair<int, int>& point : {std::pair{-1, 0}, {9, 0}, {0, 9}, {0, -1}}) {
        const int x = point.first, z = point.second;
        SCOPED_TRACE(testing::Message() << x << ", " << z);
        ExpectError("ModifyTerrain_", "grid point out of range", [&] { ModifyTerrain_(t, x, z, 1); });
        ExpectError("TerrainHeight_", "grid point out of range", [&] { TerrainHeight_(t, x, z); });
    }
    Geosphere* g = CreateGeosphere_(16, nullptr);
    // For size 16, x runs to 16 and z to 8, so 17 and 9 are one step past.
    ExpectError("ModifyGeosphere_", "map point out of range", [&] { ModifyGeosphere_(g, 17, 0, 1); });
    ExpectError("ModifyGeosphere_", "map point out of range", [&] { ModifyGeosphere_(g, 0, 9, 1); });

    const float p[3] = {0, 0, 0};
    // t has no eye point here, yet a bad level and a null corner each get their own message, so
    // those checks come before the eye-point check.
    ExpectError("drawsub_", "the terrain has no eye point", [&] { drawsub_(t, 0, p, p, p); });
    ExpectError("drawsub_", "level out of range", [&] { drawsub_(t, -1, p, p, p); });
    ExpectError("drawsub_", "null object", [&] { drawsub_(t, 20, p, nullptr, p); });
    // Terrain::mesh_info is null at this point.
    ExpectError("col_tree_sub_", "no collision tree is being built", [&] { col_tree_sub_(t, 20, p, p, p); });
    // Geospheres and octrees have no height grid of the terrain's kind.
    ExpectError("TerrainUpdateNormals_", "the terrain has no height grid", [&] { TerrainUpdateNormals_(g); });
    // An octree is rejected with the same message.
    ExpectError("RecreateROAM_", "the terrain has no height grid",
                [&] { RecreateROAM_(CreateOcTree_(1, 1, 1, nullptr)); });

    Fluid* f = CreateFluid_();
    // 26 samples are one short of the 27 a 3 by 3 by 3 grid needs.
    ExpectError("FluidArray_", "field data smaller than its grid",
                [&] { FluidArray_(f, std::make_shared<std::vector<float>>(26), 3, 3, 3); });
    ExpectError("FluidArray_", "null object", [&] { FluidArray_(f, nullptr, 1, 1, 1); });
    ExpectError("FluidFunction_", "null function", [&] { FluidFunction_(f, nullptr); });
    // The failed FluidArray_ calls leave field_arrays empty.
    EXPECT_EQ(f->field_arrays.size(), 0u);
}

} // namespace
