#include "engine/geometry/TextureImage.h"
#include "engine/readers/File.h"
#include "platform/PicturePayload.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr unsigned int CUBE_POSITIVE_X = 0x8515;
constexpr unsigned int CUBE_NEGATIVE_X = 0x8516;
constexpr unsigned int CUBE_POSITIVE_Y = 0x8517;
constexpr unsigned int CUBE_NEGATIVE_Y = 0x8518;
constexpr unsigned int CUBE_POSITIVE_Z = 0x8519;
constexpr unsigned int CUBE_NEGATIVE_Z = 0x851A;
} // namespace

template <typename Bytes> bool ReadWholeFile(const std::string& path, Bytes& out, std::string& error) {
    File* file = File::ReadFile(path);
    if (!file) {
        error = "cannot open";
        return false;
    }
    const File::WholeRead read = file->ReadWhole(out, MAX_TEXTURE_FILE_BYTES);
    file->CloseFile();
    if (read == File::WholeRead::too_large) error = "file too large";
    if (read == File::WholeRead::failed) error = "cannot read";
    return read == File::WholeRead::read;
}

template bool ReadWholeFile(const std::string&, FileBuffer&, std::string&);
template bool ReadWholeFile(const std::string&, std::vector<unsigned char>&, std::string&);

namespace {

const unsigned char kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

std::uint32_t PngChunkLength(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
           std::uint32_t{at[3]};
}

/// What is wrong with a PNG's chunk list for the decoder, or "" when nothing is. The decoder makes room for what a
/// chunk claims before reading it, so a chunk must fit the bytes; it does not need the last check value.
std::string PngChunksProblem(const unsigned char* data, std::size_t size) {
    return platform::PngChunksFit(data, size) ? "" : "a PNG chunk runs past the end of the data";
}

/// The decoder's byte reader, as it reads a file held in memory: 0 past the end, and a skip of a negative count
/// goes to the end.
struct DecoderBytes {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
    unsigned Byte() { return at < size ? data[at++] : 0u; }
    unsigned Big16() {
        const unsigned hi = Byte();
        return (hi << 8) + Byte();
    }
    std::uint32_t Big32() {
        const std::uint32_t hi = Big16();
        return (hi << 16) + Big16();
    }
    void Skip(int n) { at = n < 0 ? size : at + std::min<std::size_t>(static_cast<std::size_t>(n), size - at); }
};

/// Reads one PSD channel of count samples as the decoder reads it, giving each sample to put(index, value). False
/// when the decoder refuses the channel's runs.
template <typename Put>
bool PsdChannel(DecoderBytes& in, unsigned compression, unsigned depth, std::size_t count, Put put) {
    if (compression == 0) {
        for (std::size_t i = 0; i < count; ++i)
            put(i, depth == 16 ? in.Big16() >> 8 : in.Byte());
        return true;
    }
    std::size_t done = 0;
    while (done < count) {
        unsigned len = in.Byte();
        if (len == 128) continue;
        if (len < 128) {
            if (len + 1 > count - done) return false;
            for (unsigned k = 0; k <= len; ++k)
                put(done++, in.Byte());
        } else {
            len = 257 - len;
            if (len > count - done) return false;
            const unsigned value = in.Byte();
            for (unsigned k = 0; k < len; ++k)
                put(done++, value);
        }
    }
    return true;
}

/// True when a PSD picture's colours fit the white matte the decoder removes. With four or more channels it
/// divides each colour c by its alpha a (for 0 < a < 255) as 255 - (255 - c) * 255 / a and converts the result to
/// a byte: for c < 255 - a the result is below -1, which no byte holds. Such a file cannot come from a picture
/// over white; the channels are read here exactly as the decoder reads them. Pictures too large for the size
/// checks that follow are left to those.
bool PsdMatteFits(const unsigned char* data, std::size_t size) {
    DecoderBytes in{data, size};
    if (in.Big32() != 0x38425053u || in.Big16() != 1) return true;
    in.Skip(6);
    const unsigned channels = in.Big16();
    const int h = static_cast<int>(in.Big32());
    const int w = static_cast<int>(in.Big32());
    const unsigned depth = in.Big16();
    if (channels < 4 || channels > 16 || w <= 0 || h <= 0 || (depth != 8 && depth != 16) || in.Big16() != 3) {
        return true; // refused by the decoder, or no matte to remove
    }
    if (!PictureSizeProblem(data, size, w, h).empty()) return true;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (int k = 0; k < 3; ++k) // the mode data, the image resources, the reserved data
        in.Skip(static_cast<int>(in.Big32()));
    const unsigned compression = in.Big16();
    if (compression > 1) return true;
    if (compression == 1) in.Skip(h * static_cast<int>(channels) * 2); // the row sizes
    // The alpha channel comes last: it is read first, on its own, and the colours are then compared with it as
    // they come, so that one byte a pixel is held rather than four.
    const std::size_t colours = in.at;
    auto skip = [](std::size_t, unsigned) {};
    for (int channel = 0; channel < 3; ++channel)
        if (!PsdChannel(in, compression, depth, count, skip)) return true; // the decoder refuses the runs
    std::vector<unsigned char> alpha(count);
    if (!PsdChannel(in, compression, depth, count,
                    [&alpha](std::size_t i, unsigned v) { alpha[i] = static_cast<unsigned char>(v); })) {
        return true;
    }
    in.at = colours;
    bool fits = true;
    for (int channel = 0; channel < 3; ++channel)
        PsdChannel(in, compression, depth, count, [&](std::size_t i, unsigned v) {
            const unsigned a = alpha[i];
            if (a != 0 && a != 255 && (v & 255) + a < 255) fits = false;
        });
    return fits;
}

/// What is wrong with a PNM header for the decoder, or "" when nothing is: it reads the three numbers (width,
/// height, largest value) into an int without a bound, and it converts a 16-bit picture to four channels as if it
/// had 8 bits, writing past its buffer. The header is read here exactly as the decoder reads it.
std::string PnmHeaderProblem(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return "";
    std::size_t at = 2;
    int c = 0;
    auto next = [&] { c = at < size ? data[at++] : 0; };
    auto at_end = [&] { return at >= size; };
    auto space = [](int ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
    auto skip_space = [&] {
        for (;;) {
            while (!at_end() && space(c))
                next();
            if (at_end() || c != '#') return;
            while (!at_end() && c != '\n' && c != '\r') // a comment runs to the end of its line
                next();
        }
    };
    long long value = 0;
    auto number = [&] {
        value = 0;
        while (!at_end() && c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > INT_MAX) return false;
            next();
        }
        return true;
    };
    next();
    for (int k = 0; k < 3; ++k) {
        skip_space();
        if (!number()) return "a PNM header number is too long";
    }
    if (value > 255) return "a PNM picture of 16 bits is not read";
    return "";
}

/// A JPEG's Huffman tables list at most 256 codes each: the decoder builds a table of the listed codes' sizes in
/// room for 256 and takes the counts as they come. Every table of every table segment, found by walking the
/// segments (and the marked segments between scans), is checked the way the decoder reads it.
bool JpegHuffmanTablesFit(const unsigned char* data, std::size_t size) {
    // The start marker, after as many fill bytes as come.
    std::size_t i = 0;
    while (i < size && data[i] == 0xFF)
        ++i;
    if (i == 0 || i >= size || data[i] != 0xD8) return true;
    ++i;
    auto byte = [&](std::size_t at) -> unsigned {
        return at < size ? data[at] : 0;
    }; // the decoder reads 0 past the end
    while (i + 1 < size) {
        const unsigned m = data[i + 1];
        // Outside a marker (scan data), fill bytes, stuffed zeros, restart and bare markers carry no length.
        if (data[i] != 0xFF || m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            i += 2;
            continue;
        }
        if (m == 0xD9) return true; // the end of the image
        const std::size_t length = byte(i + 2) << 8 | byte(i + 3);
        if (m == 0xC4) {
            long left = static_cast<long>(length) - 2;
            for (std::size_t at = i + 4; left > 0;) {
                long codes = 0;
                for (int k = 1; k <= 16; ++k)
                    codes += byte(at + static_cast<std::size_t>(k));
                if (codes > 256) return false;
                left -= 17 + codes;
                at += 17 + static_cast<std::size_t>(codes);
            }
        }
        i += 2 + std::max<std::size_t>(length, 2);
    }
    return true;
}

/// False when the data of a Radiance picture end inside a row in runs: past the end the decoder reads counts of 0,
/// each copying nothing, for ever. The rows are read exactly as the decoder reads them; a row of plain pixels
/// ends the walk, since the decoder reads the rest as plain pixels.
bool HdrRunsAdvance(const unsigned char* data, std::size_t size) {
    const platform::PicturePayload p = platform::MeasurePicturePayload(data, size);
    if (std::strcmp(p.format, "HDR") != 0 || p.width < 8 || p.width >= 32768) return true;
    const unsigned w = static_cast<unsigned>(p.width);
    DecoderBytes in{data, size, size - static_cast<std::size_t>(p.bytes)};
    for (std::int64_t y = 0; y < p.height; ++y) {
        const unsigned c1 = in.Byte(), c2 = in.Byte(), high = in.Byte();
        if (c1 != 2 || c2 != 2 || (high & 0x80)) return true;
        if ((high << 8 | in.Byte()) != w) return true; // refused by the decoder
        for (int channel = 0; channel < 4; ++channel)
            for (unsigned x = 0; x < w;) {
                unsigned count = in.Byte();
                if (count > 128) {
                    in.Byte();
                    count -= 128;
                } else if (count == 0) {
                    if (in.at >= size) return false;
                } else {
                    in.Skip(static_cast<int>(count));
                }
                if (count > w - x) return true; // refused by the decoder
                x += count;
            }
    }
    return true;
}

} // namespace

