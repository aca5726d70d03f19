// The pixel passes a loaded picture goes through before it becomes a texture.
#include "inc/TTexture.h"

#include <cmath>
#include <cstdint>

using platform::PixmapPtr;

// Samples a grid of about sqrt(width) by sqrt(height) points, stepping by those same amounts. It
// returns 4 when every sample is fully clear or every sample is fully opaque, and 2 when alpha is
// mixed.
int TTexture::CheckAlpha(const PixmapPtr& map) {
    // Nothing to sample in an empty picture: it counts as uniform, like one without alpha.
    if (!map || map->width < 1 || map->height < 1) return 4;
    const float sqrw = std::sqrt(static_cast<float>(map->width));
    const float sqrh = std::sqrt(static_cast<float>(map->height));
    // For width 100 the square root is 10, so 10 columns are read at x = 0, 10, ..., 90, all
    // inside the picture.
    const int sizew = static_cast<int>(map->width / sqrw);
    const int sizeh = static_cast<int>(map->height / sqrh);
    long long clear = 0, opaque = 0;
    for (int y = 0; y < sizeh; ++y)
        for (int x = 0; x < sizew; ++x) {
            // Alpha is the top byte of the read pixel.
            const uint32_t a = map->ReadPixel(x * sizew, y * sizeh) >> 24;
            if (a == 0) ++clear;
            if (a == 255) ++opaque;
        }
    const long long samples = static_cast<long long>(sizew) * sizeh;
    return samples == clear || samples == opaque ? 4 : 2;
}

// Pixels whose channel average is below alpha*255 take that average as their alpha; brighter
// pixels are left as they are.
PixmapPtr TTexture::ApplyAlpha(const PixmapPtr& map, float alpha) {
    if (!map) return map;
    const int limit = static_cast<int>(alpha * 255.0f);
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x) {
            const uint32_t p = map->ReadPixel(x, y);
            const int sum = static_cast<int>((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255));
            // With alpha 0.5 the limit is 127; channels 30, 60 and 90 sum to 180, giving grey 60,
            // so that pixel's alpha becomes 60.
            const int grey = static_cast<int>(static_cast<float>(sum) * 0.33333334f);
            if (grey < limit) map->WritePixel(x, y, (p & 0x00FFFFFFu) | (static_cast<uint32_t>(grey) << 24));
        }
    return map;
}

// Only a pixel matching all three channels exactly is made fully clear; its colour is kept.
PixmapPtr TTexture::ApplyMask(const PixmapPtr& map, int maskred, int maskgrn, int maskblu) {
    if (!map) return map;
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x) {
            const uint32_t p = map->ReadPixel(x, y);
            if (static_cast<int>(p & 255) == maskred && static_cast<int>((p >> 8) & 255) == maskgrn &&
                static_cast<int>((p >> 16) & 255) == maskblu)
                map->WritePixel(x, y, p & 0x00FFFFFFu);
        }
    return map;
}

// Each side is grown to a power of two, so 100x64 becomes 128x64; a picture already that size
// comes back unchanged.
PixmapPtr TTexture::AdjustPixmap(const PixmapPtr& pixmap) {
    if (!pixmap) return pixmap;
    const int w = Pow2Size(pixmap->width), h = Pow2Size(pixmap->height);
    if (pixmap->width != w || pixmap->height != h) return platform::ResizePixmap(pixmap, w, h);
    return pixmap;
}

// Gives the smallest power of two not below n; zero or negative n gives 1.
int TTexture::Pow2Size(int n) {
    int t = 1;
    // Stops at the largest Int power of two rather than overflowing.
    while (t < n && t < (1 << 30))
        t <<= 1;
    return t;
}
