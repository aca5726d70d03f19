// The texture loading pipeline: file lookup, reuse of a loaded texture, the pixmap passes and the GL upload of
// a picture, a strip of frames or a cube map.
#include "inc/TTexture.h"

#include "engine/api/Binding.h"
#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/geometry/Texture.h"
#include "inc/TGlobal.h"
#include "platform/DebugLog.h"
#include "platform/GL.h"
#include "platform/Stream.h"

namespace {

constexpr int kAlpha = 2;
constexpr int kMasked = 4;
constexpr int kCubeMap = 128;
constexpr int kAutoAlpha = 2048;

void LogTexture(const std::string& line) {
    if (TGlobal::Log_Texture) platform::DebugLog(line);
}

/// One RGBA picture into a new 2D texture name with a full mip chain.
unsigned Upload2D(int w, int h, const unsigned char* pixels) {
    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (glGenerateMipmap) glGenerateMipmap(GL_TEXTURE_2D);
    return name;
}

bool IsCubeFace(int target) {
    return target >= static_cast<int>(GL_TEXTURE_CUBE_MAP_POSITIVE_X) &&
           target <= static_cast<int>(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
}

/// What a load has made so far, so that a refused picture can take it all back.
struct LoadState {
    std::shared_ptr<TTexture> tex;
    /// The wrapper and its engine texture were made by this load.
    bool made = false;
    std::string file;
};

/// A picture that cannot be used is a failed load: the texture leaves both lists, a texture made for the load
/// goes, and the caller gets Null.
std::shared_ptr<TTexture> Fail(LoadState& s, const std::string& why) {
    LogTexture(" " + why + ": " + s.file);
    TTexture& tex = *s.tex;
    tex.pixmap = nullptr;
    // Unlisting is the undo of the two list adds of this load.
    while (TTexture::tex_list_all.Remove(&tex))
        if (TTexture::tex_list_all_id > 0) --TTexture::tex_list_all_id;
    while (TTexture::tex_list.Remove(&tex))
        if (TTexture::tex_list_id > 0) --TTexture::tex_list_id;
    TextureListRemove_(TEXTURE_tex_list_all, tex.instance);
    TextureListRemove_(TEXTURE_tex_list, tex.instance);
    if (s.made) TTexture::Discard(s.tex);
    return nullptr;
}

/// Steps shared by every kind of load up to the passes. Returns the texture to go on with in s.tex, or sets
/// result (an already loaded texture, or Null) and returns false.
bool Prepare(LoadState& s, int flags, int frame_width, int frame_height, int frame_count, bool cube,
             std::shared_ptr<TTexture>& result) {
    if (!TTexture::FileFind(s.file)) {
        result = nullptr;
        return false;
    }
    if (!s.tex) {
        s.tex = TTexture::NewTexture();
        s.made = true;
    }
    TTexture& tex = *s.tex;
    Texture* t = RequireObject(TTexture::GetInstance(s.tex), "TTexture.LoadTexture");
    tex.SetString(tex.file, s.file);
    tex.SetString(tex.file_abs, TTexture::FileAbs(s.file));
    TextureFlags_(t, flags);
    tex.FilterFlags();

    std::shared_ptr<TTexture> old = tex.TexInList();
    // A single frame with an explicit frame size is loaded again, even when an identical texture is listed.
    const bool fresh_frame = !cube && frame_width >= 1 && frame_height >= 1 && frame_count == 1 && old != s.tex;
    if (old && !fresh_frame) {
        old->TextureListAdd(TTexture::tex_list_all);
        // Loading into a texture that is itself the loaded match keeps it: it is the result.
        if (old != s.tex) {
            if (s.made)
                TTexture::Discard(s.tex);
            else {
                TTexture::FreeObject(t);
                tex.exists = 0;
            }
        }
        LogTexture(" Texture already exists: " + s.file);
        result = old;
        return false;
    }
    tex.TextureListAdd(TTexture::tex_list);
    tex.TextureListAdd(TTexture::tex_list_all);
    return true;
}

/// The picture, converted to RGBA, with the alpha and mask passes the flags ask for. Null when none loads.
platform::PixmapPtr ReadPicture(TTexture& tex, const std::string& file, int flags) {
    using namespace platform;
    tex.pixmap = LoadPixmap(file);
    if (!tex.pixmap || tex.pixmap->width < 1 || tex.pixmap->height < 1) return nullptr;
    const int format = tex.pixmap->format;
    const bool alpha_present = format == PF_RGBA8888 || format == PF_BGRA8888 || format == PF_A8;
    if (format != PF_RGBA8888) tex.pixmap = tex.pixmap->Convert(PF_RGBA8888);
    if (!tex.pixmap) return nullptr;
    const int mask = TTexture::CheckAlpha(tex.pixmap);
    // Only the flags that steer the passes take the rating; the engine keeps the flags it was given.
    if (flags & kAutoAlpha) flags |= mask;
    if ((flags & kAlpha) && (!alpha_present || mask == 4)) tex.pixmap = TTexture::ApplyAlpha(tex.pixmap, tex.discard);
    if (flags & kMasked) tex.pixmap = MaskPixmap(tex.pixmap, 0, 0, 0);
    return tex.pixmap;
}

} // namespace

std::shared_ptr<TTexture> TTexture::LoadTexture(const std::string& file, int flags, std::shared_ptr<TTexture> tex) {
    if (TGlobal::Texture_Loader == 2) {
        Texture* t = LoadTexture_(file.c_str(), flags, GetInstance(tex));
        return tex ? tex : Wrap(t);
    }
    return LoadAnimTextureStream(file, flags, 0, 0, 0, 1, std::move(tex));
}

std::shared_ptr<TTexture> TTexture::LoadAnimTexture(const std::string& file, int flags, int frame_width,
                                                    int frame_height, int first_frame, int frame_count,
                                                    std::shared_ptr<TTexture> tex) {
    if (TGlobal::Texture_Loader == 2) {
        Texture* t = LoadAnimTexture_(file.c_str(), flags, frame_width, frame_height, first_frame, frame_count,
                                      GetInstance(tex));
        return tex ? tex : Wrap(t);
    }
    return LoadAnimTextureStream(file, flags, frame_width, frame_height, first_frame, frame_count, std::move(tex));
}

std::shared_ptr<TTexture> TTexture::LoadAnimTextureStream(const platform::StreamPtr&, int, int, int, int, int,
                                                          std::shared_ptr<TTexture>) {
    return nullptr;
}

std::shared_ptr<TTexture> TTexture::LoadAnimTextureStream(const std::string& url, int flags, int frame_width,
                                                          int frame_height, int first_frame, int frame_count,
                                                          std::shared_ptr<TTexture> tex) {
    if (flags & kCubeMap)
        return LoadCubeMapTextureStream(url, flags, frame_width, frame_height, first_frame, frame_count,
                                        std::move(tex));
    LoadState s{std::move(tex), false, url};
    std::shared_ptr<TTexture> result;
    if (!Prepare(s, flags, frame_width, frame_height, frame_count, false, result)) return result;
    TTexture& t = *s.tex;
    platform::PixmapPtr map = ReadPicture(t, s.file, flags);
    if (!map) return Fail(s, "No pixmap texture loaded");
    const int pw = map->width, ph = map->height;

    if (frame_width < 1 || frame_height < 1) {
        *t.texture = Upload2D(pw, ph, map->pixels.data());
        *t.width = pw;
        *t.height = ph;
    } else {
        // Frames must lie inside the picture: a frame larger than the picture, no frames, or a walk past the
        // last row is refused before anything is read.
        const int xframes = pw / frame_width, yframes = ph / frame_height;
        if (xframes < 1 || yframes < 1) return Fail(s, "Frame larger than the texture");
        if (frame_count < 1) return Fail(s, "No frames to load");
        if (first_frame < 0) first_frame = 0;
        if (first_frame >= xframes * yframes) first_frame = xframes * yframes - 1;
        int x = first_frame % xframes;
        int y = (first_frame / xframes) % yframes;
        if (y + (static_cast<long long>(x) + frame_count - 1) / xframes >= yframes)
            return Fail(s, "More frames than the texture holds");
        platform::PixmapPtr animmap = platform::CreatePixmap(frame_width, frame_height, map->format, 4);
        if (!animmap) return Fail(s, "Frame too large");
        Texture* inst = t.instance;
        *t.no_frames = frame_count;
        t.frames = TextureArrayNew_(inst, TEXTURE_frames, static_cast<unsigned>(frame_count));
        t.gltex = t.frames;
        for (int j = 0; j < frame_count; ++j) {
            CopyRect_(map->pixels.data(), pw, ph, x * frame_width, y * frame_height, animmap->pixels.data(),
                      frame_width, frame_height, 4, 0);
            if (++x == xframes) {
                x = 0;
                ++y;
            }
            t.frames[j] = Upload2D(frame_width, frame_height, animmap->pixels.data());
        }
        *t.texture = t.frames[0];
        *t.width = frame_width;
        *t.height = frame_height;
    }
    t.no_mipmaps[0] = t.MipLevels();
    return s.tex;
}

std::shared_ptr<TTexture> TTexture::LoadCubeMapTextureStream(const std::string& url, int flags, int frame_width,
                                                             int frame_height, int /*first_frame*/, int /*frame_count*/,
                                                             std::shared_ptr<TTexture> tex) {
    LoadState s{std::move(tex), false, url};
    std::shared_ptr<TTexture> result;
    if (!Prepare(s, flags, frame_width, frame_height, 1, true, result)) return result;
    TTexture& t = *s.tex;
    platform::PixmapPtr map = ReadPicture(t, s.file, flags);
    if (!map) return Fail(s, "No pixmap texture loaded");
    const int pw = map->width, ph = map->height;
    if (frame_width < 1 || frame_height < 1) return Fail(s, "No face size for the cube map");
    const int xframes = pw / frame_width, yframes = ph / frame_height;
    if (xframes < 1 || yframes < 1) return Fail(s, "Face larger than the texture");
    for (int i = 0; i < 6; ++i)
        if (TGlobal::Cubemap_Frame[i] < 0) return Fail(s, "Cube-map frame out of range");
    platform::PixmapPtr cubemap = platform::CreatePixmap(frame_width, frame_height, map->format, 4);
    if (!cubemap) return Fail(s, "Face too large");
    const int bpp = platform::BytesPerPixel(map->format);

    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int i = 0; i < 6; ++i) {
        const int f = TGlobal::Cubemap_Frame[i];
        const int x = f % xframes, y = (f / xframes) % yframes;
        // Each face goes up flipped: its bottom row first.
        CopyRect_(map->pixels.data(), pw, ph, x * frame_width, y * frame_height, cubemap->pixels.data(), frame_width,
                  frame_height, bpp, 1);
        const int face = TGlobal::Cubemap_Face[i];
        if (IsCubeFace(face))
            glTexImage2D(static_cast<GLenum>(face), 0, GL_RGBA, frame_width, frame_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         cubemap->pixels.data());
    }
    if (glGenerateMipmap) glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    *t.texture = name;
    *t.no_frames = 1;
    *t.width = frame_width;
    *t.height = frame_height;
    t.no_mipmaps[0] = t.MipLevels();
    return s.tex;
}

int TTexture::FileFind(std::string& file) {
    if (platform::StreamPtr s = platform::ReadFile(file)) {
        platform::CloseStream(s);
        return 1;
    }
    for (char sep : {'\\', '/'}) {
        const size_t cut = file.rfind(sep);
        if (cut != std::string::npos) file = file.substr(cut + 1);
    }
    platform::StreamPtr s = file.empty() ? nullptr : platform::OpenStream(file, true, false);
    if (!s) {
#if GRELMOTH_EARLIER_REVISION
        LogTexture(" Can't find texture path: " + file);
#else
        LogTexture(" Invalid texture stream: " + file);
#endif
        return 0;
    }
    platform::CloseStream(s);
    return 1;
}

std::string TTexture::FileAbs(const std::string& file) {
    std::string result = file.find(':') == std::string::npos ? platform::CurrentDir() + "/" + file : file;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}
