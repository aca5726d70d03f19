#include "engine/geometry/DDS.h"
#include "engine/geometry/TextureImage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t HEADER_BYTES = 128;
constexpr std::uint32_t PF_FOURCC = 0x4;
constexpr std::uint32_t PF_RGB = 0x40;
constexpr std::uint32_t PF_ALPHAPIXELS = 0x1;
constexpr std::uint32_t CAPS2_CUBEMAP = 0x200;
constexpr std::uint32_t CAPS2_VOLUME = 0x200000;
// Levels after the base level. Real chains stop at 1 x 1 well before this; a larger count is a damaged file.
constexpr std::uint32_t MAX_MIPMAPS = 31;

std::uint32_t U32(const FileBuffer& b, std::size_t offset) {
    return static_cast<std::uint32_t>(b[offset]) | static_cast<std::uint32_t>(b[offset + 1]) << 8 |
           static_cast<std::uint32_t>(b[offset + 2]) << 16 | static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

bool Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

/// What every level of one file shares.
struct Layout {
    int format = 0;
    int components = 0;
    int pixel_bytes = 0; // bytes a plain pixel takes in the file
    int block_bytes = 0; // 0 for plain data
    int target = DDS_TEXTURE_2D;
};

/// Fills one level record at w x h x d from the data at offset, and advances offset; false when the level's
/// bytes are not all in the file.
bool TakeLevel(DDSSurface& level, const Layout& layout, FileBuffer& bytes, std::size_t& offset, long long w,
               long long h, long long d, std::string* error) {
    long long pitch, size;
    if (layout.block_bytes) {
        long long bw = std::max(1LL, (w + 3) / 4), bh = std::max(1LL, (h + 3) / 4);
        pitch = bw * layout.block_bytes;
        size = bw * bh * layout.block_bytes * d;
    } else {
        pitch = w * layout.pixel_bytes;
        size = w * h * layout.pixel_bytes * d;
    }
    if (size > INT_MAX || offset > bytes.size() || static_cast<unsigned long long>(size) > bytes.size() - offset)
        return Fail(error, "level data run past the end of the file");
    level.target = layout.target;
    level.format = layout.format;
    level.components = layout.components;
    level.width = static_cast<int>(w);
    level.height = static_cast<int>(h);
    level.depth = static_cast<int>(d);
    level.pitch = static_cast<int>(pitch);
    level.size = static_cast<int>(size);
    level.pixels = bytes.data() + offset;
    offset += static_cast<std::size_t>(size);
    return true;
}

/// A base level and its mip levels, one after another from offset.
bool TakeChain(DDSSurface& base, const Layout& layout, FileBuffer& bytes, std::size_t& offset, long long w, long long h,
               long long d, int no_mipmaps, bool flip, std::string* error) {
    if (!TakeLevel(base, layout, bytes, offset, w, h, d, error)) return false;
    base.no_mipmaps = no_mipmaps;
    if (flip) base.Flip();
    for (int i = 0; i < no_mipmaps; ++i) {
        w = std::max(1LL, w / 2);
        h = std::max(1LL, h / 2);
        d = std::max(1LL, d / 2);
        DDSSurface level;
        if (!TakeLevel(level, layout, bytes, offset, w, h, d, error)) return false;
        if (flip) level.Flip();
        base.levels.push_back(std::move(level));
    }
    return true;
}

void SwapBytes(unsigned char* a, unsigned char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        std::swap(a[i], b[i]);
}

} // namespace

