/*
 * Binds engine brushes to TBrush wrappers that brush_map keys by engine address. CreateObject
 * registers a wrapper and points its fields into the engine brush, and Wrap reuses a registered
 * wrapper before it makes one. The fields are pointers, so values the engine changes are read
 * through them without copying. Each operation first calls Live, which refuses an unbound or freed
 * wrapper, and then forwards to the matching engine call. FreeBrush takes a brush out of the
 * registry before the engine releases it.
 */
#include "inc/TBrush.h"

#include "engine/api/Binding.h"
#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "inc/TEntity.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"

// Keyed by engine address; InitStatics empties it, which leaves any existing wrappers
// unregistered.
TPtrMap<TBrush> TBrush::brush_map;

namespace {

/// Each character's low byte, as the engine's 8-bit strings take them.
std::string LowBytes(const std::string& text) {
    std::string bytes(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(text[i]));
    return bytes;
}

} // namespace

TBrush::TBrush() {
    LogNew("TBrush");
}

TBrush::~TBrush() {
    LogDel("TBrush");
}

// The wrapper is registered before its fields are bound, and instance must be set before
// InitFields, which reads it through RequireObject.
std::shared_ptr<TBrush> TBrush::CreateObject(Brush* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TBrush>();
    brush_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TBrush::FreeObject(Brush* inst) {
    brush_map.Remove(inst);
    return 0;
}

std::shared_ptr<TBrush> TBrush::GetObject(Brush* inst) {
    return brush_map.ValueForKey(inst);
}

Brush* TBrush::GetInstance(const TBrush* obj) {
    return obj ? obj->instance : nullptr;
}

// Looking up first means that wrapping the same address twice yields one wrapper, so its tex slots
// and owned flag survive.
std::shared_ptr<TBrush> TBrush::Wrap(Brush* inst) {
    std::shared_ptr<TBrush> obj = GetObject(inst);
    if (!obj && inst) obj = CreateObject(inst);
    return obj;
}

void TBrush::InitStatics() {
    brush_map.Clear();
}

// A freed wrapper (exists 0 but an address kept) raises the freed message here; a wrapper that was
// never bound passes this check and is refused by RequireObject instead.
Brush* TBrush::Live(const char* operation) const {
    Require(exists != 0 || !instance, operation, "the brush was freed");
    return RequireObject(instance, operation);
}

void TBrush::InitFields() {
    Brush* b = RequireObject(instance, "TBrush.InitFields");
    no_texs = BrushInt_(b, BRUSH_no_texs);
    blend = BrushInt_(b, BRUSH_blend);
    fx = BrushInt_(b, BRUSH_fx);
    cache_frame = BrushUInt_(b, BRUSH_cache_frame);
    red = BrushFloat_(b, BRUSH_red);
    green = BrushFloat_(b, BRUSH_green);
    blue = BrushFloat_(b, BRUSH_blue);
    alpha = BrushFloat_(b, BRUSH_alpha);
    shine = BrushFloat_(b, BRUSH_shine);
    name = BrushString_(b, BRUSH_name);
    for (int id = 0; id < 8; ++id)
        tex[id] = TTexture::Wrap(BrushTextureField_(b, BRUSH_tex, id));
    // Set only after every field is bound; a null instance raises earlier and leaves exists at 0.
    exists = 1;
}

int TBrush::FreeBrushTextures() {
    Live("TBrush.FreeBrushTextures");
    // Empty slots are skipped, and tex keeps the wrappers of the freed textures.
    for (const std::shared_ptr<TTexture>& t : tex)
        if (t) t->FreeTexture();
    return 0;
}

std::string TBrush::GetString(const char* str) {
    Brush* b = Live("TBrush.GetString");
    // Pointers are compared, not characters: a separate copy of the same text returns empty.
    if (!str || str != name) return "";
    return BrushString_(b, BRUSH_name);
}

int TBrush::SetString(const char* strPtr, const std::string& strValue) {
    Brush* b = Live("TBrush.SetString");
    // Same pointer test as GetString; a mismatch changes nothing and still returns 0.
    if (!strPtr || strPtr != name) return 0;
    BrushSetString_(b, BRUSH_name, LowBytes(strValue).c_str());
    // The engine name's storage may have moved.
    name = BrushString_(b, BRUSH_name);
    return 0;
}

int TBrush::BrushGLColor(float r, float g, float b, float a) {
    BrushGLColor_(Live("TBrush.BrushGLColor"), r, g, b, a);
    return 0;
}

int TBrush::BrushGLBlendFunc(int sfactor, int dfactor) {
    BrushGLBlendFunc_(Live("TBrush.BrushGLBlendFunc"), sfactor, dfactor);
    return 0;
}

std::shared_ptr<TTexture> TBrush::GetBrushTexture(int index) {
    Brush* b = Live("TBrush.GetBrushTexture");
    Require(index >= 0 && index < 8, "TBrush.GetBrushTexture", "Attempt to index array element beyond array length");
    // GetObject, not Wrap: an engine texture that has no wrapper yields Null, and no wrapper is
    // made.
    return TTexture::GetObject(GetBrushTexture_(b, index));
}

int TBrush::FreeBrush() {
    // Tested before Live, so a second call returns quietly instead of raising the freed error.
    if (!exists) return 0;
    Brush* b = Live("TBrush.FreeBrush");
    // A surface's own brush is part of that surface: freeing it here would leave the surface drawing freed memory.
    if (owned) return 0;
    // The registry entry is removed and exists cleared before the engine releases the brush, so
    // brush_map never holds a freed address.
    FreeObject(b);
    exists = 0;
    FreeBrush_(b);
    return 0;
}

std::shared_ptr<TBrush> TBrush::CreateBrush(float r, float g, float b) {
    return CreateObject(CreateBrush_(r, g, b));
}

std::shared_ptr<TBrush> TBrush::LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
    return CreateObject(LoadBrush_(LowBytes(file).c_str(), flags, u_scale, v_scale));
}

