#pragma once
// The image loader over the engine's stb_image decoder: one loader in the platform's chain of pixmap loaders,
// put at its head so that it is asked first.
#include "platform/Pixmap.h"

// Channel counts the decoder reports for a file.
inline constexpr int B3D_STBI_grey = 1;
inline constexpr int B3D_STBI_grey_alpha = 2;
inline constexpr int B3D_STBI_rgb = 3;
inline constexpr int B3D_STBI_rgb_alpha = 4;

/// Decodes any picture the decoder knows into an RGBA pixmap (PF_RGBA8888, rows aligned to 4 bytes).
class TPixmapLoaderB3D : public platform::TPixmapLoader {
public:
    /// The picture from the stream's position to its end, or null (damaged, unknown or too large) so the next
    /// loader is asked.
    platform::PixmapPtr LoadPixmap(platform::TStream& stream) override;
};

/// Registers the loader at the head of the chain; later calls return at once. Returns 0.
int InitStbImageLoaderModule();
/// Takes the loader off the chain and lets InitStbImageLoaderModule run again (tests).
void ResetStbImageLoaderModule();
