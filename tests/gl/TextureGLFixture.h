#pragma once
#include "GLFixture.h"

#include "engine/core/Camera.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Texture.h"

#include <array>
#include <vector>

/// A camera at the origin looking along +z over the whole window, clearing to dark blue. A textured quad at
/// z = 2 covers the 32 x 32 pixels from (16, 8) to (48, 40), the texture's top row at the top.
class TextureGLTest : public GLTest {
protected:
    void SetUp() override;

    /// A full-bright white quad at z = 2 showing texture (frame for strips) in slot 0.
    Mesh* Show(Texture* texture, int frame = 0);

    /// Window pixel at the centre of quadrant (qx, qy) of the quad, qx 0 left and qy 0 top.
    static std::array<int, 3> Quadrant(int qx, int qy);

    /// Level 0 of a texture face (GL_TEXTURE_2D or a cube face), as RGBA bytes.
    static std::vector<unsigned char> ReadTexture(unsigned int name, unsigned int bind_target, unsigned int face, int w,
                                                  int h);

    Camera* cam = nullptr;
};

inline constexpr int kCX = kGLWidth / 2;
inline constexpr int kCY = kGLHeight / 2;
