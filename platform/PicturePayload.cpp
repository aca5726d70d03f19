#include "platform/PicturePayload.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

/// A file read the way the decoders read one held in memory: 0 past the end, and a skip of a negative count
/// goes to the end.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool AtEnd() const { return at >= size; }
    /// The byte i from the start, 0 past the end.
    unsigned At(std::size_t i) const { return i < size ? data[i] : 0u; }
    std::uint64_t Left() const { return at < size ? size - at : 0; }
    unsigned U8() { return at < size ? data[at++] : 0u; }
    unsigned Be16() {
        const unsigned hi = U8();
        return hi << 8 | U8();
    }
    unsigned Le16() {
        const unsigned lo = U8();
        return lo | U8() << 8;
    }
    std::uint32_t Be32() {
        const std::uint32_t hi = Be16();
        return hi << 16 | Be16();
    }
    std::uint32_t Le32() {
        const std::uint32_t lo = Le16();
        return lo | std::uint32_t{Le16()} << 16;
    }
    void Skip(std::int64_t n) { at = n < 0 ? size : at + static_cast<std::size_t>(std::min<std::uint64_t>(n, Left())); }
};

/// Where the decoder takes plain pixel data cut short, filling what is missing with zeros, a picture may have
/// up to twice what its bytes hold: a file that lost up to half of its pixels still loads. Compressed data get no
/// such margin: the best compression the figures assume is far beyond what real pictures reach, so a real file
/// cut short is still inside its figure, and a decoder that refuses data cut short needs none.
constexpr std::int64_t kCutShortMargin = 2;

bool Starts(const std::uint8_t* data, std::size_t size, std::size_t at, const char* text) {
    const std::size_t n = std::strlen(text);
    return size >= at + n && std::memcmp(data + at, text, n) == 0;
}

// ---- PNG: the image data chunks hold a deflate stream. A deflate symbol takes at least a bit and a copy at
// least two (its length and its distance), and a copy gives at most 258 bytes: no stream unpacks to more than
// 1032 times its size. Each row unpacks to a filter byte and its pixels' bits rounded up to a byte (an interlaced
// picture, in seven passes, to more). The decoder refuses a stream that ends before the last row.
//
// The decoder gives four bytes a pixel whatever the file's depth, and the caller copies them once more, while a
// picture of fewer than eight bits a pixel unpacks to far smaller rows: by those alone, a few KB of a one-bit picture
// would describe 8192 x 8192, half a gigabyte held. What decoding holds is what limits such a picture: up to
// kPngFreeDecodeBytes it is held to its own rows only; beyond, its rows count a byte a pixel at least, as an 8-bit
// grey picture's do, so each pixel is paid for as in the densest picture of eight bits or more.

constexpr std::int64_t kDeflateMostRatio = 1032;
constexpr std::int64_t kPngFreeDecodeBytes = std::int64_t{300} << 20;

/// The most pixels of a picture width wide whose rows of bits_per_pixel a pixel unpack from bytes of data.
std::int64_t PngMostPixels(std::int64_t width, std::uint64_t bytes, int bits_per_pixel) {
    const std::int64_t row = 1 + (width * bits_per_pixel + 7) / 8;
    return width * (static_cast<std::int64_t>(bytes) * kDeflateMostRatio / row);
}

/// The most memory the decoder and its caller hold at once to decode a PNG of width x height pixels of
/// bits_per_pixel in samples samples a pixel (a palette's index counts one) from bytes of image data. The decoder
/// gathers the data chunks (in a buffer that doubles), unpacks them into rows, each with its filter byte (an
/// interlaced picture's seven passes each in rows of their own), and reads the rows into a picture of a byte a
/// sample, one more for a transparent colour (an interlaced picture a pass at a time, each copied into the whole);
/// then it frees the rows, makes the picture four bytes a pixel (a palette's colours, or its samples copied), frees
/// the one before, and the caller copies that once more before it is freed. Each step frees what came before the
/// step before it.
std::int64_t PngDecodeBytes(std::int64_t width, std::int64_t height, int bits_per_pixel, int samples, bool interlaced,
                            std::uint64_t bytes) {
    std::int64_t rows = 0;
    if (!interlaced) {
        rows = height * (1 + (width * bits_per_pixel + 7) / 8);
    } else {
        constexpr int x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
        constexpr int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            const std::int64_t w = (width - x0[pass] + dx[pass] - 1) / dx[pass];
            const std::int64_t h = (height - y0[pass] + dy[pass] - 1) / dy[pass];
            if (w > 0 && h > 0) rows += h * (1 + (w * bits_per_pixel + 7) / 8);
        }
    }
    const std::int64_t pixels = width * height;
    const std::int64_t read = pixels * std::min(samples + 1, 4) * (interlaced ? 2 : 1);
    const std::int64_t data = 2 * static_cast<std::int64_t>(bytes);
    return std::max({data + rows, rows + read, read + 4 * pixels, 8 * pixels});
}

