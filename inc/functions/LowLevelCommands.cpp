/*
 * Forwards each low-level command to one operation. Most pass their receiver through Receiver,
 * which raises the null-object error by Require before the member runs, and hand back that
 * member's result. Static factories such as TMesh::NewMesh run with no check at all.
 * MeshCullRadius, the brush GL commands and the matrix getters call trailing-underscore engine
 * functions with LiveInstance's pointer, which is null for a Null or freed wrapper. CopyRect
 * checks both buffer sizes before any byte moves, and GetString and SetString pick the object's
 * kind by dynamic cast and act only on live objects.
 */
#include "inc/functions/LowLevelCommands.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Camera.h"
#include "engine/core/Maths.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBone.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TQuaternion.h"
#include "inc/TShader.h"
#include "inc/TShaderObject.h"
#include "inc/TStencil.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"

#include <cstdint>

namespace {

/// A command's receiver: Null is the run-time null-object error, raised before anything runs.
template <class T> T& Receiver(const std::shared_ptr<T>& object, const char* command) {
    // The dereference on the next line relies on Require not returning when the check fails.
    Require(object != nullptr, command, kNullObjectError);
    // A reference into the caller's object comes back, so nothing is copied and ownership stays
    // with the caller's pointer.
    return *object;
}

/// The engine object of a live wrapper, else null. A freed wrapper still holds its old address, which the
/// engine commands must never reach; the engine refuses the null pointer with the null-object error.
template <class T> auto LiveInstance(const std::shared_ptr<T>& object) -> decltype(object->instance) {
    // decltype gives the wrapper's own instance type, so each kind of wrapper yields its own
    // engine pointer type; an empty pointer ends the test before exists is read.
    return object && object->exists ? object->instance : nullptr;
}

/// Bytes in a w x h picture of bpp bytes a pixel, or -1 when a size is negative.
std::int64_t PictureBytes(int w, int h, int bpp) {
    // Negatives are caught before multiplying because two of them give a positive count: -2 x -3 x
    // 4 is 24, which would pass the size check.
    if (w < 0 || h < 0 || bpp < 0) return -1;
    // Widening before the multiply keeps the count exact: 65536 x 65536 x 4 is 2^34, far past int
    // range.
    return static_cast<std::int64_t>(w) * h * bpp;
}

} // namespace

// --- bare creation and copies ---

std::shared_ptr<TMesh> NewMesh() {
    return TMesh::NewMesh();
}

std::shared_ptr<TSurface> NewSurface(const std::shared_ptr<TMesh>& mesh) {
    return Receiver(mesh, "NewSurface").NewSurface();
}

std::shared_ptr<TBone> NewBone(const std::shared_ptr<TMesh>& mesh) {
    // dynamic_pointer_cast gives an empty pointer, not an error, when the mesh's new bone is not a
    // TBone.
    return std::dynamic_pointer_cast<TBone>(Receiver(mesh, "NewBone").NewBone());
}

std::shared_ptr<TAnimationKeys> NewAnimationKeys(const std::shared_ptr<TBone>& bone) {
    // No receiver check: a Null bone, the header's default, reaches NewAnimationKeys as is.
    return TAnimationKeys::NewAnimationKeys(bone);
}

std::shared_ptr<TMatrix> NewMatrix() {
    return TMatrix::NewMatrix();
}

std::shared_ptr<TQuaternion> NewQuaternion() {
    return TQuaternion::NewQuaternion();
}

std::shared_ptr<TBrush> CopyBrush(const std::shared_ptr<TBrush>& brush) {
    return Receiver(brush, "CopyBrush").Copy();
}

std::shared_ptr<TSurface> CopySurface(const std::shared_ptr<TSurface>& surf) {
    return Receiver(surf, "CopySurface").Copy();
}

std::shared_ptr<TBone> CreateBone(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent_ent) {
    // Neither mesh nor parent is checked here; both go to the static TBone::CreateBone as given.
    return TBone::CreateBone(mesh, parent_ent);
}

std::shared_ptr<TMesh> CreateQuad(const std::shared_ptr<TEntity>& parent) {
    return TMesh::CreateQuad(parent);
}

std::shared_ptr<TMesh> MeshCSG(const std::shared_ptr<TMesh>& m1, const std::shared_ptr<TMesh>& m2, int method_no) {
    return TMesh::MeshCSG(m1, m2, method_no);
}

std::shared_ptr<TMesh> RepeatMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent) {
    return Receiver(mesh, "RepeatMesh").RepeatMesh(parent);
}

// --- explicit freeing ---

int FreeSurface(const std::shared_ptr<TSurface>& surf) {
    return Receiver(surf, "FreeSurface").FreeSurface();
}

void FreeBrushTextures(const std::shared_ptr<TBrush>& brush) {
    Receiver(brush, "FreeBrushTextures").FreeBrushTextures();
}

