#pragma once
// The static level: its visible model, collision model, loading picture, sky box and sky, and the one operation
// that loads them.
#include "platform/Graphics.h"

#include <memory>
#include <string>

class TMesh;
class TTexture;

/// The map file set of the current map.
struct Map {
    static inline std::string MapName;
    static inline std::shared_ptr<TMesh> MapMesh;
    /// Either the separate collision model or MapMesh itself.
    static inline std::shared_ptr<TMesh> CollisionMap;
    /// Never null while MapMesh is set: a sky box that does not load is replaced by an empty mesh.
    static inline std::shared_ptr<TMesh> Skybox;
    static inline std::shared_ptr<TTexture> SkyboxTexture;
    static inline platform::ImagePtr MapThumb;
    static inline float ThumbnailFade = 1.0f;

    /// Replaces the current map by the one named TMP_FileName and runs its command file; always 0.
    static int LoadMap(const std::string& TMP_FileName);

    static void InitStatics();
};
