/*
 * Declares the commands that TextureCommands.cpp defines, with defaults so callers may leave off
 * trailing flags, frame numbers, an existing texture, a camera or a parent. Where a default is
 * Null, the definitions forward it unchanged and do not replace it.
 */
#pragma once
// Commands for textures, sprites and render to texture. Each hands its arguments to one operation; a command
// with a receiver checks it first, and Null there is the run-time null-object error.
#include "inc/TCamera.h"
#include "inc/TSprite.h"
#include "inc/TTexture.h"

#include <memory>
#include <string>

// --- textures: creation, loading, freeing ---
std::shared_ptr<TTexture> CreateTexture(int width, int height, int flags = 9, int frames = 1);
std::shared_ptr<TTexture> LoadTexture(const std::string& file, int flags = 1,
                                      const std::shared_ptr<TTexture>& tex = nullptr);
// Unlike LoadTexture, every frame argument must be given; only the texture to reuse has a default.
std::shared_ptr<TTexture> LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                                          int first_frame, int frame_count,
                                          const std::shared_ptr<TTexture>& tex = nullptr);
std::shared_ptr<TTexture> NewTexture();
// Both of these take a receiver and raise the null-object error for Null before copying or
// freeing.
std::shared_ptr<TTexture> CopyTexture(const std::shared_ptr<TTexture>& tex);
void FreeTexture(const std::shared_ptr<TTexture>& tex);
void TextureFilter(const std::string& match_text, int flags = 0);
void ClearTextureFilters();

// --- textures: properties ---
int TextureWidth(const std::shared_ptr<TTexture>& tex);
// Among the property commands, the two size queries, both cube commands, TextureMultitex and the
// TexEnv pair reach the engine without the Null check that the others make.
int TextureHeight(const std::shared_ptr<TTexture>& tex);
std::string TextureName(const std::shared_ptr<TTexture>& tex);
void TextureBlend(const std::shared_ptr<TTexture>& tex, int blend);
void TextureCoords(const std::shared_ptr<TTexture>& tex, int coords);
void ScaleTexture(const std::shared_ptr<TTexture>& tex, float u_scale, float v_scale);
void PositionTexture(const std::shared_ptr<TTexture>& tex, float u_pos, float v_pos);
void RotateTexture(const std::shared_ptr<TTexture>& tex, float ang);
void SetCubeFace(const std::shared_ptr<TTexture>& tex, int face);
void SetCubeMode(const std::shared_ptr<TTexture>& tex, int Mode);
int AlphaDiscard(const std::shared_ptr<TTexture>& tex, float alpha);
void TextureFlags(const std::shared_ptr<TTexture>& tex, int flags);
void TextureMultitex(const std::shared_ptr<TTexture>& tex, float f);
void TextureGLTexEnvi(const std::shared_ptr<TTexture>& tex, int target, int pname, int param);
void TextureGLTexEnvf(const std::shared_ptr<TTexture>& tex, int target, int pname, float param);

// --- render to texture ---
void BackBufferToTex(const std::shared_ptr<TTexture>& tex, int frame = 0);
// buffer is a raw pointer passed on as given; frame defaults to 0.
void BufferToTex(const std::shared_ptr<TTexture>& tex, unsigned char* buffer, int frame = 0);
void TexToBuffer(const std::shared_ptr<TTexture>& tex, unsigned char* buffer, int frame = 0);
void CameraToTex(const std::shared_ptr<TTexture>& tex, const std::shared_ptr<TCamera>& cam, int frame = 0);
// Callable with the texture alone: the camera defaults to Null and is not checked.
void DepthBufferToTex(const std::shared_ptr<TTexture>& tex, const std::shared_ptr<TCamera>& cam = nullptr);

// --- sprites ---
std::shared_ptr<TSprite> CreateSprite(const std::shared_ptr<TEntity>& parent = nullptr);
// tex_flag defaults to 1, like LoadTexture's flags, and parent defaults to Null, as in
// CreateSprite.
std::shared_ptr<TSprite> LoadSprite(const std::string& tex_file, int tex_flag = 1,
                                    const std::shared_ptr<TEntity>& parent = nullptr);
// Each sprite command from here on raises the null-object error for a Null sprite.
void RotateSprite(const std::shared_ptr<TSprite>& sprite, float ang);
void ScaleSprite(const std::shared_ptr<TSprite>& sprite, float s_x, float s_y);
void HandleSprite(const std::shared_ptr<TSprite>& sprite, float h_x, float h_y);
void SpriteViewMode(const std::shared_ptr<TSprite>& sprite, int Mode);
void SpriteRenderMode(const std::shared_ptr<TSprite>& sprite, int Mode);