/// Whether the decoder takes a PNG header of these fields (its first chunk, of length bytes): the depths each colour
/// type has, compression and filter method 0, interlace method 0 or 1, and sides it can hold.
bool PngHeaderRead(std::uint32_t length, std::int64_t width, std::int64_t height, int depth, int colour,
                   int compression, int filter, int interlace) {
    const bool depth_known = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    const bool colour_known = colour == 0 || colour == 2 || colour == 4 || colour == 6 || (colour == 3 && depth != 16);
    constexpr std::int64_t kMostSide = std::int64_t{1} << 24;
    if (length != 13 || !depth_known || !colour_known || compression != 0 || filter != 0 || interlace > 1) return false;
    if (width > kMostSide || height > kMostSide || width == 0 || height == 0) return false;
    // The bytes of its unpacked picture must fit in 2^30, at a byte a sample (a palette index counts four).
    const std::int64_t samples = colour == 3 ? 4 : (colour & 2 ? 3 : 1) + (colour & 4 ? 1 : 0);
    return (std::int64_t{1} << 30) / width / samples >= height;
}

PicturePayload Png(Bytes in) {
    PicturePayload p;
    p.format = "PNG";
    in.at = 8;
    bool header = false, interlaced = false;
    int bits_per_pixel = 0, samples = 0;
    while (in.Left() >= 8) {
        const std::uint32_t length = in.Be32();
        const std::uint32_t type = in.Be32();
        const std::size_t start = in.at;
        const std::uint64_t held = std::min<std::uint64_t>(length, in.Left());
        // The header chunk comes first, after the marks of a phone's variant of the format (CgBI) if any.
        if (!header && type != 0x43674249u) {
            header = true;
            p.header_refused = true;
            if (type == 0x49484452u) { // IHDR
                p.width = in.Be32();
                p.height = in.Be32();
                const int depth = static_cast<int>(in.U8());
                const int colour = static_cast<int>(in.U8());
                const int compression = static_cast<int>(in.U8()), filter = static_cast<int>(in.U8());
                const int interlace = static_cast<int>(in.U8());
                p.header_refused =
                    !PngHeaderRead(length, p.width, p.height, depth, colour, compression, filter, interlace);
                const int channels = (colour & 2 ? 3 : 1) + (colour & 4 ? 1 : 0);
                samples = colour == 3 ? 1 : channels;
                bits_per_pixel = depth * samples;
                interlaced = interlace == 1;
            }
        }
        if (type == 0x49444154u) p.bytes += held; // IDAT
        if (type == 0x49454E44u) break;           // IEND
        in.at = start;
        in.Skip(static_cast<std::int64_t>(held) + 4); // the data and the check value
    }
    if (header && !p.header_refused) {
        p.most_pixels = PngMostPixels(p.width, p.bytes, bits_per_pixel);
        p.bits_per_pixel = bits_per_pixel;
        if (bits_per_pixel < 8) {
            p.decode_bytes = PngDecodeBytes(p.width, p.height, bits_per_pixel, samples, interlaced, p.bytes);
            if (p.decode_bytes > kPngFreeDecodeBytes) {
                p.pays_a_byte_a_pixel = true;
                p.most_pixels = std::min(p.most_pixels, PngMostPixels(p.width, p.bytes, 8));
            }
        }
    }
    return p;
}

