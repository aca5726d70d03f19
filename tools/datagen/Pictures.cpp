// The game's numbered textures, the HUD pictures and the embedded launcher and crash pictures.
#include "tools/datagen/DataSet.h"
#include "tools/datagen/Paint.h"

#include <array>
#include <cmath>

namespace datagen {

namespace {

/// A white glow whose colour and alpha both fall off from the centre, for the sprite lights.
std::string Glow() {
    Canvas c(64, 64);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const float d = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f) / 32.0f;
            const float v = std::pow(std::max(0.0f, 1.0f - d), 2.0f);
            c.At(x, y) = {v, v, v, v};
        }
    return c.PngRGBA();
}

/// A dark hole with a scorched rim on a transparent ground.
std::string BulletHole() {
    Canvas c(32, 32, {0.1f, 0.08f, 0.06f, 0.0f});
    Noise n(11);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f) + 1.5f * n.Signed();
            float a = 0;
            if (d < 5)
                a = 1;
            else if (d < 12)
                a = (12 - d) / 7 * 0.8f;
            const float shade = d < 5 ? 0.05f : 0.2f;
            c.At(x, y) = {shade, shade * 0.9f, shade * 0.8f, a};
        }
    return c.PngRGBA();
}

/// A thin white cross with a dark outline and a gap in the middle.
std::string Crosshair() {
    Canvas c(16, 16, {0, 0, 0, 0});
    const Colour outline{0.1f, 0.1f, 0.1f, 0.6f}, white{1, 1, 1, 1};
    for (int pass = 0; pass < 2; ++pass) {
        const Colour& col = pass ? white : outline;
        const int grow = pass ? 0 : 1;
        c.Rect(7 - grow, 1 - grow, 9 + grow, 6 + grow, col);
        c.Rect(7 - grow, 10 - grow, 9 + grow, 15 + grow, col);
        c.Rect(1 - grow, 7 - grow, 6 + grow, 9 + grow, col);
        c.Rect(10 - grow, 7 - grow, 15 + grow, 9 + grow, col);
    }
    return c.PngRGBA();
}

// The HUD empties a bar from the top and stands the two bars side by side: both backs at (8, bottom - back height
// - 8), the health bar at (14, bottom - bar height - 9) and the stamina bar at (8, bottom - bar height - 16), each
// after its own back. So the bars are upright, and each back holds a well under its own bar only: the stamina
// back is drawn over the health bar, and must stay clear over its column.
constexpr int kBarW = 5, kBarH = 40, kBackW = 12, kBackH = 49;
/// Each bar's corner in its back, from the places the HUD gives them.
constexpr int kStaminaX = 8 - 8, kStaminaY = (kBackH + 8) - (kBarH + 16);
constexpr int kHealthX = 14 - 8, kHealthY = (kBackH + 8) - (kBarH + 9);
static_assert(kHealthX >= kStaminaX + kBarW + 1 && kHealthX + kBarW < kBackW && kHealthY + kBarH < kBackH,
              "each bar's frame fits in its back without reaching the other bar's column");

/// A bar: opaque all over, so every row counts, and shaded across its width so it reads as a rounded rod.
std::string BarFront(const Colour& base) {
    constexpr float shade[kBarW] = {0.75f, 1.1f, 1.0f, 0.9f, 0.7f};
    Canvas c(kBarW, kBarH);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            c.At(x, y) = Scaled(base, shade[x]);
    return c.PngRGBA();
}

/// A bar's back: a dark see-through well of the bar's colour where the bar stands, inside a light one-pixel frame
/// (cut off where it would leave the picture), on a clear ground.
std::string BarBack(const Colour& base, int bar_x, int bar_y) {
    Canvas c(kBackW, kBackH, {0, 0, 0, 0});
    c.Rect(bar_x - 1, bar_y - 1, bar_x + kBarW + 1, bar_y + kBarH + 1, {0.8f, 0.8f, 0.8f, 0.9f});
    c.Rect(bar_x, bar_y, bar_x + kBarW, bar_y + kBarH, {base.r * 0.25f, base.g * 0.25f, base.b * 0.25f, 0.7f});
    return c.PngRGBA();
}

