// The intro movie: a one-second chime under ten pictures at ten a second.
#include "tools/datagen/DataSet.h"
#include "tools/datagen/Paint.h"
#include "tools/writers/MovieWriter.h"
#include "tools/writers/OggWriter.h"

#include <cmath>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265358979f;

/// A rising three-note chime, one second long.
std::string Chime() {
    const int rate = 22050;
    std::vector<float> s(static_cast<size_t>(rate), 0.0f);
    const float notes[3] = {523.25f, 659.25f, 783.99f};
    for (int k = 0; k < 3; ++k) {
        const size_t first = static_cast<size_t>(k) * rate / 4;
        for (size_t i = first; i < s.size(); ++i) {
            const float t = static_cast<float>(i - first) / static_cast<float>(rate);
            const float fade = std::min(1.0f, (1.0f - static_cast<float>(i) / static_cast<float>(rate)) / 0.02f);
            s[i] += 0.25f * std::sin(2 * kPi * notes[k] * t) * std::exp(-3 * t) * fade;
        }
    }
    return writers::OggVorbis(s, rate, 1, 0.2f);
}

/// Picture k of 10: a sun rising over a horizon, with a bar that fills as the movie runs.
std::string Picture(int k) {
    Canvas c(160, 120);
    const float t = static_cast<float>(k) / 10.0f;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            c.At(x, y) = y < 80 ? Mix({0.05f, 0.05f, 0.2f}, {0.9f * t, 0.4f * t + 0.1f, 0.3f}, y / 80.0f)
                                : Colour{0.1f, 0.08f + 0.1f * t, 0.05f};
    c.Disc(80, 90 - 50 * t, 14, {1.0f, 0.85f, 0.3f});
    c.Rect(0, 80, 160, 120, {0.1f, 0.08f + 0.1f * t, 0.05f});
    c.Rect(10, 108, 10 + 14 * k, 114, {0.9f, 0.9f, 0.9f});
    return c.PngRGB();
}

} // namespace

void WriteMovie(Output& out) {
    std::vector<std::string> pictures;
    for (int k = 1; k <= 10; ++k)
        pictures.push_back(Picture(k));
    out.Write("data/fmv/intro.vek", writers::VekMovie(10.0f, Chime(), pictures));
}

} // namespace datagen