// ---- JPEG: only the entropy-coded data after each scan header carries pixels; tables, comments and
// application segments do not. Every 8 x 8 block of every component takes at least one Huffman code (a bit)
// in the first scan that holds its DC value, and in a sequential frame an end of block too (two bits). A component
// sampled h x v of the largest factors H x V has h * v / (H * V) of the picture's pixels in its blocks, so the
// blocks take at least pixels / 64 * sum(h * v) / (H * V) bits: at most 512 pixels a byte for a progressive grey
// picture, 170 for three full components, 910 for the sparsest sampling the format allows.
//
// Each scan is another pass over the blocks of its components. The decoder ends a scan once it has read four zero
// bytes past its data (in each restart interval), so a pass goes no further than its data reach: one Huffman code
// and 14 more bits skip a run of up to 32767 blocks, so each bit of a scan's data, and of the four bytes it may
// read past them, moves the pass on by at most kScanBlocksPerBit blocks. However much data, the passes may visit
// at most kMostPasses times the picture's blocks (a valid picture of one scan for each coefficient takes 64).
// A block of a progressive AC refinement scan costs more than a visit: the decoder looks at every coefficient of the
// scan's band, even in an end-of-band run, so each kRefinedCoefficientsAVisit coefficients of the band count as
// another visit (measured against a visit of a first AC scan).
constexpr std::int64_t kScanBlocksPerBit = 32767 / 15 + 1;
constexpr std::int64_t kMostPasses = 64;
constexpr std::int64_t kScanBytesPastData = 4;
constexpr std::int64_t kRefinedCoefficientsAVisit = 21;

/// The scan data from at (just after a scan header) up to the marker that ends the scan, whose position it
/// returns. Stuffed zeros and restart markers belong to the scan.
struct JpegScanData {
    std::size_t end = 0;
    std::uint64_t bytes = 0, restarts = 0;
};

JpegScanData JpegScan(const std::uint8_t* data, std::size_t size, std::size_t at) {
    JpegScanData scan;
    while (at < size) {
        if (data[at] != 0xFF) {
            ++scan.bytes;
            ++at;
            continue;
        }
        std::size_t next = at + 1;
        while (next < size && data[next] == 0xFF) // fill bytes
            ++next;
        if (next >= size) {
            at = size;
            break;
        }
        const unsigned m = data[next];
        if (m != 0x00 && (m < 0xD0 || m > 0xD7)) break;
        scan.bytes += 2;
        scan.restarts += m != 0x00;
        at = next + 1;
    }
    scan.end = at;
    return scan;
}

/// The frame the decoder reads (the first of its kinds) and the passes its scans make.
struct JpegFrame {
    struct Component {
        unsigned id;
        int h, v;
    };
    bool read = false, progressive = false;
    int sampled = 0, h_max = 0, v_max = 0;
    std::vector<Component> components;

    void Read(PicturePayload& p, const std::uint8_t* header, std::size_t size, bool is_progressive) {
        const Bytes head{header, size};
        read = true;
        progressive = is_progressive;
        p.height = head.At(3) << 8 | head.At(4);
        p.width = head.At(5) << 8 | head.At(6);
        for (unsigned c = 0, n = head.At(7); c < n; ++c) {
            const unsigned hv = head.At(9 + 3 * std::size_t{c});
            const int h = static_cast<int>(hv >> 4), v = static_cast<int>(hv & 15);
            if (h == 0 || v == 0) {
                sampled = 0;
                return;
            }
            sampled += h * v;
            h_max = std::max(h_max, h);
            v_max = std::max(v_max, v);
            components.push_back({head.At(8 + 3 * std::size_t{c}), h, v});
        }
    }
    /// The blocks of one component: a scan of it alone visits these.
    std::int64_t BlocksOf(const PicturePayload& p, const Component& c) const {
        const std::int64_t x = (p.width * c.h + h_max - 1) / h_max, y = (p.height * c.v + v_max - 1) / v_max;
        return ((x + 7) / 8) * ((y + 7) / 8);
    }
    /// The blocks a scan of the components whose ids follow at header visits: of one component its own blocks, of
    /// several whole units of h_max x v_max blocks' worth of pixels.
    std::int64_t ScanBlocks(const PicturePayload& p, const std::uint8_t* header, std::size_t size) const {
        const Bytes head{header, size};
        if (sampled == 0) return 0;
        const unsigned n = std::min(head.At(2), 4u);
        const std::int64_t units =
            ((p.width + 8 * h_max - 1) / (8 * h_max)) * ((p.height + 8 * v_max - 1) / (8 * v_max));
        std::int64_t blocks = 0;
        for (unsigned k = 0; k < n; ++k)
            for (const Component& c : components)
                if (c.id == head.At(3 + 2 * std::size_t{k})) {
                    blocks += n == 1 ? BlocksOf(p, c) : units * c.h * c.v;
                    break;
                }
        return blocks;
    }
    /// The band of coefficients a progressive AC refinement scan whose header is at header refines; 0 for any
    /// other scan.
    std::int64_t RefinedBand(const std::uint8_t* header, std::size_t size) const {
        const Bytes head{header, size};
        const std::size_t band = 3 + 2 * std::size_t{head.At(2)};
        const unsigned start = head.At(band), end = head.At(band + 1), high = head.At(band + 2) >> 4;
        if (!progressive || start == 0 || high == 0 || end < start) return 0;
        return end - start + 1;
    }
};

