#pragma once
// The flat functions of brushes, textures and render targets.
// The rules of the whole set are in Functions.h.
#include "platform/BuildVariant.h"

class Brush;
class Camera;
class Entity;
class Surface;
class Texture;

// --- brushes (the brushes returned by GetEntityBrush_ and GetSurfaceBrush_ are copies for FreeBrush_) ---
Brush* CreateBrush_(float red, float green, float blue);
Brush* LoadBrush_(const char* file, int flags, float u_scale, float v_scale);
void FreeBrush_(Brush* brush);
void BrushColor_(Brush* brush, float red, float green, float blue);
void BrushAlpha_(Brush* brush, float alpha);
void BrushShininess_(Brush* brush, float shininess);
void BrushTexture_(Brush* brush, Texture* texture, int frame, int index);
void BrushBlend_(Brush* brush, int blend);
void BrushFX_(Brush* brush, int fx);
Texture* GetBrushTexture_(Brush* brush, int index);
Brush* GetEntityBrush_(Entity* entity);
Brush* GetSurfaceBrush_(Surface* surface);
/// The colour as GL takes it, 0 to 1, without the 0-255 scaling of BrushColor_.
void BrushGLColor_(Brush* brush, float red, float green, float blue, float alpha);
/// Stores the GL blend factors and switches the brush to blend 6, which uses them.
void BrushGLBlendFunc_(Brush* brush, int sfactor, int dfactor);

// --- textures ---
/// A bare texture without GL name, in no list.
Texture* NewTexture_();
/// frames is accepted and not used.
Texture* CreateTexture_(int width, int height, int flags, int frames);
Texture* LoadTexture_(const char* file, int flags, Texture* texture);
Texture* LoadAnimTexture_(const char* file, int flags, int frame_w, int frame_h, int first_frame, int frame_count,
                          Texture* texture);
void FreeTexture_(Texture* texture);
void TextureBlend_(Texture* texture, int blend);
void TextureCoords_(Texture* texture, int coords);
void ScaleTexture_(Texture* texture, float u_scale, float v_scale);
void PositionTexture_(Texture* texture, float u, float v);
void RotateTexture_(Texture* texture, float angle);
void TextureMultitex_(Texture* texture, float factor);
/// The texture's file name as stored; valid until it changes or the texture is freed.
const char* TextureName_(Texture* texture);
int TextureWidth_(Texture* texture);
int TextureHeight_(Texture* texture);
void TextureFlags_(Texture* texture, int flags);
void SetCubeFace_(Texture* texture, int face);
void SetCubeMode_(Texture* texture, int mode);
void TextureFilter_(const char* match, int flags);
void ClearTextureFilters_();
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no mip-level count.
/// Levels of a full mipmap chain for the larger side; 0 for null and for a texture without size.
int Mipmaps_(Texture* texture);
#endif
/// Appends an entry to the texture-environment table (blend 9); a zero target or name empties the table.
/// A null texture is ignored.
void TextureGLTexEnvi_(Texture* texture, int target, int pname, int value);
void TextureGLTexEnvf_(Texture* texture, int target, int pname, float value);

// --- render targets (the frame is accepted and not used) ---
/// buffer holds width x height RGBA pixels.
void BufferToTex_(Texture* texture, unsigned char* buffer, int frame);
void BackBufferToTex_(Texture* texture, int frame);
void CameraToTex_(Texture* texture, Camera* camera, int frame);
/// buffer receives width x height RGBA pixels.
void TexToBuffer_(Texture* texture, unsigned char* buffer, int frame);
/// With a null camera copies the depth buffer.
void DepthBufferToTex_(Texture* texture, Camera* camera);
