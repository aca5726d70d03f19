/*
 * Decodes the embedded PSF1 or PSF2 console font once into a 256-code, one-byte-per-row table. If
 * a code table is present, it maps Latin-1 codes to glyphs; otherwise a glyph's index is its code.
 * When the file is absent or malformed, it falls back to boxes.
 */
#include "platform/Font.h"
#include "platform/DebugLog.h"
#include "platform/Incbin.h"

#include <map>

namespace platform {

/// The console font file (PSF) that the build embeds; empty when the build found none.
IncbinFile EmbeddedFontFile();

namespace {

/// Reads a PSF1 or PSF2 font: glyph bitmaps, and the code point table that says which glyph draws which code.
bool ParsePSF(const uint8_t* d, size_t size, BitmapFont& font) {
    // Defaults suit the first header form: 8 pixels wide, one byte per row, glyph bitmaps from
    // byte 4.
    size_t glyphs = 0, glyphBytes = 0, offset = 0, rowBytes = 1;
    bool table = false, psf2 = false;
    int width = 8, height = 0;
    if (size >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        glyphs = (d[2] & 1) ? 512 : 256;
        table = (d[2] & 2) != 0;
        height = d[3];
        glyphBytes = d[3];
        offset = 4;
    } else if (size >= 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86) {
        // Reads a little-endian 32-bit header field.
        auto u32 = [&](size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24; };
        offset = u32(8);
        table = (u32(12) & 1) != 0;
        glyphs = u32(16);
        glyphBytes = u32(20);
        height = static_cast<int>(u32(24));
        width = static_cast<int>(u32(28));
        psf2 = true;
        rowBytes = static_cast<size_t>((width + 7) / 8);
    } else {
        return false;
    }
    // Rows are kept as one byte, so fonts wider than 8 pixels are refused. The bitmap size is
    // compared with size - offset only after offset <= size is checked, so the subtraction cannot
    // wrap.
    if (height < 1 || height > 64 || width < 1 || width > 8 || glyphs == 0 || glyphs > 4096 ||
        glyphBytes < rowBytes * height || offset > size || glyphs * glyphBytes > size - offset)
        return false;
    std::map<int, size_t> glyphOf;
    if (table) {
        // The code table follows the bitmaps and lists each glyph's codes in glyph order.
        size_t at = offset + glyphs * glyphBytes;
        for (size_t g = 0; g < glyphs && at < size; ++g) {
            bool sequence = false;
            while (at < size) {
                if (!psf2) {
                    if (at + 1 >= size) break;
                    int code = d[at] | d[at + 1] << 8;
                    at += 2;
                    // 0xffff ends a glyph's entry. Codes after 0xfffe are sequences and are
                    // skipped. The first glyph to list a code keeps it.
                    if (code == 0xffff) break;
                    if (code == 0xfffe)
                        sequence = true;
                    else if (!sequence && !glyphOf.count(code))
                        glyphOf[code] = g;
                } else {
                    uint8_t b = d[at];
                    if (b == 0xff) {
                        ++at;
                        break;
                    }
                    if (b == 0xfe) {
                        sequence = true;
                        ++at;
                        continue;
                    }
                    // PSF2 entries are UTF-8: the lead byte gives the continuation count. For
                    // example, C3 A9 gives extra 1 and code (0x03 << 6) | 0x29 = 0xE9.
                    int code = b, extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
                    code &= extra == 3 ? 0x07 : extra == 2 ? 0x0f : extra == 1 ? 0x1f : 0x7f;
                    ++at;
                    for (; extra > 0 && at < size; --extra, ++at)
                        code = code << 6 | (d[at] & 0x3f);
                    if (!sequence && !glyphOf.count(code)) glyphOf[code] = g;
                }
            }
        }
    }
    font.width = width;
    font.height = height;
    // Codes 0 to 31 and 127 to 159 stay all zero, so they draw nothing.
    font.rows.assign(static_cast<size_t>(256 * height), 0);
    for (int code = 32; code < 256; ++code) {
        if (code >= 127 && code < 160) continue;
        size_t g = static_cast<size_t>(code);
        if (table) {
            auto it = glyphOf.find(code);
            if (it == glyphOf.end()) continue;
            g = it->second;
        }
        if (g >= glyphs) continue;
        for (int y = 0; y < height; ++y)
            font.rows[static_cast<size_t>(code * height + y)] = d[offset + g * glyphBytes + y * rowBytes];
    }
    return true;
}

} // namespace

const BitmapFont& BuiltInFont() {
    // Built on first call and kept for the program's life.
    static const BitmapFont font = [] {
        BitmapFont f;
        IncbinFile file = EmbeddedFontFile();
        if (!file.data || !ParsePSF(file.data, file.size, f)) {
            // No font file was built in: every printable code draws as a box, so text still shows.
            DebugLog("The built-in font is missing: text draws as boxes");
            // ParsePSF sets the font's fields only on success, so this uses the default 8x16. Rows
            // 2 to 13 get 0x7e, the middle six pixels. Code 32 stays blank.
            f.rows.assign(static_cast<size_t>(256 * f.height), 0);
            for (int code = 33; code < 256; ++code)
                for (int y = 2; y < f.height - 2; ++y)
                    f.rows[static_cast<size_t>(code * f.height + y)] = 0x7e;
        }
        return f;
    }();
    return font;
}

} // namespace platform
