#include "platform/Input.h"
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Termination.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

SDL_Window* ActiveSDLWindow(); // Graphics.cpp

namespace {

struct ScanKey {
    SDL_Scancode scancode;
    int key;
};

const std::vector<ScanKey>& KeyTable() {
    static const std::vector<ScanKey> table = [] {
        std::vector<ScanKey> t = {
            {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
            {SDL_SCANCODE_TAB, KEY_TAB},
            {SDL_SCANCODE_RETURN, KEY_ENTER},
            {SDL_SCANCODE_PAUSE, KEY_PAUSE},
            {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
            {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
            {SDL_SCANCODE_SPACE, KEY_SPACE},
            {SDL_SCANCODE_PAGEUP, KEY_PAGEUP},
            {SDL_SCANCODE_PAGEDOWN, KEY_PAGEDOWN},
            {SDL_SCANCODE_END, KEY_END},
            {SDL_SCANCODE_HOME, KEY_HOME},
            {SDL_SCANCODE_LEFT, KEY_LEFT},
            {SDL_SCANCODE_UP, KEY_UP},
            {SDL_SCANCODE_RIGHT, KEY_RIGHT},
            {SDL_SCANCODE_DOWN, KEY_DOWN},
            {SDL_SCANCODE_PRINTSCREEN, KEY_SCREEN},
            {SDL_SCANCODE_INSERT, KEY_INSERT},
            {SDL_SCANCODE_DELETE, KEY_DELETE},
            {SDL_SCANCODE_0, KEY_0},
            {SDL_SCANCODE_LGUI, KEY_LSYS},
            {SDL_SCANCODE_RGUI, KEY_RSYS},
            {SDL_SCANCODE_APPLICATION, KEY_MENU},
            {SDL_SCANCODE_KP_0, KEY_NUM0},
            {SDL_SCANCODE_KP_MULTIPLY, KEY_NUMMULTIPLY},
            {SDL_SCANCODE_KP_PLUS, KEY_NUMADD},
            {SDL_SCANCODE_KP_MINUS, KEY_NUMSUBTRACT},
            {SDL_SCANCODE_KP_PERIOD, KEY_NUMDECIMAL},
            {SDL_SCANCODE_KP_DIVIDE, KEY_NUMDIVIDE},
            {SDL_SCANCODE_KP_ENTER, KEY_ENTER},
            {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
            {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLL},
            {SDL_SCANCODE_LSHIFT, KEY_LSHIFT},
            {SDL_SCANCODE_RSHIFT, KEY_RSHIFT},
            {SDL_SCANCODE_LCTRL, KEY_LCONTROL},
            {SDL_SCANCODE_RCTRL, KEY_RCONTROL},
            {SDL_SCANCODE_LALT, KEY_LALT},
            {SDL_SCANCODE_RALT, KEY_RALT},
            {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
            {SDL_SCANCODE_EQUALS, KEY_EQUALS},
            {SDL_SCANCODE_COMMA, KEY_COMMA},
            {SDL_SCANCODE_MINUS, KEY_MINUS},
            {SDL_SCANCODE_PERIOD, KEY_PERIOD},
            {SDL_SCANCODE_SLASH, KEY_SLASH},
            {SDL_SCANCODE_GRAVE, KEY_TILDE},
            {SDL_SCANCODE_LEFTBRACKET, KEY_OPENBRACKET},
            {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
            {SDL_SCANCODE_RIGHTBRACKET, KEY_CLOSEBRACKET},
            {SDL_SCANCODE_APOSTROPHE, KEY_QUOTES},
            {SDL_SCANCODE_NONUSBACKSLASH, KEY_OEM102},
        };
        for (int i = 0; i < 26; ++i)
            t.push_back({SDL_Scancode(SDL_SCANCODE_A + i), KEY_A + i});
        // SDL numbers the digit row 1..9 then 0.
        for (int i = 0; i < 9; ++i)
            t.push_back({SDL_Scancode(SDL_SCANCODE_1 + i), KEY_1 + i});
        for (int i = 0; i < 9; ++i)
            t.push_back({SDL_Scancode(SDL_SCANCODE_KP_1 + i), KEY_NUM1 + i});
        for (int i = 0; i < 12; ++i)
            t.push_back({SDL_Scancode(SDL_SCANCODE_F1 + i), KEY_F1 + i});
        return t;
    }();
    return table;
}

enum class ScriptKind : uint8_t { kKeyDown, kKeyUp, kChar, kMouseMove, kClick, kMouseDown, kMouseUp, kClose };

/// One line of an input script, kept small: a script of millions of lines waits whole in the queue.
struct ScriptEvent {
    int frame;
    ScriptKind kind;
    uint8_t textBytes; // kChar: the bytes it types, which wait beside the queue in the queue's order
    int a, b;          // the key, the button or the move; kChar, while its script is read: where its text starts
};
static_assert(sizeof(ScriptEvent) == 16);

struct InputState {
    std::array<int, 256> down{}, hits{};
    std::array<int, 4> mouseDown{}, mouseHits{};
    int mouseX = 0, mouseY = 0, mouseZ = 0;
    std::deque<int> chars;
    bool terminate = false;
    std::deque<ScriptEvent> script;
    std::deque<char> scriptText; // the text of each kChar event in script, one after the other
};

InputState& State() {
    static InputState state;
    return state;
}

bool ValidKey(int key) {
    return key > 0 && key < 256;
}

/// SDL's left/right/middle numbering to left 1, right 2, middle 3.
int ButtonFromSDL(int b) {
    return b == SDL_BUTTON_LEFT ? 1 : b == SDL_BUTTON_RIGHT ? 2 : b == SDL_BUTTON_MIDDLE ? 3 : 0;
}
int ButtonToSDL(int b) {
    return b == 1 ? SDL_BUTTON_LEFT : b == 2 ? SDL_BUTTON_RIGHT : b == 3 ? SDL_BUTTON_MIDDLE : 0;
}

void QueueUtf8(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        int code = *s, extra = 0;
        if (code >= 0xF0)
            code &= 0x07, extra = 3;
        else if (code >= 0xE0)
            code &= 0x0F, extra = 2;
        else if (code >= 0xC0)
            code &= 0x1F, extra = 1;
        ++s;
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s)
            code = code << 6 | (*s & 0x3F);
        State().chars.push_back(code);
    }
}

void Apply(const SDL_Event& e) {
    InputState& st = State();
    switch (e.type) {
    case SDL_KEYDOWN: {
        const int key = VirtualKeyFromScancode(e.key.keysym.scancode);
        if (!ValidKey(key)) break;
        if (!e.key.repeat) {
            st.down[key] = 1;
            ++st.hits[key];
        }
        // The keys that type a control character, as the system's character messages do.
        if (key == KEY_BACKSPACE || key == KEY_TAB || key == KEY_ENTER || key == KEY_ESCAPE) st.chars.push_back(key);
        break;
    }
    case SDL_KEYUP: {
        const int key = VirtualKeyFromScancode(e.key.keysym.scancode);
        if (ValidKey(key)) st.down[key] = 0;
        break;
    }
    case SDL_TEXTINPUT:
        QueueUtf8(e.text.text);
        break;
    case SDL_MOUSEMOTION:
        st.mouseX = e.motion.x;
        st.mouseY = e.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (int b = ButtonFromSDL(e.button.button)) {
            st.mouseDown[b] = 1;
            ++st.mouseHits[b];
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (int b = ButtonFromSDL(e.button.button)) st.mouseDown[b] = 0;
        break;
    case SDL_MOUSEWHEEL:
        st.mouseZ += e.wheel.y;
        break;
    case SDL_QUIT:
        st.terminate = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) st.terminate = true;
        break;
    default:
        break;
    }
}

void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&e) < 0) DebugLog(std::string("An input event was lost: ") + SDL_GetError());
}

/// Turns the script's lines due by frame into window events in the queue the pump reads.
void FeedScript(int frame = FrameCount()) {
    InputState& st = State();
    int mouseX = st.mouseX, mouseY = st.mouseY;
    while (!st.script.empty() && st.script.front().frame <= frame) {
        const ScriptEvent ev = st.script.front();
        st.script.pop_front();
        SDL_Event e{};
        switch (ev.kind) {
        case ScriptKind::kKeyDown:
        case ScriptKind::kKeyUp: {
            const bool down = ev.kind == ScriptKind::kKeyDown;
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = SDL_Scancode(ScancodeFromVirtualKey(ev.a));
            Push(e);
            break;
        }
        case ScriptKind::kChar: {
            // A word is shorter than the event's text field, which the zeroed event ends.
            e.type = SDL_TEXTINPUT;
            const auto text = st.scriptText.begin();
            std::copy(text, text + ev.textBytes, e.text.text);
            st.scriptText.erase(text, text + ev.textBytes);
            Push(e);
            break;
        }
        case ScriptKind::kMouseMove:
            e.type = SDL_MOUSEMOTION;
            mouseX += ev.a;
            mouseY += ev.b;
            e.motion.x = mouseX;
            e.motion.y = mouseY;
            e.motion.xrel = ev.a;
            e.motion.yrel = ev.b;
            Push(e);
            break;
        case ScriptKind::kClick:
        case ScriptKind::kMouseDown:
        case ScriptKind::kMouseUp:
            e.button.button = static_cast<Uint8>(ButtonToSDL(ev.a));
            e.button.x = mouseX;
            e.button.y = mouseY;
            if (ev.kind != ScriptKind::kMouseUp) {
                e.type = SDL_MOUSEBUTTONDOWN;
                e.button.state = SDL_PRESSED;
                Push(e);
            }
            if (ev.kind != ScriptKind::kMouseDown) {
                e.type = SDL_MOUSEBUTTONUP;
                e.button.state = SDL_RELEASED;
                Push(e);
            }
            break;
        case ScriptKind::kClose:
            e.type = SDL_QUIT;
            Push(e);
            break;
        }
    }
}

bool EventsReady() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) return true;
    DebugLog(std::string("The event system could not start: ") + SDL_GetError());
    return false;
}

} // namespace