/// Adds a scan's pass to p: the blocks it visits, as far as its data reach, and what its refined band costs.
void CountJpegScan(PicturePayload& p, std::int64_t blocks, std::int64_t refined_band, const JpegScanData& scan) {
    const auto bits = static_cast<std::int64_t>(scan.bytes + kScanBytesPastData * (1 + scan.restarts)) * 8;
    const std::int64_t visits = std::min(blocks, bits * kScanBlocksPerBit);
    p.bytes += scan.bytes;
    ++p.scans;
    p.scan_blocks += visits + visits * refined_band / kRefinedCoefficientsAVisit;
}

/// Walks the segments of a JPEG from its start marker, reading the frame and counting each scan.
void JpegSegments(const std::uint8_t* data, std::size_t size, PicturePayload& p, JpegFrame& frame) {
    std::size_t at = 0;
    while (at < size && data[at] == 0xFF)
        ++at;
    ++at; // the start marker
    const Bytes bytes{data, size};
    while (at < size) {
        if (data[at] != 0xFF) { // stray bytes between segments carry nothing
            ++at;
            continue;
        }
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size) break;
        const unsigned m = data[at++];
        if (m == 0xD9) break; // the end of the image
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;
        const std::size_t length = std::max<std::size_t>(bytes.At(at) << 8 | bytes.At(at + 1), 2);
        if (!frame.read && m >= 0xC0 && m <= 0xC2) frame.Read(p, data + at, size - at, m == 0xC2);
        if (m != 0xDA) {
            at += length;
            continue;
        }
        const std::int64_t blocks = frame.ScanBlocks(p, data + at, size - at);
        const JpegScanData scan = JpegScan(data, size, std::min(at + length, size));
        CountJpegScan(p, blocks, frame.RefinedBand(data + at, size - at), scan);
        at = scan.end;
    }
}

PicturePayload Jpeg(const std::uint8_t* data, std::size_t size) {
    PicturePayload p;
    p.format = "JPEG";
    JpegFrame frame;
    JpegSegments(data, size, p, frame);
    p.header_refused = frame.read && frame.sampled == 0; // no components, or one sampled 0 times
    if (!frame.read || p.header_refused) return p;
    const std::int64_t bits = static_cast<std::int64_t>(p.bytes) * 8;
    const std::int64_t bits_a_block = frame.progressive ? 1 : 2;
    p.most_pixels = bits * 64 * frame.h_max * frame.v_max / (frame.sampled * bits_a_block);
    std::int64_t picture_blocks = 0;
    for (const JpegFrame::Component& c : frame.components)
        picture_blocks += frame.BlocksOf(p, c);
    p.most_scan_blocks = picture_blocks * kMostPasses;
    return p;
}