/// The launcher's 640 x 480 picture: a dusk sky over a lit grid, with the moth emblem in the middle.
std::string Launcher() {
    Canvas c(640, 480);
    const Colour top{0.05f, 0.04f, 0.15f}, horizon{0.55f, 0.25f, 0.35f}, ground{0.06f, 0.03f, 0.08f};
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            c.At(x, y) = y < 300 ? Mix(top, horizon, y / 300.0f) : Mix(horizon, ground, (y - 300) / 180.0f);
    // Perspective grid on the ground.
    const Colour grid{0.95f, 0.45f, 0.75f};
    for (int i = -12; i <= 12; ++i)
        c.Line(320, 300, 320 + i * 80.0f, 480, 1.5f, grid);
    for (float z = 1; z < 12; z *= 1.45f) {
        const float y = 300 + 180 / z;
        c.Line(0, y, 640, y, 1.5f, grid);
    }
    // The emblem: two pairs of wings and a body.
    const Colour wing{0.95f, 0.8f, 0.45f}, wing_dark{0.6f, 0.35f, 0.2f}, body{0.2f, 0.1f, 0.1f};
    for (int side = -1; side <= 1; side += 2) {
        c.Disc(320 + side * 70.0f, 170, 62, wing);
        c.Disc(320 + side * 80.0f, 170, 26, wing_dark);
        c.Disc(320 + side * 50.0f, 245, 40, wing);
        c.Disc(320 + side * 55.0f, 248, 14, wing_dark);
        c.Line(320 + side * 6.0f, 120, 320 + side * 40.0f, 70, 3, body);
    }
    c.Line(320, 130, 320, 280, 16, body);
    c.Disc(320, 122, 12, body);
    return c.PngRGB();
}

/// The crash picture: 320 x 240 in a 2-bit palette, warning stripes round a dark field with an exclamation mark.
std::string Crash() {
    const int w = 320, h = 240;
    std::vector<unsigned char> idx(static_cast<size_t>(w) * h, 1);
    const std::vector<std::array<std::uint8_t, 3>> palette = {
        {std::uint8_t{20}, std::uint8_t{16}, std::uint8_t{16}},
        {std::uint8_t{90}, std::uint8_t{12}, std::uint8_t{16}},
        {std::uint8_t{240}, std::uint8_t{200}, std::uint8_t{30}},
        {std::uint8_t{250}, std::uint8_t{250}, std::uint8_t{240}}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char& p = idx[static_cast<size_t>(y) * w + x];
            if (x < 16 || y < 16 || x >= w - 16 || y >= h - 16) p = ((x + y) / 12) % 2 ? 2 : 0;
            // The mark: a bar and a dot.
            if (x >= 150 && x < 170 && ((y >= 50 && y < 150) || (y >= 165 && y < 185))) p = 3;
        }
    return writers::PngPalette(w, h, idx, palette, 2);
}

} // namespace

void WritePictures(Output& out) {
    out.Write("data/textures/0.png", Glow());
    out.Write("data/textures/1.png", BulletHole());
    out.Write("data/textures/crosshair.png", Crosshair());
    const Colour health{0.9f, 0.15f, 0.1f}, stamina{0.2f, 0.55f, 0.95f};
    out.Write("data/textures/health_b.png", BarBack(health, kHealthX, kHealthY));
    out.Write("data/textures/health_f.png", BarFront(health));
    out.Write("data/textures/stamina_b.png", BarBack(stamina, kStaminaX, kStaminaY));
    out.Write("data/textures/stamina_f.png", BarFront(stamina));
    out.Write("embedded/launcher.png", Launcher());
    out.Write("embedded/src/crash2.png", Crash());
}

} // namespace datagen
