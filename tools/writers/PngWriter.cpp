/*
 * Builds PNG files in memory with libpng. PngRGBA and PngRGB pass their bytes straight to Write
 * with a stride of 4 or 3 times the width. PngPalette first packs its one-byte indices into rows
 * of 1, 2, 4 or 8 bits a pixel. Write creates a libpng write struct whose output callback, Append,
 * appends every byte to a local string. It then writes the header, the optional palette and each
 * row, and returns the string.
 */
#include "tools/writers/PngWriter.h"

#include <png.h>

#include <stdexcept>

namespace writers {

namespace {

// The I/O pointer is the output string that Write registers through png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

/// Writes rows of packed bytes (stride bytes each) under the given header. No time or text chunks, so the same
/// pixels always give the same bytes.
std::string Write(int w, int h, int colour_type, int bit_depth, const std::vector<unsigned char>& packed, size_t stride,
                  const std::vector<std::array<std::uint8_t, 3>>* palette) {
    // Packed data longer than stride times h is accepted; the extra bytes are never read.
    if (w <= 0 || h <= 0 || packed.size() < stride * static_cast<size_t>(h))
        throw std::invalid_argument("PNG writer: pixel data does not match the size");
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is only created when the write struct exists; a failure of either is cleared
    // up here.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("PNG writer: out of memory");
    }
    // libpng reports errors by jumping back here, so the structs are destroyed and the error
    // becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG writer: libpng failed");
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), bit_depth, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    if (palette) {
        for (const auto& c : *palette)
            colours.push_back({c[0], c[1], c[2]});
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(packed.data() + stride * static_cast<size_t>(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

std::string PngRGBA(int w, int h, const std::vector<unsigned char>& rgba) {
    return Write(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba, static_cast<size_t>(w) * 4, nullptr);
}

std::string PngRGB(int w, int h, const std::vector<unsigned char>& rgb) {
    return Write(w, h, PNG_COLOR_TYPE_RGB, 8, rgb, static_cast<size_t>(w) * 3, nullptr);
}

std::string PngPalette(int w, int h, const std::vector<unsigned char>& indices,
                       const std::vector<std::array<std::uint8_t, 3>>& palette, int bit_depth) {
    // Depth 2, for example, allows at most 4 colours, and the indices must number exactly w times
    // h.
    if ((bit_depth != 1 && bit_depth != 2 && bit_depth != 4 && bit_depth != 8) || palette.empty() ||
        palette.size() > (1u << bit_depth) || indices.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        throw std::invalid_argument("PNG writer: bad palette picture");
    // Pack the indices high bits first, as PNG rows hold them.
    const size_t stride = (static_cast<size_t>(w) * bit_depth + 7) / 8;
    // Zero-filled because each pixel is ORed into its byte; this also keeps the padding bits zero.
    // With w 5 at depth 4, the stride is (20 + 7) / 8 = 3 bytes, and the last nibble stays zero.
    std::vector<unsigned char> packed(stride * static_cast<size_t>(h), 0);
    const int mask = (1 << bit_depth) - 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t bit = static_cast<size_t>(x) * bit_depth;
            // At depth 2, x 0 gives bit 0 and shift 6, the top bits; x 3 gives bit 6 and shift 0,
            // the lowest bits.
            const int shift = 8 - bit_depth - static_cast<int>(bit % 8);
            // The mask keeps an index too large for the depth from spilling into its neighbours'
            // bits.
            packed[stride * y + bit / 8] |=
                static_cast<unsigned char>((indices[static_cast<size_t>(y) * w + x] & mask) << shift);
        }
    return Write(w, h, PNG_COLOR_TYPE_PALETTE, bit_depth, packed, stride, &palette);
}

} // namespace writers
