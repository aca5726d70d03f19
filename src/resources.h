#pragma once
// The game's numbered assets: models, textures and sounds asked for by small ids (a file's name is its id in
// decimal), loaded once and kept until the program ends.
#include "platform/Sound.h"

#include <array>
#include <memory>

class TEntity;
class TTexture;

/// The caches and the named ids.
struct Resources {
    static constexpr int SND_Step = 0;
    static constexpr int SND_ShotgunFire = 1;
    static constexpr int SND_Oof = 2;
    static constexpr int SND_PistolFire = 3;
    static constexpr int Tex_Light = 0;
    static constexpr int Tex_BulletHole = 1;
    static constexpr int MDL_Pistol = 0;
    static constexpr int MDL_Shotgun = 1;
    static constexpr int MDL_VBody = 4;

    /// Ids 0 to 254 can be cached; 255 lies outside and is refused.
    static constexpr int CacheSize = 255;
    /// Hidden master copies at the scene root.
    static inline std::array<std::shared_ptr<TEntity>, CacheSize> Models;
    static inline std::array<std::shared_ptr<TTexture>, CacheSize> Textures;
    static inline std::array<platform::SoundPtr, CacheSize> Sound;

    /// Empties every cache (program start; tests).
    static void InitStatics();
};

/// A new visible copy of model id under TMP_Parent (Game::World when null); the caller owns it.
std::shared_ptr<TEntity> StoreMesh(int TMP_MeshID, std::shared_ptr<TEntity> TMP_Parent);
/// The shared texture of id, loaded at the first request with TMP_Flags + 256.
std::shared_ptr<TTexture> StoreTexture(int TMP_TexID, int TMP_Flags);
/// As StoreTexture, cut into frames at the first request; shares StoreTexture's ids.
std::shared_ptr<TTexture> StoreAnimTexture(int TMP_TexID, int TMP_Flags, int TMP_FWidth, int TMP_FHeight,
                                           int TMP_FCount);
/// The shared sound of id, loaded at the first request with TMP_Flags (1 loops).
platform::SoundPtr StoreSound(int TMP_SndID, int TMP_Flags);
