#include "engine/readers/ReaderTextures.h"

#include "engine/geometry/Texture.h"
#include "engine/readers/File.h"

// Until textures decode their images, a model's texture is the record alone: resolved, deduplicated and listed
// as a full load would leave it, without pixels or a GL name.
Texture* ReaderLoadTexture(std::string& file, int flags, Texture* into) {
    std::string resolved = File::ResourceFilePath(file);
    if (resolved.empty()) return nullptr;
    file = resolved;
    const int blend = into ? into->blend : 2;
    for (Texture* t : Texture::tex_list) {
        if (t->file == resolved && t->flags == flags && t->blend == blend) {
            Texture::tex_list_all.push_back(t);
            return t;
        }
    }
    Texture* t = into ? into : new Texture();
    t->file = resolved;
    t->flags = flags;
    Texture::tex_list_all.push_back(t);
    Texture::tex_list.push_back(t);
    return t;
}
