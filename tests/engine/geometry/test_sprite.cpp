/*
 * Tests sprites, whose single quad surface is shared by every copy made with CopyEntity, while
 * angle, scale, handle, view mode, render mode and brush are copied per sprite. FaceCamera builds
 * mat and mat_sp from the camera and the view mode, then applies the sprite's angle, scale and
 * handle. AppendTransformedQuad writes the transformed quad into another surface. Freeing holders
 * releases the shared quad only when the last one goes.
 */
#include "engine/collision/Pick.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"
#include "support/TextureFiles.h"

#include <cmath>

namespace {

using SpriteTest = EngineTest;

/// Where mat_sp puts quad point (x, y), in GL axes.
std::array<float, 3> QuadPoint(const Sprite& s, float x, float y) {
    // Row 3 of the grid holds the translation and rows 0 and 1 the quad's x and y axes. A quad
    // point is the translation plus x and y times those axes; the quad lies at z 0.
    const auto& g = s.mat_sp.grid;
    return {g[3][0] + x * g[0][0] + y * g[1][0], g[3][1] + x * g[0][1] + y * g[1][1],
            g[3][2] + x * g[0][2] + y * g[1][2]};
}

// Compares the first `columns` rows of the grids, three entries each, within 1e-5.
void ExpectColumns(const Matrix& a, const Matrix& b, int columns, const char* what) {
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.grid[i][j], b.grid[i][j], 1e-5) << what << " [" << i << "][" << j << "]";
}

TEST_F(SpriteTest, NewSpriteIsAFullBrightTwoUnitQuadUnderTheRoot) {
    Sprite* s = Sprite::CreateSprite();
    // The sprite has no parent pointer yet sits last among the root's children.
    EXPECT_EQ(s->GetParent(), nullptr);
    EXPECT_EQ(Global::root_ent->child_list.back(), s);
    EXPECT_EQ(s->EntityClass(), "Sprite");
    EXPECT_EQ(s->brush.fx, 1);
    ASSERT_EQ(s->CountSurfaces(), 1);
    Surface* q = s->GetSurface(1);
    ASSERT_EQ(q->CountVertices(), 4);
    EXPECT_EQ(q->CountTriangles(), 2);
    // Each row holds x, y, u and v for vertices 0 to 3. v runs opposite to y, so y -1 has v 1.
    const float want[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(q->VertexX(v), want[v][0]);
        EXPECT_EQ(q->VertexY(v), want[v][1]);
        EXPECT_EQ(q->VertexZ(v), 0);
        EXPECT_EQ(q->VertexU(v), want[v][2]);
        EXPECT_EQ(q->VertexV(v), want[v][3]);
    }
    EXPECT_EQ(q->TriangleVertex(0, 0), 0);
    EXPECT_EQ(q->TriangleVertex(1, 2), 3);
    EXPECT_EQ(s->view_mode, 1);
    EXPECT_EQ(s->render_mode, 1);
}

TEST_F(SpriteTest, LoadSpriteIsAdditiveUnlessAlphaOrMaskIsAsked) {
    std::string path = texfiles::TempPath("glow.png");
    texfiles::WritePng(path, 4, 4, texfiles::Solid(4, 4, 255, 255, 255));
    for (int flags : {0, 1, 2, 4, 6}) {
        Sprite* s = Sprite::LoadSprite(path, flags);
        ASSERT_NE(s->brush.tex[0], nullptr) << flags;
        EXPECT_EQ(s->brush.tex[0]->file, path);
        // Only bits 2 and 4 turn blending off: flags 1 keeps blend 3, while 2, 4 and 6 give 0.
        EXPECT_EQ(s->brush.blend, (flags & 6) ? 0 : 3) << flags;
    }
}

TEST_F(SpriteTest, TexCoordsAndColoursWriteTheQuadEveryCopyShares) {
    Sprite* s = Sprite::CreateSprite();
    // Copies share the quad surface itself, so writes through the copy change the original.
    Sprite* copy = static_cast<Sprite*>(s->CopyEntity(nullptr));
    EXPECT_EQ(copy->GetSurface(1), s->GetSurface(1));
    EXPECT_EQ(copy->EntityClass(), "Sprite");

    // Texture coordinates are pixel sizes over the texture size: u = 32/128 = 0.25 and v = 32/64 =
    // 0.5.
    copy->SpriteTexCoords(0, 0, 32, 32, 128, 64, 0);
    Surface* q = s->GetSurface(1);
    EXPECT_FLOAT_EQ(q->VertexU(1), 0);
    EXPECT_FLOAT_EQ(q->VertexV(1), 0);
    EXPECT_FLOAT_EQ(q->VertexU(3), 0.25f);
    EXPECT_FLOAT_EQ(q->VertexV(3), 0.5f);
    EXPECT_FLOAT_EQ(q->VertexU(0), 0);
    EXPECT_FLOAT_EQ(q->VertexV(0), 0.5f);

    copy->SpriteVertexColor(2, 255, 0, 51);
    // Vertex colours are stored on the 0 to 255 scale, unlike the brush's 0 to 1.
    EXPECT_FLOAT_EQ(q->VertexRed(2), 255);
    EXPECT_NEAR(q->VertexBlue(2), 51, 1e-3);
    EXPECT_FLOAT_EQ(q->VertexAlpha(2), 1);
}

