#pragma once
// How much of an image file can carry its picture. A small file must not make a decoder fill hundreds of
// megabytes: each format has a best compression, and a picture larger than the bytes that carry its pixels could
// describe at that best is refused before anything is decoded. Comments, metadata, tables and gaps count for
// nothing, since any amount of them can be added to a file without adding a pixel.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// What a file's header declares and how much picture data follows it, read the way the decoders read it.
struct PicturePayload {
    /// "JPEG", "PNG", "BMP", "GIF", "PSD", "PIC", "PNM", "HDR" or "TGA"; empty for bytes of no such format.
    const char* format = "";
    /// The picture size the header declares (for a GIF, its screen: what the decoder fills).
    std::int64_t width = 0, height = 0;
    /// For a GIF, the size of its first image, the part of the screen its data describe: the rest of the screen
    /// costs the decoder a fill, not decoding. -1 for the other formats, and for a GIF with no image.
    std::int64_t image_width = -1, image_height = -1;
    /// For a GIF, the largest screen its data pay for (see the GIF measure); -1 for the other formats.
    std::int64_t most_screen_pixels = -1;
    /// The bytes that can carry pixels: a JPEG's entropy-coded scans, a PNG's image data chunks, a GIF's first
    /// image's code blocks, and for the other formats everything after the header, palette and tables.
    std::uint64_t bytes = 0;
    /// The most pixels those bytes can describe at the format's best compression, with a margin only where the
    /// decoder takes data cut short (see each format); for a PNG of fewer than 8 bits a pixel whose decoding would
    /// hold more than 300 MiB, no more than at a byte a pixel (pays_a_byte_a_pixel).
    std::int64_t most_pixels = 0;
    /// For a PNG: its bits a pixel (a palette's index counts its depth), and for fewer than 8, the most memory its
    /// decoding holds at once, in bytes, and whether that is more than 300 MiB.
    int bits_per_pixel = 0;
    std::int64_t decode_bytes = 0;
    bool pays_a_byte_a_pixel = false;
    /// True for a header the decoders refuse, from which no figure is made: a PNG whose header chunk is missing or
    /// holds fields they do not read, a JPEG frame without components or with one sampled 0 times. The decoder
    /// names why.
    bool header_refused = false;
    /// For a JPEG: its scans, the 8 x 8 blocks they make the decoder visit as far as each scan's data reach (each
    /// scan is another pass over the blocks of its components), and the most that many passes may visit.
    std::int64_t scans = 0;
    std::int64_t scan_blocks = 0;
    std::int64_t most_scan_blocks = 0;
};

/// Measures an image file held in memory.
PicturePayload MeasurePicturePayload(const std::uint8_t* data, std::size_t size);

/// Pixels each byte may stand for in a file of no format measured here, which some other decoder may know.
inline constexpr std::int64_t PIXELS_PER_PICTURE_BYTE = 4096;

/// "picture size W x H refused", then ": " and the reason when there is one: how every refusal of a picture's size
/// starts. capital: "Picture", to start a log line.
std::string PictureSizeRefused(std::int64_t width, std::int64_t height, const std::string& reason,
                               bool capital = false);

/// Why a picture whose header declares a side of 0 pixels is refused: "the GIF picture has no pixels", and where the
/// file ends inside the header the size was read from (the decoders read zeros past the end), that too.
std::string NoPixels(const PicturePayload& p, std::size_t size);

/// Why a picture is larger than the place it is loaded into holds: "the PNG picture is larger than a pixmap holds (at
/// most 16384 pixels a side and 67108864 in all)", the format left out where it is not known.
std::string LargerThanHeld(const char* format, const char* place, std::int64_t most_side, std::int64_t most_pixels);

/// "" when a width x height picture is in proportion to the file's picture data (for a GIF, its first image, which
/// must have pixels, is held to the data, and its screen beyond 4096 x 4096 too; for a PNG of fewer than 8 bits a
/// pixel whose decoding would hold more than 300 MiB, its pixels at a byte each at least), and for a JPEG when its
/// scans make no more decoding passes than a picture takes; otherwise why it is refused ("picture size W x H refused:
/// N bytes of FORMAT picture data allow at most M pixels", and for such a PNG its depth and what decoding would hold).
/// "" too for a header the decoders refuse: theirs is the reason.
std::string PictureDataShortfall(const std::uint8_t* data, std::size_t size, std::int64_t width, std::int64_t height);
/// The same for a file of size bytes already measured as p; capital as for PictureSizeRefused.
std::string PictureDataShortfall(const PicturePayload& p, std::size_t size, std::int64_t width, std::int64_t height,
                                 bool capital = false);

/// Whether the data of every chunk of a PNG up to its end chunk fit the bytes held: PNG decoders make room for what
/// a chunk claims before reading it, so a claim the file cannot back must be refused first. A missing check value
/// after the last chunk's data costs nothing (a decoder that reads it finds the file cut short). Bytes that are not
/// a PNG, and a file that ends between chunks, pass.
bool PngChunksFit(const std::uint8_t* data, std::size_t size);

} // namespace platform
