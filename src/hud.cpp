/*
 * Draws the head-up display in the 2D pass from five pictures that LoadData reads once. UpdateHUD
 * gathers a View of the player, the inventory and the virtual size, then hands it to Draw along
 * with the map's thumbnail and fade. Draw places the crosshair and the health and stamina bars,
 * asking TopBarCut which rows DrawTopBar shows, and fades the thumbnail out. Each picture that
 * failed to load is skipped.
 */
#include "src/hud.h"

#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/inventory.h"
#include "src/map.h"
#include "src/obj_player.h"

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
    // A percentage that is not above zero, which also catches NaN, means nothing is drawn.
    if (!(TMP_Percentage > 0)) return -1;
    if (TMP_Percentage >= 100) return 0;
    // These are the rows cut from the top: a bar 40 rows high at 25 percent loses 40 * 0.75 = 30
    // rows, leaving 10.
    return static_cast<int>(static_cast<float>(height) * ((100.0f - TMP_Percentage) * 0.01f));
}

void HUD::DrawTopBar(const platform::ImagePtr& TMP_Image, int TMP_X, int TMP_Y, float TMP_Percentage) {
    if (!TMP_Image) return;
    const int W = TMP_Image->width, H = TMP_Image->height;
    const int d = TopBarCut(H, TMP_Percentage);
    if (d < 0) return;
    // A full bar is drawn whole, with no cut.
    if (TMP_Percentage >= 100) {
        platform::DrawImage(TMP_Image, static_cast<float>(TMP_X), static_cast<float>(TMP_Y));
        return;
    }
    // The bar empties from the top: only rows d and below are drawn, unscaled, where they stand.
    platform::DrawSubImageRect(TMP_Image, static_cast<float>(TMP_X), static_cast<float>(TMP_Y + d),
                               static_cast<float>(W), static_cast<float>(H - d), 0, static_cast<float>(d),
                               static_cast<float>(W), static_cast<float>(H - d), 0, 0, 0);
}

void HUD::Draw(const View& view, platform::ImagePtr& thumb, float& fade) {
    const int w = view.width, h = view.height;
    // The crosshair, the bars and the inventory tint appear only while a player exists; the
    // thumbnail fades either way.
    if (view.player) {
        if (Crosshair)
            platform::DrawImage(Crosshair, static_cast<float>(w / 2 - Crosshair->width / 2),
                                static_cast<float>(h / 2 - Crosshair->height / 2));
        if (Health_b) platform::DrawImage(Health_b, 8, static_cast<float>(h - Health_b->height - 8));
        if (Health_f) DrawTopBar(Health_f, 14, h - Health_f->height - 9, view.health);
        if (Stamina_b) platform::DrawImage(Stamina_b, 8, static_cast<float>(h - Stamina_b->height - 8));
        if (Stamina_f) DrawTopBar(Stamina_f, 8, h - Stamina_f->height - 16, view.stamina);
        if (view.inventory) {
            // The inventory tints the whole screen with a shaded colour, and the blend, alpha and
            // colour are put back for the drawing that follows.
            platform::SetBlend(platform::SHADEBLEND);
            platform::SetColor(255, 220, 180);
            platform::DrawRect(0, 0, static_cast<float>(w), static_cast<float>(h));
            platform::SetBlend(platform::ALPHABLEND);
            platform::SetAlpha(1);
            platform::SetColor(255, 255, 255);
        }
    }
    if (thumb) {
        platform::SetAlpha(fade);
        platform::DrawImageRect(thumb, 0, 0, static_cast<float>(w), static_cast<float>(h));
        // LinearAct snaps onto 0 once fade is within 0.01, so the equality test below is reached:
        // a fade of 0.005 becomes 0.
        fade = LinearAct(fade, 0, 0.01f);
        if (fade == 0) thumb.reset();
        platform::SetAlpha(1);
    }
}

void HUD::UpdateHUD() {
    View view;
    view.player = OBJ_Player::Player != nullptr;
    view.health = OBJ_Player::Health;
    view.stamina = OBJ_Player::Stamina;
    view.inventory = Inventory::IsInInventory != 0;
    view.width = Game::VirtualWidth;
    view.height = Game::VirtualHeight;
    // Map's thumbnail and fade are passed by reference, so Draw's easing and release change Map's
    // own globals.
    Draw(view, Map::MapThumb, Map::ThumbnailFade);
}
