#pragma once
#include "platform/Pixmap.h"

#include <memory>
#include <string>

// The graphics context (window, GL context, flip) and 2D drawing over GL. 2D calls set and restore the GL
// state they touch, so 3D drawing before and after them is unaffected.
namespace platform {

/// Graphics flags.
inline constexpr int GRAPHICS_BACKBUFFER = 2;
inline constexpr int GRAPHICS_ALPHABUFFER = 4;
inline constexpr int GRAPHICS_DEPTHBUFFER = 8;
inline constexpr int GRAPHICS_STENCILBUFFER = 16;
inline constexpr int GRAPHICS_ACCUMBUFFER = 32;
inline constexpr int GRAPHICS_BORDERLESS = 64;

/// 2D blend modes.
enum BlendMode { MASKBLEND = 1, SOLIDBLEND = 2, ALPHABLEND = 3, LIGHTBLEND = 4, SHADEBLEND = 5 };

/// Image flags.
inline constexpr int MASKEDIMAGE = 1;
inline constexpr int FILTEREDIMAGE = 2;
inline constexpr int MIPMAPPEDIMAGE = 4;
inline constexpr int DYNAMICIMAGE = 8;

/// The GL 2D driver; the only one there is.
struct TGraphicsDriver {
    std::string name = "GL";
    int defaultFlags = GRAPHICS_BACKBUFFER;
};
/// The GL 2D driver, made on first use.
TGraphicsDriver& GL2DDriver();
/// Makes the driver, with its default flags, the one for the next Graphics call.
void SetGraphicsDriver(TGraphicsDriver& driver, int defaultFlags = GRAPHICS_BACKBUFFER);

/// An open graphics context, as Graphics opened it.
struct TGraphics {
    int width = 0, height = 0, depth = 0, hertz = 0, flags = 0;
};
using GraphicsPtr = std::shared_ptr<TGraphics>;

/// Opens the window and its GL context and makes them current: depth 0 gives a window with a caption centred on
/// the desktop, any other depth full screen (a window when full screen is refused). The context always has a
/// 24-bit depth and 8-bit stencil buffer, whatever the flags ask. Null, with a debug-log line, on failure.
GraphicsPtr Graphics(int width, int height, int depth = 0, int hertz = 60, int flags = GRAPHICS_BACKBUFFER);
/// Closes the window and forgets its GL objects.
void EndGraphics();
/// True while a window is open.
bool GraphicsOpen();
int GraphicsWidth();
int GraphicsHeight();
/// Bits of alpha the window's colour buffer keeps (0 when none is open): with none, every pixel reads back
/// opaque.
int GraphicsAlphaBits();
int DesktopWidth();
int DesktopHeight();
/// Bits per pixel of the desktop mode.
int DesktopDepth();
/// Refresh rate of the desktop mode in Hz (60 when the mode does not say).
int DesktopHertz();
/// The title of windows opened from now on, and of the open one.
void AppTitle(const std::string& title);
/// Gives the window an icon picture.
void SetWindowIcon(const PixmapPtr& icon);
/// Shows the back buffer. sync 1 waits for the vertical blank, 0 does not, -1 paces to the rate given to
/// Graphics. First it calls the frame check (SetFrameCheck); before the swap it takes a GRELMOTH_SHOT picture when
/// one is due; after it, the events are pumped and a GRELMOTH_MAX_FRAMES limit ends the program.
void Flip(int sync = -1);

// ---- 2D drawing ----

void SetColor(int red, int green, int blue);
void GetColor(int& red, int& green, int& blue);
void SetAlpha(float alpha);
float GetAlpha();
void SetBlend(int blend);
int GetBlend();
void SetClsColor(int red, int green, int blue);
/// Clears colour and depth buffers (the whole window) to the Cls colour.
void Cls();
/// The 2D coordinate space: virtual width x height mapped onto the window.
void SetVirtualResolution(float width, float height);
float VirtualResolutionWidth();
float VirtualResolutionHeight();
/// Limits 2D drawing to a rectangle in virtual coordinates.
void SetViewport(int x, int y, int width, int height);
/// The rectangle SetViewport set (the whole virtual screen at start).
void GetViewport(int& x, int& y, int& width, int& height);
void SetOrigin(float x, float y);

void DrawRect(float x, float y, float width, float height);
void DrawLine(float x0, float y0, float x1, float y1);
void Plot(float x, float y);
/// Text in the built-in bitmap font, top-left at (x, y).
void DrawText(const std::string& text, float x, float y);
int TextWidth(const std::string& text);
int TextHeight(const std::string& text);
/// Text in the built-in font at pixel (x, y) of the current GL viewport (top-left origin), in the current GL
/// colour. It sets its own pixel projection and puts back every GL state it touches, so it works in the 2D and
/// the 3D state alike.
void GLDrawText(const std::string& text, int x, int y);

/// A 2D picture of one or more frames, drawn from GL textures made on first use.
class TImage {
public:
    ~TImage();
    int width = 0, height = 0, flags = 0;
    float handleX = 0, handleY = 0;
    std::vector<PixmapPtr> frames;
    std::vector<unsigned> textures;
    int textureGeneration = 0;
};
using ImagePtr = std::shared_ptr<TImage>;

/// Makes an image of the pixmap (flags -1: the auto flags MASKEDIMAGE | FILTEREDIMAGE).
ImagePtr LoadImage(const PixmapPtr& pixmap, int flags = -1);
ImagePtr LoadImage(const std::string& url, int flags = -1);
ImagePtr LoadImage(const BankPtr& bank, int flags = -1);
/// An image of count frames cut from a strip of cells (left to right, top to bottom) from first on.
ImagePtr LoadAnimImage(const std::string& url, int cellWidth, int cellHeight, int first, int count, int flags = -1);
ImagePtr LoadAnimImage(const PixmapPtr& pixmap, int cellWidth, int cellHeight, int first, int count, int flags = -1);
int ImageWidth(const ImagePtr& image);
int ImageHeight(const ImagePtr& image);
void SetImageHandle(const ImagePtr& image, float x, float y);
void MidHandleImage(const ImagePtr& image);
/// The colour that MASKEDIMAGE makes transparent (black at start).
void SetMaskColor(int red, int green, int blue);
void DrawImage(const ImagePtr& image, float x, float y, int frame = 0);
/// The image stretched to width x height.
void DrawImageRect(const ImagePtr& image, float x, float y, float width, float height, int frame = 0);
/// The source rectangle (sx, sy, sw, sh) of the image drawn into (x, y, width, height), handle (hx, hy).
void DrawSubImageRect(const ImagePtr& image, float x, float y, float width, float height, float sx, float sy, float sw,
                      float sh, float hx = 0, float hy = 0, int frame = 0);

/// The even rows (0, 2, ... from its top) of the rectangle (x, y, width, height) drawn in the current colour, alpha
/// and blend, its odd rows left as they are: the same pixels as an image one texel wide and height texels high,
/// opaque on its even texels and clear on its odd ones, drawn stretched over the rectangle.
void DrawEvenRows(float x, float y, float width, int height);

/// The back buffer's rectangle in window pixels (top-left origin) as an RGBA pixmap; null without a window.
PixmapPtr GrabPixmap(int x, int y, int width, int height);

} // namespace platform