TEST_F(SpriteTest, TheQuadOutlivesEveryHolderButTheLast) {
    Sprite* s = Sprite::CreateSprite();
    s->RotateSprite(15);
    s->ScaleSprite(2, 3);
    s->HandleSprite(0.5f, -1);
    s->SpriteViewMode(4);
    s->SpriteRenderMode(3);
    s->EntityColor(255, 0, 0);
    Pivot* holder = Pivot::CreatePivot();
    Sprite* a = static_cast<Sprite*>(s->CopyEntity(holder));
    EXPECT_FLOAT_EQ(a->angle, 15);
    EXPECT_FLOAT_EQ(a->scale_y, 3);
    EXPECT_FLOAT_EQ(a->handle_y, -1);
    EXPECT_EQ(a->view_mode, 4);
    EXPECT_EQ(a->render_mode, 3);
    // EntityColor's 255 is stored on the brush as 1 and copied with it.
    EXPECT_FLOAT_EQ(a->brush.red, 1);
    EXPECT_FLOAT_EQ(a->brush.green, 0);
    EXPECT_EQ(a->brush.fx, 1);

    Surface* quad = s->GetSurface(1);
    s->FreeEntity();
    // The quad survives freeing the original because copy a still holds it.
    EXPECT_EQ(a->GetSurface(1), quad);
    EXPECT_EQ(quad->CountVertices(), 4); // still a live surface
    holder->FreeEntity();                // frees the last holder, and the quad with it
    EXPECT_TRUE(Entity::entity_list.empty());

    // Copies freed together, in one subtree, let go of the quad they share once.
    Sprite* first = Sprite::CreateSprite();
    Pivot* both = Pivot::CreatePivot();
    first->CopyEntity(both);
    first->CopyEntity(both);
    first->FreeEntity();
    // Points the picked surface at the quad the two copies share; it must be cleared when the quad
    // is freed.
    Pick::picked_surface = static_cast<Sprite*>(both->GetChild(1))->GetSurface(1);
    both->FreeEntity();
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_EQ(Pick::picked_surface, nullptr);
}

TEST_F(SpriteTest, ViewModesTakeTheCameraTurn) {
    Pivot* cam = Pivot::CreatePivot();
    cam->RotateEntity(30, 40, 20);
    cam->PositionEntity(5, 6, 7);

    Matrix yaw_pitch, yaw_only;
    yaw_pitch.RotateYaw(cam->EntityYaw(true));
    yaw_pitch.RotatePitch(cam->EntityPitch(true));
    yaw_only.RotateYaw(cam->EntityYaw(true));

    for (int mode : {1, 2, 3, 4, 7}) {
        Sprite* s = Sprite::CreateSprite();
        s->PositionEntity(1, 2, 3);
        s->TurnEntity(0, 90, 0);
        Matrix own = s->mat;
        s->SpriteViewMode(mode);
        s->FaceCamera(*cam);
        // Mode 1 takes the camera's full rotation, 3 its yaw and pitch, 4 its yaw only; modes 2
        // and 7 keep the sprite's own quarter turn.
        const Matrix& want = mode == 1 ? cam->mat : mode == 3 ? yaw_pitch : mode == 4 ? yaw_only : own;
        ExpectColumns(s->mat, want, 3, "mat");
        ExpectColumns(s->mat_sp, want, 3, "mat_sp");
        EXPECT_NEAR(s->mat.grid[3][0], 1, 1e-5) << mode;
        EXPECT_NEAR(s->mat.grid[3][1], 2, 1e-5) << mode;
        // Position (1, 2, 3) appears as (1, 2, -3), since mat is in GL axes with z negated.
        EXPECT_NEAR(s->mat.grid[3][2], -3, 1e-5) << mode;
    }
    // Mode 4 stays upright: its y axis is the world's.
    Sprite* upright = Sprite::CreateSprite();
    upright->SpriteViewMode(4);
    upright->FaceCamera(*cam);
    // The y axis of mat_sp is exactly world up, despite the camera's pitch and roll.
    EXPECT_NEAR(upright->mat_sp.grid[1][1], 1, 1e-6);
}