bool DropLeadingEmptyPngData(const unsigned char* data, std::size_t size, std::vector<unsigned char>& copy) {
    if (size < 8 || std::memcmp(data, kPngSignature, 8) != 0) return false;
    // The chunks before the first image data chunk that holds bytes, and the empty ones among them.
    std::vector<std::pair<std::size_t, std::size_t>> empty;
    std::size_t at = 8;
    while (size - at >= 12) {
        const std::uint32_t length = PngChunkLength(data + at);
        if (length > size - at - 12) break;
        const bool image_data = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        if (image_data && length > 0) break;
        if (image_data) empty.emplace_back(at, at + 12);
        at += 12 + static_cast<std::size_t>(length);
    }
    if (empty.empty()) return false;
    copy.clear();
    copy.reserve(size);
    std::size_t from = 0;
    for (const auto& [begin, end] : empty) {
        copy.insert(copy.end(), data + from, data + begin);
        from = end;
    }
    copy.insert(copy.end(), data + from, data + size);
    return true;
}

bool DecoderCanTake(const unsigned char* data, std::size_t size, std::string& why) {
    if (std::string problem = PngChunksProblem(data, size); !problem.empty()) {
        why = problem;
        return false;
    }
    if (std::string problem = PnmHeaderProblem(data, size); !problem.empty()) {
        why = problem;
        return false;
    }
    if (!JpegHuffmanTablesFit(data, size)) {
        why = "a JPEG Huffman table lists more than 256 codes";
        return false;
    }
    if (!PsdMatteFits(data, size)) {
        why = "a PSD picture's colours lie below its white matte";
        return false;
    }
    if (!HdrRunsAdvance(data, size)) {
        why = "the data end inside a Radiance row of runs";
        return false;
    }
    return true;
}

