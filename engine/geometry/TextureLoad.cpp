#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/PrintMessage.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/DDS.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureImage.h"
#include "engine/readers/File.h"

#include "platform/GL.h"

#include <algorithm>

namespace {

constexpr int FLAG_ALPHA = 2;
constexpr int FLAG_MASKED = 4;
constexpr int FLAG_CUBE = 128;

bool EndsWithDds(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".dds") == 0;
}

/// The start every load shares: the texture to fill (made when the caller gave none), its identity, and the
/// lookup of an identical loaded texture. Returns that texture in found when there is one.
Texture* BeginLoad(const std::string& path, int flags, Texture* given, Texture*& found) {
    Texture* t = given ? given : new Texture();
    t->file = path;
    t->flags = flags;
    t->FilterFlags();
    found = t->TexInList(Texture::tex_list);
    if (found) {
        // Only a texture made here is discarded; one the caller passed in stays theirs and stays valid.
        if (found != t && !given) delete t;
        Texture::tex_list_all.push_back(found);
        return found;
    }
    Texture::tex_list_all.push_back(t);
    if (std::find(Texture::tex_list.begin(), Texture::tex_list.end(), t) == Texture::tex_list.end())
        Texture::tex_list.push_back(t);
    return t;
}

/// A load that delivered no pixels leaves nothing behind: the texture leaves both lists, and a texture made
/// for the load is freed, so a later load of the same file tries again instead of getting an empty texture.
Texture* FailLoad(Texture* t, Texture* given, const std::string& path, const std::string& reason) {
    PrintMessage("Texture not loaded from '%s': %s", path.c_str(), reason.c_str());
    Texture::tex_list.remove(t);
    auto last = std::find(Texture::tex_list_all.rbegin(), Texture::tex_list_all.rend(), t);
    if (last != Texture::tex_list_all.rend()) Texture::tex_list_all.erase(std::next(last).base());
    if (!given) delete t;
    return nullptr;
}

void GenerateMipmaps(GLenum target) {
    if (glGenerateMipmap) glGenerateMipmap(target);
}

/// One RGBA image into a new 2D texture name with a full mip chain.
unsigned int Upload2D(int width, int height, const unsigned char* pixels) {
    unsigned int name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    GenerateMipmaps(GL_TEXTURE_2D);
    return name;
}

bool ReadImage(const std::string& path, RgbaImage& image, std::string& reason) {
    FileBuffer bytes;
    if (!ReadWholeFile(path, bytes, reason)) return false;
    return DecodeImage(bytes.data(), bytes.size(), image, reason);
}

/// Binds the texture as a cube map or 2D texture and gives the target that writes its current face; 0 for a
/// cube face outside 0 to 5.
GLenum BindForWrite(const Texture& t) {
    if (t.flags & FLAG_CUBE) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, t.texture);
        return CubeFaceTarget(t.cube_face);
    }
    glBindTexture(GL_TEXTURE_2D, t.texture);
    return GL_TEXTURE_2D;
}

} // namespace

Texture* Texture::LoadTexture(const std::string& file, int flags, Texture* tex) {
    std::string name = file;
    return LoadTexture(name, flags, tex);
}

