/*
 * Reads one back-buffer pixel as three bytes, using byte-aligned packing, and returns them as
 * ints.
 */
#include "support/GLPixels.h"

#include "platform/GL.h"

std::array<int, 3> BackBufferPixel(int x, int y) {
    unsigned char rgb[3] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}