int VirtualKeyFromScancode(int scancode) {
    for (const ScanKey& k : KeyTable())
        if (k.scancode == scancode) return k.key;
    return 0;
}

int ScancodeFromVirtualKey(int key) {
    for (const ScanKey& k : KeyTable())
        if (k.key == key) return k.scancode;
    return 0;
}

void PollSystem() {
    EndIfStopRequested();
    if (!EventsReady()) return;
    // What the system queued since the last frame goes first: the pointer moves that MoveMouse's warps cause reach
    // the queue a little later, and a scripted move fed before them would be undone by them.
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Apply(e);
    FeedScript();
    while (SDL_PollEvent(&e))
        Apply(e);
}

int KeyDown(int key) {
    return ValidKey(key) ? State().down[key] : 0;
}

int KeyHit(int key) {
    if (!ValidKey(key)) return 0;
    int n = State().hits[key];
    State().hits[key] = 0;
    return n;
}

int GetChar() {
    auto& q = State().chars;
    if (q.empty()) return 0;
    int c = q.front();
    q.pop_front();
    return c;
}

int WaitKey() {
    FlushKeys();
    for (;;) {
        PollSystem();
        for (int key = 1; key < 256; ++key)
            if (KeyHit(key)) return key;
        if (State().terminate) return 0;
        if (Unattended()) {
            // No frame passes while waiting, so the script's next lines are fed now; with none left, no key
            // can ever come.
            if (State().script.empty()) {
                DebugLog("WaitKey: no key can come, so none is waited for");
                return 0;
            }
            FeedScript(State().script.front().frame);
            continue;
        }
        Delay(10);
    }
}

