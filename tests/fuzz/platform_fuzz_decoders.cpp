// Feeds arbitrary bytes to the platform's file decoders: the PNG pixmap loader (first byte even) or the WAV and
// Ogg Vorbis sound decoder (first byte odd). Run from the build folder, for example:
//   tests/fuzz/fuzz_seeds corpus && tests/fuzz/platform_fuzz_decoders -max_total_time=300 corpus/decoders
#include "platform/Pixmap.h"
#include "platform/Sound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0) {
        platform::PixmapPtr p = platform::DecodePNG(data + 1, size - 1);
        if (p) {
            volatile uint32_t sink = p->ReadPixel(p->width - 1, p->height - 1);
            (void)sink;
        }
    } else {
        platform::SoundPtr s = platform::DecodeSound(data + 1, size - 1);
        if (s) {
            volatile int16_t sink = s->samples.back();
            (void)sink;
        }
    }
    return 0;
}