std::string PictureSizeProblem(const unsigned char* data, std::size_t size, int w, int h) {
    if (w <= 0 || h <= 0)
        return platform::PictureSizeRefused(w, h,
                                            platform::NoPixels(platform::MeasurePicturePayload(data, size), size));
    if (w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE || static_cast<long long>(w) * h > MAX_IMAGE_PIXELS) {
        const char* format = platform::MeasurePicturePayload(data, size).format;
        return platform::PictureSizeRefused(
            w, h, platform::LargerThanHeld(format, "a texture", MAX_IMAGE_SIDE, MAX_IMAGE_PIXELS));
    }
    return platform::PictureDataShortfall(data, size, w, h);
}

std::string DecoderFailure(const unsigned char* data, std::size_t size, const char* fallback) {
    // The decoder forgets the reasons its tests of other formats left once one format's test passes (see
    // geometry/stb_image.patch), so a reason here is the tried format's own.
    const char* why = stbi_failure_reason();
    if (why && *why) return why;
    const char* format = platform::MeasurePicturePayload(data, size).format;
    return *format ? std::string("damaged ") + format + " picture" : fallback;
}

std::string HeaderFailure(const unsigned char* data, std::size_t size, const char* fallback) {
    const char* format = platform::MeasurePicturePayload(data, size).format;
    // Where no format's reader takes a header, the decoder's last reason is its own ("unknown image type"); a JPEG's
    // reader alone answers for a JPEG (see geometry/stb_image.patch), so its reason is the format's, and a PNG's is
    // asked of its reader again.
    const char* why = stbi_failure_reason();
    if (!*format) return why && *why ? why : fallback;
    if (std::strcmp(format, "PNG") == 0 && size <= static_cast<std::size_t>(INT_MAX)) {
        // The 16-bit query reads a header with the PNG reader first, and the others stop at a PNG's signature
        // without a reason: the PNG reader's own is left.
        stbi_is_16_bit_from_memory(data, static_cast<int>(size));
        why = stbi_failure_reason();
    }
    std::string text = std::string("damaged or unsupported ") + format + " picture";
    if (why && *why && std::strcmp(why, "unknown image type") != 0) text += std::string(": ") + why;
    return text;
}