void FreeShader(const std::shared_ptr<TShader>& shader) {
    Receiver(shader, "FreeShader").FreeShader();
}

void FreeStencil(const std::shared_ptr<TStencil>& stencil) {
    Receiver(stencil, "FreeStencil").FreeStencil();
}

// --- mesh and surface editing ---

void PositionAnimMesh(const std::shared_ptr<TMesh>& mesh, float px, float py, float pz) {
    Receiver(mesh, "PositionAnimMesh").PositionAnimMesh(px, py, pz);
}

void RotateAnimMesh(const std::shared_ptr<TMesh>& mesh, float rx, float ry, float rz) {
    Receiver(mesh, "RotateAnimMesh").RotateAnimMesh(rx, ry, rz);
}

void ScaleAnimMesh(const std::shared_ptr<TMesh>& mesh, float sx, float sy, float sz) {
    Receiver(mesh, "ScaleAnimMesh").ScaleAnimMesh(sx, sy, sz);
}

#if !GRELMOTH_EARLIER_REVISION
// Built only when GRELMOTH_EARLIER_REVISION is 0 or undefined, since an undefined name counts as 0
// in #if; LinkShader, VertsRendered and SurfsRendered follow the same switch.
void LightMesh(const std::shared_ptr<TMesh>& mesh, float red, float green, float blue, float range, float light_x,
               float light_y, float light_z) {
    Receiver(mesh, "LightMesh").LightMesh(red, green, blue, range, light_x, light_y, light_z);
}
#endif

void SkinMesh(const std::shared_ptr<TMesh>& mesh, int surf_no_get, int vid, int bone1, float weight1, int bone2,
              float weight2, int bone3, float weight3, int bone4, float weight4) {
    Receiver(mesh, "SkinMesh").SkinMesh(surf_no_get, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4);
}

void UpdateTexCoords(const std::shared_ptr<TSurface>& surf) {
    Receiver(surf, "UpdateTexCoords").UpdateTexCoords();
}

void MeshCullRadius(const std::shared_ptr<TEntity>& ent, float radius) {
    // Skips Receiver, so a Null entity and a freed entity alike reach MeshCullRadius_ as null.
    MeshCullRadius_(LiveInstance(ent), radius);
}

// --- entity scale ---

float EntityScaleX(const std::shared_ptr<TEntity>& ent, int glob) {
    // Only Receiver's null test applies here, not LiveInstance's exists test, so a freed entity
    // still reaches its member.
    return Receiver(ent, "EntityScaleX").EntityScaleX(glob);
}

float EntityScaleY(const std::shared_ptr<TEntity>& ent, int glob) {
    return Receiver(ent, "EntityScaleY").EntityScaleY(glob);
}

float EntityScaleZ(const std::shared_ptr<TEntity>& ent, int glob) {
    return Receiver(ent, "EntityScaleZ").EntityScaleZ(glob);
}

// --- shader objects ---

std::shared_ptr<TShader> CreateShaderMaterial(const std::string& ShaderName) {
    return TShader::CreateShaderMaterial(ShaderName);
}

std::shared_ptr<TShaderObject> CreateFragShader(const std::shared_ptr<TShader>& shader,
                                                const std::string& shaderFileName) {
    // shader is not checked here; it goes to the static factory as given, as in the three commands
    // below.
    return TShaderObject::CreateFragShader(shader, shaderFileName);
}

std::shared_ptr<TShaderObject> CreateFragShaderString(const std::shared_ptr<TShader>& shader,
                                                      const std::string& shadercode) {
    return TShaderObject::CreateFragShaderString(shader, shadercode);
}

std::shared_ptr<TShaderObject> CreateVertShader(const std::shared_ptr<TShader>& shader,
                                                const std::string& shaderFileName) {
    return TShaderObject::CreateVertShader(shader, shaderFileName);
}

std::shared_ptr<TShaderObject> CreateVertShaderString(const std::shared_ptr<TShader>& shader,
                                                      const std::string& shadercode) {
    return TShaderObject::CreateVertShaderString(shader, shadercode);
}

int AttachFragShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& myShader) {
    // Only myShader is tested; a Null shader reaches the member call as is.
    return Receiver(myShader, "AttachFragShader").AttachFragShader(shader);
}

int AttachVertShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& myShader) {
    return Receiver(myShader, "AttachVertShader").AttachVertShader(shader);
}

void DeleteFragShader(const std::shared_ptr<TShaderObject>& myShader) {
    Receiver(myShader, "DeleteFragShader").DeleteFragShader();
}

void DeleteVertShader(const std::shared_ptr<TShaderObject>& myShader) {
    Receiver(myShader, "DeleteVertShader").DeleteVertShader();
}

