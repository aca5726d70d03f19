/*
 * Wraps an engine post-effect chain and keeps postfx_map from engine address to wrapper, so
 * GetObject finds the wrapper for a chain. CreateObject registers the wrapper and binds instance;
 * FreeObject only drops the entry, which ends the map's hold on the wrapper. Every pass setter
 * goes through Self, which raises the null-object error while instance is null, then forwards to
 * the engine and returns 0.
 */
#include "inc/TPostFX.h"

#if !GRELMOTH_EARLIER_REVISION
#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "inc/TCamera.h"
#include "inc/TShader.h"
#include "inc/TTexture.h"

TPtrMap<TPostFX> TPostFX::postfx_map;

TPostFX::TPostFX() {
    LogNew("TPostFX");
}

TPostFX::~TPostFX() {
    LogDel("TPostFX");
}

std::shared_ptr<TPostFX> TPostFX::CreateObject(PostFX* inst) {
    // A null engine result, when no chain was made, yields Null and registers nothing.
    if (!inst) return nullptr;
    auto obj = std::make_shared<TPostFX>();
    // Insert replaces any wrapper already registered at this address.
    postfx_map.Insert(inst, obj);
    obj->instance = inst;
    return obj;
}

int TPostFX::FreeObject(PostFX* inst) {
    postfx_map.Remove(inst);
    return 0;
}

std::shared_ptr<TPostFX> TPostFX::GetObject(PostFX* inst) {
    return postfx_map.ValueForKey(inst);
}

PostFX* TPostFX::GetInstance(const TPostFX* obj) {
    return obj ? obj->instance : nullptr;
}

void TPostFX::InitStatics() {
    postfx_map.Clear();
}

PostFX* TPostFX::Self(const char* function) const {
    Require(instance != nullptr, function, kNullObjectError);
    return instance;
}

std::shared_ptr<TPostFX> TPostFX::CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes) {
    Require(cam && cam->exists, "TPostFX.CreatePostFX", kNullObjectError);
    return CreateObject(CreatePostFX_(static_cast<Camera*>(TEntity::GetInstance(cam.get())), passes));
}

int TPostFX::AddRenderTarget(int pass_no, int numColBufs, int depth, int format, float scale) {
    // The engine takes depth as one byte: 256 means no depth texture.
    AddRenderTarget_(Self("TPostFX.AddRenderTarget"), pass_no, numColBufs, static_cast<FlatFlag>(depth & 0xFF), format,
                     scale);
    return 0;
}

int TPostFX::PostFXShader(int pass_no, const std::shared_ptr<TShader>& shader) {
    PostFX* inst = Self("TPostFX.PostFXShader");
    // A Null shader is passed on as a null instance; only a freed wrapper is refused.
    Require(!shader || shader->exists, "TPostFX.PostFXShader", kNullObjectError);
    PostFXShader_(inst, pass_no, TShader::GetInstance(shader));
    return 0;
}

int TPostFX::PostFXShaderPass(int pass_no, const std::string& name, int v) {
    PostFXShaderPass_(Self("TPostFX.PostFXShaderPass"), pass_no, name.c_str(), v);
    return 0;
}

int TPostFX::PostFXBuffer(int pass_no, int source_pass, int index, int slot) {
    PostFXBuffer_(Self("TPostFX.PostFXBuffer"), pass_no, source_pass, index, slot);
    return 0;
}

int TPostFX::PostFXTexture(int pass_no, const std::shared_ptr<TTexture>& tex, int slot, int frame) {
    PostFX* inst = Self("TPostFX.PostFXTexture");
    // As with shaders, a Null texture passes as null and a freed one is refused.
    Require(!tex || tex->exists, "TPostFX.PostFXTexture", kNullObjectError);
    PostFXTexture_(inst, pass_no, TTexture::GetInstance(tex), slot, frame);
    return 0;
}

int TPostFX::PostFXFunction(int pass_no, void (*PassFunction)()) {
    PostFXFunction_(Self("TPostFX.PostFXFunction"), pass_no, PassFunction);
    return 0;
}
#endif