void FlushKeys(bool resetStates) {
    InputState& st = State();
    if (EventsReady()) {
        FeedScript();
        SDL_Event e;
        // Events already queued are applied first, so a key released in the queue is not left held.
        while (SDL_PollEvent(&e))
            Apply(e);
    }
    st.hits.fill(0);
    st.chars.clear();
    if (resetStates) st.down.fill(0);
}

int MouseX() {
    return State().mouseX;
}
int MouseY() {
    return State().mouseY;
}
int MouseZ() {
    return State().mouseZ;
}
int MouseDown(int button) {
    return button >= 1 && button <= 3 ? State().mouseDown[button] : 0;
}
int MouseHit(int button) {
    if (button < 1 || button > 3) return 0;
    int n = State().mouseHits[button];
    State().mouseHits[button] = 0;
    return n;
}

void FlushMouse() {
    State().mouseHits.fill(0);
    State().mouseDown.fill(0);
    State().mouseZ = 0;
}

void MoveMouse(int x, int y) {
    State().mouseX = x;
    State().mouseY = y;
    if (SDL_Window* w = ActiveSDLWindow()) SDL_WarpMouseInWindow(w, x, y);
}

void HideMouse() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}
void ShowMouse() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

int AppTerminate() {
    return State().terminate ? 1 : 0;
}

