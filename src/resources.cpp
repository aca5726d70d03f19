/*
 * Loads the numbered models, textures and sounds at their first request and caches them by id, so
 * later requests get the cached object. Each Store function first refuses a bad id, then checks
 * its cache slot, builds the path from the asset folder and the id, and throws a RuntimeError when
 * the file is absent or does not load. Models are handed out as copies of a hidden master, while
 * textures and sounds are handed out shared.
 */
#include "src/resources.h"

#include "engine/api/RuntimeError.h"
#include "inc/TMesh.h"
#include "inc/TTexture.h"
#include "inc/functions.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"
#include "src/game.h"

#include <string>

namespace {

/// Refuses an id outside the caches before any entry is touched.
void RequireId(int id, const char* function) {
    // Negative ids are refused here too, so the array index that follows always lies in range.
    if (id < 0 || id >= Resources::CacheSize)
        throw RuntimeError(std::string(function) + ": resource id " + std::to_string(id) + " is outside the cache");
}

/// A file the game cannot go on without: the reason is the crash screen's, and the main loop shows it.
[[noreturn]] void Fatal(const std::string& reason) {
    throw RuntimeError(reason);
}

bool Present(const std::string& path) {
    // Only a FileType result of 1 counts as present, and any other result leads to the
    // missing-file error.
    return platform::FileType(path) == 1;
}

} // namespace

void Resources::InitStatics() {
    Models.fill(nullptr);
    Textures.fill(nullptr);
    Sound.fill(nullptr);
}

std::shared_ptr<TEntity> StoreMesh(int TMP_MeshID, std::shared_ptr<TEntity> TMP_Parent) {
    RequireId(TMP_MeshID, "StoreMesh");
    // With no parent given, the copy is placed under the world pivot that the render passes show
    // and hide.
    if (!TMP_Parent) TMP_Parent = Game::World;
    auto& master = Resources::Models[TMP_MeshID];
    if (!master) {
        const std::string path = DEFS::STR_ModelDir + std::to_string(TMP_MeshID) + ".b3d";
        if (!Present(path)) Fatal("Attempted to load a missing mesh '" + path + "'");
        auto loaded = LoadAnimMesh(path, nullptr);
        // A file that is there but does not load is as fatal as a missing one: nothing may be set on it.
        if (!loaded) Fatal("Attempted to load a broken mesh '" + path + "'");
        // The master stays hidden and is never handed out itself; each caller gets its own copy
        // from CopyEntity.
        HideEntity(loaded);
        master = loaded;
    }
    return CopyEntity(master, TMP_Parent);
}

std::shared_ptr<TTexture> StoreTexture(int TMP_TexID, int TMP_Flags) {
    RequireId(TMP_TexID, "StoreTexture");
    auto& entry = Resources::Textures[TMP_TexID];
    // A cached texture is returned as it is even when TMP_Flags differ now, because the flags
    // count only at the first load.
    if (entry) return entry;
    const std::string path = DEFS::STR_TextureDir + std::to_string(TMP_TexID) + ".png";
    if (!Present(path)) Fatal("Attempted to load a missing texture '" + path + "'");
    auto tex = LoadTexture(path, TMP_Flags + 256, nullptr);
    if (!tex) Fatal("Attempted to load a broken texture '" + path + "'");
    entry = tex;
    return entry;
}

std::shared_ptr<TTexture> StoreAnimTexture(int TMP_TexID, int TMP_Flags, int TMP_FWidth, int TMP_FHeight,
                                           int TMP_FCount) {
    RequireId(TMP_TexID, "StoreAnimTexture");
    // This shares its cache with StoreTexture, so an id first loaded there comes back uncut and
    // the frame arguments are ignored.
    auto& entry = Resources::Textures[TMP_TexID];
    if (entry) return entry;
    const std::string path = DEFS::STR_TextureDir + std::to_string(TMP_TexID) + ".png";
    if (!Present(path)) Fatal("Attempted to load a missing texture '" + path + "'");
    auto tex = LoadAnimTexture(path, TMP_Flags + 256, TMP_FWidth, TMP_FHeight, 0, TMP_FCount, nullptr);
    if (!tex) Fatal("Attempted to load a broken texture '" + path + "'");
    entry = tex;
    return entry;
}

platform::SoundPtr StoreSound(int TMP_SndID, int TMP_Flags) {
    RequireId(TMP_SndID, "StoreSound");
    auto& entry = Resources::Sound[TMP_SndID];
    // As with textures, a cached sound keeps the flags it was first loaded with.
    if (entry) return entry;
    const std::string path = DEFS::STR_SoundDir + std::to_string(TMP_SndID) + ".ogg";
    if (!Present(path)) Fatal("Attempted to load a missing ogg '" + path + "'");
    auto snd = platform::LoadSound(path, TMP_Flags);
    if (!snd) Fatal("Attempted to load a broken ogg '" + path + "'");
    entry = snd;
    return entry;
}
