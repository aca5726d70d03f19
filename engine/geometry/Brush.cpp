/*
 * Keeps a list of every live Brush, so that freeing a texture can clear it from all of them, and
 * implements the brush's creation, copying, setters and comparison. Each constructor enlists the
 * brush by appending it and recording its index. The destructor removes it by moving the last
 * entry into its slot. CreateBrush, LoadBrush and Copy allocate with new and FreeBrush deletes, so
 * heap brushes and embedded ones share the one registry. Texture slots run from 0 to 7 and are
 * checked by CheckTextureSlot.
 */
#include "engine/geometry/Brush.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Texture.h"

namespace {
// Never destroyed: brushes embedded in static objects may outlive any ordinary static. A brush leaves by taking
// the last one into its slot: loads make and free brushes by the ten thousand, and a hashed set's nodes cost an
// allocation and several cache misses each.
std::vector<Brush*>& Registry() {
    static auto* registry = new std::vector<Brush*>();
    return *registry;
}
} // namespace

void Brush::Enlist() {
    std::vector<Brush*>& live = Registry();
    // The index is read before push_back, so it is the new entry's position: with three brushes
    // live, this one gets slot 3.
    live_slot_ = live.size();
    live.push_back(this);
}

Brush::Brush() {
    Enlist();
}

Brush::Brush(const Brush& other) {
    Enlist();
    // CopyFrom never touches live_slot_, so the copy keeps the slot Enlist just gave it.
    CopyFrom(other);
}

Brush& Brush::operator=(const Brush& other) {
    // Assignment leaves this brush's own registry slot untouched, as CopyFrom copies no
    // live_slot_.
    if (this != &other) CopyFrom(other);
    return *this;
}

Brush::~Brush() {
    std::vector<Brush*>& live = Registry();
    // With live = [A, B, C], destroying A moves C into slot 0 and sets C's slot to 0, leaving [C,
    // B]. If this brush is last, it overwrites itself before pop_back.
    Brush* last = live.back();
    live[live_slot_] = last;
    last->live_slot_ = live_slot_;
    live.pop_back();
}

const std::vector<Brush*>& Brush::LiveBrushes() {
    return Registry();
}

void Brush::ForgetTexture(const Texture* texture) {
    if (!texture) return;
    for (Brush* b : Registry())
        for (int i = 0; i < 8; ++i)
            if (b->tex[i] == texture) {
                b->tex[i] = nullptr;
                // The slot's cached frame is zeroed along with the pointer.
                b->cache_frame[i] = 0;
            }
}

bool CheckTextureSlot(int index, const char* operation) {
    if (index >= 0 && index < 8) return true;
    PrintMessage("%s: texture index %d is outside 0 to 7, ignored", operation, index);
    return false;
}

Brush* Brush::CreateBrush(float red, float green, float blue) {
    Brush* b = new Brush();
    b->BrushColor(red, green, blue);
    return b;
}

Brush* Brush::LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
    Brush* b = new Brush();
    Texture* t = Texture::LoadTexture(file, flags, nullptr);
    if (!t) {
        PrintMessage("LoadBrush: no texture from '%s'", file.c_str());
        // The brush is still returned, with no texture, and the caller owns it.
        return b;
    }
    b->tex[0] = t;
    b->cache_frame[0] = t->texture;
    b->no_texs = 1;
    // Stored as given, not as reciprocals, and into the texture every other holder shares.
    t->u_scale = u_scale;
    t->v_scale = v_scale;
    return b;
}

Brush* Brush::Copy() const {
    Brush* b = new Brush();
    b->CopyFrom(*this);
    return b;
}

void Brush::CopyFrom(const Brush& other) {
    no_texs = other.no_texs;
    name = other.name;
    red = other.red;
    green = other.green;
    blue = other.blue;
    alpha = other.alpha;
    shine = other.shine;
    blend = other.blend;
    fx = other.fx;
    for (int i = 0; i < 8; ++i) {
        cache_frame[i] = other.cache_frame[i];
        tex[i] = other.tex[i];
    }
    sfactor = other.sfactor;
    dfactor = other.dfactor;
}

void Brush::FreeBrush() {
    delete this;
}

void Brush::BrushColor(float r, float g, float b) {
    // For example, 255 gives about 1.0 and 128 about 0.502.
    red = r * COLOR_SCALE;
    green = g * COLOR_SCALE;
    blue = b * COLOR_SCALE;
}

void Brush::BrushAlpha(float a) {
    alpha = a;
}
void Brush::BrushShininess(float s) {
    shine = s;
}
void Brush::BrushBlend(int b) {
    blend = b;
}
void Brush::BrushFX(int f) {
    fx = f;
}

void Brush::BrushGLBlendFunc(int source_factor, int dest_factor) {
    sfactor = source_factor;
    dfactor = dest_factor;
    BrushBlend(6);
}

void Brush::BrushTexture(Texture* texture, int frame, int index) {
    if (!CheckTextureSlot(index, "BrushTexture")) return;
    tex[index] = texture;
    cache_frame[index] = texture ? texture->texture : 0;
    // no_texs grows to cover the highest slot set and never shrinks. Setting slot 3 on an empty
    // brush makes it 4 while slots 0 to 2 stay empty.
    if (index >= no_texs) no_texs = index + 1;
    if (texture && texture->no_frames > 2 && !texture->frames.empty()) {
        if (frame < 0) frame = 0;
        // The frame is clamped to the texture's frame count. It is taken only if frames holds that
        // index; otherwise the texture's own value stays. Example: 5 frames, frame 9 becomes 4.
        if (frame > texture->no_frames - 1) frame = texture->no_frames - 1;
        if (frame < static_cast<int>(texture->frames.size())) cache_frame[index] = texture->frames[frame];
    }
}

Texture* Brush::GetBrushTexture(int index) const {
    if (!CheckTextureSlot(index, "GetBrushTexture")) return nullptr;
    return tex[index];
}

int Brush::CompareBrushes(const Brush* a, const Brush* b) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    // name, cache_frame, sfactor and dfactor are not compared.
    if (a->no_texs != b->no_texs || a->red != b->red || a->green != b->green || a->blue != b->blue ||
        a->alpha != b->alpha || a->shine != b->shine || a->blend != b->blend || a->fx != b->fx)
        return 0;
    for (int i = 0; i < 8; ++i) {
        const Texture* ta = a->tex[i];
        const Texture* tb = b->tex[i];
        if (!ta && !tb) continue;
        if (!ta || !tb) return 0;
        // Textures match by value, not by pointer, so two distinct Texture objects with equal
        // texture, blend and coords count as the same.
        if (ta->texture != tb->texture || ta->blend != tb->blend || ta->coords != tb->coords) return 0;
    }
    return 1;
}
