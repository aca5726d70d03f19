/*
 * Holds pictures in memory as rows of bytes in one of six pixel formats, moving pixels between
 * formats through 32-bit ARGB, and reads and writes PNG through libpng, whose errors jump back to
 * each function's cleanup. Loading reads a stream once into memory, refuses a file over
 * MAX_PICTURE_FILE_BYTES, then refuses a picture whose declared size a pixmap cannot hold or whose
 * picture data could not describe it. Only then does it offer the bytes, from a RAM stream, to
 * each loader of a static chain, newest first, with the PNG loader at the end. Convert,
 * MaskPixmap, ResizePixmap and DecodePNG allocate through CreatePixmap, so its limits hold for
 * what they return.
 */
#include "platform/Pixmap.h"
#include "platform/DebugLog.h"
#include "platform/PicturePayload.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <list>

namespace platform {

namespace {
// Shared by PixmapSizeFits and the libpng user limits. Because 8192 x 8192 is already 2^26, a
// square picture tops out there, not at 16384 a side.
constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(1) << 26; // 256 MiB of RGBA
} // namespace

// The 0 for an unknown format is what makes CreatePixmap refuse it.
int BytesPerPixel(int format) {
    switch (format) {
    case PF_I8:
    case PF_A8:
        return 1;
    case PF_BGR888:
    case PF_RGB888:
        return 3;
    case PF_BGRA8888:
    case PF_RGBA8888:
        return 4;
    default:
        return 0;
    }
}

uint32_t TPixmap::ReadPixel(int x, int y) const {
    // Reads outside the picture give 0, transparent black, rather than touching memory.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = PixelPtr(x, y);
    auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; };
    switch (format) {
    case PF_I8:
        return argb(255, p[0], p[0], p[0]);
    case PF_A8:
        return argb(p[0], 255, 255, 255);
    case PF_BGR888:
        return argb(255, p[2], p[1], p[0]);
    case PF_RGB888:
        return argb(255, p[0], p[1], p[2]);
    case PF_BGRA8888:
        return argb(p[3], p[2], p[1], p[0]);
    case PF_RGBA8888:
        return argb(p[3], p[0], p[1], p[2]);
    default:
        return 0;
    }
}

void TPixmap::WritePixel(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = PixelPtr(x, y);
    const uint8_t a = argb >> 24, r = argb >> 16, g = argb >> 8, b = static_cast<uint8_t>(argb);
    switch (format) {
    case PF_I8:
        // The channels are promoted to int, so the sum cannot wrap: (255 + 0 + 0) / 3 stores 85.
        // Alpha is dropped.
        p[0] = static_cast<uint8_t>((r + g + b) / 3);
        break;
    case PF_A8:
        p[0] = a;
        break;
    case PF_BGR888:
        p[0] = b, p[1] = g, p[2] = r;
        break;
    case PF_RGB888:
        p[0] = r, p[1] = g, p[2] = b;
        break;
    case PF_BGRA8888:
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        break;
    case PF_RGBA8888:
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        break;
    default:
        break;
    }
}

// Goes pixel by pixel through ARGB, so a conversion to PF_I8 or PF_A8 loses channels. The result
// has CreatePixmap's default 4-byte row alignment, and it is null for an unknown format.
PixmapPtr TPixmap::Convert(int newFormat) const {
    PixmapPtr out = CreatePixmap(width, height, newFormat);
    if (!out) return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out->WritePixel(x, y, ReadPixel(x, y));
    return out;
}

PixmapPtr TPixmap::Copy() const {
    // Keeps the source's pitch and row padding as they are.
    return std::make_shared<TPixmap>(*this);
}

