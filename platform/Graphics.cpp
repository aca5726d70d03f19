/*
 * Owns the single SDL/OpenGL window and the fixed-function 2D drawing on it. Graphics opens the
 * window and EndGraphics closes it; each change raises a generation number. Image textures, the
 * font atlas and the row program are made lazily and compared against that number, so GL names
 * from a closed window are remade, not reused. Every 2D draw runs inside a Scope2D, which applies
 * the shared colour, blend, origin, virtual resolution and viewport, then restores the caller's GL
 * state. Flip ties frames to the automation settings: frame check, screenshot, pacing, counting,
 * event polling and the frame limit.
 */
#include "platform/Graphics.h"
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Font.h"
#include "platform/GL.h"
#include "platform/Input.h"
#include "platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace platform {

namespace {

// The one shared state for the window and 2D drawing, reached only through G().
struct GraphicsState {
    std::unique_ptr<Window> window;
    std::string title;
    int hertz = 60;
    // -2 matches neither 0 nor 1, so the first Flip with sync 0 or 1 always sets the interval.
    int interval = -2; // the swap interval last asked for
    std::chrono::steady_clock::time_point lastFlip = std::chrono::steady_clock::now();
    int generation = 0; // raised per window, so GL names of a closed one are never reused
    // 2D state
    int red = 255, green = 255, blue = 255;
    float alpha = 1.0f;
    int blend = SOLIDBLEND;
    float clsRed = 0, clsGreen = 0, clsBlue = 0;
    // 0 means no virtual resolution; VW and VH then use the window size.
    float virtualWidth = 0, virtualHeight = 0;
    bool viewportSet = false;
    int viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    // Added to every 2D draw by the modelview translate in Scope2D.
    float originX = 0, originY = 0;
    // Read when an image is loaded with MASKEDIMAGE, not when it is drawn.
    int maskRed = 0, maskGreen = 0, maskBlue = 0;
    GLuint fontTexture = 0;
    int fontGeneration = 0;
    GLuint rowsProgram = 0; // 0 with no shaders (or none made yet); made once per window
    GLint rowsBase = -1;
    int rowsGeneration = 0;
    // Set even when the build fails, so a failed build is not retried until the generation
    // changes.
    bool rowsTried = false;
};

GraphicsState& G() {
    static GraphicsState g;
    return g;
}

// The virtual width, or the window width when none is set (0 with no window).
float VW() {
    return G().virtualWidth > 0 ? G().virtualWidth : float(GraphicsWidth());
}
float VH() {
    return G().virtualHeight > 0 ? G().virtualHeight : float(GraphicsHeight());
}

/// Sets the GL state 2D drawing needs and puts every bit of it back when it goes.
class Scope2D {
public:
    // The current program is saved and unbound first, because the fixed-function path needs
    // program 0. Attributes are pushed before any change, so the destructor's pops restore them.
    // Matrices are pushed separately because the attribute stack does not hold them.
    Scope2D() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        if (program_) glUseProgram(0);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        // At most 8 units, walked from the highest down, so unit 0 is left active for Quad's
        // binding.
        for (GLint u = std::min<GLint>(units, 8) - 1; u >= 0; --u) {
            glActiveTexture(GL_TEXTURE0 + u);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_3D);
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            glDisable(GL_TEXTURE_GEN_Q);
        }
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // The y axis runs downward in virtual units. For example, a 640x480 virtual screen in a
        // 1280x960 window makes one unit two pixels.
        glOrtho(0, VW(), VH(), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(G().originX, G().originY, 0);
        // Lighting and colour material go off before any colour is set, so no material changes.
        for (GLenum cap : {GL_LIGHTING,     GL_COLOR_MATERIAL,  GL_DEPTH_TEST,          GL_FOG,
                           GL_CULL_FACE,    GL_STENCIL_TEST,    GL_ALPHA_TEST,          GL_BLEND,
                           GL_SCISSOR_TEST, GL_NORMALIZE,       GL_POLYGON_OFFSET_FILL, GL_POINT_SPRITE,
                           GL_LINE_STIPPLE, GL_POLYGON_STIPPLE, GL_CLIP_PLANE0,         GL_CLIP_PLANE1,
                           GL_CLIP_PLANE2,  GL_CLIP_PLANE3,     GL_CLIP_PLANE4,         GL_CLIP_PLANE5,
                           GL_MULTISAMPLE})
            glDisable(cap);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
        glViewport(0, 0, GraphicsWidth(), GraphicsHeight());
        if (G().viewportSet) {
            // The virtual viewport is turned into window pixels, with y flipped because GL counts
            // rows from the bottom. For example, a 800x600 window, 400x300 virtual and viewport
            // (10, 20, 100, 50) give sx = sy = 2 and scissor (20, 600 - 140 = 460, 200, 100).
            const float sx = GraphicsWidth() / VW(), sy = GraphicsHeight() / VH();
            glEnable(GL_SCISSOR_TEST);
            glScissor(int(G().viewX * sx), int(GraphicsHeight() - (G().viewY + G().viewH) * sy), int(G().viewW * sx),
                      int(G().viewH * sy));
        }
        // SOLIDBLEND falls to default: no blending and no alpha test, so the colour's alpha does
        // not matter.
        switch (G().blend) {
        case MASKBLEND:
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
            break;
        case ALPHABLEND:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case LIGHTBLEND:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case SHADEBLEND:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            break;
        default:
            break;
        }
        // Alpha is rounded to a byte: 0.5 gives 128.
        glColor4ub(static_cast<GLubyte>(G().red), static_cast<GLubyte>(G().green), static_cast<GLubyte>(G().blue),
                   static_cast<GLubyte>(std::clamp(G().alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
    }
    // Pops in reverse of the constructor's pushes; the program comes back last, after the
    // attributes.
    ~Scope2D() {
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
        if (program_) glUseProgram(static_cast<GLuint>(program_));
    }
    Scope2D(const Scope2D&) = delete;
    Scope2D& operator=(const Scope2D&) = delete;

private:
    GLint program_ = 0;
};

// The previous 2D binding is saved and rebound, so the caller's bound texture is unchanged. The
// row length pitch / 4 lets rows with padding upload; pixels must already be RGBA8888.
GLuint MakeTexture(const TPixmap& rgba, bool filtered) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba.pitch / 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width, rgba.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.pixels.data());
    // Reset so later uploads do not inherit this pixmap's row length.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return name;
}

// Gives 0 for an index outside the frames or an empty frame. Names kept from an earlier generation
// are dropped without deleting, because their context is gone. Each frame is uploaded on its first
// draw.
GLuint FrameTexture(TImage& image, int frame) {
    if (frame < 0 || frame >= int(image.frames.size()) || !image.frames[size_t(frame)]) return 0;
    if (image.textureGeneration != G().generation) {
        image.textures.assign(image.frames.size(), 0);
        image.textureGeneration = G().generation;
    }
    GLuint& name = image.textures[size_t(frame)];
    if (!name) name = MakeTexture(*image.frames[size_t(frame)], (image.flags & FILTEREDIMAGE) != 0);
    return name;
}

/// A textured quad: window rectangle (x, y, w, h) from texture coordinates (u0, v0)-(u1, v1).
void Quad(GLuint texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
    if (texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0);
    glVertex2f(x, y);
    glTexCoord2f(u1, v0);
    glVertex2f(x + w, y);
    glTexCoord2f(u1, v1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(u0, v1);
    glVertex2f(x, y + h);
    glEnd();
}

// A 16x16 grid of glyph cells. Code c sits at column c % 16, row c / 16, so 'A' (65) starts at
// pixel (8, 64) in an 8x16 font. Set pixels are opaque white so the current colour shows through.
GLuint FontTexture() {
    GraphicsState& g = G();
    if (g.fontTexture && g.fontGeneration == g.generation) return g.fontTexture;
    const BitmapFont& font = BuiltInFont();
    PixmapPtr atlas = CreatePixmap(16 * font.width, 16 * font.height, PF_RGBA8888);
    for (int code = 0; code < 256; ++code)
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < font.width; ++x)
                if (font.Row(code, y) & (0x80 >> x))
                    atlas->WritePixel(code % 16 * font.width + x, code / 16 * font.height + y, 0xffffffffu);
    g.fontTexture = MakeTexture(*atlas, false);
    g.fontGeneration = g.generation;
    return g.fontTexture;
}

bool CanDraw() {
    return G().window != nullptr;
}

} // namespace

