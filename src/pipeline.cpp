// The 2D side of the low-resolution pipeline: the screen tint's repair, the 2D pass's start and the scan lines.
#include "platform/Platform.h"
#include "src/game.h"

#include <algorithm>

void Game::RepairScreenColor() {
    for (int& c : ScreenColour) c = std::clamp(c, 0, 255);
}

void Game::Fix2D() {
    platform::SetAlpha(0);
    platform::DrawText(".", 0, 0);
    platform::SetAlpha(1);
}

void Game::RenderScanlines() {
    if (EnableHD != 0 || !DEFS::EnableScanlines) return;
    const int width = platform::GraphicsWidth(), height = platform::GraphicsHeight();
    platform::SetColor(0, 0, 0);
    platform::SetAlpha(DEFS::ScanlineThickness);
    // Every even window row; with an even height the last line lies just below the window.
    for (int i = 0; i <= height / 2; ++i)
        platform::DrawLine(0, static_cast<float>(2 * i), static_cast<float>(width), static_cast<float>(2 * i));
    platform::SetAlpha(1);
    platform::SetColor(255, 255, 255);
}
