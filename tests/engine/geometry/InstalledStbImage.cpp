// Every function of the header is static here (STB_IMAGE_STATIC), so this copy cannot stand in for the engine's
// mended one at link time. Allocations start zeroed, as in the engine's copy, so that both read the same memory.
#include "InstalledStbImage.h"

#include <cstdlib>

#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

std::vector<unsigned char> InstalledDecode(const std::vector<unsigned char>& file, int& width, int& height) {
    int channels = 0;
    width = height = 0;
    unsigned char* pixels = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
    std::vector<unsigned char> out;
    if (pixels) out.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * 4);
    stbi_image_free(pixels);
    return out;
}