bool PixmapSizeFits(int64_t width, int64_t height) {
    // The sides are checked before the product, so the product stays within 2^28. For example,
    // 16384 x 4096 passes and 16384 x 4097 is refused.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

std::string PixmapSizeProblem(const char* format, int64_t width, int64_t height, bool capital) {
    // A side of 0 or less is not reported here: it returns "" even though PixmapSizeFits is false.
    if (width <= 0 || height <= 0 || PixmapSizeFits(width, height)) return "";
    return PictureSizeRefused(width, height, LargerThanHeld(format, "a pixmap", kMaxSide, kMaxPixels), capital);
}

PixmapPtr CreatePixmap(int width, int height, int format, int align) {
    const int bpp = BytesPerPixel(format);
    if (bpp == 0 || !PixmapSizeFits(width, height)) return nullptr;
    // Guards the division below against an alignment of 0.
    if (align < 1) align = 1;
    auto p = std::make_shared<TPixmap>();
    p->width = width;
    p->height = height;
    p->format = format;
    // Rounds the row bytes up to a multiple of align. For example, 5 pixels of PF_RGB888 make 15
    // bytes and a pitch of 16 at align 4. The largest width * bpp is 16384 * 4, which fits an int.
    p->pitch = (width * bpp + align - 1) / align * align;
    p->pixels.assign(static_cast<size_t>(p->pitch) * height, 0);
    return p;
}

// ---- PNG through libpng ----

namespace {

struct ReadSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // The comparison is written as a subtraction because pos never passes size, so nothing can
    // overflow. png_error goes through ErrorJump and never returns.
    if (count > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void FlushNothing(png_structp) {}
void QuietWarning(png_structp, png_const_charp) {}
// A libpng error handler must not return, so this jumps to the setjmp in DecodePNG or WritePNG.
void ErrorJump(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

} // namespace

PixmapPtr DecodePNG(const uint8_t* data, size_t size) {
    // Chunk lengths are checked against the bytes held before libpng can make room for any chunk.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0 || !PngChunksFit(data, size)) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, QuietWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    ReadSource src{data, size, 0};
    // Everything that must outlive a longjmp sits here, not in locals of the block below.
    PixmapPtr result;
    std::vector<png_bytep> rows;
    // setjmp returns nonzero when ErrorJump lands here. Returning then releases result and any
    // partly filled pixmap.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return nullptr;
    }
    // png_read_info rejects a header with a side over 16384 before anything is allocated.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Caps any single chunk allocation at 8 MiB.
    png_set_chunk_malloc_max(png, 8u << 20);
    // Of the ancillary chunks only tRNS changes the pixels we deliver. Nothing reads text, profiles or any other
    // note, so libpng passes over every other one: none is inflated or kept, however many there are.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, &src, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    // Refused before any transform or row buffer: too many pixels for a pixmap, or more than the
    // file's data can describe.
    if (int64_t(w) * h > kMaxPixels || !PictureDataShortfall(data, size, w, h).empty()) png_longjmp(png, 1);
    // The transforms that follow bring every colour type and depth to 8-bit RGBA: 16-bit channels
    // are cut to 8, and palettes and grey are expanded.
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // A picture with no alpha gets an opaque 0xff as its fourth byte.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Lets png_read_image run all seven passes of an interlaced picture into the same rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    result = CreatePixmap(static_cast<int>(w), static_cast<int>(h), PF_RGBA8888, 4);
    // The pitch at align 4 is w * 4, so the transformed rows must be exactly that long, or libpng
    // would write past each row.
    if (!result || png_get_rowbytes(png, info) != size_t(w) * 4) png_longjmp(png, 1);
    rows.resize(h);
    // Rows point into the pixmap, so libpng decodes straight into it with no second copy.
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = result->PixelPtr(0, static_cast<int>(y));
    png_read_image(png, rows.data());
    // An error while reading the remaining chunks up to the end chunk still drops the picture,
    // through the jump.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

namespace {
/// The libpng part of EncodePNG: nothing here lives across the error jump but the arguments.
bool WritePNG(const TPixmap& src, int compression, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(src.height));
    for (int y = 0; y < src.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(src.PixelPtr(0, y));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    // zlib's levels run from 0 to 9, so out-of-range values take the nearest end.
    png_set_compression_level(png, std::clamp(compression, 0, 9));
    // Each row must hold at least width * 4 bytes of RGBA, which EncodePNG arranges.
    png_set_IHDR(png, info, static_cast<png_uint_32>(src.width), static_cast<png_uint_32>(src.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

std::vector<uint8_t> EncodePNG(const TPixmap& pixmap, int compression) {
    std::vector<uint8_t> out;
    // Other formats are converted first, so each row is 4 bytes a pixel.
    PixmapPtr rgba = pixmap.format == PF_RGBA8888 ? nullptr : pixmap.Convert(PF_RGBA8888);
    const TPixmap& src = rgba ? *rgba : pixmap;
    if (src.width <= 0 || src.height <= 0 || src.pixels.empty()) return out;
    // Partial output is cleared, so an empty vector always means failure.
    if (!WritePNG(src, compression, out)) out.clear();
    return out;
}

bool SavePixmapPNG(const PixmapPtr& pixmap, const std::string& url, int compression) {
    if (!pixmap) return false;
    std::vector<uint8_t> bytes = EncodePNG(*pixmap, compression);
    // A stream is opened only for encoded bytes. Saving succeeds only if the full count is written
    // and Close succeeds.
    StreamPtr out = bytes.empty() ? nullptr : WriteStream(url);
    if (!out || out->Write(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()) ||
        !out->Close()) {
        DebugLog("Could not save PNG: " + url);
        return false;
    }
    return true;
}

// ---- the loader chain ----

namespace {

class PNGLoader : public TPixmapLoader {
public:
    PixmapPtr LoadPixmap(TStream& stream) override {
        std::vector<uint8_t> bytes = ReadRemaining(stream);
        return DecodePNG(bytes.data(), bytes.size());
    }
};

/// What the stream holds from its position, read once and never past the limit: a file whose size was checked
/// and which then grew is still refused. Empty, with a debug-log line, when it holds more than the limit.
bool ReadPictureFile(TStream& stream, std::vector<uint8_t>& bytes) {
    // A stream at or past its end gives an empty vector and true, which leaves the refusing to the
    // loaders.
    const int64_t left = stream.Size() - stream.Pos();
    if (left > 0 && static_cast<uint64_t>(left) > MAX_PICTURE_FILE_BYTES) {
        DebugLog("Picture file refused: " + std::to_string(left) + " bytes, more than the " +
                 std::to_string(MAX_PICTURE_FILE_BYTES) + " a picture file may hold");
        return false;
    }
    bytes.resize(static_cast<size_t>(std::max<int64_t>(left, 0)));
    // Sized to what Read returned, so a stream shorter than its Size gives fewer bytes. Because
    // the buffer was sized to at most the limit, a file that has since grown cannot deliver more.
    bytes.resize(static_cast<size_t>(std::max<int64_t>(stream.Read(bytes.data(), int64_t(bytes.size())), 0)));
    return true;
}

std::list<std::shared_ptr<TPixmapLoader>>& Chain() {
    // Built on first use, with the PNG loader alone. Registration pushes to the front, so the PNG
    // loader stays last.
    static std::list<std::shared_ptr<TPixmapLoader>> chain{std::make_shared<PNGLoader>()};
    return chain;
}

} // namespace

void RegisterPixmapLoader(std::shared_ptr<TPixmapLoader> loader) {
    if (loader) Chain().push_front(std::move(loader));
}

void UnregisterPixmapLoader(const std::shared_ptr<TPixmapLoader>& loader) {
    // Compares pointers and removes every equal entry; an absent loader changes nothing.
    Chain().remove(loader);
}

PixmapPtr LoadPixmap(TStream& stream) {
    // Read once: every loader is asked over the same bytes, which were measured and cannot change under them.
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(stream, bytes)) return nullptr;
    {
        // A picture larger than a pixmap, or than its data can describe, is refused before any loader makes room
        // for it, in the order and the words of the image loader's own checks.
        const PicturePayload payload = MeasurePicturePayload(bytes.data(), bytes.size());
        // The pixmap limit is checked before the data measure, so a picture too large for both is
        // reported as too large for a pixmap.
        std::string why = PixmapSizeProblem(payload.format, payload.width, payload.height, true);
        if (why.empty()) why = PictureDataShortfall(payload, bytes.size(), payload.width, payload.height, true);
        if (!why.empty()) {
            DebugLog(why);
            return nullptr;
        }
    }
    // Every loader reads from this one in-memory copy. bytes outlives it, since both end with this
    // function.
    const StreamPtr held = CreateRamStream(bytes.data(), static_cast<int64_t>(bytes.size()), true, false);
    for (const auto& loader : Chain()) {
        // Rewinds the stream, so a loader starts at the beginning whatever the previous one
        // consumed.
        held->Seek(0);
        try {
            // The first non-null pixmap wins; the later loaders are not asked.
            if (PixmapPtr p = loader->LoadPixmap(*held)) return p;
        } catch (const TStreamReadException&) {
            // a loader that ran off the end did not recognise the picture: the next one is asked
        }
    }
    return nullptr;
}

PixmapPtr LoadPixmap(const std::string& url) {
    StreamPtr s = ReadStream(url);
    PixmapPtr p = s ? LoadPixmap(*s) : nullptr;
    if (!p) DebugLog("Could not load pixmap: " + url);
    return p;
}

PixmapPtr LoadPixmap(const BankPtr& bank) {
    StreamPtr s = CreateBankStream(bank);
    PixmapPtr p = s ? LoadPixmap(*s) : nullptr;
    if (!p) DebugLog("Could not load pixmap from a bank");
    return p;
}

// ---- passes ----

PixmapPtr MaskPixmap(const PixmapPtr& pixmap, int red, int green, int blue) {
    if (!pixmap) return nullptr;
    PixmapPtr out = CreatePixmap(pixmap->width, pixmap->height, PF_RGBA8888);
    if (!out) return nullptr;
    // Each channel is masked to 0..255 and packed as 0x00RRGGBB; for example, 255, 0, 255 gives
    // 0xff00ff.
    const uint32_t key = uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
    for (int y = 0; y < pixmap->height; ++y)
        for (int x = 0; x < pixmap->width; ++x) {
            // Alpha is dropped before the comparison, so a pixel matches the key whatever its
            // alpha. Every other pixel becomes opaque.
            uint32_t rgb = pixmap->ReadPixel(x, y) & 0xffffffu;
            out->WritePixel(x, y, rgb == key ? 0u : rgb | 0xff000000u);
        }
    return out;
}

PixmapPtr ResizePixmap(const PixmapPtr& pixmap, int width, int height) {
    if (!pixmap) return nullptr;
    PixmapPtr src = pixmap->format == PF_RGBA8888 ? pixmap : pixmap->Convert(PF_RGBA8888);
    PixmapPtr out = src ? CreatePixmap(width, height, PF_RGBA8888) : nullptr;
    if (!out) return nullptr;
    // CreatePixmap has already refused a width or height of 0 or less, so neither division is by
    // zero.
    const double sx = double(src->width) / width, sy = double(src->height) / height;
    for (int y = 0; y < height; ++y) {
        // Pixel centres map onto pixel centres; samples clamp at the edges.
        double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(src->height - 1));
        int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, src->height - 1);
        double ty = fy - y0;
        for (int x = 0; x < width; ++x) {
            double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(src->width - 1));
            // At the last column x1 equals x0, so the edge pixel is blended with itself.
            int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, src->width - 1);
            double tx = fx - x0;
            uint8_t* d = out->PixelPtr(x, y);
            for (int c = 0; c < 4; ++c) {
                double top = src->PixelPtr(x0, y0)[c] * (1 - tx) + src->PixelPtr(x1, y0)[c] * tx;
                double bottom = src->PixelPtr(x0, y1)[c] * (1 - tx) + src->PixelPtr(x1, y1)[c] * tx;
                // A weighted average of bytes stays within 0..255; rounding to nearest keeps flat
                // areas unchanged.
                d[c] = static_cast<uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

} // namespace platform
