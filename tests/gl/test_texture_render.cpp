#include "TextureGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <vector>

namespace {

class RenderToTextureGL : public TextureGLTest {
protected:
    /// A full-bright quad of one colour at (x, y, z).
    static Mesh* Quad(float x, float y, float z, float r, float g, float b) {
        Mesh* m = Mesh::CreateQuad();
        m->PositionEntity(x, y, z);
        m->EntityColor(r, g, b);
        m->EntityFX(1);
        return m;
    }

    /// A hidden camera drawing into a size x size texture, clearing to green.
    static Camera* TextureCamera(int size) {
        Camera* c = Camera::CreateCamera();
        c->CameraViewport(0, 0, size, size);
        c->CameraClsColor(0, 80, 0);
        c->HideEntity();
        return c;
    }

    static std::array<int, 3> Texel(const std::vector<unsigned char>& rgba, int w, int x, int y) {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(RenderToTextureGL, CameraRendersIntoATextureThatThenDraws) {
    // The scene draws a texture of its own, which the render leaves bound.
    Texture* white = Texture::CreateTexture(2, 2, 0);
    const std::vector<unsigned char> white_texels(2 * 2 * 4, 255);
    white->BufferToTex(white_texels.data());
    Quad(0, 0, 3, 255, 0, 0)->EntityTexture(white);
    Camera* eye = TextureCamera(32);
    Texture* t = Texture::CreateTexture(32, 32, 0);
    t->CameraToTex(eye);
    EXPECT_EQ(Global::camera_in_use, eye);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    std::vector<unsigned char> texels(32 * 32 * 4);
    t->TexToBuffer(texels.data());
    EXPECT_PIXEL(Texel(texels, 32, 16, 16), 255, 0, 0);
    EXPECT_PIXEL(Texel(texels, 32, 1, 1), 0, 80, 0);

    // Shown on a quad in front of the red one: red in the middle, the render's clear colour round it.
    Show(t);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 0);
    EXPECT_PIXEL(Quadrant(0, 0), 0, 80, 0);

    // The mipmaps were built for this texture, not for the one the render left bound: drawn small, the quad
    // shows the render.
    Mesh* small = Show(t);
    small->PositionEntity(0, 0, 16);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 0);
    small->FreeEntity();

    // A second render reuses the objects of the first.
    std::vector<unsigned int> objects = t->framebuffer;
    ASSERT_EQ(objects.size(), 2u);
    t->CameraToTex(eye);
    EXPECT_EQ(t->framebuffer, objects);

    GLuint name = t->texture;
    t->FreeTexture();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(glIsFramebuffer(objects[0]));
    EXPECT_FALSE(glIsRenderbuffer(objects[1]));
    white->FreeTexture();
}

TEST_F(RenderToTextureGL, CubeTextureTakesTheRenderOnItsCurrentFace) {
    Quad(0, 0, 3, 255, 0, 0);
    Camera* eye = TextureCamera(16);
    Texture* t = Texture::CreateTexture(16, 16, 128);
    t->SetCubeFace(4);
    t->CameraToTex(eye);
    std::vector<unsigned char> face =
        ReadTexture(t->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 16, 16);
    EXPECT_PIXEL(Texel(face, 16, 8, 8), 255, 0, 0);
    EXPECT_PIXEL(Texel(face, 16, 0, 0), 0, 80, 0);
    t->FreeTexture();
}

TEST_F(RenderToTextureGL, BackBufferCopyTakesTheLowerLeftCorner) {
    Quad(-2.5f, -1.5f, 4, 255, 0, 0); // covers window pixels 4 to 20 in x and y
    Global::RenderWorld();
    std::vector<unsigned char> window(16 * 16 * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, window.data());

    Texture* t = Texture::CreateTexture(16, 16, 0);
    t->BackBufferToTex();
    std::vector<unsigned char> texels(16 * 16 * 4);
    t->TexToBuffer(texels.data());
    EXPECT_EQ(texels, window);
    EXPECT_PIXEL(Texel(texels, 16, 1, 1), 0, 0, 80);
    EXPECT_PIXEL(Texel(texels, 16, 10, 10), 255, 0, 0);

    // The first copy already has its mipmaps: drawn small under mipmapped filtering it shows its red, where
    // an incomplete texture would leave the quad white.
    ASSERT_EQ(t->flags & 8, 8);
    Mesh* shown = Show(t);
    shown->PositionEntity(0, 0, 8);
    Global::RenderWorld();
    std::array<int, 3> centre = Pixel(kCX, kCY);
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[1], 30);
    t->FreeTexture();
}

TEST_F(RenderToTextureGL, DepthRendersAndCopiesHoldTheSceneDepth) {
    Quad(0, 0, 3, 255, 255, 255);
    Camera* eye = TextureCamera(32);
    Texture* t = Texture::CreateTexture(32, 32, 0);
    t->DepthBufferToTex(eye);
    ASSERT_EQ(t->framebuffer.size(), 1u);
    std::vector<float> depth(32 * 32);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    EXPECT_LT(depth[16 * 32 + 16], 0.9f);
    EXPECT_FLOAT_EQ(depth[0], 1.0f);

    // Without a camera the window's depth buffer is copied.
    Global::RenderWorld();
    std::vector<float> window(16 * 16);
    glReadPixels(24, 16, 16, 16, GL_DEPTH_COMPONENT, GL_FLOAT, window.data());
    Texture* copy = Texture::CreateTexture(64, 48, 0);
    copy->DepthBufferToTex(nullptr);
    std::vector<float> copied(64 * 48);
    glBindTexture(GL_TEXTURE_2D, copy->texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, copied.data());
    EXPECT_NEAR(copied[24 * 64 + 32], window[8 * 16 + 8], 1e-5);
    EXPECT_FLOAT_EQ(copied[0], 1.0f);
    t->FreeTexture();
    copy->FreeTexture();
}

} // namespace

TEST_F(RenderToTextureGL, CubeMappedMeshDrawsWithoutAGLError) {
    Texture* t = Texture::CreateTexture(16, 16, 128);
    Show(t);
    while (glGetError() != GL_NO_ERROR) {
    }
    Global::RenderWorld();
    // A cube texture is never bound as a flat one, which GL refuses.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    t->FreeTexture();
}
