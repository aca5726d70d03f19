// Checks a screenshot of the game for what an end-to-end run must show. Exit 0 when it holds, 1 when not.
//   check_picture bright FILE                 the picture is not black
//   check_picture scanlines FILE              even rows are clearly darker than odd rows
//   check_picture green FILE                  green text pixels lie in the top third
//   check_picture crosshair FILE              the crosshair's near-white pixels sit at the window's centre
//   check_picture hud FILE                    the bars' blue and red lie in the bottom-left corner
//   check_picture plain FILE / sepia FILE     the sky above the horizon is blue / tinted warm (the inventory)
#include "platform/Pixmap.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Luma(const platform::TPixmap& p, int x, int y) {
    const uint32_t c = p.ReadPixel(x, y);
    return 0.299 * ((c >> 16) & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s bright|scanlines|green|crosshair|hud|plain|sepia FILE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    platform::PixmapPtr p = platform::LoadPixmap(std::string(argv[2]));
    if (!p) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    if (mode == "bright") {
        double sum = 0;
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x)
                sum += Luma(*p, x, y);
        const double mean = sum / (double(p->width) * p->height);
        std::printf("%dx%d, mean luma %.1f\n", p->width, p->height, mean);
        return mean > 20 ? 0 : 1;
    }
    if (mode == "scanlines") {
        // Only where the picture shows something: each lit odd row pixel against the even row pixel above it.
        double even = 0, odd = 0;
        long count = 0;
        for (int y = 1; y < p->height; y += 2)
            for (int x = 0; x < p->width; ++x) {
                const double below = Luma(*p, x, y), above = Luma(*p, x, y - 1);
                if (below < 40) continue;
                odd += below;
                even += above;
                ++count;
            }
        std::printf("%dx%d, %ld lit pixel pairs, mean luma of even rows %.2f, odd rows %.2f\n", p->width, p->height,
                    count, count ? even / count : 0.0, count ? odd / count : 0.0);
        // A scan line leaves at most three quarters of the row's light (less where the picture feeds back into
        // the next frame, as it does with no sky to clear it; the exact shade is checked off-screen).
        return count >= 1000 && even < 0.85 * odd ? 0 : 1;
    }
    if (mode == "green") {
        // Pure green text pixels in the window's top third.
        int count = 0;
        for (int y = 0; y < p->height / 3; ++y)
            for (int x = 0; x < p->width; ++x) {
                const uint32_t c = p->ReadPixel(x, y);
                if (((c >> 16) & 255) < 60 && ((c >> 8) & 255) > 200 && (c & 255) < 60) ++count;
            }
        std::printf("%d green pixels\n", count);
        return count >= 50 ? 0 : 1;
    }
    auto channel = [&](int x, int y, int shift) { return int((p->ReadPixel(x, y) >> shift) & 255); };
    if (mode == "crosshair") {
        // Near-white pixels within 12 pixels of the centre.
        int count = 0;
        for (int y = p->height / 2 - 12; y <= p->height / 2 + 12; ++y)
            for (int x = p->width / 2 - 12; x <= p->width / 2 + 12; ++x)
                if (channel(x, y, 16) > 200 && channel(x, y, 8) > 200 && channel(x, y, 0) > 200) ++count;
        std::printf("%d near-white pixels at the centre\n", count);
        return count >= 8 ? 0 : 1;
    }
    if (mode == "hud") {
        // Clearly blue and clearly red pixels in the bottom-left 200 x 160 corner, where the upright bars stand:
        // both bars show most of their fill, neither drawn over by the other's back.
        int blue = 0, red = 0;
        for (int y = p->height - 160; y < p->height; ++y)
            for (int x = 0; x < 200; ++x) {
                const int r = channel(x, y, 16), g = channel(x, y, 8), b = channel(x, y, 0);
                if (b > 120 && b > r + 60) ++blue;
                if (r > 120 && r > g + 60 && r > b + 60) ++red;
            }
        std::printf("%d blue and %d red bar pixels\n", blue, red);
        return blue >= 600 && red >= 600 ? 0 : 1;
    }
    if (mode == "plain" || mode == "sepia") {
        // The top fifth of the picture, below the debug text: blue sky, or the same sky tinted warm.
        double red = 0, blue = 0;
        for (int y = 40; y < p->height / 5; ++y)
            for (int x = 0; x < p->width; ++x) {
                red += channel(x, y, 16);
                blue += channel(x, y, 0);
            }
        std::printf("sky red %.0f blue %.0f\n", red, blue);
        return (mode == "plain" ? blue > 1.2 * red : red > 1.05 * blue) ? 0 : 1;
    }
    std::fprintf(stderr, "unknown check %s\n", mode.c_str());
    return 2;
}
