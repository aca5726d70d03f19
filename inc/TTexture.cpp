#include "inc/TTexture.h"

TPtrMap<TTexture> TTexture::tex_map;

TTexture::TTexture() {
    LogNew("TTexture");
}

TTexture::~TTexture() {
    LogDel("TTexture");
}

std::shared_ptr<TTexture> TTexture::CreateObject(Texture* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TTexture>();
    tex_map.Insert(inst, obj);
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
    return obj ? obj->instance : nullptr;
}

std::shared_ptr<TTexture> TTexture::Wrap(Texture* inst) {
    std::shared_ptr<TTexture> obj = GetObject(inst);
    if (!obj && inst) obj = CreateObject(inst);
    return obj;
}

void TTexture::InitStatics() {
    tex_map.Clear();
}

void TTexture::InitFields() {
    exists = 1;
}
