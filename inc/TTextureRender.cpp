// Pixels into and out of a texture: caller buffers, the back buffer, the depth buffer and camera renders, by
// the engine or by this layer's own framebuffer path.
#include "inc/TTexture.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Camera.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureImage.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/THardwareInfo.h"
#include "platform/GL.h"

namespace {

constexpr const char* kNullObject = "Attempt to access field or method of Null object";
constexpr int kCubeMap = 128;

/// The engine camera of a live camera wrapper; Null or a freed one is the null-object error of operation.
Camera* LiveCamera(const std::shared_ptr<TCamera>& cam, const char* operation) {
    Require(cam && cam->exists && cam->instance, operation, kNullObject);
    return static_cast<Camera*>(cam->instance);
}

/// True when the context is GL 2.1 or later with its entry points loaded: the engine's path then runs.
bool EnginePath() {
    return GLEW_VERSION_2_1 != 0;
}

} // namespace

int TTexture::BufferToTex(unsigned char* buffer, int frame) {
    BufferToTex_(Live("TTexture.BufferToTex"), buffer, frame);
    return 0;
}

int TTexture::TexToBuffer(unsigned char* buffer, int frame) {
    TexToBuffer_(Live("TTexture.TexToBuffer"), buffer, frame);
    return 0;
}

int TTexture::BackBufferToTex(int frame) {
    BackBufferToTex_(Live("TTexture.BackBufferToTex"), frame);
    return 0;
}

int TTexture::CameraToTex(const std::shared_ptr<TCamera>& cam, int frame) {
    Texture* t = Live("TTexture.CameraToTex");
    Camera* camera = LiveCamera(cam, "TTexture.CameraToTex");
    if (EnginePath()) {
        TGlobal::camera_in_use = cam;
        CameraToTex_(t, camera, frame);
        return 0;
    }
    return CameraToTexEXT(cam, 0);
}

int TTexture::DepthBufferToTex(const std::shared_ptr<TCamera>& cam) {
    Texture* t = Live("TTexture.DepthBufferToTex");
    Camera* camera = cam ? LiveCamera(cam, "TTexture.DepthBufferToTex") : nullptr;
    if (EnginePath()) {
        if (cam) TGlobal::camera_in_use = cam;
        DepthBufferToTex_(t, camera);
        return 0;
    }
    return DepthBufferToTexEXT(cam, 0);
}

void TTexture::ReleaseOwnFramebuffer() {
    if (own_framebuffer[0] && glDeleteFramebuffersEXT) glDeleteFramebuffersEXT(1, &own_framebuffer[0]);
    if (own_framebuffer[1] && glDeleteRenderbuffersEXT) glDeleteRenderbuffersEXT(1, &own_framebuffer[1]);
    if (framebuffer == own_framebuffer.data()) framebuffer = nullptr;
    own_framebuffer = {};
    own_storage = 0;
}

bool TTexture::BindOwnFramebuffer(int kind) {
    const int w = *width, h = *height;
    // A texture without size has nothing to render into.
    if (w < 1 || h < 1) return false;
    const bool cube = kind == 1 && (*flags & kCubeMap) != 0;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(target, *texture);
    if (!own_framebuffer[0]) {
        glGenFramebuffersEXT(1, &own_framebuffer[0]);
        glGenRenderbuffersEXT(1, &own_framebuffer[1]);
        framebuffer = own_framebuffer.data();
    }
    if (own_storage != kind) {
        if (kind == 2)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        else if (cube)
            for (int face : {0, 1, 2, 3, 5, 4}) // -X, +Z, +X, -Z, +Y, -Y
                glTexImage2D(CubeFaceTarget(face), 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        own_storage = kind;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, own_framebuffer[0]);
    if (kind == 2) {
        // The texture is the depth buffer: no colour is drawn and the renderbuffer stays off.
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, *texture, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        return true;
    }
    const bool depth_stencil = THardwareInfo::DepthStencil == 1;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, own_framebuffer[1]);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, depth_stencil ? GL_DEPTH24_STENCIL8_EXT : GL_DEPTH_COMPONENT, w, h);
    // A cube face outside 0 to 5 gets no colour attachment (an earlier call's is taken off).
    const GLenum face = cube ? CubeFaceTarget(*cube_face) : GL_TEXTURE_2D;
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, face ? face : GL_TEXTURE_2D,
                              face ? *texture : 0, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, own_framebuffer[1]);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 depth_stencil ? own_framebuffer[1] : 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    return true;
}

void TTexture::RenderOwnFramebuffer(const std::shared_ptr<TCamera>& cam, unsigned target) {
    cam->Render();
    if (TGlobal::Shadows_enabled && *TGlobal::Shadows_enabled == 1 && WorldHooks::update_shadows)
        WorldHooks::update_shadows(static_cast<Camera*>(cam->instance));
    // The render bound other textures on the way: the mipmaps are built for this one.
    glBindTexture(target, *texture);
    if (glGenerateMipmapEXT) glGenerateMipmapEXT(target);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

int TTexture::CameraToTexEXT(const std::shared_ptr<TCamera>& cam, int /*frame*/) {
    Live("TTexture.CameraToTexEXT");
    LiveCamera(cam, "TTexture.CameraToTexEXT");
    TGlobal::camera_in_use = cam;
    if (!BindOwnFramebuffer(1)) return 0;
    RenderOwnFramebuffer(cam, (*flags & kCubeMap) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    return 0;
}

int TTexture::DepthBufferToTexEXT(const std::shared_ptr<TCamera>& cam, int /*frame*/) {
    Live("TTexture.DepthBufferToTexEXT");
    if (!cam) {
        glBindTexture(GL_TEXTURE_2D, *texture);
        // The window's top rows: GL counts rows from the bottom.
        const int window_h = TGlobal::height ? *TGlobal::height : 0;
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, window_h - *height, *width, *height, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
        own_storage = 0;
        return 0;
    }
    LiveCamera(cam, "TTexture.DepthBufferToTexEXT");
    TGlobal::camera_in_use = cam;
    if (!BindOwnFramebuffer(2)) return 0;
    RenderOwnFramebuffer(cam, GL_TEXTURE_2D);
    return 0;
}