// ---- GIF: only the first image is decoded, into a buffer of the screen's size, which the decoder fills first (the
// image must lie inside the screen): the data describe the image only. After each clear code every code adds a
// table entry one pixel longer than the code before it, a code can name only entries its code size reaches, the
// size grows by a bit as the table passes each power of two up to 12 bits, and the decoder refuses a table past
// 8192 entries. The most a cycle from one clear code to the next can describe, from the best starting code size
// (1), is 25,143,299 pixels in 94,218 bits: at most 2135 pixels a byte.
//
// The screen costs memory, not decoding: before it reads the image, the decoder makes the picture and the background
// it composes frames over, four bytes a screen pixel each, and a byte a pixel marking what the frame drew (nine bytes
// a pixel, 576 MiB for 8192 x 8192, and the caller copies the picture once more). That is what a first image covering
// the screen costs, so the screen is held to the same figure as such an image: a screen beyond 4096 x 4096 (144 MiB in
// the decoder) must have codes that could describe an image of its size. Comments, other frames and gaps pay for
// nothing, as everywhere here: a file of a few hundred bytes, or a few KB of anything but codes, buys at most
// 4096 x 4096, and every screen pixel past that is paid for by a byte of codes per 2135.

constexpr std::int64_t kGifMostPixelsPerByte = 2135;
constexpr std::int64_t kGifFreeScreenPixels = std::int64_t{4096} * 4096;

PicturePayload Gif(Bytes in) {
    PicturePayload p;
    p.format = "GIF";
    in.at = 6;
    p.width = in.Le16();
    p.height = in.Le16();
    const unsigned flags = in.U8();
    in.Skip(2);
    if (flags & 0x80) in.Skip(3 * (2 << (flags & 7)));
    for (bool image = false; !image && !in.AtEnd();) {
        const unsigned tag = in.U8();
        if (tag == 0x2C) { // the image descriptor, its colours, its code size and its code blocks
            in.Skip(4);
            p.image_width = in.Le16();
            p.image_height = in.Le16();
            const unsigned local = in.U8();
            if (local & 0x80) in.Skip(3 * (2 << (local & 7)));
            in.U8();
            for (unsigned len = in.U8(); len != 0; len = in.U8()) {
                p.bytes += std::min<std::uint64_t>(len, in.Left());
                in.Skip(len);
            }
            image = true;
        } else if (tag == 0x21) { // an extension, read as the decoder reads it
            if (in.U8() == 0xF9) {
                const unsigned len = in.U8();
                in.Skip(len == 4 ? 4 : len);
                if (len != 4) continue;
            }
            for (unsigned len = in.U8(); len != 0; len = in.U8())
                in.Skip(len);
        } else {
            break; // the end of the stream, or damage
        }
    }
    p.most_pixels = static_cast<std::int64_t>(p.bytes) * kGifMostPixelsPerByte;
    p.most_screen_pixels = std::max(kGifFreeScreenPixels, p.most_pixels);
    return p;
}

// ---- The uncompressed and run-length formats: what follows the header, palette and tables.

/// BMP rows of w * bits pixel bits, each padded to four bytes; the decoder reads no compressed BMP, and zeros past
/// the end of the data.
PicturePayload Bmp(Bytes in) {
    PicturePayload p;
    p.format = "BMP";
    in.at = 10;
    const std::uint32_t offset = in.Le32();
    const std::uint32_t header = in.Le32();
    unsigned bits = 0;
    if (header == 12) {
        p.width = in.Le16();
        p.height = in.Le16();
        in.Le16();
        bits = in.Le16();
    } else {
        p.width = static_cast<std::int32_t>(in.Le32());
        p.height = std::llabs(static_cast<std::int32_t>(in.Le32())); // negative for rows top-down
        in.Le16();
        bits = in.Le16();
    }
    p.bytes = offset < in.size ? in.size - offset : 0;
    const std::int64_t row = (p.width * bits + 31) / 32 * 4;
    if (row > 0) p.most_pixels = p.width * (static_cast<std::int64_t>(p.bytes) * kCutShortMargin / row);
    return p;
}

/// TGA pixels of 1 to 4 bytes, plain or in runs of up to 128 pixels behind a count byte; the decoder reads zeros
/// past the end of the data.
PicturePayload Tga(Bytes in) {
    PicturePayload p;
    p.format = "TGA";
    const unsigned id_length = in.U8();
    const bool indexed = in.U8() != 0;
    const unsigned type = in.U8();
    const unsigned palette_start = in.Le16();
    const unsigned palette_length = in.Le16();
    const unsigned palette_bits = in.U8();
    in.Skip(4);
    p.width = in.Le16();
    p.height = in.Le16();
    const unsigned bits = in.U8();
    auto bytes_of = [](unsigned b, bool grey) -> std::int64_t {
        if (b == 15 || (b == 16 && !grey)) return 2;
        return b / 8;
    };
    std::int64_t pixel_bytes = indexed ? (bits == 8 ? 1 : 2) : bytes_of(bits, type % 8 == 3);
    std::int64_t start = 18 + id_length;
    if (indexed) start += palette_start + static_cast<std::int64_t>(palette_length) * bytes_of(palette_bits, false);
    p.bytes = static_cast<std::uint64_t>(start) < in.size ? in.size - static_cast<std::size_t>(start) : 0;
    const auto bytes = static_cast<std::int64_t>(p.bytes);
    if (pixel_bytes > 0)
        p.most_pixels = type >= 8 ? bytes * 128 / (1 + pixel_bytes) : bytes * kCutShortMargin / pixel_bytes;
    return p;
}

