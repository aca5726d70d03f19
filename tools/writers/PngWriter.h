#pragma once
// PNG files made in memory, for the data generator and the tests' fixtures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

/// The bytes of a PNG file of w x h RGBA pixels (top row first), 8 bits a channel.
std::string PngRGBA(int w, int h, const std::vector<unsigned char>& rgba);
/// The bytes of a PNG file of w x h RGB pixels (top row first), 8 bits a channel.
std::string PngRGB(int w, int h, const std::vector<unsigned char>& rgb);
/// The bytes of a palette PNG of w x h colour indices (one byte each, top row first) at bit_depth 1, 2, 4 or 8
/// bits a pixel; the palette holds at most 2^bit_depth colours.
std::string PngPalette(int w, int h, const std::vector<unsigned char>& indices,
                       const std::vector<std::array<std::uint8_t, 3>>& palette, int bit_depth);

} // namespace writers