SDL_Window* ActiveSDLWindow() {
    return G().window ? G().window->Handle() : nullptr;
}

TGraphicsDriver& GL2DDriver() {
    static TGraphicsDriver driver;
    return driver;
}
// Only the default flags are recorded; there is one driver.
void SetGraphicsDriver(TGraphicsDriver& driver, int defaultFlags) {
    driver.defaultFlags = defaultFlags;
}

// Any earlier window is closed first. A nonzero depth asks for full screen; if that fails, a
// window is tried instead. It returns null when no window opens. On success the generation rises,
// and the virtual resolution and viewport reset to the window. The returned depth is 0 when the
// window is not full screen.
GraphicsPtr Graphics(int width, int height, int depth, int hertz, int flags) {
    // Depth and stencil buffers are always there, whatever the flags: the 3D passes need them.
    EndGraphics();
    WindowSettings settings;
    settings.width = width;
    settings.height = height;
    settings.title = G().title;
    settings.fullscreen = depth != 0;
    G().window = Window::Open(settings);
    if (!G().window && settings.fullscreen) {
        DebugLog("Full screen is not available: opening a window");
        settings.fullscreen = false;
        G().window = Window::Open(settings);
    }
    if (!G().window) return nullptr;
    ++G().generation;
    G().hertz = hertz;
    G().interval = -2;
    G().lastFlip = std::chrono::steady_clock::now();
    G().virtualWidth = float(G().window->Width());
    G().virtualHeight = float(G().window->Height());
    G().viewportSet = false;
    // Starts SDL text events for the new window.
    SDL_StartTextInput();
    auto graphics = std::make_shared<TGraphics>();
    *graphics = TGraphics{G().window->Width(), G().window->Height(), settings.fullscreen ? depth : 0, hertz, flags};
    return graphics;
}

