#pragma once
// The graphics-setup module: the display set-up, text output straight through GL, and the module start-up.
#include <cstdint>
#include <functional>
#include <string>

/// Opens the window (unless usecanvas says the caller's context is current already) and brings GL into the
/// engine's 3D start state, with one saved 2D state on the stacks. mode 1 is full screen; flags -1 and -2 stand
/// for 62 and 30. False, with a debug-log line, when no GL context could be had: nothing may draw then.
bool Graphics3D(int width, int height, int depth = 0, int mode = 0, int rate = 60, int flags = -1, int usecanvas = 0);
/// The message of the last Graphics3D that failed ("" after one that succeeded).
const std::string& Graphics3DError();

/// Draws txt at pixel (x, y) of the current viewport (top-left origin) in the text colour. It leaves lighting
/// on, blending off and 2D texturing off.
void Text(int x, int y, const std::string& txt);
/// Receives every Text call in place of drawing it (tests read what the overlay prints); an empty function
/// restores drawing.
void SetTextSink(std::function<void(int x, int y, const std::string& txt)> sink);
/// The colour of later Text calls, 0 to 255 per channel.
void TextColor(uint8_t r, uint8_t g, uint8_t b);

/// The module start-up: the object layer's module set-up, then the overlay's start values. Runs once; returns 0.
int InitGlimmerackModule();
/// Lets InitGlimmerackModule run again (tests).
void ResetGlimmerackModule();
