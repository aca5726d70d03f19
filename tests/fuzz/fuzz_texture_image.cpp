// Feeds arbitrary bytes to the image decoder, then runs the load passes on whatever decodes. The first
// bytes also pick a frame grid, so the strip cutting sees hostile sizes too.
// Run from an empty folder, so texture names inside the inputs find nothing on disk; from the build
// folder, for example:
//   tests/fuzz/fuzz_seeds corpus && mkdir -p empty && cd empty
//   ../tests/fuzz/fuzz_texture_image -max_total_time=300 ../corpus/image
#include "engine/geometry/TextureImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    int frame_w = data[0], frame_h = data[1], first = data[2] - 8, count = data[3];
    RgbaImage image;
    std::string error;
    if (!DecodeImage(data + 4, size - 4, image, error)) return 0;
    SampleAlpha(image);
    AlphaFromBrightness(image);
    MaskBlack(image);
    std::vector<std::pair<int, int>> origins;
    if (FrameOrigins(image.width, image.height, frame_w, frame_h, first, count, origins, error)) {
        std::vector<unsigned char> frame;
        for (const auto& o : origins)
            CopyRect(image, o.first, o.second, frame_w, frame_h, frame);
    }
    return 0;
}
