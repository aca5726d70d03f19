/*
 * Writes PNG images with texfiles::Solid and Put, loads them through Texture's loaders and checks
 * both the uploaded texels and what RenderWorld draws on the fixture's quad. The tests cover
 * orientation on screen, the alpha flags 2 and 4, animation strips split into separate frame
 * textures, cube strips, and the different face numbering of buffer uploads. The last test checks
 * that freeing, recreating and ClearWorld delete every GL name. Each test reads back through the
 * fixture helpers Show, Quadrant, Pixel and ReadTexture.
 */
#include "TextureGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"
#include "support/TextureFiles.h"

namespace {

using texfiles::Put;
using texfiles::Solid;

/// An 8 x 8 picture in four 4 x 4 quadrants: red top left, green top right, blue bottom left, white bottom right.
std::vector<unsigned char> Quadrants() {
    // Each pixel matches exactly one of the four branches below, so none of the black fill is
    // left.
    std::vector<unsigned char> px = Solid(8, 8, 0, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool right = x >= 4, bottom = y >= 4;
            if (!right && !bottom) Put(px, 8, x, y, 255, 0, 0);
            if (right && !bottom) Put(px, 8, x, y, 0, 255, 0);
            if (!right && bottom) Put(px, 8, x, y, 0, 0, 255);
            if (right && bottom) Put(px, 8, x, y, 255, 255, 255);
        }
    return px;
}

using TextureLoadGL = TextureGLTest;

TEST_F(TextureLoadGL, PngTextureShowsUprightOnAQuad) {
    std::string path = texfiles::TempPath("quadrants.png");
    texfiles::WritePng(path, 8, 8, Quadrants());
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, 9); // the display's default filter
    EXPECT_TRUE(glIsTexture(t->texture));
    Show(t);
    Global::RenderWorld();
    // The image's top-left red must land in the screen's top-left quadrant, so the upload is not
    // flipped vertically.
    EXPECT_PIXEL(Quadrant(0, 0), 255, 0, 0);
    EXPECT_PIXEL(Quadrant(1, 0), 0, 255, 0);
    EXPECT_PIXEL(Quadrant(0, 1), 0, 0, 255);
    EXPECT_PIXEL(Quadrant(1, 1), 255, 255, 255);
    // Near the window corner the clear colour shows, so the quad does not cover the whole window.
    EXPECT_PIXEL(Pixel(4, 4), 0, 0, 80);
}

TEST_F(TextureLoadGL, AlphaFromBrightnessBlendsAndMaskCutsOutBlack) {
    // Left half black, right half (90, 150, 0): alpha from brightness gives 0 and 80.
    std::vector<unsigned char> px = Solid(8, 8, 90, 150, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            Put(px, 8, x, y, 0, 0, 0);
    std::string path = texfiles::TempPath("half.png");
    texfiles::WritePng(path, 8, 8, px);

    Texture* alpha = Texture::LoadTexture(path, 2);
    ASSERT_NE(alpha, nullptr);
    Mesh* quad = Show(alpha);
    quad->EntityFX(1 | 32);
    // Worked through: 90 · 80/255 ≈ 28, 150 · 80/255 ≈ 47, and blue 80 · 175/255 ≈ 55 from the
    // clear colour.
    Global::RenderWorld();
    // 80/255 of the texel over the rest of the clear colour.
    EXPECT_PIXEL(Quadrant(1, 0), 28, 47, 55);
    EXPECT_PIXEL(Quadrant(0, 0), 0, 0, 80);
    quad->FreeEntity();

    // Flag 4 on the same file: the black left half is cut out and the green right half draws
    // unblended.
    Texture* masked = Texture::LoadTexture(path, 4);
    Mesh* cut = Show(masked);
    Global::RenderWorld();
    EXPECT_PIXEL(Quadrant(0, 1), 0, 0, 80); // black went transparent and failed the alpha test
    EXPECT_PIXEL(Quadrant(1, 1), 90, 150, 0);
    cut->FreeEntity();

    // An image with alpha of its own (where the rating samples it) keeps it under flag 2.
    std::vector<unsigned char> own = Solid(16, 16, 255, 255, 255, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            Put(own, 16, x, y, 255, 255, 255, 0);
    std::string own_path = texfiles::TempPath("own.png");
    texfiles::WritePng(own_path, 16, 16, own);
    Mesh* keeps = Show(Texture::LoadTexture(own_path, 2));
    keeps->EntityFX(1 | 32);
    Global::RenderWorld();
    EXPECT_PIXEL(Quadrant(0, 0), 255, 255, 255);
    EXPECT_PIXEL(Quadrant(1, 0), 0, 0, 80);
}

TEST_F(TextureLoadGL, StripFramesAreSeparateTexturesShownByFrame) {
    // Four 8 x 8 frames side by side: red, green, blue, yellow.
    const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    std::vector<unsigned char> px = Solid(32, 8, 0, 0, 0);
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                Put(px, 32, f * 8 + x, y, colours[f][0], colours[f][1], colours[f][2]);
    std::string path = texfiles::TempPath("strip.png");
    texfiles::WritePng(path, 32, 8, px);
    // The strip is cut into four 8 x 8 frames, each uploaded under its own GL name, and the
    // texture's current name starts as frame 0.
    Texture* t = Texture::LoadAnimTexture(path, 0, 8, 8, 0, 4);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->frames.size(), 4u);
    EXPECT_EQ(t->texture, t->frames[0]);
    for (int f = 0; f < 4; ++f) {
        std::vector<unsigned char> texels = ReadTexture(t->frames[f], GL_TEXTURE_2D, GL_TEXTURE_2D, 8, 8);
        EXPECT_EQ(texels[0], colours[f][0]) << f;
        EXPECT_EQ(texels[1], colours[f][1]) << f;
    }
    // Showing with frame 2 draws blue; retexturing the quad with frame 3 must switch it to yellow.
    Mesh* quad = Show(t, 2);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 0, 0, 255);
    quad->EntityTexture(t, 3, 0);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 255, 0);
}

