#pragma once
// A small RGBA canvas for the generated pictures.
#include "tools/writers/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace datagen {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1; ///< 0 to 1
};

inline Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Colour Scaled(const Colour& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

/// w x h pixels, top row first.
class Canvas {
public:
    Canvas(int width, int height, Colour fill = {}) : w(width), h(height), px(static_cast<size_t>(w) * h, fill) {}

    Colour& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Colour& At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    /// Sets the pixel when it lies on the canvas.
    void Put(int x, int y, const Colour& c) {
        if (x >= 0 && y >= 0 && x < w && y < h) At(x, y) = c;
    }
    /// Blends c over the pixel with weight t.
    void Blend(int x, int y, const Colour& c, float t) {
        if (x >= 0 && y >= 0 && x < w && y < h) At(x, y) = Mix(At(x, y), c, std::clamp(t, 0.0f, 1.0f));
    }
    void Rect(int x0, int y0, int x1, int y1, const Colour& c) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
                At(x, y) = c;
    }
    /// A disc with a soft one-pixel edge.
    void Disc(float cx, float cy, float radius, const Colour& c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                if (d < radius + 0.5f) Blend(x, y, c, radius + 0.5f - d);
            }
    }
    /// A line of the given width, soft-edged.
    void Line(float x0, float y0, float x1, float y1, float width, const Colour& c) {
        const float dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-6f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float px0 = x + 0.5f - x0, py0 = y + 0.5f - y0;
                const float t = std::clamp((px0 * dx + py0 * dy) / len2, 0.0f, 1.0f);
                const float d = std::hypot(px0 - t * dx, py0 - t * dy);
                if (d < width / 2 + 0.5f) Blend(x, y, c, width / 2 + 0.5f - d);
            }
    }

    /// 8-bit RGBA bytes; with floor_rgb, no pixel's red, green and blue are all below it (the 3DS reader's
    /// textures take pure black as transparent).
    std::vector<unsigned char> RGBA(int floor_rgb = 0) const {
        std::vector<unsigned char> out;
        out.reserve(px.size() * 4);
        for (const Colour& c : px) {
            int r = Byte(c.r), g = Byte(c.g), b = Byte(c.b);
            if (std::max({r, g, b}) < floor_rgb) r = g = b = floor_rgb;
            out.insert(out.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                   static_cast<unsigned char>(b), static_cast<unsigned char>(Byte(c.a))});
        }
        return out;
    }
    std::string PngRGBA(int floor_rgb = 0) const { return writers::PngRGBA(w, h, RGBA(floor_rgb)); }
    std::string PngRGB(int floor_rgb = 0) const {
        const std::vector<unsigned char> rgba = RGBA(floor_rgb);
        std::vector<unsigned char> rgb;
        rgb.reserve(px.size() * 3);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        return writers::PngRGB(w, h, rgb);
    }

    static int Byte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

    int w, h;
    std::vector<Colour> px;
};

} // namespace datagen
