/*
 * Forwards each texture, render-to-texture and sprite command to one TTexture or TSprite member,
 * or to an engine function that takes the texture's instance. Commands that act on an existing
 * object first pass it through Receiver, which raises the null-object error under the command's
 * name and only then yields the object. Creation, loading, filter and instance-based commands
 * forward without that check. Nothing is stored here, so the commands carry no call order of their
 * own.
 */
#include "inc/functions/TextureCommands.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"

namespace {

/// A command's receiver: Null is the run-time null-object error, raised before anything runs.
template <class T> T& Receiver(const std::shared_ptr<T>& object, const char* command) {
    Require(object != nullptr, command, "Attempt to access field or method of Null object");
    return *object;
}

} // namespace

std::shared_ptr<TTexture> CreateTexture(int width, int height, int flags, int frames) {
    return TTexture::CreateTexture(width, height, flags, frames);
}

// tex may be Null, which is the header's default, and it reaches the loader unchanged; no Null
// check applies to it.
std::shared_ptr<TTexture> LoadTexture(const std::string& file, int flags, const std::shared_ptr<TTexture>& tex) {
    return TTexture::LoadTexture(file, flags, tex);
}

std::shared_ptr<TTexture> LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                                          int first_frame, int frame_count, const std::shared_ptr<TTexture>& tex) {
    return TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame, frame_count, tex);
}

std::shared_ptr<TTexture> NewTexture() {
    return TTexture::NewTexture();
}

// The receiver must not be Null; the new texture is whatever the object's Copy returns.
std::shared_ptr<TTexture> CopyTexture(const std::shared_ptr<TTexture>& tex) {
    return Receiver(tex, "CopyTexture").Copy();
}

void FreeTexture(const std::shared_ptr<TTexture>& tex) {
    Receiver(tex, "FreeTexture").FreeTexture();
}

// Both filter commands act on TTexture statics and have no receiver, so there is nothing to check.
void TextureFilter(const std::string& match_text, int flags) {
    TTexture::TextureFilter(match_text, flags);
}

void ClearTextureFilters() {
    TTexture::ClearTextureFilters();
}

// The size queries go straight to the engine; Null reaches it as the null texture, which it refuses.
int TextureWidth(const std::shared_ptr<TTexture>& tex) {
    return TextureWidth_(TTexture::GetInstance(tex));
}

int TextureHeight(const std::shared_ptr<TTexture>& tex) {
    return TextureHeight_(TTexture::GetInstance(tex));
}

std::string TextureName(const std::shared_ptr<TTexture>& tex) {
    return Receiver(tex, "TextureName").TextureName();
}

void TextureBlend(const std::shared_ptr<TTexture>& tex, int blend) {
    Receiver(tex, "TextureBlend").TextureBlend(blend);
}

void TextureCoords(const std::shared_ptr<TTexture>& tex, int coords) {
    Receiver(tex, "TextureCoords").TextureCoords(coords);
}

void ScaleTexture(const std::shared_ptr<TTexture>& tex, float u_scale, float v_scale) {
    Receiver(tex, "ScaleTexture").ScaleTexture(u_scale, v_scale);
}

void PositionTexture(const std::shared_ptr<TTexture>& tex, float u_pos, float v_pos) {
    Receiver(tex, "PositionTexture").PositionTexture(u_pos, v_pos);
}

void RotateTexture(const std::shared_ptr<TTexture>& tex, float ang) {
    Receiver(tex, "RotateTexture").RotateTexture(ang);
}

// Like the size queries, SetCubeFace, SetCubeMode, TextureMultitex and the two TexEnv commands
// skip Receiver: Null reaches the engine function as whatever GetInstance gives for it, and no
// error names the command here.
void SetCubeFace(const std::shared_ptr<TTexture>& tex, int face) {
    SetCubeFace_(TTexture::GetInstance(tex), face);
}

void SetCubeMode(const std::shared_ptr<TTexture>& tex, int Mode) {
    SetCubeMode_(TTexture::GetInstance(tex), Mode);
}

int AlphaDiscard(const std::shared_ptr<TTexture>& tex, float alpha) {
    return Receiver(tex, "AlphaDiscard").AlphaDiscard(alpha);
}

void TextureFlags(const std::shared_ptr<TTexture>& tex, int flags) {
    Receiver(tex, "TextureFlags").TextureFlags(flags);
}

void TextureMultitex(const std::shared_ptr<TTexture>& tex, float f) {
    TextureMultitex_(TTexture::GetInstance(tex), f);
}

void TextureGLTexEnvi(const std::shared_ptr<TTexture>& tex, int target, int pname, int param) {
    TextureGLTexEnvi_(TTexture::GetInstance(tex), target, pname, param);
}

void TextureGLTexEnvf(const std::shared_ptr<TTexture>& tex, int target, int pname, float param) {
    TextureGLTexEnvf_(TTexture::GetInstance(tex), target, pname, param);
}

void BackBufferToTex(const std::shared_ptr<TTexture>& tex, int frame) {
    Receiver(tex, "BackBufferToTex").BackBufferToTex(frame);
}

// Only the texture is checked; the buffer pointer and frame go on as given, and this layer knows
// nothing of the buffer's size.
void BufferToTex(const std::shared_ptr<TTexture>& tex, unsigned char* buffer, int frame) {
    Receiver(tex, "BufferToTex").BufferToTex(buffer, frame);
}

void TexToBuffer(const std::shared_ptr<TTexture>& tex, unsigned char* buffer, int frame) {
    Receiver(tex, "TexToBuffer").TexToBuffer(buffer, frame);
}

// The camera is forwarded without a check; only the texture, the receiver, must be non-Null.
void CameraToTex(const std::shared_ptr<TTexture>& tex, const std::shared_ptr<TCamera>& cam, int frame) {
    Receiver(tex, "CameraToTex").CameraToTex(cam, frame);
}

// cam may be Null, which is the header's default, and it reaches DepthBufferToTex unchanged.
void DepthBufferToTex(const std::shared_ptr<TTexture>& tex, const std::shared_ptr<TCamera>& cam) {
    Receiver(tex, "DepthBufferToTex").DepthBufferToTex(cam);
}

// parent may be Null, which is the header's default, and it is passed to the static creator as
// given.
std::shared_ptr<TSprite> CreateSprite(const std::shared_ptr<TEntity>& parent) {
    return TSprite::CreateSprite(parent);
}

std::shared_ptr<TSprite> LoadSprite(const std::string& tex_file, int tex_flag, const std::shared_ptr<TEntity>& parent) {
    return TSprite::LoadSprite(tex_file, tex_flag, parent);
}

// Each sprite command checks its sprite with Receiver under its own name, so an error names the
// command the caller used.
void RotateSprite(const std::shared_ptr<TSprite>& sprite, float ang) {
    Receiver(sprite, "RotateSprite").RotateSprite(ang);
}

void ScaleSprite(const std::shared_ptr<TSprite>& sprite, float s_x, float s_y) {
    Receiver(sprite, "ScaleSprite").ScaleSprite(s_x, s_y);
}

void HandleSprite(const std::shared_ptr<TSprite>& sprite, float h_x, float h_y) {
    Receiver(sprite, "HandleSprite").HandleSprite(h_x, h_y);
}

void SpriteViewMode(const std::shared_ptr<TSprite>& sprite, int Mode) {
    Receiver(sprite, "SpriteViewMode").SpriteViewMode(Mode);
}

void SpriteRenderMode(const std::shared_ptr<TSprite>& sprite, int Mode) {
    Receiver(sprite, "SpriteRenderMode").SpriteRenderMode(Mode);
}