int TBrush::BrushColor(float r, float g, float b) {
    BrushColor_(Live("TBrush.BrushColor"), r, g, b);
    return 0;
}

int TBrush::BrushAlpha(float a) {
    BrushAlpha_(Live("TBrush.BrushAlpha"), a);
    return 0;
}

int TBrush::BrushShininess(float s) {
    BrushShininess_(Live("TBrush.BrushShininess"), s);
    return 0;
}

int TBrush::BrushTexture(const std::shared_ptr<TTexture>& texture, int frame, int index) {
    Brush* b = Live("TBrush.BrushTexture");
    // Checked before the engine is written, so a bad index leaves the brush as it was.
    Require(index >= 0 && index < 8, "TBrush.BrushTexture", "Attempt to index array element beyond array length");
    // The engine reads the texture: Null, or one already freed, is refused.
    BrushTexture_(b, RequireObject(TTexture::GetInstance(texture), "TBrush.BrushTexture"), frame, index);
    // Recorded only after the engine call returns, so a refused texture leaves the slot as it was.
    tex[index] = texture;
    return 0;
}

int TBrush::BrushBlend(int blend_mode) {
    BrushBlend_(Live("TBrush.BrushBlend"), blend_mode);
    return 0;
}

int TBrush::BrushFX(int fx_bits) {
    BrushFX_(Live("TBrush.BrushFX"), fx_bits);
    return 0;
}

std::shared_ptr<TBrush> TBrush::GetEntityBrush(const std::shared_ptr<TEntity>& ent) {
    Entity* inst = RequireObject(TEntity::GetInstance(ent), "TBrush.GetEntityBrush");
    Require(ent->exists != 0, "TBrush.GetEntityBrush", "the entity was freed");
    // Wrap, not CreateObject: if the engine hands back an address that is already registered, that
    // wrapper is returned.
    return Wrap(GetEntityBrush_(inst));
}

std::shared_ptr<TBrush> TBrush::GetSurfaceBrush(const std::shared_ptr<TSurface>& surf) {
    RequireObject(surf.get(), "TBrush.GetSurfaceBrush");
    return surf->GetSurfaceBrush();
}

std::shared_ptr<TBrush> TBrush::Copy() {
    return CreateObject(BrushCopy_(Live("TBrush.Copy")));
}

int TBrush::CompareBrushes(const std::shared_ptr<TBrush>& brush1, const std::shared_ptr<TBrush>& brush2) {
    // A Null brush reaches the engine as a null pointer; a freed brush that is not Null raises
    // instead.
    Brush* b1 = brush1 ? brush1->Live("TBrush.CompareBrushes") : nullptr;
    Brush* b2 = brush2 ? brush2->Live("TBrush.CompareBrushes") : nullptr;
    return CompareBrushes_(b1, b2);
}