namespace {

std::string Utf8(int code) {
    std::string out;
    const auto byte = [&out](int v) { out += static_cast<char>(v); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | code >> 6);
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | code >> 12);
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | code >> 18);
        byte(0x80 | (code >> 12 & 0x3F));
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
    return out;
}

/// Problem lines named in a message; the rest are counted, so a script full of them cannot fill the terminal.
constexpr size_t kProblemLinesNamed = 5;
/// Bytes of a quoted line in a message (escapes included): enough to see what is wrong with it.
constexpr size_t kQuotedBytes = 100;
/// Bytes of a line kept for its quote: each byte quoted gives one byte of the quote or more, and the last one
/// quoted may start a four-byte character.
constexpr size_t kQuoteSourceBytes = kQuotedBytes + 3;

/// The code point of the well-formed UTF-8 sequence that starts at s[i] (no overlong form, no surrogate, nothing
/// past U+10FFFF) and its length in bytes; 0 when the bytes there are not one.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& code) {
    const auto c = static_cast<unsigned char>(s[i]);
    code = c;
    if (c < 0x80) return 1;
    if (c < 0xC2 || c > 0xF4) return 0;
    const size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (s.size() - i < n) return 0;
    code = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = code << 6 | (b & 0x3F);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < kLeast[n] || code > 0x10FFFF || surrogate ? 0 : n;
}

/// Not a C0 control, DEL or a C1 control: what a keyboard's text holds, and what a terminal shows as it is.
bool Printable(uint32_t code) {
    return code >= 0x20 && code != 0x7F && (code < 0x80 || code > 0x9F);
}

/// Well-formed UTF-8 of printable characters only.
bool PrintableText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t n = DecodeUtf8(text, i, code);
        if (n == 0 || !Printable(code)) return false;
        i += n;
    }
    return true;
}

/// Appends s to out, escaped, until out holds limit bytes or more: control bytes and bytes that are not UTF-8
/// written as \xHH, so that a message cannot move the cursor, retitle or clear the terminal, and a backslash
/// doubled, so that the text \x01 does not read as the byte. A tab is kept where it separates words (in a script
/// line). Returns the bytes of s taken.
size_t AppendEscaped(std::string& out, std::string_view s, size_t limit, bool keep_tabs) {
    size_t i = 0;
    while (i < s.size() && out.size() < limit) {
        uint32_t code = 0;
        const bool kept_tab = keep_tabs && s[i] == '\t';
        const size_t n = kept_tab ? 1 : DecodeUtf8(s, i, code);
        if (s[i] == '\\') {
            out += "\\\\";
            ++i;
        } else if (n > 0 && (kept_tab || Printable(code))) {
            out.append(s, i, n);
            i += n;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(s[i++]));
            out += hex;
        }
    }
    return i;
}

