#pragma once
// Commands for low-level access: bare creation, copies, explicit freeing, raw GL state, matrices as float pointers, pixel blocks, engine strings.
// Each hands its arguments to one operation; a command with a receiver checks it first, and Null there is the
// run-time null-object error. The texture and sprite ones (render to texture, flags, texture environment,
// sprite render mode) are with the texture commands.
#include "platform/BuildVariant.h"

#include <memory>
#include <span>
#include <string>

class TAnimationKeys;
class TBone;
class TBrush;
class TCamera;
class TEntity;
class TMatrix;
class TMesh;
class TObject;
class TQuaternion;
class TShader;
class TShaderObject;
class TStencil;
class TSurface;

// --- bare creation and copies ---
std::shared_ptr<TMesh> NewMesh();
std::shared_ptr<TSurface> NewSurface(const std::shared_ptr<TMesh>& mesh);
std::shared_ptr<TBone> NewBone(const std::shared_ptr<TMesh>& mesh);
/// Empty keys; they become the bone's keys when a bone is given.
std::shared_ptr<TAnimationKeys> NewAnimationKeys(const std::shared_ptr<TBone>& bone = nullptr);
std::shared_ptr<TMatrix> NewMatrix();
std::shared_ptr<TQuaternion> NewQuaternion();
std::shared_ptr<TBrush> CopyBrush(const std::shared_ptr<TBrush>& brush);
std::shared_ptr<TSurface> CopySurface(const std::shared_ptr<TSurface>& surf);
std::shared_ptr<TBone> CreateBone(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent_ent = nullptr);
std::shared_ptr<TMesh> CreateQuad(const std::shared_ptr<TEntity>& parent = nullptr);
/// method_no 0 subtraction, 1 union, 2 intersection.
std::shared_ptr<TMesh> MeshCSG(const std::shared_ptr<TMesh>& m1, const std::shared_ptr<TMesh>& m2, int method_no = 1);
std::shared_ptr<TMesh> RepeatMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent = nullptr);

// --- explicit freeing ---
int FreeSurface(const std::shared_ptr<TSurface>& surf);
void FreeBrushTextures(const std::shared_ptr<TBrush>& brush);
void FreeShader(const std::shared_ptr<TShader>& shader);
void FreeStencil(const std::shared_ptr<TStencil>& stencil);

// --- mesh and surface editing ---
void PositionAnimMesh(const std::shared_ptr<TMesh>& mesh, float px, float py, float pz);
void RotateAnimMesh(const std::shared_ptr<TMesh>& mesh, float rx, float ry, float rz);
void ScaleAnimMesh(const std::shared_ptr<TMesh>& mesh, float sx, float sy, float sz);
#if !GRELMOTH_EARLIER_REVISION
// Baked vertex lighting came after the earlier revision.
/// Colour in 0-255; range 0 lights every vertex fully.
void LightMesh(const std::shared_ptr<TMesh>& mesh, float red, float green, float blue, float range = 0,
               float light_x = 0, float light_y = 0, float light_z = 0);
#endif
void SkinMesh(const std::shared_ptr<TMesh>& mesh, int surf_no_get, int vid, int bone1, float weight1 = 1, int bone2 = 0,
              float weight2 = 0, int bone3 = 0, float weight3 = 0, int bone4 = 0, float weight4 = 0);
void UpdateTexCoords(const std::shared_ptr<TSurface>& surf);
/// Straight to the engine: the entity's cull radius, kept as set by the user.
void MeshCullRadius(const std::shared_ptr<TEntity>& ent, float radius);

// --- entity scale ---
float EntityScaleX(const std::shared_ptr<TEntity>& ent, int glob = 0);
float EntityScaleY(const std::shared_ptr<TEntity>& ent, int glob = 0);
float EntityScaleZ(const std::shared_ptr<TEntity>& ent, int glob = 0);

// --- shader objects ---
std::shared_ptr<TShader> CreateShaderMaterial(const std::string& ShaderName);
std::shared_ptr<TShaderObject> CreateFragShader(const std::shared_ptr<TShader>& shader,
                                                const std::string& shaderFileName);
std::shared_ptr<TShaderObject> CreateFragShaderString(const std::shared_ptr<TShader>& shader,
                                                      const std::string& shadercode);
std::shared_ptr<TShaderObject> CreateVertShader(const std::shared_ptr<TShader>& shader,
                                                const std::string& shaderFileName);
std::shared_ptr<TShaderObject> CreateVertShaderString(const std::shared_ptr<TShader>& shader,
                                                      const std::string& shadercode);
/// The shader object (the second argument) is the receiver.
int AttachFragShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& myShader);
int AttachVertShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& myShader);
void DeleteFragShader(const std::shared_ptr<TShaderObject>& myShader);
void DeleteVertShader(const std::shared_ptr<TShaderObject>& myShader);
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision linked shaders only while building them.
/// 1 when the program linked, 0 when it failed.
int LinkShader(const std::shared_ptr<TShader>& shader);
#endif

// --- raw GL colour and blend ---
/// Colour and alpha on the 0-1 scale, stored as given.
void BrushGLColor(const std::shared_ptr<TBrush>& brush, float r, float g, float b, float a);
/// The brush draws with these GL blend factors (blend mode 6).
void BrushGLBlendFunc(const std::shared_ptr<TBrush>& brush, int sfactor, int dfactor);

// --- matrices as float pointers ---
/// The camera's 16 live projection-matrix floats.
std::span<float, 16> CameraProjMatrix(const std::shared_ptr<TCamera>& cam);
/// The entity's 16 live world-matrix floats, column-major.
std::span<float, 16> EntityMatrix(const std::shared_ptr<TEntity>& ent);

// --- pixel blocks ---
/// Copies the dstW x dstH block at pixel (srcX, srcY) of a srcW x srcH picture of bPP bytes a pixel into dst,
/// tightly packed; with invert set the source rows are taken bottom-up. Both buffers must hold their pictures.
void CopyRect(int srcX, int srcY, int srcW, int srcH, int dstW, int dstH, std::span<const unsigned char> src,
              std::span<unsigned char> dst, int bPP, int invert);

// --- draw statistics of the last camera drawn ---
int TrisRendered();
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision counted triangles only.
int VertsRendered();
int SurfsRendered();
#endif

// --- engine strings of brushes, entities and textures ---
/// The text of the string field of obj whose current value is strPtr; "" for Null, a freed object, another kind
/// of object or a pointer that is none of its string fields.
std::string GetString(const std::shared_ptr<TObject>& obj, const char* strPtr);
/// Stores strValue in the string field of obj whose current value is strPtr; always returns "".
std::string SetString(const std::shared_ptr<TObject>& obj, const char* strPtr, const std::string& strValue);