// The font texture and row program are deleted only if made under this generation and while the
// context still exists, before the window goes. Raising the generation afterwards marks every
// image's textures stale.
void EndGraphics() {
    GraphicsState& g = G();
    if (!g.window) return;
    if (g.fontTexture && g.fontGeneration == g.generation) glDeleteTextures(1, &g.fontTexture);
    g.fontTexture = 0;
    if (g.rowsProgram && g.rowsGeneration == g.generation) glDeleteProgram(g.rowsProgram);
    g.rowsProgram = 0;
    g.window.reset();
    ++g.generation;
}

bool GraphicsOpen() {
    return G().window != nullptr;
}
int GraphicsWidth() {
    return G().window ? G().window->Width() : 0;
}
int GraphicsHeight() {
    return G().window ? G().window->Height() : 0;
}

// Needs a current context; 0 without a window.
int GraphicsAlphaBits() {
    if (!G().window) return 0;
    GLint bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &bits);
    return bits;
}

// Falls back to 1024 when SDL video is not initialised or the query fails; the next functions fall
// back to 768, 32 and 60 the same way.
int DesktopWidth() {
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) return mode.w;
    return 1024;
}

int DesktopHeight() {
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) return mode.h;
    return 768;
}

int DesktopDepth() {
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) return SDL_BITSPERPIXEL(mode.format);
    return 32;
}