/// A script line for a message, from its first non-blank byte (source holds its first bytes from there, length
/// counts them to its last non-blank one): escaped and cut at about a hundred bytes.
std::string Quoted(std::string_view source, uint64_t length) {
    const std::string_view s = source.substr(0, static_cast<size_t>(std::min<uint64_t>(length, source.size())));
    std::string out;
    const size_t taken = AppendEscaped(out, s, kQuotedBytes, true);
    if (taken < length) out += "... (" + std::to_string(length) + " bytes)";
    return out;
}

/// The script's problem lines: the first few named, the others counted.
class ScriptProblems {
public:
    /// why, when given, follows the quote in brackets: what the line's writer may have meant.
    void Add(size_t number, const char* what, std::string_view source, uint64_t length, const char* why = nullptr) {
        if (named_.size() == kProblemLinesNamed) {
            ++more_;
            return;
        }
        std::string line = "line " + std::to_string(number) + " " + what + ": " + Quoted(source, length);
        if (why) line = line + " (" + why + ")";
        named_.push_back(std::move(line));
    }
    std::vector<std::string> Report() {
        if (more_ > 0)
            named_.push_back("and " + std::to_string(more_) +
                             (more_ == 1 ? " more line is not an event" : " more lines are not events"));
        return std::move(named_);
    }

private:
    std::vector<std::string> named_;
    size_t more_ = 0;
};

/// What a line is. kSpacedWord: a char line whose word is followed by more, as if a word could hold a space.
enum class ScriptLine { kBlank, kNoFrame, kBelowZero, kNotAnEvent, kSpacedWord, kEvent };

/// Whether a script's key code names a key: ScancodeFromVirtualKey's table (codes below 256), looked at once for a
/// script of millions of lines.
bool KnownKey(int key) {
    static const std::array<bool, 256> known = [] {
        std::array<bool, 256> k{};
        for (int code = 0; code < 256; ++code)
            k[static_cast<size_t>(code)] = ScancodeFromVirtualKey(code) != 0;
        return k;
    }();
    return key >= 0 && key < 256 && known[static_cast<size_t>(key)];
}

/// Blanks around a line, trimmed from its quote and all a blank line holds.
bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

/// One line of a script, read a piece at a time, so that a line of any length is never held whole: "FRAME EVENT
/// ARGS", read as a C++ stream reads an int and then words in the classic locale (blanks skipped before each, a
/// sign and digits, a word up to a blank; a number ends at the first byte that is not a digit, which starts what
/// follows). After the event's fields only blanks may follow, and the frame is 0 or more. It also keeps the line's
/// first bytes for its quote.
class ScriptLineReader {
public:
    /// Takes the next bytes of the line, which hold no line feed and nothing from its '#' on.
    void Add(const char* p, size_t n) {
        size_t from = 0;
        if (first_ == kNoByte) {
            while (from < n && Blank(p[from]))
                ++from;
            if (from < n) first_ = length_ + from;
        }
        if (first_ != kNoByte) {
            if (source_.size() < kQuoteSourceBytes)
                source_.append(p + from, std::min(n - from, kQuoteSourceBytes - source_.size()));
            size_t to = n;
            while (to > from && Blank(p[to - 1]))
                --to;
            if (to > from) last_ = length_ + to - 1;
        }
        length_ += n;
        size_t k = 0;
        for (; k < n && step_ < kRest; ++k)
            Byte(static_cast<unsigned char>(p[k]));
        for (; k < n && step_ == kRest; ++k)
            if (!Space(static_cast<unsigned char>(p[k]))) More();
    }

    /// Ends the line: what it is, and, for an event, the event and the text it types.
    ScriptLine End(ScriptEvent& ev, std::string_view& text) {
        while (step_ < kRest)
            EndToken();
        ev = event_;
        text = std::string_view(word_, event_.textBytes);
        return result_ == ScriptLine::kNoFrame && first_ == kNoByte ? ScriptLine::kBlank : result_;
    }