Texture* Texture::LoadTexture(std::string& file, int flags, Texture* tex) {
    std::string path = File::ResourceFilePath(file);
    file = path;
    if (path.empty()) return nullptr;

    // Only a lower-case extension takes the DDS path; anything else goes to the image decoder.
    if (EndsWithDds(path)) {
        Texture* found = nullptr;
        Texture* t = BeginLoad(path, flags, tex, found);
        if (found) return found;
        std::string reason;
        std::unique_ptr<DDSSurface> dds = LoadDDS(path, false, &reason);
        if (!dds) return FailLoad(t, tex, path, reason);
        unsigned int name = 0;
        glGenTextures(1, &name);
        glBindTexture(dds->target == DDS_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
        dds->Upload(t);
        dds->Release();
        t->texture = name;
        return t;
    }

    if (!(flags & FLAG_CUBE)) return LoadAnimTexture(path, flags, 0, 0, 0, 1, tex);

    Texture* found = nullptr;
    Texture* t = BeginLoad(path, flags, tex, found);
    if (found) return found;
    RgbaImage image;
    std::string reason;
    if (!ReadImage(path, image, reason)) return FailLoad(t, tex, path, reason);
    int face_w = CubeStripFaceWidth(image.width);
    if (face_w == 0) return FailLoad(t, tex, path, "a cube strip needs six faces side by side");
    t->no_frames = 1;
    t->width = face_w;
    t->height = image.height;
    unsigned int name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    std::vector<unsigned char> face; // one face-sized buffer serves all six
    for (int i = 0; i < 6; ++i) {
        CopyRect(image, i * face_w, 0, face_w, image.height, face);
        glTexImage2D(CubeStripTarget(i), 0, GL_RGBA, face_w, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
    }
    GenerateMipmaps(GL_TEXTURE_CUBE_MAP);
    t->texture = name;
    return t;
}

Texture* Texture::LoadAnimTexture(const std::string& file, int flags, int frame_w, int frame_h, int first_frame,
                                  int frame_count, Texture* tex) {
    std::string name = file;
    return LoadAnimTexture(name, flags, frame_w, frame_h, first_frame, frame_count, tex);
}

Texture* Texture::LoadAnimTexture(std::string& file, int flags, int frame_w, int frame_h, int first_frame,
                                  int frame_count, Texture* tex) {
    std::string path = File::ResourceFilePath(file);
    file = path;
    Texture* found = nullptr;
    Texture* t = BeginLoad(path, flags, tex, found);
    if (found) return found;

    RgbaImage image;
    std::string reason;
    if (path.empty()) return FailLoad(t, tex, file, "file not found");
    if (!ReadImage(path, image, reason)) return FailLoad(t, tex, path, reason);
    std::vector<std::pair<int, int>> origins;
    if (frame_count >= 2 &&
        !FrameOrigins(image.width, image.height, frame_w, frame_h, first_frame, frame_count, origins, reason))
        return FailLoad(t, tex, path, reason);

    t->width = image.width;
    t->height = image.height;
    // The passes follow the flags asked for, not the bits the filters added.
    int rating = SampleAlpha(image);
    if ((flags & FLAG_ALPHA) && rating == 4) AlphaFromBrightness(image);
    if (flags & FLAG_MASKED) MaskBlack(image);

    if (frame_count < 2) {
        t->texture = Upload2D(image.width, image.height, image.pixels.data());
        return t;
    }
    t->no_frames = frame_count;
    t->frames.assign(frame_count, 0);
    std::vector<unsigned char> frame; // one frame-sized buffer serves every frame
    for (int i = 0; i < frame_count; ++i) {
        CopyRect(image, origins[i].first, origins[i].second, frame_w, frame_h, frame);
        t->frames[i] = Upload2D(frame_w, frame_h, frame.data());
    }
    t->texture = t->frames[0];
    t->width = frame_w;
    t->height = frame_h;
    return t;
}

void Texture::BufferToTex(const unsigned char* buffer) {
    if (!buffer || width <= 0 || height <= 0) return;
    GLenum target = BindForWrite(*this);
    if (!target) return;
    glTexImage2D(target, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    GenerateMipmaps((flags & FLAG_CUBE) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
}

void Texture::BackBufferToTex() {
    GLenum target = BindForWrite(*this);
    // Mipmaps follow this copy and every later one. Switched on only after the copy, the first copy would
    // have none and draw black under mipmapped filtering.
    glTexParameteri((flags & FLAG_CUBE) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
    if (target) glCopyTexImage2D(target, 0, GL_RGBA, 0, 0, width, height, 0);
}

void Texture::TexToBuffer(unsigned char* buffer) {
    if (!buffer) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
}

void Texture::CameraToTex(Camera* camera) {
    if (!camera) return;
    Global::camera_in_use = camera;
    const bool cube = (flags & FLAG_CUBE) != 0;
    const GLenum bind_target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(bind_target, texture);
    if (framebuffer.empty()) {
        framebuffer.assign(2, 0);
        glGenFramebuffers(1, &framebuffer[0]);
        glGenRenderbuffers(1, &framebuffer[1]);
        if (cube)
            for (int f = 0; f < 6; ++f)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, width, height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    } else if (framebuffer.size() < 2) {
        // Depth renders made a framebuffer alone; camera renders need their depth-stencil buffer too.
        framebuffer.resize(2, 0);
        glGenRenderbuffers(1, &framebuffer[1]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
    GLenum face = cube ? CubeFaceTarget(cube_face) : GL_TEXTURE_2D;
    if (face) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, face, texture, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, framebuffer[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_STENCIL, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, framebuffer[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, framebuffer[1]);

    camera->Render();
    if (Global::Shadows_enabled == 1 && WorldHooks::update_shadows) WorldHooks::update_shadows(camera);

    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // The render bound other textures on the way: the mipmaps must be built for this one.
    glBindTexture(bind_target, texture);
    GenerateMipmaps(bind_target);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void Texture::DepthBufferToTex(Camera* camera) {
    glBindTexture(GL_TEXTURE_2D, texture);
    if (!camera) {
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, width, height, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
        return;
    }
    Global::camera_in_use = camera;
    if (framebuffer.empty()) {
        framebuffer.assign(1, 0);
        glGenFramebuffers(1, &framebuffer[0]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[0]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    camera->Render();
    glBindTexture(GL_TEXTURE_2D, texture);
    GenerateMipmaps(GL_TEXTURE_2D);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
