#pragma once
// The API layer's view of an engine Texture: a GL texture with its file name, frames, flags and placement.
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>

class Texture;

/// Wrapper of one engine texture; registered in tex_map by its engine address.
class TTexture : public TObject {
public:
    /// Engine texture -> its current wrapper.
    static TPtrMap<TTexture> tex_map;

    Texture* instance = nullptr;
    int exists = 0;

    TTexture();
    ~TTexture() override;

    // --- binding ---
    /// Wraps inst and registers the wrapper (replacing an earlier one); null for a null address.
    static std::shared_ptr<TTexture> CreateObject(Texture* inst);
    /// Drops inst's registry entry; the engine texture is left alone. Returns 0.
    static int FreeObject(Texture* inst);
    /// The registered wrapper of inst, or null.
    static std::shared_ptr<TTexture> GetObject(Texture* inst);
    /// The wrapper's engine texture; null for a null wrapper.
    static Texture* GetInstance(const TTexture* obj);
    static Texture* GetInstance(const std::shared_ptr<TTexture>& obj) { return GetInstance(obj.get()); }
    /// The registered wrapper of inst, made when there is none (null for null).
    static std::shared_ptr<TTexture> Wrap(Texture* inst);
    /// Start values of the type-level state (module set-up and test reset).
    static void InitStatics();

    /// Binds the fields to the engine texture; exists becomes 1.
    void InitFields();
};
