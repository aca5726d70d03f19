#include "inc/TSprite.h"

TSprite::TSprite() {
    LogNew("TSprite");
}

TSprite::~TSprite() {
    LogDel("TSprite");
}

std::shared_ptr<TSprite> TSprite::CreateObject(Entity* inst) {
    return CreateAs<TSprite>(inst, "TSprite.CreateObject");
}
