// Octrees: insertion into cells, which cells a camera keeps, copies, and freeing in every order.
#include "engine/collision/OcTree.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {
using OcTreeTest = EngineTest;

// Every mesh named by a cell below node.
void CellMeshes(const OcTreeChild* node, std::vector<const Mesh*>& out) {
    if (!node) return;
    if (node->mesh) out.push_back(node->mesh);
    for (const OcTreeChild* c : node->child)
        CellMeshes(c, out);
}

// A camera at (x, y, z) whose frustum keeps only what lies at x >= cut (world, GL axes: x is x).
Camera* EyeCutAt(float x, float y, float z, float cut) {
    Camera* cam = Camera::CreateCamera();
    cam->PositionEntity(x, y, z);
    for (auto& plane : cam->frustum) {
        plane[0] = plane[1] = plane[2] = 0;
        plane[3] = 1;
    }
    cam->frustum[0][0] = 1;
    cam->frustum[0][3] = -cut;
    return cam;
}
} // namespace

TEST_F(OcTreeTest, InsertionMakesCellsDownToTheLevel) {
    OcTree* o = OcTree::CreateOcTree(100, 100, 100);
    EXPECT_TRUE(o->root.Holds(-100, 0, 0));
    EXPECT_FALSE(o->root.Holds(100, 0, 0));
    Mesh* m = Mesh::CreateMesh();
    OcTree::OctreeMesh(o, m, 2, 10, 10, 10, 0, 1000);
    ASSERT_NE(o->root.child[0], nullptr);
    OcTreeChild* c7 = o->root.child[7];
    EXPECT_EQ(c7->x, 50);
    EXPECT_EQ(c7->w, 50);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(o->root.child[i]->child[0], nullptr) << i;
    OcTreeChild* cell = c7->child[0];
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->x, 25);
    EXPECT_EQ(cell->y, 25);
    EXPECT_EQ(cell->z, 25);
    EXPECT_EQ(cell->w, 25);
    EXPECT_EQ(cell->mesh, m);
    EXPECT_EQ(cell->far_sq, 1000000);
    EXPECT_EQ(m->GetParent(), o);
    EXPECT_EQ(m->hide, 1);
    // Child i is on the + side of x, y, z for bits 0, 1, 2.
    EXPECT_EQ(o->root.child[1]->x, 50);
    EXPECT_EQ(o->root.child[1]->y, -50);
    EXPECT_EQ(o->root.child[6]->z, 50);
    EXPECT_EQ(o->root.child[6]->x, -50);
    // A second mesh in the same cell replaces the first, which stays a hidden child.
    Mesh* m2 = Mesh::CreateMesh();
    OcTree::OctreeMesh(o, m2, 2, 12, 12, 12, 5, 20);
    EXPECT_EQ(cell->mesh, m2);
    EXPECT_EQ(cell->near_sq, 25);
    EXPECT_EQ(cell->far_sq, 400);
    EXPECT_EQ(m->GetParent(), o);
    // A point outside the root: nothing placed.
    Mesh* out = Mesh::CreateMesh();
    OcTree::OctreeMesh(o, out, 1, 500, 0, 0, 0, 1000);
    std::vector<const Mesh*> all;
    CellMeshes(&o->root, all);
    EXPECT_EQ(all, (std::vector<const Mesh*>{m2}));
}

