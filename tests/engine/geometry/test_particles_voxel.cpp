/*
 * Checks the slice stacks that VoxelSprite::CreateVoxelSprite builds, one surface per axis with
 * every detail level's indices packed one after another. It also checks the static helpers that
 * pick a stack and a detail level from a matrix, how materials fill their units, and what a copy
 * gives back.
 */
#include "support/EngineFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/VoxelSprite.h"

#include <typeinfo>

namespace {
class VoxelSpriteTest : public EngineTest {};
} // namespace

// With n = 4 each axis gets 2n + 1 = 9 square slices of 4 vertices (36) and 4 indices a slice. The
// levels keep 9, 5, 3 and 2 slices, so the index list is 36 + 20 + 12 + 8 long and the offsets are
// the running sums 0, 36, 56, 68.
TEST_F(VoxelSpriteTest, FourSlicesBuildThreeStacksWithThinnedRuns) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(4);
    EXPECT_EQ(v->class_name, "VoxelSprite");
    // The expected value is minus sqrt(3), the corner distance of the cube from -1 to 1.
    EXPECT_FLOAT_EQ(v->cull_radius, -1.7320508f);
    EXPECT_EQ(v->reset_bounds, 0);
    EXPECT_FLOAT_EQ(v->min_x, -1);
    EXPECT_FLOAT_EQ(v->max_z, 1);
    ASSERT_EQ(v->no_surfs, 3);
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const Surface* s = v->surf_list[axis];
        EXPECT_EQ(s->no_verts, 36);
        EXPECT_EQ(s->no_tris, 9);
        EXPECT_EQ(s->tris.size(), 36u + 20 + 12 + 8);
        EXPECT_EQ(s->vert_tex_coords1.size(), 36u * 3);
        EXPECT_EQ(v->lod_offsets[axis][0], 0);
        EXPECT_EQ(v->lod_offsets[axis][1], 36);
        EXPECT_EQ(v->lod_offsets[axis][2], 56);
        EXPECT_EQ(v->lod_offsets[axis][3], 68);
        EXPECT_EQ(v->lod_offsets[axis][4], 0);
        // Level 1 holds slices 0, 2, 4, 6, 8; level 3 slices 0 and 8.
        EXPECT_EQ(s->tris[36], 0);
        // The second slice of level 1 is slice 2, whose first vertex is 2 × 4 = 8; tris[72] is
        // level 3's second slice, slice 8, at vertex 32.
        EXPECT_EQ(s->tris[40], 8);
        EXPECT_EQ(s->tris[72], 32);
    }
    // Slice 1 of the z stack is the square z = -3/4 (stored negated), its texture r = 1/8 of the way in.
    const Surface* z = v->surf_list[2];
    EXPECT_FLOAT_EQ(z->VertexZ(4), -0.75f);
    EXPECT_FLOAT_EQ(z->vert_coords[3 * 4 + 2], 0.75f);
    EXPECT_FLOAT_EQ(z->vert_tex_coords1[3 * 4 + 2], 0.125f);
    // Vertex 3 of each slice of the x stack is (k/n, -1, +1).
    const Surface* x = v->surf_list[0];
    EXPECT_FLOAT_EQ(x->VertexX(3), -1);
    EXPECT_FLOAT_EQ(x->VertexY(3), -1);
    EXPECT_FLOAT_EQ(x->VertexZ(3), 1);
    EXPECT_FLOAT_EQ(x->vert_tex_coords1[3 * 3 + 2], 1);
    EXPECT_FLOAT_EQ(x->vert_norm[2], -1);
}

// A negative count and a zero count both still give three surfaces, just with no vertices or
// indices.
TEST_F(VoxelSpriteTest, SliceCountsBelowOneGiveEmptyStacks) {
    for (int n : {-3, 0}) {
        VoxelSprite* v = VoxelSprite::CreateVoxelSprite(n);
        ASSERT_EQ(v->no_surfs, 3);
        for (const Surface* s : v->surf_list) {
            EXPECT_EQ(s->no_verts, 0);
            EXPECT_TRUE(s->tris.empty());
        }
    }
}

// Indices are unsigned short, so every index must stay below the capped vertex count.
TEST_F(VoxelSpriteTest, TooManySlicesAreCappedToSixteenBitIndices) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(9000);
    const Surface* s = v->surf_list[0];
    EXPECT_LE(s->no_verts, SURFACE_MAX_VERTS);
    for (unsigned short i : s->tris)
        ASSERT_LT(i, s->no_verts);
}

TEST_F(VoxelSpriteTest, StackFacesTheViewAndLevelFollowsDepth) {
    const struct {
        float m2, m6, m10;
        int stack;
    } cases[] = {{0, 0, 1, 2}, {1, 0, 0, 0}, {0, -1, 0.5f, 1}, {0.7071f, 0.7071f, 0, 0}};
    for (const auto& c : cases) {
        float m[16] = {};
        m[2] = c.m2;
        m[6] = c.m6;
        m[10] = c.m10;
        EXPECT_EQ(VoxelSprite::ChooseStack(m), c.stack) << c.m2 << " " << c.m6 << " " << c.m10;
    }
    float m[16] = {};
    const struct {
        float depth;
        int level;
    } levels[] = {{-10, 0}, {-62, 0}, {-63, 1}, {-500, 8}, {-999, 15}, {-1000, -1}, {5, 0}, {70, -1}};
    for (const auto& c : levels) {
        m[14] = c.depth;
        EXPECT_EQ(VoxelSprite::DetailLevel(m, 1000), c.level) << c.depth;
    }
}

TEST_F(VoxelSpriteTest, MaterialsFillTheUnitsInOrderAndCopyIsAPlainMesh) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2);
    Texture volume; // stored, never drawn here
    for (int i = 0; i < 10; ++i)
        v->VoxelSpriteMaterial(&volume);
    // Ten calls fill only eight units.
    EXPECT_EQ(v->no_materials, 8);
    Entity* c = v->CopyEntity(nullptr);
    // The copy is a plain Mesh holding the three surfaces, and freeing both entities must leave
    // the global entity list empty.
    EXPECT_EQ(typeid(*c), typeid(Mesh));
    EXPECT_EQ(static_cast<Mesh*>(c)->surf_list.size(), 3u);
    v->FreeEntity();
    c->FreeEntity();
    EXPECT_TRUE(Entity::entity_list.empty());
}
