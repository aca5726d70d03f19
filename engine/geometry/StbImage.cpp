// The image decoder, built into the engine from the header so that its allocations start zeroed: a damaged
// file that makes the decoder read memory it never wrote then gives the same answer every time, and the
// sanitizers and the fuzzer see inside the decoder. What it would mishandle on a hostile file is refused before
// it runs (DecoderCanTake in TextureImage.cpp); every caller asks that first. The header is the installed one with
// the mends of stb_image.patch beside this file (which says what changes and why), applied by the build; its
// declarations are the installed ones, which every other file includes.
#include <cstdlib>

#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include "stb_image_mended.h"
#pragma GCC diagnostic pop
