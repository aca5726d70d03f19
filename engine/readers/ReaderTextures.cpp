/*
 * Forwards model-file texture requests to Texture::LoadTexture with their arguments unchanged.
 */
#include "engine/readers/ReaderTextures.h"

#include "engine/geometry/Texture.h"

Texture* ReaderLoadTexture(std::string& file, int flags, Texture* into) {
    return Texture::LoadTexture(file, flags, into);
}
