#include "engine/geometry/DDS.h"
#include "engine/geometry/Texture.h"

#include "platform/GL.h"

namespace {

void UploadLevel(GLenum target, int level, const DDSSurface& image, const DDSSurface& data) {
    if (image.Compressed()) {
        // The entry point is loaded with a GL context; without one there is nothing to upload to.
        if (!glCompressedTexImage2D) return;
        glCompressedTexImage2D(target, level, image.format, data.width, data.height, 0, data.size, data.pixels);
    } else {
        glTexImage2D(target, level, image.components, data.width, data.height, 0, image.format, GL_UNSIGNED_BYTE,
                     data.pixels);
    }
}

/// The base level of chain, then its mip levels 1, 2, ...
void UploadChain(GLenum target, const DDSSurface& image, const DDSSurface& chain) {
    UploadLevel(target, 0, image, chain);
    int level = 1;
    for (const DDSSurface& mip : chain.levels)
        UploadLevel(target, level++, image, mip);
}

} // namespace

void DDSSurface::Upload(Texture* texture) const {
    // Plain rows are packed tightly (three bytes a pixel need not fill a word); the default alignment would
    // read past the end of each level.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum bound;
    if (target == DDS_TEXTURE_CUBE_MAP) {
        for (int f = 0; f < 6 && f < static_cast<int>(levels.size()); ++f)
            UploadChain(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, *this, levels[f]);
        texture->flags |= 128;
        bound = GL_TEXTURE_CUBE_MAP;
    } else {
        UploadChain(GL_TEXTURE_2D, *this, *this);
        bound = GL_TEXTURE_2D;
    }
    // A file with a short or missing mip chain stays a complete texture under mipmapped filtering.
    glTexParameteri(bound, GL_TEXTURE_MAX_LEVEL, no_mipmaps);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    texture->width = width;
    texture->height = height;
}