    /// The line's bytes from its first non-blank one, up to what a quote shows.
    std::string_view Source() const { return source_; }
    /// Bytes from the line's first non-blank one to its last.
    uint64_t TrimmedLength() const { return first_ == kNoByte ? 0 : last_ - first_ + 1; }

    /// Ready for the next line (the quote's buffer is kept).
    void Reset() {
        std::string keep = std::move(source_);
        keep.clear();
        *this = ScriptLineReader();
        source_ = std::move(keep);
    }

private:
    /// kRest: the event's fields are read, and only blanks may follow.
    enum Step { kFrame, kWord, kFirst, kSecond, kRest, kDone };
    /// What the event's word asks for after it.
    enum Args { kKeyArg, kTextArg, kCodeArg, kMoveArgs, kButtonArg, kNoArgs };
    static constexpr uint64_t kNoByte = ~uint64_t{0};

    /// A stream's blanks: space, tab, line feed, vertical tab, form feed, carriage return.
    static bool Space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    bool Number() const { return step_ != kWord && !(step_ == kFirst && args_ == kTextArg); }

    /// Something follows the event's fields: the line is not an event, and a char line's word had a space in it.
    void More() {
        result_ = args_ == kTextArg ? ScriptLine::kSpacedWord : ScriptLine::kNotAnEvent;
        step_ = kDone;
    }

    void Byte(unsigned char c) {
        while (step_ < kRest) {
            if (!started_) {
                if (Space(c)) return;
                started_ = true;
                if (Number() && (c == '+' || c == '-')) {
                    negative_ = c == '-';
                    return;
                }
            }
            if (Number()) {
                if (c < '0' || c > '9') {
                    EndToken(); // the byte starts what follows
                    if (step_ == kRest && !Space(c)) More();
                    continue;
                }
                digits_ = true;
                if (value_ <= kOutOfRange) value_ = value_ * 10 + (c - '0');
                return;
            }
            if (Space(c)) {
                EndToken();
                return;
            }
            if (wordBytes_ < sizeof word_) word_[wordBytes_] = static_cast<char>(c);
            ++wordBytes_;
            return;
        }
    }

    void EndToken() {
        const bool number = Number();
        const bool ok = number ? digits_ && value_ <= (negative_ ? kOutOfRange : kOutOfRange - 1) : wordBytes_ > 0;
        const int64_t value =
            ok && number ? (negative_ ? -static_cast<int64_t>(value_) : static_cast<int64_t>(value_)) : 0;
        started_ = negative_ = digits_ = false;
        value_ = 0;
        TokenEnded(ok, static_cast<int>(value));
        if (!number && step_ < kRest) wordBytes_ = 0;
    }

