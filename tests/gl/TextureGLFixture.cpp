/*
 * Sets up the textured-quad tests: a camera that clears to dark blue, a full-bright quad at z = 2
 * showing a texture frame, a probe at the centre of each quadrant of that quad, and a read back of
 * level 0 of a texture face.
 */
#include "TextureGLFixture.h"

#include "platform/GL.h"

void TextureGLTest::SetUp() {
    GLTest::SetUp();
    cam = Camera::CreateCamera();
    cam->CameraClsColor(0, 0, 80);
}

Mesh* TextureGLTest::Show(Texture* texture, int frame) {
    Mesh* quad = Mesh::CreateQuad();
    quad->PositionEntity(0, 0, 2);
    quad->EntityFX(1);
    quad->EntityTexture(texture, frame, 0);
    return quad;
}

std::array<int, 3> TextureGLTest::Quadrant(int qx, int qy) {
    // Quadrant centres are 16 pixels apart, starting from (24, 32). For example, qx 1 and qy 1
    // give (40, 16), the lower right, because y counts up from the bottom.
    return Pixel(24 + 16 * qx, 32 - 16 * qy);
}

std::vector<unsigned char> TextureGLTest::ReadTexture(unsigned int name, unsigned int bind_target, unsigned int face,
                                                      int w, int h) {
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
    glBindTexture(bind_target, name);
    // Pack alignment 1 keeps rows unpadded so they fit the w * h * 4 buffer exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(face, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}