int DesktopHertz() {
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

// Kept, so a window opened later by Graphics uses it too.
void AppTitle(const std::string& title) {
    G().title = title;
    if (SDL_Window* w = ActiveSDLWindow()) SDL_SetWindowTitle(w, title.c_str());
}

// The icon is converted to RGBA8888 and passed as ABGR8888, which SDL names by packed 32-bit
// value. Without a window or a convertible icon, nothing happens.
void SetWindowIcon(const PixmapPtr& icon) {
    SDL_Window* w = ActiveSDLWindow();
    PixmapPtr rgba = icon ? icon->Convert(PF_RGBA8888) : nullptr;
    if (!w || !rgba) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba->pixels.data(), rgba->width, rgba->height, 32,
                                                              rgba->pitch, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return;
    SDL_SetWindowIcon(w, surface);
    SDL_FreeSurface(surface);
}

// The order matters. The frame check runs first, so if it throws nothing is counted. The shot is
// read from the back buffer before Swap, so it holds the frame just drawn. Counting, the
// fixed-clock step and event polling follow. The frame limit is checked last, after the flip
// counts.
void Flip(int sync) {
    GraphicsState& g = G();
    // The number this flip brings the count to, for example 1 on the first flip.
    const int frame = FrameCount() + 1;
    CheckFrame(frame);
    if (g.window) {
        const std::string shot = ShotFileFor(frame);
        if (!shot.empty() && !SavePixmapPNG(GrabPixmap(0, 0, GraphicsWidth(), GraphicsHeight()), shot, 6))
            ReportMissedOutput("GRELMOTH_SHOT could not be written: " + shot);
        // Only 0 and 1 are passed on, and only when they differ from the last request.
        if ((sync == 0 || sync == 1) && sync != g.interval) {
            g.window->SetSwapInterval(sync); // refused under some servers: pacing never relies on it
            g.interval = sync;
        }
        g.window->Swap();
        // Sync -1 paces in software: at 60 hertz the period is 16666 microseconds after the last
        // flip. With the fixed clock on, it never sleeps.
        if (sync == -1 && g.hertz > 0 && !FixedClock()) {
            const auto period = std::chrono::microseconds(1000000 / g.hertz);
            const auto next = g.lastFlip + period;
            if (next > std::chrono::steady_clock::now()) std::this_thread::sleep_until(next);
        }
        // Taken after the sleep, so the next period counts from the end of this flip.
        g.lastFlip = std::chrono::steady_clock::now();
    }
    CountFrame();
    AdvanceFixedClock();
    PollSystem();
    if (FrameLimitReached(frame)) EndProgram(0);
}

// ---- 2D state ----

void SetColor(int red, int green, int blue) {
    // Each channel is clamped to 0..255 before storing.
    G().red = std::clamp(red, 0, 255);
    G().green = std::clamp(green, 0, 255);
    G().blue = std::clamp(blue, 0, 255);
}
void GetColor(int& red, int& green, int& blue) {
    red = G().red;
    green = G().green;
    blue = G().blue;
}
void SetAlpha(float alpha) {
    G().alpha = std::clamp(alpha, 0.0f, 1.0f);
}
float GetAlpha() {
    return G().alpha;
}
void SetBlend(int blend) {
    // A value outside MASKBLEND..SHADEBLEND leaves the mode as it was.
    if (blend >= MASKBLEND && blend <= SHADEBLEND) G().blend = blend;
}
int GetBlend() {
    return G().blend;
}
void SetClsColor(int red, int green, int blue) {
    // Stored as 0..1 for glClearColor.
    G().clsRed = std::clamp(red, 0, 255) / 255.0f;
    G().clsGreen = std::clamp(green, 0, 255) / 255.0f;
    G().clsBlue = std::clamp(blue, 0, 255) / 255.0f;
}

void Cls() {
    if (!CanDraw()) return;
    // The scissor goes off so the whole window is cleared even with a viewport set. Depth is
    // cleared too, for the 3D passes. The pushed bits restore the caller's masks and enables.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(G().clsRed, G().clsGreen, G().clsBlue, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
}

void SetVirtualResolution(float width, float height) {
    // A non-positive size is ignored and the previous virtual resolution kept.
    if (width <= 0 || height <= 0) return;
    G().virtualWidth = width;
    G().virtualHeight = height;
}
float VirtualResolutionWidth() {
    return VW();
}
float VirtualResolutionHeight() {
    return VH();
}

void SetViewport(int x, int y, int width, int height) {
    GraphicsState& g = G();
    g.viewX = x, g.viewY = y, g.viewW = std::max(width, 0), g.viewH = std::max(height, 0);
    // A viewport covering the whole virtual screen turns scissoring off. For example, (0, 0, 640,
    // 480) on a 640x480 virtual screen.
    g.viewportSet = !(x <= 0 && y <= 0 && width >= VW() && height >= VH());
}

void GetViewport(int& x, int& y, int& width, int& height) {
    GraphicsState& g = G();
    if (g.viewportSet) {
        x = g.viewX, y = g.viewY, width = g.viewW, height = g.viewH;
    } else {
        x = 0, y = 0, width = int(VW()), height = int(VH());
    }
}

void SetOrigin(float x, float y) {
    G().originX = x;
    G().originY = y;
}

void DrawRect(float x, float y, float width, float height) {
    if (!CanDraw()) return;
    Scope2D scope;
    // An untextured quad in the current colour.
    Quad(0, x, y, width, height, 0, 0, 0, 0);
}

void DrawLine(float x0, float y0, float x1, float y1) {
    if (!CanDraw()) return;
    Scope2D scope;
    // Pixel centres, so a line on whole coordinates lights the pixels it names.
    glBegin(GL_LINES);
    glVertex2f(x0 + 0.5f, y0 + 0.5f);
    glVertex2f(x1 + 0.5f, y1 + 0.5f);
    glEnd();
}

// Half a unit in, to hit the pixel's centre, as DrawLine does.
void Plot(float x, float y) {
    if (!CanDraw()) return;
    Scope2D scope;
    glBegin(GL_POINTS);
    glVertex2f(x + 0.5f, y + 0.5f);
    glEnd();
}

namespace {
/// One textured quad per byte of text from the font texture that is bound, top-left at (x, y).
void GlyphQuads(const std::string& text, float x, float y) {
    // Each byte is one cell, with no line breaks, so a UTF-8 character spends a cell on each of
    // its bytes. Each cell covers 1/16 of the atlas each way.
    const BitmapFont& font = BuiltInFont();
    const float cw = 1.0f / 16, ch = 1.0f / 16;
    glBegin(GL_QUADS);
    float pen = x;
    for (unsigned char c : text) {
        const float u = float(c % 16) * cw, v = float(c / 16) * ch;
        glTexCoord2f(u, v);
        glVertex2f(pen, y);
        glTexCoord2f(u + cw, v);
        glVertex2f(pen + float(font.width), y);
        glTexCoord2f(u + cw, v + ch);
        glVertex2f(pen + float(font.width), y + float(font.height));
        glTexCoord2f(u, v + ch);
        glVertex2f(pen, y + float(font.height));
        pen += float(font.width);
    }
    glEnd();
}
} // namespace

// Uses the 2D state: colour, alpha, blend, origin, virtual resolution and viewport.
void DrawText(const std::string& text, float x, float y) {
    if (!CanDraw() || text.empty()) return;
    Scope2D scope;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FontTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Glyph pixels are opaque and the rest clear: with no blending they still must not paint their cell.
    if (G().blend == SOLIDBLEND) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, 0.5f);
    }
    GlyphQuads(text, x, y);
}