#if !GRELMOTH_EARLIER_REVISION
int LinkShader(const std::shared_ptr<TShader>& shader) {
    return Receiver(shader, "LinkShader").LinkShader();
}
#endif

// --- raw GL colour and blend ---

void BrushGLColor(const std::shared_ptr<TBrush>& brush, float r, float g, float b, float a) {
    // The brush reaches the engine through LiveInstance, so no Receiver error comes from this
    // layer.
    BrushGLColor_(LiveInstance(brush), r, g, b, a);
}

void BrushGLBlendFunc(const std::shared_ptr<TBrush>& brush, int sfactor, int dfactor) {
    BrushGLBlendFunc_(LiveInstance(brush), sfactor, dfactor);
}

// --- matrices as float pointers ---

std::span<float, 16> CameraProjMatrix(const std::shared_ptr<TCamera>& cam) {
    // A camera wrapper always stands for an engine camera.
    Matrix* m = CameraProjMatrix_(static_cast<Camera*>(LiveInstance(cam)));
    // The span views the engine's 16 floats in place: writes through it change the engine's
    // Matrix, and the span stays valid only as long as that storage does.
    return std::span<float, 16>(m->data(), 16);
}

std::span<float, 16> EntityMatrix(const std::shared_ptr<TEntity>& ent) {
    // As for the camera, the span shares the entity matrix's storage rather than copying it.
    Matrix* m = EntityMatrix_(LiveInstance(ent));
    return std::span<float, 16>(m->data(), 16);
}

// --- pixel blocks ---

void CopyRect(int srcX, int srcY, int srcW, int srcH, int dstW, int dstH, std::span<const unsigned char> src,
              std::span<unsigned char> dst, int bPP, int invert) {
    // The engine keeps the block inside the srcW x srcH picture; here the buffers must really hold the pictures
    // their sizes name, or a wrong size would read or write past them.
    const std::int64_t src_bytes = PictureBytes(srcW, srcH, bPP);
    const std::int64_t dst_bytes = PictureBytes(dstW, dstH, bPP);
    // A -1 from either size ends the command here; for example srcW = -1 stops it before any byte
    // moves.
    Require(src_bytes >= 0 && dst_bytes >= 0, "CopyRect", "size out of range");
    // The unsigned casts run only after both counts were proved non-negative. For srcW 64, srcH 32
    // and bPP 4, src must hold at least 8192 bytes; for dstW 16 and dstH 16, dst must hold 1024.
    Require(static_cast<std::uint64_t>(src_bytes) <= src.size() && static_cast<std::uint64_t>(dst_bytes) <= dst.size(),
            "CopyRect", "Attempt to index array element beyond array length");
    // CopyRect_ takes src with its sizes, then the block origin, then dst with its sizes, an order
    // unlike this command's own parameter list.
    CopyRect_(src.data(), srcW, srcH, srcX, srcY, dst.data(), dstW, dstH, bPP, invert);
}

// --- draw statistics ---

int TrisRendered() {
    // Each draw statistic comes straight from its engine function with no object involved.
    return TrisRendered_();
}

#if !GRELMOTH_EARLIER_REVISION
int VertsRendered() {
    return VertsRendered_();
}

int SurfsRendered() {
    return SurfsRendered_();
}
#endif

// --- engine strings ---

std::string GetString(const std::shared_ptr<TObject>& obj, const char* strPtr) {
    // A freed object counts as Null: its fields still name the engine's released characters.
    if (auto brush = std::dynamic_pointer_cast<TBrush>(obj)) return brush->exists ? brush->GetString(strPtr) : "";
    // The casts are tried in the order brush, entity, texture; the first match decides, and exists
    // then picks between the member's text and "".
    if (auto ent = std::dynamic_pointer_cast<TEntity>(obj)) return ent->exists ? ent->GetString(strPtr) : "";
    if (auto tex = std::dynamic_pointer_cast<TTexture>(obj)) return tex->exists ? tex->GetString(strPtr) : "";
    // Reached for a Null obj, since casting an empty pointer gives an empty one, and for any other
    // TObject kind.
    return "";
}

std::string SetString(const std::shared_ptr<TObject>& obj, const char* strPtr, const std::string& strValue) {
    // Same dispatch as GetString; a freed or unmatched object is left unchanged with no error
    // raised.
    if (auto brush = std::dynamic_pointer_cast<TBrush>(obj)) {
        if (brush->exists) brush->SetString(strPtr, strValue);
    } else if (auto ent = std::dynamic_pointer_cast<TEntity>(obj)) {
        if (ent->exists) ent->SetString(strPtr, strValue);
    } else if (auto tex = std::dynamic_pointer_cast<TTexture>(obj)) {
        if (tex->exists) tex->SetString(strPtr, strValue);
    }
    return "";
}