namespace {

/// DecodeImage for a picture at most max_width wide: a wider one is refused from its header, before anything is
/// decoded, with a reason that tells what a grid of bytes_per_point a point would take.
bool DecodeWithin(const unsigned char* data, std::size_t size, int max_width, int bytes_per_point, RgbaImage& out,
                  std::string& error) {
    if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        error = "no image data";
        return false;
    }
    int len = static_cast<int>(size);
    int w = 0, h = 0, comp = 0;
    // What the decoder would mishandle, and then the header's size, are checked before it allocates anything for
    // the picture.
    if (!DecoderCanTake(data, size, error)) return false;
    std::vector<unsigned char> trimmed;
    if (DropLeadingEmptyPngData(data, size, trimmed)) {
        data = trimmed.data();
        size = trimmed.size();
        len = static_cast<int>(size);
    }
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        error = HeaderFailure(data, size, "not an image");
        return false;
    }
    if (w > max_width) {
        const double mib = double(w + 1) * double(w + 1) * bytes_per_point / (1024.0 * 1024.0);
        error = std::to_string(w) + " pixels wide: its grid would take " + std::to_string(int(mib)) +
                " MiB, and heightmaps wider than " + std::to_string(max_width) + " are refused";
        return false;
    }
    if (std::string problem = PictureSizeProblem(data, size, w, h); !problem.empty()) {
        error = problem;
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) {
        error = DecoderFailure(data, size, "cannot decode");
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace

bool DecodeImage(const unsigned char* data, std::size_t size, RgbaImage& out, std::string& error) {
    return DecodeWithin(data, size, INT_MAX, 0, out, error);
}

int SampleAlpha(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0) return 4;
    int sx = static_cast<int>(image.width / std::sqrt(static_cast<double>(image.width)));
    int sy = static_cast<int>(image.height / std::sqrt(static_cast<double>(image.height)));
    long long samples = 0, clear = 0, opaque = 0;
    for (int i = 0; i < sy; ++i)
        for (int j = 0; j < sx; ++j) {
            int x = j * sx, y = i * sy;
            if (x >= image.width || y >= image.height) continue;
            unsigned char a = image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
            ++samples;
            if (a == 0) ++clear;
            if (a == 255) ++opaque;
        }
    if (samples == 0 || opaque == samples || clear == samples) return 4;
    return 2;
}

