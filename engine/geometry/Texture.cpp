/*
 * Keeps the engine's texture records: making and copying handles, the two static lists that frees
 * consult, name filters that add flags, and each texture's environment table. FreeTexture decides
 * whether a handle may go by comparing identities (file, flags, blend) against tex_list_all and
 * tex_list. Every destruction runs DeleteGLObjects and then Release, which clears brush slots and
 * world references before deleting the record, so nothing may use the pointer afterwards.
 */
#include "engine/geometry/Texture.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Brush.h"

#include "platform/GL.h"

#include <algorithm>

std::list<Texture*> Texture::tex_list;
std::list<Texture*> Texture::tex_list_all;
std::list<TextureFilterEntry> Texture::filter_list;

namespace {
bool Listed(const std::list<Texture*>& list, const Texture* t) {
    return std::find(list.begin(), list.end(), t) != list.end();
}
} // namespace

Texture* Texture::CreateTexture(int width, int height, int flags) {
    Texture* t = new Texture();
    // flags is set before FilterFlags so the filters add to it rather than being overwritten.
    t->flags = flags;
    t->FilterFlags();
    t->width = width;
    t->height = height;
    glGenTextures(1, &t->texture);
    t->created = true;
    return t;
}

Texture* Texture::Copy() const {
    // created stays false, so FreeTexture never treats the copy as the owner of the shared GL
    // names.
    Texture* t = new Texture();
    t->texture = texture;
    t->frames = frames;
    t->framebuffer = framebuffer;
    t->file = file;
    t->flags = flags;
    t->blend = blend;
    t->coords = coords;
    t->u_scale = u_scale;
    t->v_scale = v_scale;
    t->u_pos = u_pos;
    t->v_pos = v_pos;
    t->angle = angle;
    t->file_abs = file_abs;
    t->width = width;
    t->height = height;
    t->no_frames = no_frames;
    t->cube_face = cube_face;
    t->cube_mode = cube_mode;
    return t;
}

void Texture::DeleteGLObjects() {
    if (texture) glDeleteTextures(1, &texture);
    // Frame 0 is texture itself; the rest are only named here.
    for (unsigned int name : frames)
        if (name && name != texture) glDeleteTextures(1, &name);
    // Camera renders keep a framebuffer and a render buffer, depth renders a framebuffer alone.
    if (!framebuffer.empty() && glDeleteFramebuffers) {
        glDeleteFramebuffers(1, &framebuffer[0]);
        if (framebuffer.size() > 1 && glDeleteRenderbuffers) glDeleteRenderbuffers(1, &framebuffer[1]);
    }
    // Zeroing the names makes a second call delete nothing.
    texture = 0;
    frames.clear();
    framebuffer.clear();
}

void Texture::Release() {
    Brush::ForgetTexture(this);
    if (WorldHooks::forget_texture) WorldHooks::forget_texture(this);
    delete this;
}

void Texture::FreeTexture() {
    // survivor: another handle with this identity is still in tex_list_all. loaded: tex_list holds
    // some texture of this identity. For example, with two handles of one file, the first free
    // finds the other and returns; the second finds none and destroys the texture.
    tex_list_all.remove(this);
    bool survivor = false;
    for (Texture* t : tex_list_all)
        if (SameIdentity(*t)) {
            survivor = true;
            break;
        }
    bool loaded = false;
    for (Texture* t : tex_list)
        if (SameIdentity(*t)) {
            loaded = true;
            break;
        }
    // An unloaded texture is destroyed only when it was created and is not listed; any other
    // unloaded handle is left untouched.
    if (!loaded) {
        // A created texture is never listed, but it alone holds its GL name: free it whole, or every
        // re-creation (each resolution change) would leak a texture.
        if (created && !Listed(tex_list, this)) {
            DeleteGLObjects();
            Release();
        }
        return;
    }
    if (survivor) return;
    tex_list.remove(this);
    DeleteGLObjects();
    Release();
}

void Texture::FreeListedTexture(Texture* texture) {
    if (!texture) return;
    bool listed = Listed(tex_list, texture);
    texture->FreeTexture();
    // Still listed after FreeTexture means a survivor kept it; it is removed from both lists and
    // destroyed anyway.
    if (listed && Listed(tex_list, texture)) {
        tex_list.remove(texture);
        tex_list_all.remove(texture);
        texture->DeleteGLObjects();
        texture->Release();
    }
}

void Texture::ClearTextures() {
    // Each call takes the front out of tex_list, so the loop always ends.
    while (!tex_list.empty())
        FreeListedTexture(tex_list.front());
    tex_list_all.clear();
}

void Texture::TextureBlend(int b) {
    blend = b;
}
void Texture::TextureCoords(int c) {
    coords = c;
}
void Texture::RotateTexture(float a) {
    angle = a;
}
void Texture::TextureMultitex(float f) {
    multitex_factor = f;
}

void Texture::ScaleTexture(float u, float v) {
    // Reciprocals are stored: ScaleTexture(2, 4) gives u_scale 0.5 and v_scale 0.25.
    u_scale = 1.0f / u;
    v_scale = 1.0f / v;
}

void Texture::PositionTexture(float u, float v) {
    u_pos = -u;
    v_pos = -v;
}

bool Texture::SameIdentity(const Texture& other) const {
    return file == other.file && flags == other.flags && blend == other.blend;
}

Texture* Texture::TexInList(const std::list<Texture*>& list) const {
    for (Texture* t : list)
        if (SameIdentity(*t)) return t;
    return nullptr;
}

void Texture::FilterFlags() {
    // Flags are ORed in, so a texture matching several filters gets all of their bits.
    for (const TextureFilterEntry& f : filter_list)
        if (file.find(f.text) != std::string::npos) flags |= f.flags;
}

void Texture::TextureFilter(const std::string& text, int flags) {
    filter_list.push_back({text, flags});
}

void Texture::ClearTextureFilters() {
    filter_list.clear();
}

void Texture::TextureGLTexEnvi(int target, int pname, int value) {
    if (target == 0 || pname == 0) {
        std::fill(std::begin(env_target), std::end(env_target), 0);
        std::fill(std::begin(env_pname), std::end(env_pname), 0);
        std::fill(std::begin(env_int), std::end(env_int), 0);
        std::fill(std::begin(env_float), std::end(env_float), 0.0f);
        no_env = 0;
        return;
    }
    // A full table drops further entries silently, and blend is left unchanged.
    if (no_env >= MAX_ENV) return;
    env_target[no_env] = target;
    env_pname[no_env] = pname;
    env_int[no_env] = value;
    ++no_env;
    TextureBlend(9);
}

void Texture::TextureGLTexEnvf(int target, int pname, float value) {
    if (target == 0 || pname == 0) {
        TextureGLTexEnvi(0, 0, 0);
        return;
    }
    // The bound check comes before the write so env_float stays inside its 12 entries; the float
    // goes into the slot TextureGLTexEnvi fills next, whose integer value is 0.
    if (no_env >= MAX_ENV) return;
    env_float[no_env] = value;
    TextureGLTexEnvi(target, pname, 0);
    multitex_factor = value;
}
