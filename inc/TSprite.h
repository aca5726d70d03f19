#pragma once
#include "inc/TMesh.h"

/// Wrapper of an engine sprite.
class TSprite : public TMesh {
public:
    TSprite();
    ~TSprite() override;
    static std::shared_ptr<TSprite> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == SPRITE_class; }
};