/// PSD channels one after the other, up to four of them decoded, plain or packed in runs of up to 128 samples
/// behind a count byte, after the row sizes. The decoder reads zeros past the end of the data.
PicturePayload Psd(Bytes in) {
    PicturePayload p;
    p.format = "PSD";
    in.at = 12;
    const unsigned channels = in.Be16();
    const std::int32_t h = static_cast<std::int32_t>(in.Be32());
    const std::int32_t w = static_cast<std::int32_t>(in.Be32());
    const unsigned depth = in.Be16();
    in.Be16();
    for (int k = 0; k < 3; ++k) // the mode data, the image resources, the reserved data
        in.Skip(static_cast<std::int32_t>(in.Be32()));
    const unsigned compression = in.Be16();
    if (h <= 0 || w <= 0) return p;
    p.width = w;
    p.height = h;
    if (compression == 1) in.Skip(static_cast<std::int64_t>(h) * channels * 2);
    p.bytes = in.Left();
    // A picture of no channels reads nothing, which no real picture does: it must still bring data for one.
    const std::int64_t planes = std::clamp<std::int64_t>(channels, 1, 4);
    const auto bytes = static_cast<std::int64_t>(p.bytes);
    p.most_pixels = compression == 1 ? bytes * 64 / planes : bytes * kCutShortMargin / (planes * (depth == 16 ? 2 : 1));
    return p;
}

/// PIC rows, each of one or more packets: a row takes at least a count and a value (two bytes, up to 255
/// pixels), and a row wider than 255 pixels at least four (a long run's marker, 16-bit count and value). The
/// decoder refuses data that end early.
PicturePayload Pic(Bytes in) {
    PicturePayload p;
    p.format = "PIC";
    in.at = 92;
    p.width = in.Be16();
    p.height = in.Be16();
    in.Skip(8);
    for (int packets = 0; packets < 10; ++packets) {
        const unsigned chained = in.U8();
        in.Skip(3);
        if (!chained) break;
    }
    p.bytes = in.Left();
    if (p.width > 0) p.most_pixels = p.width * (static_cast<std::int64_t>(p.bytes) / (p.width <= 255 ? 2 : 4));
    return p;
}

/// Binary PNM samples of one byte (two above a largest value of 255), one or three to a pixel; the decoder reads
/// as many as are there and leaves the rest 0. The header is read as the decoder reads it.
PicturePayload Pnm(Bytes in) {
    PicturePayload p;
    p.format = "PNM";
    const std::int64_t channels = in.data[1] == '6' ? 3 : 1;
    in.at = 2;
    int c = static_cast<char>(in.U8());
    auto space = [](int ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; };
    auto skip_space = [&] {
        for (;;) {
            while (!in.AtEnd() && space(c))
                c = static_cast<char>(in.U8());
            if (in.AtEnd() || c != '#') return;
            while (!in.AtEnd() && c != '\n' && c != '\r')
                c = static_cast<char>(in.U8());
        }
    };
    auto number = [&] {
        std::int64_t value = 0;
        while (!in.AtEnd() && c >= '0' && c <= '9') {
            value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{1} << 40);
            c = static_cast<char>(in.U8());
        }
        return value;
    };
    skip_space();
    p.width = number();
    skip_space();
    p.height = number();
    skip_space();
    const std::int64_t largest = number();
    p.bytes = in.Left();
    p.most_pixels = static_cast<std::int64_t>(p.bytes) * kCutShortMargin / (channels * (largest > 255 ? 2 : 1));
    return p;
}

