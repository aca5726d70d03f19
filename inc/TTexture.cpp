/*
 * Binds API texture wrappers to engine textures, keyed by engine address in tex_map, and mirrors
 * the engine's two static texture lists in tex_list and tex_list_all. CreateObject registers a
 * wrapper, and InitFields binds its live pointers and takes one mirror step in each list. Freeing
 * unregisters the wrapper, clears exists and lowers a list cursor for each mirror entry lifted.
 * Each instance operation goes through Live, which raises the null-object error for an unbound or
 * freed wrapper, and then hands the engine texture to the matching engine function.
 */
#include "inc/TTexture.h"

#include "engine/api/Binding.h"
#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/geometry/Texture.h"
#include "inc/TBrush.h"
#include "inc/TGlobal.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"

#include <cmath>

namespace {
/// The run-time error of an operation on Null or on a freed texture.
constexpr const char* kNullObject = "Attempt to access field or method of Null object";
} // namespace

TPtrMap<TTexture> TTexture::tex_map;
TList<TTexture> TTexture::tex_list;
TList<TTexture> TTexture::tex_list_all;
int TTexture::tex_list_id = 0;
int TTexture::tex_list_all_id = 0;
TList<TTextureFilter> TTextureFilter::filter_list;

TTexture::TTexture() {
    LogNew("TTexture");
}

TTexture::~TTexture() {
    LogDel("TTexture");
}

// --- binding ---