TEST_F(OcTreeTest, TheCameraKeepsCellsInItsFrustumAndRange) {
    OcTree* o = OcTree::CreateOcTree(100, 100, 100);
    Mesh* plain[8];
    for (int i = 0; i < 8; ++i) {
        plain[i] = Mesh::CreateCube();
        OcTree::OctreeMesh(o, plain[i], 1, (i & 1) ? 50 : -50, (i & 2) ? 50 : -50, (i & 4) ? 50 : -50, 0, 1000);
    }
    // Only cells whose sphere reaches x >= 200 are kept: none. Cells reaching x >= 40: the four at +x.
    struct Case {
        float cut;
        std::set<int> kept;
    } cases[] = {{200, {}}, {40, {1, 3, 5, 7}}, {-1000, {0, 1, 2, 3, 4, 5, 6, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        o->eyepoint = EyeCutAt(0, 0, 0, c.cut + 50 * 1.7320508f);
        Camera::render_list.clear();
        o->UpdateTerrain();
        std::set<int> kept;
        for (int i = 0; i < 8; ++i)
            if (std::find(Camera::render_list.begin(), Camera::render_list.end(), plain[i]) !=
                Camera::render_list.end())
                kept.insert(i);
        EXPECT_EQ(kept, c.kept);
    }
    // A far distance of 1000: from farther away the children are not visited.
    o->eyepoint = EyeCutAt(0, 0, 2000, -1e9f);
    Camera::render_list.clear();
    o->UpdateTerrain();
    EXPECT_TRUE(Camera::render_list.empty());
}

TEST_F(OcTreeTest, BlendedBlocksGetOneCopyPerCell) {
    OcTree* o = OcTree::CreateOcTree(100, 100, 100);
    Mesh* block = Mesh::CreateCube();
    block->EntityAlpha(0.5f);
    for (float x : {-50.0f, 50.0f, 20.0f})
        OcTree::OctreeBlock(o, block, 1, x, -50, 50, 0, 1000);
    // The third point falls in the second point's cell: two cells hold it.
    EXPECT_EQ(block->GetParent(), nullptr);
    EXPECT_EQ(std::count(Global::root_ent->child_list.begin(), Global::root_ent->child_list.end(), block), 0);
    o->eyepoint = EyeCutAt(0, 0, 0, -1e9f);
    o->UpdateTerrain();
    ASSERT_EQ(o->block_copies.size(), 2u);
    EXPECT_EQ(Camera::render_list.size(), 2u);
    std::set<float> xs;
    for (Mesh* c : o->block_copies) {
        EXPECT_EQ(c->surf_list, block->surf_list);
        EXPECT_EQ(c->mat.grid[0][0], 50); // the unit cube fills the 100-wide cell
        xs.insert(c->mat.grid[3][0]);
    }
    EXPECT_EQ(xs, (std::set<float>{-50, 50}));
    // The next pass releases them; the block's surfaces stay.
    o->UpdateTerrain();
    EXPECT_EQ(o->block_copies.size(), 2u);
    EXPECT_EQ(block->CountSurfaces(), 1);
}

TEST_F(OcTreeTest, CopiesCarryBlocksButNotPlainMeshes) {
    OcTree* o = OcTree::CreateOcTree(10, 10, 10);
    Mesh* block = Mesh::CreateCube();
    Mesh* plain = Mesh::CreateCube();
    OcTree::OctreeBlock(o, block, 1, 5, 5, 5, 0, 1000);
    OcTree::OctreeMesh(o, plain, 1, -5, -5, -5, 0, 1000);
    auto* copy = static_cast<OcTree*>(o->CopyEntity(nullptr));
    std::vector<const Mesh*> in_copy;
    CellMeshes(&copy->root, in_copy);
    EXPECT_EQ(in_copy, (std::vector<const Mesh*>{block}));
    EXPECT_EQ(copy->CountChildren(), 1); // the plain mesh's copy, outside the cells
    EXPECT_EQ(copy->root.w, 10);
    EXPECT_EQ(Terrain::terrain_list.back(), copy);
}

TEST_F(OcTreeTest, FreeingInEveryOrderLeavesNothingNamingTheFreed) {
    // Four objects: the octree, a block, a plain mesh in it, and the camera that last drew it.
    const std::vector<int> base = {0, 1, 2, 3};
    std::vector<int> order = base;
    do {
        ResetEngine();
        OcTree* o = OcTree::CreateOcTree(10, 10, 10);
        Mesh* block = Mesh::CreateCube();
        block->EntityAlpha(0.5f);
        Mesh* plain = Mesh::CreateCube();
        OcTree::OctreeBlock(o, block, 1, 5, 5, 5, 0, 1000);
        OcTree::OctreeBlock(o, block, 1, -5, 5, 5, 0, 1000);
        OcTree::OctreeMesh(o, plain, 1, -5, -5, -5, 0, 1000);
        Camera* cam = EyeCutAt(0, 0, -30, -1e9f);
        o->eyepoint = cam;
        o->UpdateTerrain(); // two block copies in the render list
        std::set<const void*> freed;
        bool octree_alive = true, plain_alive = true;
        for (int k : order) {
            switch (k) {
            case 0:
                if (octree_alive) {
                    freed.insert(o);
                    if (plain_alive) freed.insert(plain); // a child goes with it
                    plain_alive = false;
                    octree_alive = false;
                    o->FreeEntity();
                }
                break;
            case 1:
                freed.insert(block);
                block->FreeEntity();
                break;
            case 2:
                if (plain_alive) {
                    freed.insert(plain);
                    plain_alive = false;
                    plain->FreeEntity();
                }
                break;
            case 3:
                freed.insert(cam);
                cam->FreeEntity();
                break;
            }
            for (Terrain* t : Terrain::terrain_list) {
                ASSERT_FALSE(freed.count(t));
                EXPECT_FALSE(freed.count(t->eyepoint));
                if (auto* oc = dynamic_cast<OcTree*>(t)) {
                    std::vector<const Mesh*> cells;
                    CellMeshes(&oc->root, cells);
                    for (const Mesh* m : cells)
                        EXPECT_FALSE(freed.count(m));
                    if (freed.count(block)) {
                        EXPECT_TRUE(oc->block_copies.empty());
                    }
                    for (const Mesh* m : oc->col_meshes)
                        EXPECT_FALSE(freed.count(m));
                }
            }
            for (const Mesh* m : OcTree::block_list)
                EXPECT_FALSE(freed.count(m));
            for (const Entity* e : Camera::render_list)
                EXPECT_FALSE(freed.count(e));
        }
        EXPECT_TRUE(OcTree::block_list.empty());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(OcTreeTest, ClearingTheWorldFreesBlocks) {
    OcTree* o = OcTree::CreateOcTree(10, 10, 10);
    OcTree::OctreeBlock(o, Mesh::CreateCube(), 1, 5, 5, 5, 0, 1000);
    ASSERT_EQ(OcTree::block_list.size(), 1u);
    Global::ClearWorld(1, 1, 0);
    EXPECT_TRUE(OcTree::block_list.empty());
    EXPECT_TRUE(Terrain::terrain_list.empty());
    EXPECT_TRUE(Entity::entity_list.empty());
}
