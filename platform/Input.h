#pragma once
#include <string>
#include <vector>

// Polled keyboard and mouse. All state changes come from one event pump (PollSystem, run by Flip), which also
// feeds the lines of an input script as the same window events.
namespace platform {

/// Key codes are the Windows virtual-key codes.
enum KeyCode {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_PAUSE = 19,
    KEY_CAPSLOCK = 20,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PAGEUP = 33,
    KEY_PAGEDOWN = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_SCREEN = 44,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_0 = 48,
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_A = 65,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
    KEY_LSYS = 91,
    KEY_RSYS = 92,
    KEY_MENU = 93,
    KEY_NUM0 = 96,
    KEY_NUM1,
    KEY_NUM2,
    KEY_NUM3,
    KEY_NUM4,
    KEY_NUM5,
    KEY_NUM6,
    KEY_NUM7,
    KEY_NUM8,
    KEY_NUM9,
    KEY_NUMMULTIPLY = 106,
    KEY_NUMADD = 107,
    KEY_NUMSUBTRACT = 109,
    KEY_NUMDECIMAL = 110,
    KEY_NUMDIVIDE = 111,
    KEY_F1 = 112,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_NUMLOCK = 144,
    KEY_SCROLL = 145,
    KEY_LSHIFT = 160,
    KEY_RSHIFT = 161,
    KEY_LCONTROL = 162,
    KEY_RCONTROL = 163,
    KEY_LALT = 164,
    KEY_RALT = 165,
    KEY_SEMICOLON = 186,
    KEY_EQUALS = 187,
    KEY_COMMA = 188,
    KEY_MINUS = 189,
    KEY_PERIOD = 190,
    KEY_SLASH = 191,
    KEY_TILDE = 192,
    KEY_OPENBRACKET = 219,
    KEY_BACKSLASH = 220,
    KEY_CLOSEBRACKET = 221,
    KEY_QUOTES = 222,
    KEY_OEM102 = 226,
};

/// The virtual-key code of an SDL scancode, 0 for keys without one.
int VirtualKeyFromScancode(int scancode);
/// The SDL scancode that gives a virtual-key code (the left or main key), 0 when none does.
int ScancodeFromVirtualKey(int key);

/// Pumps the window events (and the input script's events due by the current frame) into the polled state.
void PollSystem();

/// 1 while the key is held.
int KeyDown(int key);
/// The presses of key since the last call for it; the call consumes them.
int KeyHit(int key);
/// The next typed character's code, 0 when none waits.
int GetChar();
/// Flushes the keyboard, then waits for a key press and returns its code.
int WaitKey();
/// Forgets hits and typed characters; with resetStates also the keys held.
void FlushKeys(bool resetStates = true);

int MouseX();
int MouseY();
int MouseZ();
/// Buttons: 1 left, 2 right, 3 middle.
int MouseDown(int button);
int MouseHit(int button);
void FlushMouse();
/// Moves the pointer within the window (and the polled position at once).
void MoveMouse(int x, int y);
void HideMouse();
void ShowMouse();

/// 1 once the window has been asked to close (the request stays).
int AppTerminate();

/// Loads an input script ("FRAME EVENT ARGS" lines; "#" comments); the events are fed by the pump once that
/// many frames have been flipped, in frame order, lines of one frame in their order. Bad lines are skipped; the
/// result (also logged) names the first few, quoted short with control bytes escaped ("line 3 is not an event:
/// 3 keydwn 27"), then counts the rest ("and 12 more lines are not events").
std::vector<std::string> LoadInputScript(const std::string& text);
/// Resets every key, button, queue and the close request (tests).
void ResetInput();

} // namespace platform
