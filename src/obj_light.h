#pragma once
// Fake lights: a pivot marking a position, with a glow sprite that fades with distance and line of sight, or
// (type 0) a zone that tints the screen while the camera is inside it.
#include <cstdint>
#include <memory>
#include <vector>

class TEntity;
class TSprite;

/// One fake light.
class OBJ_Light {
public:
    std::shared_ptr<TEntity> Entity;
    std::shared_ptr<TSprite> SpriteEntity;
    float Range = 0;
    float SpriteScale = 0;
    int ColorR = 0, ColorG = 0, ColorB = 0;
    uint8_t LightType = 0;
    float ViewPercentage = 0;

    /// Every fake light in creation order.
    static inline std::vector<std::shared_ptr<OBJ_Light>> List;

    /// A new light of TMP_Type at (TMP_X, TMP_Y, TMP_Z) relative to the world pivot.
    static std::shared_ptr<OBJ_Light> CreateFake(uint8_t TMP_Type, float TMP_X, float TMP_Y, float TMP_Z,
                                                 float TMP_Range, float TMP_SpriteScale, uint8_t TMP_Red,
                                                 uint8_t TMP_Green, uint8_t TMP_Blue);
    /// The per-frame update of every light: glow alpha and size, or the screen tint.
    static int Update();
    /// With TMP_Undo set removes the last light (if any), otherwise every light.
    static int DeleteLight(uint8_t TMP_Undo);

    static void InitStatics();
};