TEST_F(SpriteTest, AngleScaleAndHandleShapeTheSpriteMatrix) {
    Pivot* cam = Pivot::CreatePivot();
    Sprite* s = Sprite::CreateSprite();
    s->PositionEntity(4, 0, 0);
    // A handle of (-1, -1) puts that quad corner on the sprite's position.
    s->HandleSprite(-1, -1);
    s->FaceCamera(*cam);
    // The quad's corner (-1, -1), vertex 0, sits on the position.
    auto p = QuadPoint(*s, -1, -1);
    EXPECT_NEAR(p[0], 4, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);

    s->HandleSprite(1, 1);
    s->ScaleSprite(2, 3);
    s->RotateSprite(90);
    s->FaceCamera(*cam);
    // Turned a quarter: the x axis now points along +y; scaled 2 along it and 3 along the new y axis.
    EXPECT_NEAR(s->mat_sp.grid[0][1], 2, 1e-5);
    EXPECT_NEAR(s->mat_sp.grid[1][0], -3, 1e-5);
    // Corner (1, 1) is on the position. Corner (-1, -1) is -2 along each axis: -2*(0, 2) - 2*(-3,
    // 0) = (6, -4), giving (10, -4).
    p = QuadPoint(*s, 1, 1);
    EXPECT_NEAR(p[0], 4, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);
    p = QuadPoint(*s, -1, -1); // the opposite corner is two scaled, turned axes away
    EXPECT_NEAR(p[0], 4 + 6, 1e-5);
    EXPECT_NEAR(p[1], -4, 1e-5);
}

TEST_F(SpriteTest, TransformedQuadGoesIntoASurfaceWithItsCoordsAndColours) {
    Pivot* cam = Pivot::CreatePivot();
    Sprite* s = Sprite::CreateSprite();
    // With the camera unturned at the origin, appended vertices come out with z +10, not negated
    // as in mat.
    s->PositionEntity(0, 0, 10);
    s->ScaleSprite(2, 1);
    s->EntityColor(255, 0, 0);
    s->EntityAlpha(0.5f);
    s->SpriteTexCoords(0, 0, 32, 32, 64, 64);
    s->FaceCamera(*cam);

    Surface target;
    s->AppendTransformedQuad(&target);
    ASSERT_EQ(target.CountVertices(), 4);
    EXPECT_EQ(target.CountTriangles(), 2);
    // Scale 2 by 1 stretches the corners to x plus or minus 2 and y plus or minus 1.
    EXPECT_NEAR(target.VertexX(0), -2, 1e-5);
    EXPECT_NEAR(target.VertexY(0), -1, 1e-5);
    EXPECT_NEAR(target.VertexZ(0), 10, 1e-5);
    EXPECT_NEAR(target.VertexX(2), 2, 1e-5);
    EXPECT_NEAR(target.VertexY(2), 1, 1e-5);
    // Coordinates 32/64 give 0.5 at vertex 3, the bottom-right corner.
    EXPECT_FLOAT_EQ(target.VertexU(3), 0.5f);
    EXPECT_FLOAT_EQ(target.VertexV(3), 0.5f);
    EXPECT_NEAR(target.VertexRed(1), 255, 1e-3);
    EXPECT_NEAR(target.VertexGreen(1), 0, 1e-3);
    // Entity alpha 0.5 is written into every vertex.
    EXPECT_FLOAT_EQ(target.VertexAlpha(1), 0.5f);

    // With vertex colours on, the quad's own colours are taken, and its alpha only with fx 32.
    s->SpriteVertexColor(1, 0, 255, 0);
    s->EntityFX(2);
    Surface second;
    s->AppendTransformedQuad(&second);
    EXPECT_NEAR(second.VertexGreen(1), 255, 1e-3);
    EXPECT_FLOAT_EQ(second.VertexAlpha(1), 0.5f);
    s->EntityFX(2 | 32);
    Surface third;
    s->AppendTransformedQuad(&third);
    // fx 2 | 32 = 34 takes the quad's alpha, which SpriteVertexColor left at 1.
    EXPECT_FLOAT_EQ(third.VertexAlpha(1), 1);
}

} // namespace
