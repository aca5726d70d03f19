// The image decoder, built into the engine from the header so that its allocations start zeroed: a damaged
// file that makes the decoder read memory it never wrote then gives the same answer every time, and the
// sanitizers and the fuzzer see inside the decoder.
#include <cstdlib>
#include <cstring>

namespace {
// The decoder copies zero bytes from or to a null buffer on some damaged files; memcpy may not be given a null
// pointer even for zero bytes, so the decoder's copies go through this.
void* CopyBytes(void* to, const void* from, std::size_t n) { return n ? std::memcpy(to, from, n) : to; }
} // namespace

#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define memcpy CopyBytes
#include <stb/stb_image.h>
#undef memcpy
#pragma GCC diagnostic pop