    /// The token the step asked for has ended, read (ok) or not.
    void TokenEnded(bool ok, int value) {
        ScriptEvent& ev = event_;
        const auto finish = [this](bool event) {
            result_ = event ? ScriptLine::kEvent : ScriptLine::kNotAnEvent;
            step_ = event ? kRest : kDone;
        };
        switch (step_) {
        case kFrame:
            ev.frame = value;
            step_ = kWord;
            if (!ok || value < 0) {
                result_ = ok ? ScriptLine::kBelowZero : ScriptLine::kNoFrame;
                step_ = kDone;
            }
            break;
        case kWord: {
            static const struct {
                std::string_view word;
                ScriptKind kind;
                Args args;
            } kWords[] = {
                {"keydown", ScriptKind::kKeyDown, kKeyArg},
                {"keyup", ScriptKind::kKeyUp, kKeyArg},
                {"char", ScriptKind::kChar, kTextArg},
                {"charcode", ScriptKind::kChar, kCodeArg},
                {"mousemove", ScriptKind::kMouseMove, kMoveArgs},
                {"click", ScriptKind::kClick, kButtonArg},
                {"mousedown", ScriptKind::kMouseDown, kButtonArg},
                {"mouseup", ScriptKind::kMouseUp, kButtonArg},
                {"close", ScriptKind::kClose, kNoArgs},
            };
            const std::string_view word(word_, std::min(wordBytes_, sizeof word_));
            const auto* known =
                std::find_if(std::begin(kWords), std::end(kWords), [&](const auto& w) { return ok && w.word == word; });
            if (known == std::end(kWords)) return finish(false);
            ev.kind = known->kind;
            args_ = known->args;
            step_ = kFirst;
            if (args_ == kNoArgs) finish(true);
            break;
        }
        case kFirst:
            ev.a = value;
            switch (args_) {
            case kKeyArg:
                return finish(ok && KnownKey(value));
            case kTextArg:
                // Printable characters only, as charcode takes: a control byte would reach a console line as it is.
                ok = ok && wordBytes_ < sizeof word_ && PrintableText(std::string_view(word_, wordBytes_));
                ev.textBytes = static_cast<uint8_t>(ok ? wordBytes_ : 0);
                return finish(ok);
            case kCodeArg: {
                // Types what "char" cannot spell out in a line of words: a space, a '#', any printable code point.
                ok = ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF) && Printable(value);
                const std::string text = ok ? Utf8(value) : std::string();
                std::copy(text.begin(), text.end(), word_);
                ev.textBytes = static_cast<uint8_t>(text.size());
                return finish(ok);
            }
            case kMoveArgs:
                step_ = kSecond;
                if (!ok) finish(false);
                break;
            case kButtonArg:
                return finish(ok && ButtonToSDL(value) != 0);
            case kNoArgs:
                break;
            }
            break;
        case kSecond:
            ev.b = value;
            return finish(ok);
        case kRest:
        case kDone:
            break;
        }
    }

    // The line's quote.
    std::string source_;
    uint64_t length_ = 0, first_ = kNoByte, last_ = 0;
    // The tokens.
    static constexpr uint64_t kOutOfRange = uint64_t{1} << 31; // past an int's magnitude; no digit adds to it
    Step step_ = kFrame;
    Args args_ = kNoArgs;
    bool started_ = false, negative_ = false, digits_ = false;
    uint64_t value_ = 0;
    char word_[32]{}; // the word read (its first bytes), or the text a charcode types
    size_t wordBytes_ = 0;
    ScriptEvent event_{0, ScriptKind::kClose, 0, 0, 0};
    ScriptLine result_ = ScriptLine::kNotAnEvent;
};

/// Adds events to the queue in frame order, and their texts beside it in the same order. Events of one frame keep
/// their order, after any of that frame already queued. texts holds each kChar event's text where its a says.
void QueueScriptEvents(std::deque<ScriptEvent>&& events, std::deque<char>&& texts) {
    const auto byFrame = [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; };
    InputState& st = State();
    // Most scripts are written in frame order, and their texts are then in order already.
    if (!std::is_sorted(events.begin(), events.end(), byFrame)) {
        std::stable_sort(events.begin(), events.end(), byFrame);
        std::deque<char> ordered;
        for (const ScriptEvent& ev : events)
            for (int k = 0; ev.kind == ScriptKind::kChar && k < ev.textBytes; ++k)
                ordered.push_back(texts[static_cast<size_t>(ev.a + k)]);
        texts.swap(ordered);
    }
    if (st.script.empty()) {
        st.script.swap(events);
        st.scriptText.swap(texts);
        return;
    }
    if (events.empty() || st.script.back().frame <= events.front().frame) {
        std::move(events.begin(), events.end(), std::back_inserter(st.script));
        st.scriptText.insert(st.scriptText.end(), texts.begin(), texts.end());
        return;
    }
    std::deque<ScriptEvent> merged;
    std::deque<char> mergedText;
    auto queued = st.script.begin(), added = events.begin();
    auto queuedText = st.scriptText.begin(), addedText = texts.begin();
    const auto take = [&](auto& ev, auto& text) {
        merged.push_back(*ev);
        mergedText.insert(mergedText.end(), text, text + ev->textBytes);
        text += ev->textBytes;
        ++ev;
    };
    while (queued != st.script.end() || added != events.end())
        if (added == events.end() || (queued != st.script.end() && queued->frame <= added->frame))
            take(queued, queuedText);
        else
            take(added, addedText);
    st.script.swap(merged);
    st.scriptText.swap(mergedText);
}

} // namespace