/// Radiance rows of four-byte pixels; a row of 8 to 32767 pixels may instead come as four runs-coded channels
/// behind a four-byte mark, each run at most 127 samples in two bytes. The decoder reads the whole picture as
/// plain pixels when the first row has no mark; rows of runs cut short are refused before it runs (it would read
/// them for ever). Plain pixels get no margin: where they are cut short, the decoder repeats the last pixel read.
PicturePayload Hdr(Bytes in) {
    PicturePayload p;
    p.format = "HDR";
    // A line as the decoder reads it: up to the newline, cut at 1023 characters.
    auto line = [&in] {
        std::string text;
        int c = static_cast<char>(in.U8());
        while (!in.AtEnd() && c != '\n') {
            text += static_cast<char>(c);
            if (text.size() == 1023) {
                while (!in.AtEnd() && in.U8() != '\n') {
                }
                break;
            }
            c = static_cast<char>(in.U8());
        }
        return text;
    };
    line(); // the signature
    while (!line().empty()) {
    }
    const std::string size = line();
    const char* token = size.c_str();
    if (std::strncmp(token, "-Y ", 3) != 0) return p;
    char* end = nullptr;
    p.height = std::strtol(token + 3, &end, 10);
    while (*end == ' ')
        ++end;
    if (std::strncmp(end, "+X ", 3) != 0) return p;
    p.width = std::strtol(end + 3, nullptr, 10);
    p.bytes = in.Left();
    const auto bytes = static_cast<std::int64_t>(p.bytes);
    Bytes first = in;
    const bool runs = p.width >= 8 && p.width < 32768 && first.U8() == 2 && first.U8() == 2 && !(first.U8() & 0x80);
    if (runs)
        p.most_pixels = p.width * (bytes / (4 + 8 * ((p.width + 126) / 127)));
    else
        p.most_pixels = bytes / 4;
    return p;
}