void AlphaFromBrightness(RgbaImage& image) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        int sum = image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2];
        image.pixels[i + 3] = static_cast<unsigned char>(sum * 0.3333333333333333);
    }
}

void MaskBlack(RgbaImage& image) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        if (image.pixels[i] == 0 && image.pixels[i + 1] == 0 && image.pixels[i + 2] == 0) image.pixels[i + 3] = 0;
}

bool FrameOrigins(int width, int height, int frame_w, int frame_h, int first_frame, int frame_count,
                  std::vector<std::pair<int, int>>& origins, std::string& error) {
    origins.clear();
    if (frame_w <= 0 || frame_h <= 0) {
        error = "frame size must be positive";
        return false;
    }
    if (frame_w > width || frame_h > height || width % frame_w != 0 || height % frame_h != 0) {
        error = "frame size " + std::to_string(frame_w) + " x " + std::to_string(frame_h) +
                " does not divide the picture of " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    if (first_frame < 0 || frame_count < 1) {
        error = "frame range refused";
        return false;
    }
    int per_row = width / frame_w;
    int rows = height / frame_h;
    int x = first_frame % per_row;
    int y = (first_frame / per_row) % rows;
    // Only the first frame's row wraps; later frames must still lie inside the picture.
    long long last_row = y + (static_cast<long long>(x) + frame_count - 1) / per_row;
    if (last_row >= rows) {
        error =
            std::to_string(frame_count) + " frames from frame " + std::to_string(first_frame) + " run past the picture";
        return false;
    }
    origins.reserve(frame_count);
    for (int i = 0; i < frame_count; ++i) {
        origins.emplace_back(x * frame_w, y * frame_h);
        if (++x == per_row) {
            x = 0;
            ++y;
        }
    }
    return true;
}

void CopyRect(const RgbaImage& image, int x, int y, int w, int h, std::vector<unsigned char>& out) {
    out.resize(static_cast<std::size_t>(w) * h * 4);
    std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    for (int row = 0; row < h; ++row) {
        const unsigned char* src = image.pixels.data() + (static_cast<std::size_t>(y + row) * image.width + x) * 4;
        std::memcpy(out.data() + row * row_bytes, src, row_bytes);
    }
}

int CubeStripFaceWidth(int strip_width) {
    return strip_width > 0 ? strip_width / 6 : 0;
}

unsigned int CubeStripTarget(int position) {
    static const unsigned int order[6] = {CUBE_NEGATIVE_X, CUBE_POSITIVE_Z, CUBE_POSITIVE_X,
                                          CUBE_NEGATIVE_Z, CUBE_POSITIVE_Y, CUBE_NEGATIVE_Y};
    return position >= 0 && position < 6 ? order[position] : 0;
}

unsigned int CubeFaceTarget(int cube_face) {
    // The last two differ from the strip order on purpose: face 4 is -Y and face 5 is +Y here.
    static const unsigned int order[6] = {CUBE_NEGATIVE_X, CUBE_POSITIVE_Z, CUBE_POSITIVE_X,
                                          CUBE_NEGATIVE_Z, CUBE_NEGATIVE_Y, CUBE_POSITIVE_Y};
    return cube_face >= 0 && cube_face < 6 ? order[cube_face] : 0;
}

bool DecodeHeightmap(const unsigned char* data, std::size_t size, int max_width, int bytes_per_point, RgbaImage& out,
                     std::string& error) {
    return DecodeWithin(data, size, max_width, bytes_per_point, out, error);
}
