#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

/// The built-in bitmap font: one glyph per Latin-1 code, each row a byte (bit 7 is the leftmost pixel).
struct BitmapFont {
    int width = 8;
    int height = 16;
    /// 256 glyphs of height bytes each.
    std::vector<uint8_t> rows;
    /// Row y of the glyph for code (0 for codes without one).
    uint8_t Row(int code, int y) const {
        return code >= 0 && code < 256 && y >= 0 && y < height ? rows[static_cast<size_t>(code * height + y)] : 0;
    }
};

/// The font, decoded once from the font file embedded at build time.
const BitmapFont& BuiltInFont();

} // namespace platform