std::shared_ptr<TTexture> TTexture::CreateObject(Texture* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TTexture>();
    // Registration must come before InitFields: the mirror step inside it finds the wrapper
    // through GetObject.
    tex_map.Insert(inst, obj);
    // Set before InitFields, which requires instance to be non-null.
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TTexture::FreeObject(Texture* inst) {
    tex_map.Remove(inst);
    return 0;
}

std::shared_ptr<TTexture> TTexture::GetObject(Texture* inst) {
    return tex_map.ValueForKey(inst);
}

Texture* TTexture::GetInstance(const TTexture* obj) {
    // A freed wrapper's address may already name another texture: it never reaches the engine.
    return obj && obj->exists ? obj->instance : nullptr;
}

std::shared_ptr<TTexture> TTexture::Wrap(Texture* inst) {
    std::shared_ptr<TTexture> obj = GetObject(inst);
    // An existing wrapper is reused; a new one is made only when none is registered and inst is
    // non-null.
    if (!obj && inst) obj = CreateObject(inst);
    return obj;
}

void TTexture::InitStatics() {
    tex_map.Clear();
    tex_list.Clear();
    tex_list_all.Clear();
    tex_list_id = tex_list_all_id = 0;
    TTextureFilter::filter_list.Clear();
}

void TTexture::ClearListedTextures() {
    // A texture held by both engine lists is seen twice; the second time GetObject returns null
    // because FreeObject already removed it, so it is skipped.
    for (int member : {TEXTURE_tex_list, TEXTURE_tex_list_all}) {
        const std::list<Texture*>* engine_list = TextureStaticList_(nullptr, member);
        if (!engine_list) continue;
        for (Texture* t : *engine_list) {
            std::shared_ptr<TTexture> obj = GetObject(t);
            if (!obj) continue;
            // Drops the pixmap and this layer's framebuffer before unregistering; exists 0 then
            // makes GetInstance return null to anyone still holding the wrapper.
            obj->pixmap = nullptr;
            obj->ReleaseOwnFramebuffer();
            FreeObject(t);
            obj->exists = 0;
        }
    }
    tex_list.Clear();
    tex_list_all.Clear();
    tex_list_id = tex_list_all_id = 0;
}

Texture* TTexture::Live(const char* operation) const {
    // exists is checked as well as instance because a freed wrapper keeps its old engine address.
    Require(exists != 0 && instance, operation, kNullObject);
    return instance;
}

int TTexture::InitFields() {
    Texture* t = RequireObject(instance, "TTexture.InitFields");
    flags = TextureInt_(t, TEXTURE_flags);
    blend = TextureInt_(t, TEXTURE_blend);
    coords = TextureInt_(t, TEXTURE_coords);
    width = TextureInt_(t, TEXTURE_width);
    height = TextureInt_(t, TEXTURE_height);
    no_frames = TextureInt_(t, TEXTURE_no_frames);
    cube_face = TextureInt_(t, TEXTURE_cube_face);
    cube_mode = TextureInt_(t, TEXTURE_cube_mode);
    // Must precede MipLevels, which goes through GetInstance and would see a null texture, and so
    // 0 levels, while exists is 0.
    exists = 1;
    no_mipmaps[0] = MipLevels();
    texture = TextureUInt_(t, TEXTURE_texture);
    frames = TextureUInt_(t, TEXTURE_frames);
    // gltex starts out as the frames pointer.
    gltex = frames;
    framebuffer = TextureUInt_(t, TEXTURE_framebuffer);
    u_scale = TextureFloat_(t, TEXTURE_u_scale);
    v_scale = TextureFloat_(t, TEXTURE_v_scale);
    u_pos = TextureFloat_(t, TEXTURE_u_pos);
    v_pos = TextureFloat_(t, TEXTURE_v_pos);
    angle = TextureFloat_(t, TEXTURE_angle);
    file = TextureString_(t, TEXTURE_file);
    file_abs = TextureString_(t, TEXTURE_file_abs);
    AddList_(tex_list);
    AddList_(tex_list_all);
    return 0;
}

// --- mirrored lists ---

namespace {

/// One mirror step: the engine element at the cursor joins the mirror. A cursor at or past the end mirrors
/// nothing: repeating the last element there would list a texture twice that the engine lists once.
void MirrorStep(TList<TTexture>& list, int member_id, int& cursor) {
    // The size is read afresh on each step, so a step taken right after an engine add sees the new
    // element.
    const int size = StaticListSize_(TEXTURE_class, member_id);
    if (cursor < 0) cursor = 0;
    if (cursor >= size) return;
    Texture* t = StaticIterListTexture_(TEXTURE_class, member_id, cursor);
    list.AddLast(TTexture::GetObject(t));
}

} // namespace

int TTexture::AddList_(TList<TTexture>& list) {
    // Lists are told apart by address: only the two static lists are mirrored, and any other list
    // is left untouched.
    if (&list == &tex_list)
        MirrorStep(list, TEXTURE_tex_list, tex_list_id);
    else if (&list == &tex_list_all)
        MirrorStep(list, TEXTURE_tex_list_all, tex_list_all_id);
    return 0;
}

int TTexture::CopyList_(TList<TTexture>& list) {
    // Emptied before the list is identified, so any list other than the two mirrors ends up empty.
    list.Clear();
    int member = 0;
    int* cursor = nullptr;
    if (&list == &tex_list) {
        member = TEXTURE_tex_list;
        cursor = &tex_list_id;
    } else if (&list == &tex_list_all) {
        member = TEXTURE_tex_list_all;
        cursor = &tex_list_all_id;
    } else {
        return 0;
    }
    *cursor = 0;
    const int size = StaticListSize_(TEXTURE_class, member);
    for (int i = 0; i < size; ++i)
        MirrorStep(list, member, *cursor);
    return 0;
}

int TTexture::TextureListAdd(TList<TTexture>& list) {
    Texture* t = Live("TTexture.TextureListAdd");
    if (&list == &tex_list) {
        // The engine list is updated first, so the mirror step that follows reads the grown size
        // and the new element.
        TextureListAdd_(TEXTURE_tex_list, t);
        AddList_(list);
    } else if (&list == &tex_list_all) {
        TextureListAdd_(TEXTURE_tex_list_all, t);
        AddList_(list);
    }
    return 0;
}

#if !GRELMOTH_EARLIER_REVISION
int TTexture::TextureListRemove(TList<TTexture>& list) {
    Texture* t = Live("TTexture.TextureListRemove");
    if (&list == &tex_list) {
        TextureListRemove_(TEXTURE_tex_list, t);
        // Takes one occurrence off the mirror, lowering the cursor only when something was
        // removed, never below 0.
        if (list.Remove(this) && tex_list_id > 0) --tex_list_id;
    } else if (&list == &tex_list_all) {
        TextureListRemove_(TEXTURE_tex_list_all, t);
        if (list.Remove(this) && tex_list_all_id > 0) --tex_list_all_id;
    }
    return 0;
}
#endif

void TTexture::Unlist() {
    // Both loops remove every occurrence from the mirrors, lowering the matching cursor once per
    // removal.
    while (tex_list_all.Remove(this))
        if (tex_list_all_id > 0) --tex_list_all_id;
    while (tex_list.Remove(this))
        if (tex_list_id > 0) --tex_list_id;
    // An unbound wrapper has no instance, and the engine lists are then left alone.
    if (instance) {
        TextureListRemove_(TEXTURE_tex_list_all, instance);
        TextureListRemove_(TEXTURE_tex_list, instance);
    }
}

// --- creation, copy, freeing ---

std::shared_ptr<TTexture> TTexture::NewTexture() {
    return CreateObject(NewTexture_());
}

std::shared_ptr<TTexture> TTexture::CreateTexture(int width, int height, int flags, int frames) {
    return CreateObject(CreateTexture_(width, height, flags, frames));
}

std::shared_ptr<TTexture> TTexture::Copy() {
    return CreateObject(TextureCopy_(Live("TTexture.Copy")));
}

void TTexture::Discard(const std::shared_ptr<TTexture>& tex) {
    // Null or an already freed wrapper returns at once, so a second call does nothing.
    if (!tex || !tex->exists) return;
    Texture* t = tex->instance;
    // Unregistered and marked freed before the delete, so GetInstance yields null for this wrapper
    // before its memory is released.
    FreeObject(t);
    tex->exists = 0;
    delete t;
}

int TTexture::FreeTexture() {
    if (!exists) return 0;
    Texture* t = instance;
    // Every entry leaves tex_list_all, but only one entry leaves tex_list.
    while (tex_list_all.Remove(this))
        if (tex_list_all_id > 0) --tex_list_all_id;
    if (tex_list.Remove(this) && tex_list_id > 0) --tex_list_id;
    pixmap = nullptr;
    ReleaseOwnFramebuffer();
    // The wrapper is unregistered and marked freed before the engine frees, or keeps, the texture.
    FreeObject(t);
    exists = 0;
    FreeTexture_(t);
    return 0;
}

// --- properties ---

int TTexture::MipLevels() {
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision's engine has no level count of its own.
    Texture* t = GetInstance(this);
    if (!t) return 0;
    int levels = 0;
    // The loop counts halvings of the larger side down to 0. Example: 256 x 100 gives 256, 128,
    // ..., 1, which is 9 levels; zero or negative sides give 0 because of the max with 0.
    for (unsigned m = static_cast<unsigned>(std::max({t->width, t->height, 0})); m != 0; m >>= 1)
        ++levels;
    return levels;
#else
    return Mipmaps_(GetInstance(this));
#endif
}

#if !GRELMOTH_EARLIER_REVISION
int TTexture::Mipmaps() {
    return MipLevels();
}
#endif

int TTexture::AlphaDiscard(float alpha) {
    Live("TTexture.AlphaDiscard");
    // Stored only on the wrapper for the alpha pass; the range is not checked here.
    discard = alpha;
    return 0;
}

int TTexture::TextureFlags(int f) {
    TextureFlags_(Live("TTexture.TextureFlags"), f);
    return 0;
}

int TTexture::TextureGLTexEnvi(int target, int pname, int param) {
    TextureGLTexEnvi_(Live("TTexture.TextureGLTexEnvi"), target, pname, param);
    return 0;
}

int TTexture::TextureGLTexEnvf(int target, int pname, float param) {
    TextureGLTexEnvf_(Live("TTexture.TextureGLTexEnvf"), target, pname, param);
    return 0;
}

int TTexture::TextureMultitex(float factor) {
    TextureMultitex_(Live("TTexture.TextureMultitex"), factor);
    return 0;
}

int TTexture::TextureBlend(int b) {
    TextureBlend_(Live("TTexture.TextureBlend"), b);
    return 0;
}

int TTexture::TextureCoords(int c) {
    TextureCoords_(Live("TTexture.TextureCoords"), c);
    return 0;
}

int TTexture::ScaleTexture(float u, float v) {
    ScaleTexture_(Live("TTexture.ScaleTexture"), u, v);
    return 0;
}

int TTexture::PositionTexture(float u, float v) {
    PositionTexture_(Live("TTexture.PositionTexture"), u, v);
    return 0;
}

int TTexture::RotateTexture(float ang) {
    RotateTexture_(Live("TTexture.RotateTexture"), ang);
    return 0;
}

int TTexture::TextureWidth() {
    return TextureWidth_(Live("TTexture.TextureWidth"));
}

int TTexture::TextureHeight() {
    return TextureHeight_(Live("TTexture.TextureHeight"));
}

std::string TTexture::TextureName() {
    const char* name = TextureName_(Live("TTexture.TextureName"));
    // A null engine name becomes an empty string.
    return name ? name : "";
}

int TTexture::SetCubeFace(int face) {
    SetCubeFace_(Live("TTexture.SetCubeFace"), face);
    return 0;
}

int TTexture::SetCubeMode(int mode) {
    SetCubeMode_(Live("TTexture.SetCubeMode"), mode);
    return 0;
}

int TTexture::FilterFlags() {
    FilterFlags_(Live("TTexture.FilterFlags"));
    return 0;
}

std::string TTexture::GetString(const char* strPtr) {
    Texture* t = Live("TTexture.GetString");
    if (!strPtr) return "";
    // Matches by pointer identity, not by text: strPtr must be the field's current value, and
    // equal characters at another address give "".
    if (strPtr == file) return TextureString_(t, TEXTURE_file);
    if (strPtr == file_abs) return TextureString_(t, TEXTURE_file_abs);
    return "";
}

int TTexture::SetString(const char* strPtr, const std::string& strValue) {
    Texture* t = Live("TTexture.SetString");
    if (!strPtr) return 0;
    if (strPtr == file) {
        TextureSetString_(t, TEXTURE_file, strValue.c_str());
        // The engine's characters may have moved.
        file = TextureString_(t, TEXTURE_file);
    } else if (strPtr == file_abs) {
        TextureSetString_(t, TEXTURE_file_abs, strValue.c_str());
        // Read again for the same reason as file above.
        file_abs = TextureString_(t, TEXTURE_file_abs);
    }
    return 0;
}

std::shared_ptr<TTexture> TTexture::TexInList() {
    Texture* t = Live("TTexture.TexInList");
    // Searches the engine's tex_list; the result may be the receiver itself, and it is null when
    // the match has no registered wrapper.
    return GetObject(TexInList_(t, TextureStaticList_(t, TEXTURE_tex_list)));
}

std::shared_ptr<TTexture> TTexture::GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index) {
    Brush* b = RequireObject(TBrush::GetInstance(brush), "TTexture.GetBrushTexture");
    // The brush slot is checked against 0-7 here, before the engine is asked; a Null or freed
    // brush has already raised the error through RequireObject.
    Require(index >= 0 && index < 8, "TTexture.GetBrushTexture", "Attempt to index array element beyond array length");
    return GetObject(GetBrushTexture_(b, index));
}

int TTexture::TextureFilter(const std::string& match_text, int f) {
    TextureFilter_(match_text.c_str(), f);
    return 0;
}

int TTexture::ClearTextureFilters() {
    ClearTextureFilters_();
    return 0;
}
