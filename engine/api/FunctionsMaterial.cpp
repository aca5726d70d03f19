/*
 * Flat wrappers over brush and texture operations: creating and loading, setting colour, blend,
 * effects and texture slots, reading texture sizes, and copying pictures between textures, buffers
 * and cameras. Most wrappers check their pointers with RequireObject and forward to the matching
 * member or static method. Texture slot indices go through RequireTextureSlot before the brush is
 * asked. Mipmaps_ and the two GL environment setters tolerate a null texture instead of raising,
 * and several parameters such as frame counts are accepted but ignored.
 */
#include "engine/api/FunctionsMaterial.h"

#include "engine/api/FlatChecks.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"

#include <algorithm>
#include <string>

// ---------------------------------------------------------------- brushes

Brush* CreateBrush_(float red, float green, float blue) {
    // Nothing is checked; the colour goes straight to the static creator.
    return Brush::CreateBrush(red, green, blue);
}

Brush* LoadBrush_(const char* file, int flags, float u_scale, float v_scale) {
    return Brush::LoadBrush(RequireObject(file, "LoadBrush_"), flags, u_scale, v_scale);
}

void FreeBrush_(Brush* brush) {
    RequireObject(brush, "FreeBrush_")->FreeBrush();
}

void BrushColor_(Brush* brush, float red, float green, float blue) {
    RequireObject(brush, "BrushColor_")->BrushColor(red, green, blue);
}

void BrushAlpha_(Brush* brush, float alpha) {
    RequireObject(brush, "BrushAlpha_")->BrushAlpha(alpha);
}

void BrushShininess_(Brush* brush, float shininess) {
    RequireObject(brush, "BrushShininess_")->BrushShininess(shininess);
}

void BrushTexture_(Brush* brush, Texture* texture, int frame, int index) {
    RequireObject(brush, "BrushTexture_");
    // The slot index is checked before the brush is used; the texture itself passes through
    // unchecked and may be null.
    RequireTextureSlot(index, "BrushTexture_");
    brush->BrushTexture(texture, frame, index);
}

void BrushBlend_(Brush* brush, int blend) {
    RequireObject(brush, "BrushBlend_")->BrushBlend(blend);
}

void BrushFX_(Brush* brush, int fx) {
    RequireObject(brush, "BrushFX_")->BrushFX(fx);
}

Texture* GetBrushTexture_(Brush* brush, int index) {
    RequireObject(brush, "GetBrushTexture_");
    RequireTextureSlot(index, "GetBrushTexture_");
    return brush->GetBrushTexture(index);
}

Brush* GetEntityBrush_(Entity* entity) {
    return RequireObject(entity, "GetEntityBrush_")->GetEntityBrush();
}

Brush* GetSurfaceBrush_(Surface* surface) {
    return RequireObject(surface, "GetSurfaceBrush_")->GetSurfaceBrush();
}

void BrushGLColor_(Brush* brush, float red, float green, float blue, float alpha) {
    RequireObject(brush, "BrushGLColor_");
    // The four fields are written directly rather than through a brush method, so nothing else
    // runs on this change.
    brush->red = red;
    brush->green = green;
    brush->blue = blue;
    brush->alpha = alpha;
}

void BrushGLBlendFunc_(Brush* brush, int sfactor, int dfactor) {
    RequireObject(brush, "BrushGLBlendFunc_")->BrushGLBlendFunc(sfactor, dfactor);
}

// ---------------------------------------------------------------- textures

Texture* NewTexture_() {
    return new Texture();
}

// The frames argument is accepted but not passed on.
Texture* CreateTexture_(int width, int height, int flags, int /*frames*/) {
    return Texture::CreateTexture(width, height, flags);
}

Texture* LoadTexture_(const char* file, int flags, Texture* texture) {
    // The name is copied into a std::string only after the null check, because constructing a
    // string from null is undefined.
    std::string name = RequireObject(file, "LoadTexture_");
    return Texture::LoadTexture(name, flags, texture);
}

Texture* LoadAnimTexture_(const char* file, int flags, int frame_w, int frame_h, int first_frame, int frame_count,
                          Texture* texture) {
    std::string name = RequireObject(file, "LoadAnimTexture_");
    return Texture::LoadAnimTexture(name, flags, frame_w, frame_h, first_frame, frame_count, texture);
}

