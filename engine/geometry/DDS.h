#pragma once
#include "engine/readers/File.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Texture;

// GL values the reader chooses; spelled out so the parser needs no GL header.
/// GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: opaque blocks decode as with the RGB variant, and punch-through texels stay
/// clear instead of turning opaque black.
inline constexpr int DDS_DXT1 = 0x83F1;
inline constexpr int DDS_DXT3 = 0x83F2; ///< GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
inline constexpr int DDS_DXT5 = 0x83F3; ///< GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
inline constexpr int DDS_BGRA = 0x80E1;
inline constexpr int DDS_RGBA = 0x1908;
inline constexpr int DDS_BGR = 0x80E0;
inline constexpr int DDS_RGB = 0x1907;
inline constexpr int DDS_TEXTURE_2D = 0x0DE1;
inline constexpr int DDS_TEXTURE_CUBE_MAP = 0x8513;

/// Largest base-level side the reader accepts.
inline constexpr int DDS_MAX_SIDE = 16384;

/// One image, cube face or mip level of a DDS file. The image record owns the file's bytes; every record's
/// pixels point into them, so records move but are never copied.
class DDSSurface {
public:
    FileBuffer bytes;               ///< the whole file; only the image record holds it
    std::vector<DDSSurface> levels; ///< a cube image: its six faces; an image or face: its mip levels
    int width = 0;
    int height = 0;
    int depth = 1;
    int no_mipmaps = 0;
    int pitch = 0;
    int size = 0;
    unsigned char* pixels = nullptr;
    int format = 0;
    int components = 0; ///< internal format of plain uploads: 3 keeps a picture without alpha opaque
    int target = DDS_TEXTURE_2D;

    DDSSurface() = default;
    DDSSurface(DDSSurface&&) = default;
    DDSSurface& operator=(DDSSurface&&) = default;
    DDSSurface(const DDSSurface&) = delete;
    DDSSurface& operator=(const DDSSurface&) = delete;

    bool Compressed() const { return format == DDS_DXT1 || format == DDS_DXT3 || format == DDS_DXT5; }

    /// Uploads every level into the texture bound by the caller and sets its size (and flag 128 for a cube).
    void Upload(Texture* texture) const;
    /// Frees the bytes and every record.
    void Release();

    /// Turns this level upside down in place (plain rows, or block rows and the rows inside each block).
    void Flip();
};

/// Parses a whole DDS file held in memory. Every size and offset is checked against the bytes given; null,
/// with the reason in error, when the file is rejected. The image keeps the bytes.
std::unique_ptr<DDSSurface> ParseDDS(FileBuffer bytes, bool flip, std::string* error = nullptr);
/// The same from a copy of bytes.
std::unique_ptr<DDSSurface> ParseDDS(const std::vector<unsigned char>& bytes, bool flip, std::string* error = nullptr);

/// Reads and parses a DDS file; null when it does not open or is rejected.
std::unique_ptr<DDSSurface> LoadDDS(const std::string& path, bool flip, std::string* error = nullptr);

/// Turns DXT blocks upside down inside themselves (the four pixel rows of each block).
void FlipBlocksDXT1(unsigned char* blocks, int count);
/// Turns the first rows pixel rows of one DXT block (format DDS_DXT1, DDS_DXT3 or DDS_DXT5) upside down.
void FlipBlockRows(unsigned char* block, int format, int rows);
void FlipBlocksDXT3(unsigned char* blocks, int count);
void FlipBlocksDXT5(unsigned char* blocks, int count);
