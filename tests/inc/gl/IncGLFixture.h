#pragma once
// The object layer's off-screen tests start from a small display and the module set-up with the engine's
// globals bound. IncGLTest, for the loading tests, also registers the image loader and leaves no texture filter
// (the graphics set-up's filters would add their flags to the tests' file names); IncSceneGLTest, for the tests
// that draw a scene and read its pixels, turns the lights off and opens the 2D side. TearDown leaves everything
// as SetUp found it.
#include "engine/core/Global.h"
#include "engine/geometry/Texture.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/Tessaloom.h"
#include "inc/functions/TextureCommands.h"
#include "platform/GL.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/EngineFixture.h"
#include "support/GLPixels.h"
#include "support/ShaderSources.h"

#include <array>
#include <vector>

class IncGLTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Global::width = 64;
        Global::height = 48;
        Global::Graphics3D();
        ResetTessaloomModule();
        InitTessaloomModule();
        TGlobal::InitGlobals();
        InitStbImageLoaderModule();
        ClearTextureFilters();
    }
    void TearDown() override {
        ResetStbImageLoaderModule();
        ResetTessaloomModule();
        EngineTest::TearDown();
    }
};

/// The object layer's drawing tests, in the 64 x 48 window the program's main (in test_camera_light_gl.cpp)
/// opened: every light unit off, the display set up, the module set-up with the engine's globals bound and the
/// 2D side told that the display is open. TearDown restores a 2D state a test left saved and deletes the GL
/// textures SolidTexture made.
class IncSceneGLTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Global::width = 64;
        Global::height = 48;
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        Global::Graphics3D();
        ResetTessaloomModule();
        InitTessaloomModule();
        TGlobal::InitGlobals();
        TFlensk2D::DisplayOpened();
    }
    void TearDown() override {
        if (TFlensk2D::SavedStates()) TFlensk2D::RestoreState();
        TFlensk2D::ForgetSavedState();
        ResetTessaloomModule();
        EngineTest::TearDown();
        if (!gl_textures_.empty()) glDeleteTextures(static_cast<GLsizei>(gl_textures_.size()), gl_textures_.data());
        gl_textures_.clear();
    }

    /// The back buffer's colour at (x, y), origin at the bottom left, read before any swap.
    static std::array<int, 3> Pixel(int x, int y) { return BackBufferPixel(x, y); }

    /// A 2 x 2 texture of one colour, on the engine's texture list.
    Texture* SolidTexture(int r, int g, int b) {
        unsigned char pixels[16];
        for (int i = 0; i < 16; i += 4) {
            pixels[i] = static_cast<unsigned char>(r);
            pixels[i + 1] = static_cast<unsigned char>(g);
            pixels[i + 2] = static_cast<unsigned char>(b);
            pixels[i + 3] = 255;
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
        gl_textures_.push_back(name);
        auto* tex = new Texture();
        tex->texture = name;
        tex->width = tex->height = 2;
        Texture::tex_list.push_back(tex);
        return tex;
    }

private:
    std::vector<unsigned int> gl_textures_;
};