/// The reader's state: the line being read and what the lines before it gave.
struct InputScriptReader::State {
    ScriptLineReader line;
    bool lineStarted = false, inComment = false;
    uint64_t bytes = 0;
    size_t lines = 0;
    bool tooLong = false;
    ScriptProblems problems;
    std::deque<ScriptEvent> events;
    std::deque<char> texts;

    void Piece(const char* p, size_t n) {
        lineStarted = lineStarted || n > 0;
        if (inComment) return;
        if (const void* hash = std::memchr(p, '#', n)) {
            n = static_cast<size_t>(static_cast<const char*>(hash) - p);
            inComment = true;
        }
        line.Add(p, n);
    }

    void EndLine() {
        ++lines;
        ScriptEvent ev{};
        std::string_view text;
        switch (line.End(ev, text)) {
        case ScriptLine::kBlank:
            break;
        case ScriptLine::kNoFrame:
            problems.Add(lines, "has no frame", line.Source(), line.TrimmedLength());
            break;
        case ScriptLine::kBelowZero:
            problems.Add(lines, "has a frame below 0", line.Source(), line.TrimmedLength());
            break;
        case ScriptLine::kNotAnEvent:
            problems.Add(lines, "is not an event", line.Source(), line.TrimmedLength());
            break;
        case ScriptLine::kSpacedWord:
            problems.Add(lines, "is not an event", line.Source(), line.TrimmedLength(),
                         "a word holds no spaces; charcode 32 types one");
            break;
        case ScriptLine::kEvent:
            if (ev.kind == ScriptKind::kChar) {
                ev.a = static_cast<int>(texts.size()); // below kInputScriptMaxBytes
                texts.insert(texts.end(), text.begin(), text.end());
            }
            events.push_back(ev);
            break;
        }
        line.Reset();
        lineStarted = inComment = false;
    }
};

std::string EscapedText(std::string_view text) {
    std::string out;
    AppendEscaped(out, text, std::string::npos, false);
    return out;
}

InputScriptReader::InputScriptReader() : state_(std::make_unique<State>()) {}
InputScriptReader::~InputScriptReader() = default;

bool InputScriptReader::Add(std::string_view bytes) {
    State& s = *state_;
    if (s.tooLong) return false;
    s.bytes += bytes.size();
    if (s.bytes > static_cast<uint64_t>(kInputScriptMaxBytes)) {
        *state_ = State();
        s.tooLong = true;
        return false;
    }
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const auto* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        s.Piece(p, static_cast<size_t>((feed ? feed : end) - p));
        if (!feed) break;
        s.EndLine();
        p = feed + 1;
    }
    return true;
}

bool InputScriptReader::TooLong() const {
    return state_->tooLong;
}

std::vector<std::string> InputScriptReader::Finish() {
    State& s = *state_;
    if (s.tooLong)
        return {"the script is larger than " + std::to_string(kInputScriptMaxBytes >> 20) + " MB (" +
                std::to_string(kInputScriptMaxBytes) + " bytes), the most a script may hold"};
    if (s.lineStarted) s.EndLine();
    QueueScriptEvents(std::move(s.events), std::move(s.texts));
    std::vector<std::string> problems = s.problems.Report();
    *state_ = State();
    return problems;
}

std::vector<std::string> LoadInputScript(const std::string& text) {
    InputScriptReader reader;
    reader.Add(text);
    std::vector<std::string> problems = reader.Finish();
    // Its callers keep the lines to themselves, so the debug log names them. The settings' reader does not log:
    // Startup prints its lines in both builds.
    for (const std::string& line : problems)
        DebugLog((line.rfind("line ", 0) == 0 ? "Input script " : "Input script: ") + line);
    return problems;
}

void ResetInput() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    State() = InputState{};
}

} // namespace platform
