#include "src/hud.h"

#include "src/game.h"

void HUD::InitStatics() {
    Crosshair.reset();
    Health_b.reset();
    Health_f.reset();
    Stamina_b.reset();
    Stamina_f.reset();
}

void HUD::LoadData() {
    // Flags 0: no mask, filter or mipmaps, so the pictures stay sharp when the 2D layer is scaled up.
    Crosshair = platform::LoadImage(DEFS::STR_TextureDir + "crosshair.png", 0);
    Health_b = platform::LoadImage(DEFS::STR_TextureDir + "health_b.png", 0);
    Health_f = platform::LoadImage(DEFS::STR_TextureDir + "health_f.png", 0);
    Stamina_b = platform::LoadImage(DEFS::STR_TextureDir + "stamina_b.png", 0);
    Stamina_f = platform::LoadImage(DEFS::STR_TextureDir + "stamina_f.png", 0);
}

int HUD::TopBarCut(int height, float TMP_Percentage) {
    if (!(TMP_Percentage > 0)) return -1;
    if (TMP_Percentage >= 100) return 0;
    return static_cast<int>(static_cast<float>(height) * ((100.0f - TMP_Percentage) * 0.01f));
}

void HUD::DrawTopBar(const platform::ImagePtr& TMP_Image, int TMP_X, int TMP_Y, float TMP_Percentage) {
    if (!TMP_Image) return;
    const int W = TMP_Image->width, H = TMP_Image->height;
    const int d = TopBarCut(H, TMP_Percentage);
    if (d < 0) return;
    if (TMP_Percentage >= 100) {
        platform::DrawImage(TMP_Image, static_cast<float>(TMP_X), static_cast<float>(TMP_Y));
        return;
    }
    // The bar empties from the top: only rows d and below are drawn, unscaled, where they stand.
    platform::DrawSubImageRect(TMP_Image, static_cast<float>(TMP_X), static_cast<float>(TMP_Y + d),
                               static_cast<float>(W), static_cast<float>(H - d), 0, static_cast<float>(d),
                               static_cast<float>(W), static_cast<float>(H - d), 0, 0, 0);
}
