/*
 * Decodes a picture stream with stb_image into an RGBA pixmap for the platform's chain of pixmap
 * loaders. LoadPixmap copies the rest of the stream into memory, checks the bytes and the reported
 * size before decoding a pixel, and returns null on any refusal so the next loader is asked. One
 * module-level instance is registered by InitStbImageLoaderModule and taken off again by
 * ResetStbImageLoaderModule.
 */
#include "stbimageloader/StbImageLoader.h"

#include "engine/geometry/TextureImage.h"
#include "platform/DebugLog.h"
#include "platform/PicturePayload.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

std::shared_ptr<TPixmapLoaderB3D> registered;

/// A picture this loader will not take: why goes to the debug log, and the chain asks its next loader.
platform::PixmapPtr Refused(const std::string& why) {
    platform::DebugLog("Picture refused by the image loader: " + why);
    return nullptr;
}

} // namespace

platform::PixmapPtr TPixmapLoaderB3D::LoadPixmap(platform::TStream& stream) {
    const int64_t left = stream.Size() - stream.Pos();
    // Nothing left, more than the int length stb_image takes, or more than MAX_TEXTURE_FILE_BYTES
    // gives null without a log line.
    if (left <= 0 || left > INT_MAX || static_cast<uint64_t>(left) > MAX_TEXTURE_FILE_BYTES) return nullptr;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(left));
    platform::StreamPtr ram = platform::CreateRamStream(buffer.data(), left, true, true);
    const int64_t copied = platform::CopyStream(stream, *ram, 4096);
    ram->Close();
    // The buffer is cut to the bytes actually copied.
    if (copied <= 0) return nullptr;
    buffer.resize(static_cast<std::size_t>(copied));

    int width = 0, height = 0, channels = 0;
    std::string why;
    if (!DecoderCanTake(buffer.data(), buffer.size(), why)) return Refused(why);
    std::vector<unsigned char> trimmed;
    // The trimmed copy is decoded only when DropLeadingEmptyPngData produced one; otherwise the
    // bytes stay as read.
    if (DropLeadingEmptyPngData(buffer.data(), buffer.size(), trimmed)) buffer.swap(trimmed);
    const int len = static_cast<int>(buffer.size());
    if (stbi_info_from_memory(buffer.data(), len, &width, &height, &channels) != 1)
        return Refused(HeaderFailure(buffer.data(), buffer.size(), "not a picture it reads"));
    // A picture larger than a pixmap, or than its file's picture data can describe, is refused before a pixel is
    // decoded.
    if (width > 0 && height > 0 && !platform::PixmapSizeFits(width, height)) {
        const char* format = platform::MeasurePicturePayload(buffer.data(), buffer.size()).format;
        return Refused(platform::PixmapSizeProblem(format, width, height));
    }
    if (std::string problem = PictureSizeProblem(buffer.data(), buffer.size(), width, height); !problem.empty())
        return Refused(problem);
    // Four components whatever the file holds: R, G, B, A.
    unsigned char* data = stbi_load_from_memory(buffer.data(), len, &width, &height, &channels, 4);
    if (!data) return Refused(DecoderFailure(buffer.data(), buffer.size(), "cannot decode"));
    platform::PixmapPtr pixmap = platform::CreatePixmap(width, height, platform::PF_RGBA8888, 4);
    if (pixmap) {
        // Rows are copied one at a time through PixelPtr, so the pixmap's own row layout is
        // followed; if CreatePixmap fails, null is returned after the decoded data is freed.
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixmap->PixelPtr(0, y), data + row * y, row);
    }
    stbi_image_free(data);
    return pixmap;
}

int InitStbImageLoaderModule() {
    // A second call returns without registering again.
    if (registered) return 0;
    registered = std::make_shared<TPixmapLoaderB3D>();
    platform::RegisterPixmapLoader(registered);
    return 0;
}

void ResetStbImageLoaderModule() {
    if (registered) platform::UnregisterPixmapLoader(registered);
    // Clearing the instance lets InitStbImageLoaderModule register a new one.
    registered = nullptr;
}