TEST_F(TextureLoadGL, CubeStripFillsTheFacesInStripOrder) {
    // Six 4 x 4 faces, block i coloured (40 i, 255 - 40 i, 7).
    std::vector<unsigned char> px = Solid(24, 4, 0, 0, 0);
    for (int i = 0; i < 6; ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                Put(px, 24, i * 4 + x, y, static_cast<unsigned char>(40 * i), static_cast<unsigned char>(255 - 40 * i),
                    7);
    std::string path = texfiles::TempPath("sky.png");
    texfiles::WritePng(path, 24, 4, px);
    // Flag 128 makes the 24 x 4 strip a cube map of 4 x 4 faces; strip_order gives the face each
    // block lands on.
    Texture* t = Texture::LoadTexture(path, 128);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 4);
    const GLenum strip_order[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
    for (int i = 0; i < 6; ++i) {
        std::vector<unsigned char> face = ReadTexture(t->texture, GL_TEXTURE_CUBE_MAP, strip_order[i], 4, 4);
        EXPECT_EQ(face[0], 40 * i) << i;
        EXPECT_EQ(face[1], 255 - 40 * i) << i;
    }

    // Buffer uploads number the faces otherwise: cube_face 4 is -Y.
    std::vector<unsigned char> grey = Solid(4, 4, 123, 123, 123);
    // Strip block 4 filled +Y, yet SetCubeFace(4) targets -Y, so +Y must keep its strip value 40 ·
    // 4 = 160.
    t->SetCubeFace(4);
    t->BufferToTex(grey.data());
    EXPECT_EQ(ReadTexture(t->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 4, 4)[0], 123);
    EXPECT_EQ(ReadTexture(t->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 4, 4)[0], 160);
    // A face index past the last leaves every face as it was.
    t->SetCubeFace(6); // outside the faces: nothing is written
    t->BufferToTex(Solid(4, 4, 1, 1, 1).data());
    EXPECT_EQ(ReadTexture(t->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 4, 4)[0], 160);
}

TEST_F(TextureLoadGL, FreeingTexturesDeletesTheirGLNames) {
    std::string path = texfiles::TempPath("q.png");
    texfiles::WritePng(path, 8, 8, Quadrants());
    Texture* loaded = Texture::LoadTexture(path, 0);
    // Loading the same path twice returns the same object, so a single FreeTexture empties
    // tex_list.
    ASSERT_EQ(Texture::LoadTexture(path, 0), loaded);
    GLuint name = loaded->texture;
    loaded->FreeTexture(); // two loads, one free
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_TRUE(Texture::tex_list.empty());

    // A created texture that is freed and made again (every resolution change) leaves no name behind.
    for (int i = 0; i < 3; ++i) {
        Texture* target = Texture::CreateTexture(16, 16, 0);
        std::vector<unsigned char> px = Solid(16, 16, 1, 2, 3);
        target->BufferToTex(px.data());
        GLuint made = target->texture;
        EXPECT_TRUE(glIsTexture(made));
        target->FreeTexture();
        EXPECT_FALSE(glIsTexture(made));
    }

    std::string strip = texfiles::TempPath("s.png");
    texfiles::WritePng(strip, 24, 8, Solid(24, 8, 9, 9, 9));
    Texture* frames = Texture::LoadAnimTexture(strip, 0, 8, 8, 0, 3);
    // The frame names are copied first because ClearWorld frees the texture that holds them; each
    // must then be gone and tex_list_all empty.
    std::vector<unsigned int> names = frames->frames;
    Global::ClearWorld(0, 0, 1);
    for (unsigned int n : names)
        EXPECT_FALSE(glIsTexture(n));
    EXPECT_TRUE(Texture::tex_list_all.empty());
}

} // namespace