std::unique_ptr<DDSSurface> ParseDDS(FileBuffer bytes, bool flip, std::string* error) {
    if (bytes.size() < HEADER_BYTES) {
        Fail(error, "shorter than a DDS header");
        return nullptr;
    }
    static const char magic[4] = {'D', 'D', 'S', ' '};
    for (int i = 0; i < 4; ++i)
        if (std::toupper(bytes[i]) != magic[i]) {
            Fail(error, "not a DDS file");
            return nullptr;
        }
    std::uint32_t height = U32(bytes, 12), width = U32(bytes, 16), depth = U32(bytes, 24);
    std::uint32_t mip_count = U32(bytes, 28);
    std::uint32_t pf_flags = U32(bytes, 80), bit_count = U32(bytes, 88);
    std::uint32_t red = U32(bytes, 92), green = U32(bytes, 96), blue = U32(bytes, 100), alpha = U32(bytes, 104);
    std::uint32_t caps2 = U32(bytes, 112);

    if (caps2 & CAPS2_VOLUME) {
        Fail(error, "volume textures are not read");
        return nullptr;
    }
    Layout layout;
    if (pf_flags & PF_FOURCC) {
        if (std::memcmp(&bytes[84], "DXT1", 4) == 0) {
            layout.format = DDS_DXT1;
            layout.components = 3;
            layout.block_bytes = 8;
        } else if (std::memcmp(&bytes[84], "DXT3", 4) == 0) {
            layout.format = DDS_DXT3;
            layout.components = 4;
            layout.block_bytes = 16;
        } else if (std::memcmp(&bytes[84], "DXT5", 4) == 0) {
            layout.format = DDS_DXT5;
            layout.components = 4;
            layout.block_bytes = 16;
        } else {
            Fail(error, "unknown compression");
            return nullptr;
        }
    } else if ((pf_flags & (PF_RGB | PF_ALPHAPIXELS)) && bit_count == 32) {
        // The colour masks give the byte order; a file without an alpha mask has a spare byte, not alpha, so the
        // picture stays opaque.
        bool bgra = red == 0xff0000 && green == 0xff00 && blue == 0xff;
        layout.format = bgra ? DDS_BGRA : DDS_RGBA;
        layout.components = alpha == 0 ? 3 : 4;
        layout.pixel_bytes = 4;
    } else if ((pf_flags & PF_RGB) && bit_count == 24) {
        bool bgr = red == 0xff0000 && green == 0xff00 && blue == 0xff;
        layout.format = bgr ? DDS_BGR : DDS_RGB;
        layout.components = 3;
        layout.pixel_bytes = 3;
    } else {
        Fail(error, "unsupported pixel layout");
        return nullptr;
    }
    if (width == 0 || height == 0) {
        Fail(error, "zero size");
        return nullptr;
    }
    if (width > DDS_MAX_SIDE || height > DDS_MAX_SIDE || depth > DDS_MAX_SIDE) {
        Fail(error, "size too large");
        return nullptr;
    }
    std::uint32_t no_mipmaps = mip_count > 0 ? mip_count - 1 : 0;
    if (no_mipmaps > MAX_MIPMAPS) {
        Fail(error, "mip-map count out of range");
        return nullptr;
    }
    long long d = depth == 0 ? 1 : depth;
    bool cube = (caps2 & CAPS2_CUBEMAP) != 0;

    auto image = std::make_unique<DDSSurface>();
    image->bytes = std::move(bytes);
    std::size_t offset = HEADER_BYTES;
    if (!cube) {
        if (!TakeChain(*image, layout, image->bytes, offset, width, height, d, static_cast<int>(no_mipmaps), flip,
                       error))
            return nullptr;
        return image;
    }
    // Six faces in file order +X, -X, +Y, -Y, +Z, -Z, each a whole chain.
    image->levels.resize(6);
    for (DDSSurface& face : image->levels)
        if (!TakeChain(face, layout, image->bytes, offset, width, height, d, static_cast<int>(no_mipmaps), flip, error))
            return nullptr;
    DDSSurface& first = image->levels[0];
    image->target = DDS_TEXTURE_CUBE_MAP;
    image->format = layout.format;
    image->components = layout.components;
    image->width = first.width;
    image->height = first.height;
    image->depth = first.depth;
    image->pitch = first.pitch;
    image->size = first.size;
    image->pixels = first.pixels;
    image->no_mipmaps = first.no_mipmaps;
    // Turned upside down, the top and bottom faces trade places.
    if (flip) std::swap(image->levels[2], image->levels[3]);
    return image;
}

std::unique_ptr<DDSSurface> ParseDDS(const std::vector<unsigned char>& bytes, bool flip, std::string* error) {
    return ParseDDS(FileBuffer(bytes.begin(), bytes.end()), flip, error);
}

std::unique_ptr<DDSSurface> LoadDDS(const std::string& path, bool flip, std::string* error) {
    File* file = File::ReadFile(path);
    if (!file) {
        if (error) *error = "cannot open";
        return nullptr;
    }
    // Read once into a buffer that is not cleared first; the image keeps it and its levels point into it.
    FileBuffer bytes;
    const File::WholeRead read = file->ReadWhole(bytes, MAX_TEXTURE_FILE_BYTES);
    file->CloseFile();
    if (read != File::WholeRead::read) {
        if (error) *error = read == File::WholeRead::too_large ? "file too large" : "cannot read";
        return nullptr;
    }
    return ParseDDS(std::move(bytes), flip, error);
}