// For text over a 3D frame. Coordinates are pixels from the top-left of the current GL viewport,
// not virtual units. The 2D origin, colour and blend are ignored, and the alpha test is always on.
void GLDrawText(const std::string& text, int x, int y) {
    if (!CanDraw() || text.empty()) return;
    GLint program = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (program) glUseProgram(0);
    // The current colour is kept: lighting goes off after it was set, so it draws as it is.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // viewport[2] and viewport[3] are the viewport's width and height in pixels.
    glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (GLenum cap : {GL_LIGHTING, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_STENCIL_TEST, GL_BLEND,
                       GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_CUBE_MAP})
        glDisable(cap);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FontTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GlyphQuads(text, float(x), float(y));
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
    if (program) glUseProgram(static_cast<GLuint>(program));
}

// Bytes times glyph width: "abc" is 24 with an 8-pixel font.
int TextWidth(const std::string& text) {
    return int(text.size()) * BuiltInFont().width;
}
// The same for any text, since there are no line breaks.
int TextHeight(const std::string&) {
    return BuiltInFont().height;
}

// ---- images ----

TImage::~TImage() {
    // Names are deleted only while their window is open; names from an earlier generation belonged
    // to a closed context.
    if (textureGeneration == G().generation && G().window)
        for (GLuint name : textures)
            if (name) glDeleteTextures(1, &name);
}

namespace {
// -1 means masked and filtered.
int AutoFlags(int flags) {
    return flags == -1 ? MASKEDIMAGE | FILTEREDIMAGE : flags;
}

// Masked frames are made by MaskPixmap with the mask colour current now. Other frames are
// converted to RGBA8888 unless already in it.
PixmapPtr PrepareFrame(const PixmapPtr& pixmap, int flags) {
    if (!pixmap) return nullptr;
    if (flags & MASKEDIMAGE) return MaskPixmap(pixmap, G().maskRed, G().maskGreen, G().maskBlue);
    return pixmap->format == PF_RGBA8888 ? pixmap : pixmap->Convert(PF_RGBA8888);
}
} // namespace

ImagePtr LoadImage(const PixmapPtr& pixmap, int flags) {
    flags = AutoFlags(flags);
    PixmapPtr frame = PrepareFrame(pixmap, flags);
    if (!frame) return nullptr;
    auto image = std::make_shared<TImage>();
    image->width = frame->width;
    image->height = frame->height;
    image->flags = flags;
    image->frames.push_back(frame);
    return image;
}

ImagePtr LoadImage(const std::string& url, int flags) {
    ImagePtr image = LoadImage(LoadPixmap(url), flags);
    if (!image) DebugLog("Could not load image: " + url);
    return image;
}

