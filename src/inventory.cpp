#include "src/inventory.h"

#include "inc/functions.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/obj_player.h"

void Inventory::InitStatics() {
    IsInInventory = 0;
    SepiaFade = 1;
}

namespace {
/// The colour quad's alpha shows the fade; before the render pipeline exists there is no quad to set.
void QuadAlpha(float alpha) {
    if (Game::BackBufferL2) EntityAlpha(Game::BackBufferL2, alpha);
}
} // namespace

void Inventory::Update() {
    UpdateWith(OBJ_Player::Player != nullptr);
}

void Inventory::UpdateWith(bool player) {
    if (!player) {
        // The slow motion and the open flag stay as they are: the next player starts with them.
        if (SepiaFade < 1) QuadAlpha(1);
        SepiaFade = 1;
        return;
    }
    if (platform::KeyHit(platform::KEY_TAB)) {
        IsInInventory = !IsInInventory;
        platform::MoveMouse(platform::GraphicsWidth() / 2, platform::GraphicsHeight() / 2);
    }
    if (IsInInventory) {
        SepiaFade = LinearAct2D(SepiaFade, 0, 0.1f);
        FrameRate::host_timescale = LinearAct2D(FrameRate::host_timescale, 0.25f, 0.1f);
        QuadAlpha(SepiaFade);
        platform::ShowMouse();
    } else {
        const float before = SepiaFade;
        SepiaFade = LinearAct2D(SepiaFade, 1, 0.1f);
        FrameRate::host_timescale = LinearAct2D(FrameRate::host_timescale, 1, 0.1f);
        // Once the fade is back at 1 the alpha is left alone.
        if (before < 1) QuadAlpha(SepiaFade);
    }
}