void FreeTexture_(Texture* texture) {
    RequireObject(texture, "FreeTexture_")->FreeTexture();
}

void TextureBlend_(Texture* texture, int blend) {
    RequireObject(texture, "TextureBlend_")->TextureBlend(blend);
}

void TextureCoords_(Texture* texture, int coords) {
    RequireObject(texture, "TextureCoords_")->TextureCoords(coords);
}

void ScaleTexture_(Texture* texture, float u_scale, float v_scale) {
    RequireObject(texture, "ScaleTexture_")->ScaleTexture(u_scale, v_scale);
}

void PositionTexture_(Texture* texture, float u, float v) {
    RequireObject(texture, "PositionTexture_")->PositionTexture(u, v);
}

void RotateTexture_(Texture* texture, float angle) {
    RequireObject(texture, "RotateTexture_")->RotateTexture(angle);
}

void TextureMultitex_(Texture* texture, float factor) {
    RequireObject(texture, "TextureMultitex_")->TextureMultitex(factor);
}

const char* TextureName_(Texture* texture) {
    // The returned pointer points into the texture's own file string, so it stays valid only while
    // that string is unchanged and the texture exists.
    return RequireObject(texture, "TextureName_")->file.c_str();
}

int TextureWidth_(Texture* texture) {
    return RequireObject(texture, "TextureWidth_")->width;
}

int TextureHeight_(Texture* texture) {
    return RequireObject(texture, "TextureHeight_")->height;
}

void TextureFlags_(Texture* texture, int flags) {
    // The flags field is overwritten directly; no method runs on the change.
    RequireObject(texture, "TextureFlags_")->flags = flags;
}

void SetCubeFace_(Texture* texture, int face) {
    RequireObject(texture, "SetCubeFace_")->SetCubeFace(face);
}

void SetCubeMode_(Texture* texture, int mode) {
    RequireObject(texture, "SetCubeMode_")->SetCubeMode(mode);
}

void TextureFilter_(const char* match, int flags) {
    Texture::TextureFilter(RequireObject(match, "TextureFilter_"), flags);
}

void ClearTextureFilters_() {
    Texture::ClearTextureFilters();
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no mip-level count.
int Mipmaps_(Texture* texture) {
    // A null texture gives 0 rather than raising, unlike most wrappers.
    if (!texture) return 0;
    // floor(log2(m)) + 1 is the bit length of m; a texture without size has no levels.
    unsigned int m = static_cast<unsigned int>(std::max({texture->width, texture->height, 0}));
    int levels = 0;
    for (; m != 0; m >>= 1)
        ++levels;
    return levels;
}
#endif

void TextureGLTexEnvi_(Texture* texture, int target, int pname, int value) {
    // A null texture is ignored silently here and in TextureGLTexEnvf_.
    if (texture) texture->TextureGLTexEnvi(target, pname, value);
}

void TextureGLTexEnvf_(Texture* texture, int target, int pname, float value) {
    if (texture) texture->TextureGLTexEnvf(target, pname, value);
}

// ---------------------------------------------------------------- render targets

void BufferToTex_(Texture* texture, unsigned char* buffer, int /*frame*/) {
    // The frame is ignored, and the buffer must be non-null.
    RequireObject(texture, "BufferToTex_")->BufferToTex(RequireObject(buffer, "BufferToTex_"));
}

void BackBufferToTex_(Texture* texture, int /*frame*/) {
    RequireObject(texture, "BackBufferToTex_")->BackBufferToTex();
}

void CameraToTex_(Texture* texture, Camera* camera, int /*frame*/) {
    RequireObject(texture, "CameraToTex_")->CameraToTex(RequireObject(camera, "CameraToTex_"));
}

void TexToBuffer_(Texture* texture, unsigned char* buffer, int /*frame*/) {
    RequireObject(texture, "TexToBuffer_")->TexToBuffer(RequireObject(buffer, "TexToBuffer_"));
}

void DepthBufferToTex_(Texture* texture, Camera* camera) {
    // Only the texture is checked; camera passes through unchecked.
    RequireObject(texture, "DepthBufferToTex_")->DepthBufferToTex(camera);
}