/// The decoder's test for a TGA header, the format it tries last for lack of a signature.
bool LooksLikeTga(Bytes in) {
    in.U8();
    const unsigned colour_map = in.U8();
    if (colour_map > 1) return false;
    const unsigned type = in.U8();
    if (colour_map == 1) {
        if (type != 1 && type != 9) return false;
        in.Skip(4);
        const unsigned entry = in.U8();
        if (entry != 8 && entry != 15 && entry != 16 && entry != 24 && entry != 32) return false;
        in.Skip(4);
    } else {
        if (type != 2 && type != 3 && type != 10 && type != 11) return false;
        in.Skip(9);
    }
    if (in.Le16() < 1 || in.Le16() < 1) return false;
    const unsigned bits = in.U8();
    if (colour_map == 1 && bits != 8 && bits != 16) return false;
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

PicturePayload MeasurePicturePayload(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return {};
    const Bytes in{data, size};
    // The formats in the order the decoder tries them.
    if (Starts(data, size, 0, "\x89PNG\r\n\x1A\n")) return Png(in);
    if (Starts(data, size, 0, "BM")) {
        Bytes header = in;
        header.at = 14;
        const std::uint32_t length = header.Le32();
        if (length == 12 || length == 40 || length == 56 || length == 108 || length == 124) return Bmp(in);
    }
    if (Starts(data, size, 0, "GIF87a") || Starts(data, size, 0, "GIF89a")) return Gif(in);
    if (Starts(data, size, 0, "8BPS")) return Psd(in);
    if (Starts(data, size, 0, "\x53\x80\xF6\x34") && Starts(data, size, 88, "PICT")) return Pic(in);
    std::size_t fill = 0;
    while (fill < size && data[fill] == 0xFF)
        ++fill;
    if (fill > 0 && fill < size && data[fill] == 0xD8) return Jpeg(data, size);
    if (size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) return Pnm(in);
    if (Starts(data, size, 0, "#?RADIANCE\n") || Starts(data, size, 0, "#?RGBE\n")) return Hdr(in);
    if (LooksLikeTga(in)) return Tga(in);
    return {};
}

std::string PictureSizeRefused(std::int64_t width, std::int64_t height, const std::string& reason, bool capital) {
    std::string text = std::string(capital ? "P" : "p") + "icture size " + std::to_string(width) + " x " +
                       std::to_string(height) + " refused";
    return reason.empty() ? text : text + ": " + reason;
}

std::string NoPixels(const PicturePayload& p, std::size_t size) {
    std::string text = std::string("the ") + (*p.format ? std::string(p.format) + " " : "") + "picture has no pixels";
    // The GIF screen descriptor: the signature, the screen's size, its flags, background and aspect bytes.
    if (std::strcmp(p.format, "GIF") == 0 && size < 13) text += ": its file ends in its screen descriptor";
    return text;
}

std::string LargerThanHeld(const char* format, const char* place, std::int64_t most_side, std::int64_t most_pixels) {
    return std::string("the ") + (format && *format ? std::string(format) + " " : "") + "picture is larger than " +
           place + " holds (at most " + std::to_string(most_side) + " pixels a side and " +
           std::to_string(most_pixels) + " in all)";
}

std::string PictureDataShortfall(const std::uint8_t* data, std::size_t size, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return "";
    return PictureDataShortfall(MeasurePicturePayload(data, size), size, width, height);
}

std::string PictureDataShortfall(const PicturePayload& p, std::size_t size, std::int64_t width, std::int64_t height,
                                 bool capital) {
    if (width <= 0 || height <= 0 || p.header_refused) return "";
    const bool measured = *p.format != '\0';
    const std::uint64_t bytes = measured ? p.bytes : size;
    const std::int64_t most = measured ? p.most_pixels : static_cast<std::int64_t>(bytes) * PIXELS_PER_PICTURE_BYTE;
    // What the data must describe: a GIF's first image, when it has one (the rest of its screen is a fill).
    const bool image = p.image_width >= 0;
    const std::int64_t w = image ? p.image_width : width, h = image ? p.image_height : height;
    if (image && (w == 0 || h == 0)) {
        return PictureSizeRefused(
            width, height, "its first image has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")",
            capital);
    }
    if (w > 0 && h > 0 && w > most / h) {
        std::string part;
        if (w != width || h != height)
            part = ", fewer than its first image's " + std::to_string(w) + " x " + std::to_string(h);
        if (p.pays_a_byte_a_pixel) {
            // Named with the depth and what decoding would hold: the reason such a picture pays for more.
            part += ": a PNG of " + std::to_string(p.bits_per_pixel) + " bit" + (p.bits_per_pixel == 1 ? "" : "s") +
                    " a pixel whose decoding holds " + std::to_string((p.decode_bytes + (1 << 20) - 1) >> 20) +
                    " MiB, more than " + std::to_string(kPngFreeDecodeBytes >> 20) + ", pays for a byte a pixel";
        }
        return PictureSizeRefused(width, height,
                                  std::to_string(bytes) + " bytes of " +
                                      (measured ? std::string(p.format) + " picture " : "") + "data allow at most " +
                                      std::to_string(most) + " pixels" + part,
                                  capital);
    }
    if (p.most_screen_pixels >= 0 && width * height > p.most_screen_pixels) {
        return PictureSizeRefused(width, height,
                                  std::to_string(bytes) + " bytes of " + p.format +
                                      " picture data allow a screen of at most " +
                                      std::to_string(p.most_screen_pixels) + " pixels",
                                  capital);
    }
    if (p.scan_blocks > p.most_scan_blocks) {
        return PictureSizeRefused(width, height,
                                  std::to_string(p.scans) + " JPEG scans visit " + std::to_string(p.scan_blocks) +
                                      " blocks as far as their data reach, more than " + std::to_string(kMostPasses) +
                                      " passes over the picture's " + std::to_string(p.most_scan_blocks / kMostPasses) +
                                      " blocks",
                                  capital);
    }
    return "";
}

bool PngChunksFit(const std::uint8_t* data, std::size_t size) {
    if (!data || !Starts(data, size, 0, "\x89PNG\r\n\x1A\n")) return true;
    std::size_t at = 8;
    while (size - at >= 8) {
        Bytes chunk{data, size, at};
        const std::uint32_t length = chunk.Be32();
        // The length field holds 31 bits.
        if (length > 0x7fffffffu || std::size_t{length} > size - at - 8) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        at += 8 + std::size_t{length};
        at += std::min<std::size_t>(4, size - at); // the check value, when it is there
    }
    return true;
}

} // namespace platform
