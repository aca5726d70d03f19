#pragma once
// Pixel work of texture loading that needs no GL: reading and decoding image files, the alpha rating, the
// alpha and mask passes, cutting frames and cube faces out of strips, and the cube-face target tables.
#include "platform/Pixmap.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

/// Decoded pixels: 8-bit RGBA, rows in the order the decoder delivers them (top row first).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

/// Largest file the texture readers read whole (the pixmap loader's), and the largest picture they decode.
inline constexpr std::size_t MAX_TEXTURE_FILE_BYTES = platform::MAX_PICTURE_FILE_BYTES;
inline constexpr int MAX_IMAGE_SIDE = 32768;
inline constexpr long long MAX_IMAGE_PIXELS = 1LL << 26;

/// "" when a w x h picture from these bytes has pixels, is within the caps above and in proportion to the file's
/// picture data (platform::PictureDataShortfall: a few hundred bytes padded with comments must not make the decoder
/// fill hundreds of megabytes); otherwise the reason, which names the picture's format.
std::string PictureSizeProblem(const unsigned char* data, std::size_t size, int w, int h);

/// Why the decoder failed on these bytes: its own reason, or, where the format it tried gives none, that the picture
/// of that format is damaged ("damaged JPEG picture"); fallback for bytes of no format the picture measure knows.
std::string DecoderFailure(const unsigned char* data, std::size_t size, const char* fallback);
/// Why the decoder refused the header of these bytes (stbi_info failed): for a format the picture measure knows, the
/// picture of that format is named, with the decoder's reason where it gives that format's own ("damaged or
/// unsupported JPEG picture: only 8-bit", "damaged or unsupported PNG picture: bad ctype"); otherwise as
/// DecoderFailure.
std::string HeaderFailure(const unsigned char* data, std::size_t size, const char* fallback);

/// Reads the whole file into out (FileBuffer, left uncleared before the read, or std::vector<unsigned char>).
/// False, with the reason in error, when it cannot be read or is too large.
template <typename Bytes> bool ReadWholeFile(const std::string& path, Bytes& out, std::string& error);

/// False, with the reason in why, for data the decoder would mishandle before finding them damaged: a PNG chunk
/// whose data run past the end of the bytes (the decoder makes room for what a chunk claims before reading it),
/// a PNM header number too long for an int, a 16-bit PNM picture (the decoder converts it as 8-bit, past its
/// buffer), a JPEG Huffman table of more than 256 codes (the decoder would write past its table), or data that
/// end inside a Radiance row in runs (the decoder would read counts of 0 for ever). Anything else passes.
bool DecoderCanTake(const unsigned char* data, std::size_t size, std::string& why);

/// Empty image data chunks of a PNG before its first one that holds bytes add nothing to the picture, but the
/// decoder would copy them into a buffer it has not made yet. When data has such chunks, copy gets the file
/// without them and the answer is true; otherwise copy is left alone.
bool DropLeadingEmptyPngData(const unsigned char* data, std::size_t size, std::vector<unsigned char>& copy);

/// Decodes an image file held in memory into four-channel RGBA. False, with the reason in error, when the
/// data are not an image the decoder knows, are damaged, or describe a picture too large to hold.
bool DecodeImage(const unsigned char* data, std::size_t size, RgbaImage& out, std::string& error);
/// Decodes a heightmap whose width may be at most max_width: the width is read from the header once, and a
/// picture too wide is refused before anything is decoded, the reason in error telling what its grid of
/// bytes_per_point a point would take.
bool DecodeHeightmap(const unsigned char* data, std::size_t size, int max_width, int bytes_per_point, RgbaImage& out,
                     std::string& error);

/// Rates the image's own alpha from about sqrt(width) x sqrt(height) samples: 4 when it has none worth
/// keeping (every sample opaque, every sample clear, or no samples), 2 when it has.
int SampleAlpha(const RgbaImage& image);

/// Alpha from brightness: every pixel's alpha becomes (red + green + blue) / 3, rounded down.
void AlphaFromBrightness(RgbaImage& image);

/// Black pixels (red, green and blue all 0) become fully transparent.
void MaskBlack(RgbaImage& image);

/// The top-left pixel of each frame of a strip of frame_w x frame_h frames, read row by row from
/// first_frame. False, with the reason in error, when the frames do not fit the picture exactly.
bool FrameOrigins(int width, int height, int frame_w, int frame_h, int first_frame, int frame_count,
                  std::vector<std::pair<int, int>>& origins, std::string& error);

/// Copies the w x h block at (x, y) of image into out (w * h * 4 bytes); the block must lie inside.
void CopyRect(const RgbaImage& image, int x, int y, int w, int h, std::vector<unsigned char>& out);

/// Face width of a cube strip of six faces side by side; 0 when the strip is too narrow to hold them.
int CubeStripFaceWidth(int strip_width);

/// GL face target (a GL_TEXTURE_CUBE_MAP_* value) for each position of a loaded cube strip, left to right.
unsigned int CubeStripTarget(int position);
/// GL face target that uploads, copies and camera renders write for cube_face; 0 outside 0 to 5.
unsigned int CubeFaceTarget(int cube_face);