ImagePtr LoadImage(const BankPtr& bank, int flags) {
    return LoadImage(LoadPixmap(bank), flags);
}

ImagePtr LoadAnimImage(const PixmapPtr& pixmap, int cellWidth, int cellHeight, int first, int count, int flags) {
    flags = AutoFlags(flags);
    // Cells are numbered left to right, then top to bottom, and partial cells at the edges are not
    // counted. For example, a 100x64 sheet with 32x32 cells has 3 across and 2 down. first 4,
    // count 2 fits, and cell 4 starts at (32, 32).
    if (!pixmap || cellWidth <= 0 || cellHeight <= 0 || first < 0 || count <= 0) return nullptr;
    const int across = pixmap->width / cellWidth, down = pixmap->height / cellHeight;
    // Computed in 64 bits, so a large first + count cannot overflow.
    if (across <= 0 || down <= 0 || int64_t(first) + count > int64_t(across) * down) {
        DebugLog("Animation cells do not fit the picture");
        return nullptr;
    }
    auto image = std::make_shared<TImage>();
    image->width = cellWidth;
    image->height = cellHeight;
    image->flags = flags;
    for (int i = first; i < first + count; ++i) {
        PixmapPtr cell = CreatePixmap(cellWidth, cellHeight, PF_RGBA8888);
        // Any failed cell drops the whole image, including the cells already built.
        if (!cell) return nullptr;
        const int ox = i % across * cellWidth, oy = i / across * cellHeight;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                cell->WritePixel(x, y, pixmap->ReadPixel(ox + x, oy + y));
        image->frames.push_back(PrepareFrame(cell, flags));
    }
    return image;
}

ImagePtr LoadAnimImage(const std::string& url, int cellWidth, int cellHeight, int first, int count, int flags) {
    ImagePtr image = LoadAnimImage(LoadPixmap(url), cellWidth, cellHeight, first, count, flags);
    if (!image) DebugLog("Could not load image: " + url);
    return image;
}

int ImageWidth(const ImagePtr& image) {
    return image ? image->width : 0;
}
int ImageHeight(const ImagePtr& image) {
    return image ? image->height : 0;
}
void SetImageHandle(const ImagePtr& image, float x, float y) {
    if (image) image->handleX = x, image->handleY = y;
}
void MidHandleImage(const ImagePtr& image) {
    if (image) SetImageHandle(image, image->width / 2.0f, image->height / 2.0f);
}
void SetMaskColor(int red, int green, int blue) {
    // Masked to a byte rather than clamped: 256 becomes 0.
    G().maskRed = red & 255;
    G().maskGreen = green & 255;
    G().maskBlue = blue & 255;
}

void DrawImage(const ImagePtr& image, float x, float y, int frame) {
    if (!image) return;
    DrawImageRect(image, x, y, float(image->width), float(image->height), frame);
}

void DrawImageRect(const ImagePtr& image, float x, float y, float width, float height, int frame) {
    if (!image || !CanDraw()) return;
    Scope2D scope;
    GLuint texture = FrameTexture(*image, frame);
    if (!texture) return;
    // The handle scales with the drawn size: a handle of 16 on a 32-wide image drawn 64 wide gives
    // hx = 32. max(1, ...) keeps a zero-size image from dividing by zero.
    const float hx = image->handleX * width / std::max(1, image->width);
    const float hy = image->handleY * height / std::max(1, image->height);
    Quad(texture, x - hx, y - hy, width, height, 0, 0, 1, 1);
}

// The source rectangle is in image pixels and becomes 0..1 texture coordinates. The handle is
// given here; the image's own handle is not used.
void DrawSubImageRect(const ImagePtr& image, float x, float y, float width, float height, float sx, float sy, float sw,
                      float sh, float hx, float hy, int frame) {
    if (!image || !CanDraw() || image->width <= 0 || image->height <= 0) return;
    Scope2D scope;
    GLuint texture = FrameTexture(*image, frame);
    if (!texture) return;
    const float iw = float(image->width), ih = float(image->height);
    Quad(texture, x - hx, y - hy, width, height, sx / iw, sy / ih, (sx + sw) / iw, (sy + sh) / ih);
}