void DDSSurface::Release() {
    levels.clear();
    bytes.clear();
    bytes.shrink_to_fit();
    pixels = nullptr;
}

void DDSSurface::Flip() {
    if (!pixels || height <= 0) return;
    if (!Compressed()) {
        int slices = std::max(1, depth);
        std::size_t slice = static_cast<std::size_t>(size) / slices;
        std::size_t row = slice / height;
        for (int s = 0; s < slices; ++s) {
            unsigned char* base = pixels + s * slice;
            for (int i = 0; i < height / 2; ++i)
                SwapBytes(base + i * row, base + (height - 1 - i) * row, row);
        }
        return;
    }
    int block_bytes = format == DDS_DXT1 ? 8 : 16;
    // A part block at the right or bottom edge is a whole block in the file.
    int x_blocks = (width + 3) / 4, y_blocks = (height + 3) / 4;
    std::size_t line = static_cast<std::size_t>(x_blocks) * block_bytes;
    if (height < 4) {
        // One block row holding fewer than four pixel rows: only those rows turn over, inside their blocks.
        for (int i = 0; i < x_blocks; ++i)
            FlipBlockRows(pixels + static_cast<std::size_t>(i) * block_bytes, format, height);
        return;
    }
    auto flip_line = [&](unsigned char* p) {
        for (int i = 0; i < x_blocks; ++i)
            FlipBlockRows(p + static_cast<std::size_t>(i) * block_bytes, format, 4);
    };
    for (int j = 0; j < y_blocks / 2; ++j) {
        unsigned char* top = pixels + j * line;
        unsigned char* bottom = pixels + (y_blocks - 1 - j) * line;
        flip_line(top);
        flip_line(bottom);
        SwapBytes(top, bottom, line);
    }
    // An odd count leaves a middle block row, which still turns over inside itself.
    if (y_blocks % 2) flip_line(pixels + (y_blocks / 2) * line);
}

void FlipBlockRows(unsigned char* block, int format, int rows) {
    rows = std::clamp(rows, 0, 4);
    // Colour index rows: one byte each, at 4 to 7 in a DXT1 block and 12 to 15 in the others.
    unsigned char* colour = block + (format == DDS_DXT1 ? 4 : 12);
    for (int r = 0; r < rows / 2; ++r)
        std::swap(colour[r], colour[rows - 1 - r]);
    if (format == DDS_DXT3) {
        // Four 16-bit alpha rows.
        for (int r = 0; r < rows / 2; ++r)
            SwapBytes(block + 2 * r, block + 2 * (rows - 1 - r), 2);
    } else if (format == DDS_DXT5) {
        // Bytes 2 to 7 hold four 12-bit rows of 3-bit alpha indices, little-endian.
        std::uint64_t bits = 0;
        for (int b = 0; b < 6; ++b)
            bits |= static_cast<std::uint64_t>(block[2 + b]) << (8 * b);
        std::uint64_t row[4];
        for (int r = 0; r < 4; ++r)
            row[r] = (bits >> (12 * r)) & 0xfff;
        for (int r = 0; r < rows / 2; ++r)
            std::swap(row[r], row[rows - 1 - r]);
        const std::uint64_t flipped = row[0] | row[1] << 12 | row[2] << 24 | row[3] << 36;
        for (int b = 0; b < 6; ++b)
            block[2 + b] = static_cast<unsigned char>(flipped >> (8 * b));
    }
}

void FlipBlocksDXT1(unsigned char* blocks, int count) {
    for (int i = 0; i < count; ++i, blocks += 8)
        FlipBlockRows(blocks, DDS_DXT1, 4);
}

void FlipBlocksDXT3(unsigned char* blocks, int count) {
    for (int i = 0; i < count; ++i, blocks += 16)
        FlipBlockRows(blocks, DDS_DXT3, 4);
}

void FlipBlocksDXT5(unsigned char* blocks, int count) {
    for (int i = 0; i < count; ++i, blocks += 16)
        FlipBlockRows(blocks, DDS_DXT5, 4);
}
