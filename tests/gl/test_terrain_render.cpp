// Terrains, geospheres and octrees drawn by the camera walk: level of detail, textures, materials, blocks.
#include "ShaderGLFixture.h"

#include "engine/collision/Geosphere.h"
#include "engine/collision/OcTree.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/ShaderMaterial.h"
#include "platform/GL.h"
#include "support/TempDir.h"
#include "support/TextureFiles.h"

#include <cmath>

namespace {

using TerrainRenderTest = ShaderGLTest;

// Mean area of the drawn triangles whose centres lie within [lo, hi) of (ex, ez) in grid x and z.
float MeanArea(float ex, float ez, float lo, float hi) {
    double sum = 0;
    int count = 0;
    const auto& v = Terrain::vertex_data;
    for (size_t t = 0; t + 24 <= v.size(); t += 24) {
        const float* a = &v[t];
        const float* b = &v[t + 8];
        const float* c = &v[t + 16];
        const float cx = (a[0] + b[0] + c[0]) / 3 - ex, cz = (a[2] + b[2] + c[2]) / 3 - ez;
        const float d = std::sqrt(cx * cx + cz * cz);
        if (d < lo || d >= hi) continue;
        sum += std::fabs((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])) / 2;
        ++count;
    }
    return count ? float(sum / count) : 0;
}

TEST_F(TerrainRenderTest, AHeightmapTerrainIsFinerNearTheCameraThanFarAway) {
    TempDir dir;
    std::vector<unsigned char> map = texfiles::Solid(256, 256, 40, 40, 40);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto g = static_cast<unsigned char>(40 + 20 * std::sin(x * 0.1) * std::cos(y * 0.1));
            texfiles::Put(map, 256, x, y, g, g, g);
        }
    texfiles::WritePng(dir / "hills.png", 256, 256, map);
    Terrain* t = Terrain::LoadTerrain(dir / "hills.png");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->size, 256);
    t->EntityFX(1);
    t->EntityColor(255, 0, 0);
    // The terrain spreads ahead of the camera (grid z falls as API z rises), a few units below it; the
    // camera stands over grid (128, 200).
    t->PositionEntity(-128, -10, 200);
    cam->PositionEntity(0, 0, 0);
    cam->CameraRange(1, 3000);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY - 8), 255, 0, 0);
    EXPECT_PIXEL(Pixel(kCX, kGLHeight - 2), 0, 0, 80);
    const int near = Terrain::triangleindex;
    EXPECT_GT(near, 100);
    // Triangles under the camera are smaller than those far ahead.
    const float close = MeanArea(128, 200, 0, 20), far = MeanArea(128, 200, 120, 400);
    EXPECT_GT(close, 0);
    EXPECT_GT(far, 8 * close);
    // From far away (still in view) the whole terrain takes far fewer.
    cam->PositionEntity(0, 2500, -1500);
    cam->PointEntity(t);
    Global::RenderWorld();
    EXPECT_LT(Terrain::triangleindex, near / 4);
    EXPECT_GT(Terrain::triangleindex, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainRenderTest, TerrainsOutOfViewOrHiddenDrawNothing) {
    Terrain* t = Terrain::CreateTerrain(16);
    t->EntityFX(1);
    t->PositionEntity(-8, -2, -40); // behind the camera
    Global::RenderWorld();
    EXPECT_EQ(Terrain::triangleindex, 0);
    t->PositionEntity(-8, -2, 20);
    t->HideEntity();
    Global::RenderWorld();
    EXPECT_EQ(Terrain::triangleindex, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY - 8), 0, 0, 80);
    t->ShowEntity();
    Global::RenderWorld();
    EXPECT_GT(Terrain::triangleindex, 0);
    EXPECT_PIXEL(Pixel(kCX, kCY - 8), 255, 255, 255);
}

TEST_F(TerrainRenderTest, ATexturedTerrainRepeatsItsTexturePerCell) {
    Terrain* t = Terrain::CreateTerrain(16);
    t->PositionEntity(-8, -2, 20);
    t->EntityFX(1);
    t->EntityTexture(SolidTexture(0, 255, 0));
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY - 8), 0, 255, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainRenderTest, ATerrainDrawsThroughItsShaderMaterial) {
    Shader* red = Material(kPassVertex, "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n");
    ASSERT_NE(red, nullptr);
    Terrain* t = Terrain::CreateTerrain(16);
    t->PositionEntity(-8, -2, 20);
    t->ShaderMat = red;
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY - 8), 255, 128, 0);
    EXPECT_EQ(Shader::bound_program, 0u);
    // Freeing the material leaves the terrain drawing fixed-function.
    red->FreeShader();
    EXPECT_EQ(t->ShaderMat, nullptr);
    t->EntityFX(1);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY - 8), 255, 255, 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainRenderTest, AGeosphereDrawsAroundItsCentre) {
    Geosphere* g = Geosphere::CreateGeosphere(64);
    ASSERT_NE(g, nullptr);
    g->EntityFX(1);
    g->EntityColor(255, 255, 0);
    g->PositionEntity(0, 0, 100);
    Global::RenderWorld();
    EXPECT_GT(Geosphere::triangleindex, 8);
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 0);
    EXPECT_PIXEL(Pixel(0, 0), 0, 0, 80);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainRenderTest, AnOctreeDrawsABlockOncePerCellThatHoldsIt) {
    // Two cells of a 20-wide octree ahead of the camera, left and right; the block is drawn in both.
    OcTree* o = OcTree::CreateOcTree(10, 10, 10);
    o->PositionEntity(0, 0, 30);
    Mesh* block = Mesh::CreateCube();
    block->EntityFX(1);
    block->EntityColor(0, 255, 255);
    OcTree::OctreeBlock(o, block, 2, -7, -2, -7, 0, 1000);
    OcTree::OctreeBlock(o, block, 2, 7, -2, -7, 0, 1000);
    Global::RenderWorld();
    // Cells centred at x -7.5 and 7.5 and z 22.5, 5 wide.
    int left = 0, right = 0, middle = 0;
    for (int x = 0; x < kGLWidth; ++x) {
        const auto p = Pixel(x, kCY - 4);
        const bool cyan = p[0] < 10 && p[1] > 240 && p[2] > 240;
        // The cells reach no nearer the view axis than 5 units at a distance of 25: 6 pixels.
        (x < kCX - 4 ? left : x > kCX + 4 ? right : middle) += cyan;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_EQ(middle, 0);
    EXPECT_TRUE(Camera::render_list.empty()); // opaque blocks draw during the walk
    // Blended, each cell gets its own copy in the render list.
    block->EntityAlpha(0.5f);
    Global::RenderWorld();
    EXPECT_EQ(o->block_copies.size(), 2u);
    EXPECT_EQ(Camera::render_list.size(), 2u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
