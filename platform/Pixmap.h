#pragma once
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// Pixel formats of a pixmap.
enum PixelFormat { PF_I8 = 1, PF_A8 = 2, PF_BGR888 = 3, PF_RGB888 = 4, PF_BGRA8888 = 5, PF_RGBA8888 = 6 };

/// Bytes per pixel of a format (0 for an unknown one).
int BytesPerPixel(int format);

/// A picture in memory: rows top-down, each pitch bytes long.
class TPixmap {
public:
    int width = 0, height = 0, format = PF_RGBA8888, pitch = 0;
    std::vector<uint8_t> pixels;

    uint8_t* PixelPtr(int x, int y) {
        return pixels.data() + static_cast<size_t>(y) * pitch + x * BytesPerPixel(format);
    }
    const uint8_t* PixelPtr(int x, int y) const {
        return pixels.data() + static_cast<size_t>(y) * pitch + x * BytesPerPixel(format);
    }
    /// The pixel as 32-bit ARGB; 0 outside the picture.
    uint32_t ReadPixel(int x, int y) const;
    /// Stores a 32-bit ARGB value in the pixmap's own format; nothing happens outside the picture.
    void WritePixel(int x, int y, uint32_t argb);
    /// A copy in another format.
    std::shared_ptr<TPixmap> Convert(int newFormat) const;
    std::shared_ptr<TPixmap> Copy() const;
};

using PixmapPtr = std::shared_ptr<TPixmap>;

/// Largest picture file read whole, checked against the file's size before a byte of it is read. The engine's
/// texture readers share it.
inline constexpr std::size_t MAX_PICTURE_FILE_BYTES = std::size_t(512) << 20;

/// True for the sizes a pixmap can have: positive, at most 16384 a side and 2^26 pixels.
bool PixmapSizeFits(int64_t width, int64_t height);
/// "" for a positive width x height picture a pixmap can hold; otherwise why a picture of that format is refused
/// (PictureSizeRefused, LargerThanHeld). capital as for PictureSizeRefused.
std::string PixmapSizeProblem(const char* format, int64_t width, int64_t height, bool capital = false);

/// A zeroed pixmap; null for sizes that are not positive or too large, or an unknown format.
PixmapPtr CreatePixmap(int width, int height, int format = PF_RGBA8888, int align = 4);

/// One loader of the chain that LoadPixmap asks, newest first.
class TPixmapLoader {
public:
    virtual ~TPixmapLoader() = default;
    /// The picture in the stream (read from its position), or null so the next loader is asked.
    virtual PixmapPtr LoadPixmap(TStream& stream) = 0;
};

/// Puts a loader at the head of the chain. The platform's own PNG loader always stays last.
void RegisterPixmapLoader(std::shared_ptr<TPixmapLoader> loader);
/// Removes a registered loader (tests).
void UnregisterPixmapLoader(const std::shared_ptr<TPixmapLoader>& loader);

/// Offers the stream to each loader from its current position; null (with a debug-log line) when none reads it,
/// or when more than MAX_PICTURE_FILE_BYTES remain.
PixmapPtr LoadPixmap(TStream& stream);
PixmapPtr LoadPixmap(const std::string& url);
PixmapPtr LoadPixmap(const BankPtr& bank);

/// A new RGBA pixmap in which pixels of the key colour are transparent black and all others opaque.
PixmapPtr MaskPixmap(const PixmapPtr& pixmap, int red, int green, int blue);
/// A new RGBA pixmap of the given size, sampled bilinearly.
PixmapPtr ResizePixmap(const PixmapPtr& pixmap, int width, int height);
/// Writes a PNG file (compression 0-9); false, with a debug-log line, when it could not be written.
bool SavePixmapPNG(const PixmapPtr& pixmap, const std::string& url, int compression = 5);
/// The PNG file bytes of a pixmap (empty when it could not be encoded).
std::vector<uint8_t> EncodePNG(const TPixmap& pixmap, int compression = 5);
/// A PNG picture as an RGBA pixmap, or null.
PixmapPtr DecodePNG(const uint8_t* data, size_t size);

} // namespace platform
