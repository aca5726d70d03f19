#pragma once
// Image and DDS files made by the tests themselves.
#include <cstdint>
#include <string>
#include <vector>

namespace texfiles {

/// A fresh path in the test temporary folder ending in the given name.
std::string TempPath(const std::string& name);

/// Writes w x h RGBA pixels (top row first) as a PNG file.
void WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba);
/// The bytes of a PNG file of w x h RGBA pixels (top row first).
std::string PngBytes(int w, int h, const std::vector<unsigned char>& rgba);
/// Writes raw bytes.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

/// An RGBA picture filled with one colour.
std::vector<unsigned char> Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b,
                                 unsigned char a = 255);
/// Sets pixel (x, y) of a w-wide RGBA picture.
void Put(std::vector<unsigned char>& rgba, int w, int x, int y, unsigned char r, unsigned char g, unsigned char b,
         unsigned char a = 255);

/// The 128-byte header of a DDS file, filled from the fields below.
struct DdsHeader {
    char magic[5] = "DDS ";
    std::uint32_t width = 4, height = 4, depth = 0, mip_count = 0;
    std::uint32_t pf_flags = 0x4;
    char fourcc[5] = "DXT1";
    std::uint32_t bit_count = 0;
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    std::uint32_t caps2 = 0;

    static DdsHeader Dxt(const char* fourcc, std::uint32_t w, std::uint32_t h, std::uint32_t mips = 0);
    static DdsHeader Plain(std::uint32_t bits, std::uint32_t w, std::uint32_t h, bool bgr_masks,
                           std::uint32_t alpha_mask = 0xff000000u);
    std::vector<unsigned char> Bytes() const;
};

/// One 4 x 4 block of a single colour in the given compression ("DXT1", "DXT3" or "DXT5").
std::vector<unsigned char> SolidBlock(const std::string& fourcc, unsigned char r, unsigned char g, unsigned char b);

struct Rgb {
    unsigned char r, g, b;
};

/// A whole DDS file: the header, then for each face (six for a cube header, else one) every level from the
/// base down, each level of face f filled with colours[f] (or colours[0]), plain data in the file's byte
/// order. A level count of 0 or 1 in the header writes the base level alone.
std::vector<unsigned char> SolidDds(const DdsHeader& header, const std::vector<Rgb>& colours);

} // namespace texfiles