namespace {

/// A fragment program giving the current colour on every even row counted down from a base line, and the colour
/// with alpha 0 on the odd rows: the colour times the texel of an opaque-and-clear column, with no texture read.
/// 0 where GL has no shaders or the program does not build.
GLuint RowsProgram() {
    // Built at most once per generation; a cached 0 is returned without another try.
    GraphicsState& g = G();
    if (g.rowsTried && g.rowsGeneration == g.generation) return g.rowsProgram;
    g.rowsTried = true;
    g.rowsGeneration = g.generation;
    g.rowsProgram = 0;
    // With no shader support, these GLEW function pointers are null.
    if (!glCreateShader || !glCreateProgram) return 0;
    // base - gl_FragCoord.y is k + 0.5 on the k-th row below the base line.
    const char* source = "#version 110\n"
                         "uniform float base;\n"
                         "void main() {\n"
                         "    float alpha = mod(base - gl_FragCoord.y, 2.0) < 1.0 ? gl_Color.a : 0.0;\n"
                         "    gl_FragColor = vec4(gl_Color.rgb, alpha);\n"
                         "}\n";
    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) {
        GLuint program = glCreateProgram();
        glAttachShader(program, shader);
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok) {
            g.rowsProgram = program;
            g.rowsBase = glGetUniformLocation(program, "base");
        } else {
            glDeleteProgram(program);
        }
    }
    glDeleteShader(shader);
    if (!g.rowsProgram) DebugLog("The row program did not build: rows are drawn from a picture");
    return g.rowsProgram;
}

/// The column itself, for where the program cannot stand in.
const ImagePtr& RowsColumn(int height) {
    // Cached and rebuilt only when the height changes. Even rows are opaque white and odd rows
    // clear white. Flags 0 mean no mask and no filtering, so rows keep sharp edges when stretched.
    static ImagePtr column;
    if (!column || column->height != height) {
        column.reset();
        if (PixmapPtr rows = CreatePixmap(1, height)) {
            for (int y = 0; y < height; ++y)
                rows->WritePixel(0, y, y % 2 == 0 ? 0xFFFFFFFFu : 0x00FFFFFFu);
            column = LoadImage(rows, 0);
        }
    }
    return column;
}

} // namespace

void DrawEvenRows(float x, float y, float width, int height) {
    if (!CanDraw() || height <= 0) return;
    // The program counts window rows: it stands in for the column only where a virtual unit is one window row
    // and the rectangle starts on a whole row.
    const float top = y + G().originY;
    // For example, a 480-high virtual screen in a 960-high window, or a top at 10.5, takes the
    // column path.
    const bool windowRows = VH() == float(GraphicsHeight()) && top == std::floor(top);
    if (GLuint program = windowRows ? RowsProgram() : 0) {
        Scope2D scope;
        glUseProgram(program);
        // Turns the top into GL's bottom-up window row. For example, window height 600 and top 100
        // give base 500, and the first row's centre 499.5 gets the colour.
        glUniform1f(G().rowsBase, float(GraphicsHeight()) - top);
        Quad(0, x, y, width, float(height), 0, 0, 0, 0);
        // Unbound before Scope2D's destructor brings back the caller's program.
        glUseProgram(0);
        return;
    }
    // The column is stretched to width, one texel per row; its handle is 0, so it starts at (x,
    // y).
    if (const ImagePtr& column = RowsColumn(height)) DrawImageRect(column, x, y, width, float(height));
}

PixmapPtr GrabPixmap(int x, int y, int width, int height) {
    if (!CanDraw()) return nullptr;
    const int w = GraphicsWidth(), h = GraphicsHeight();
    // Only the part inside the window can be read.
    x = std::clamp(x, 0, w), y = std::clamp(y, 0, h);
    width = std::min(width, w - x), height = std::min(height, h - y);
    PixmapPtr out = CreatePixmap(width, height, PF_RGBA8888, 1);
    if (!out) return nullptr;
    GLint framebuffer = 0;
    // A bound framebuffer object is swapped for the window's own while reading, then rebound.
    if (GLEW_EXT_framebuffer_object) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        if (framebuffer) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    // A top-down y becomes GL's bottom-up row: h 600, y 100, height 50 read from row 450.
    glReadPixels(x, h - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glPopAttrib();
    glPopClientAttrib();
    if (framebuffer) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(framebuffer));
    // GL rows run bottom-up.
    for (int row = 0; row < height; ++row)
        std::copy_n(rows.data() + static_cast<size_t>(height - 1 - row) * width * 4, static_cast<size_t>(width) * 4,
                    out->PixelPtr(0, row));
    return out;
}

} // namespace platform
