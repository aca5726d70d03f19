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
#include <deque>
#include <iterator>
#include <sstream>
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

struct InputState {
    std::array<int, 256> down{}, hits{};
    std::array<int, 4> mouseDown{}, mouseHits{};
    int mouseX = 0, mouseY = 0, mouseZ = 0;
    std::deque<int> chars;
    bool terminate = false;
    struct ScriptEvent {
        int frame;
        std::string word;
        int a, b;
        std::string text;
    };
    std::deque<ScriptEvent> script;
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
        InputState::ScriptEvent ev = st.script.front();
        st.script.pop_front();
        SDL_Event e{};
        if (ev.word == "keydown" || ev.word == "keyup") {
            e.type = ev.word == "keydown" ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = ev.word == "keydown" ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = SDL_Scancode(ScancodeFromVirtualKey(ev.a));
            Push(e);
        } else if (ev.word == "char") {
            e.type = SDL_TEXTINPUT;
            SDL_strlcpy(e.text.text, ev.text.c_str(), sizeof e.text.text);
            Push(e);
        } else if (ev.word == "mousemove") {
            e.type = SDL_MOUSEMOTION;
            mouseX += ev.a;
            mouseY += ev.b;
            e.motion.x = mouseX;
            e.motion.y = mouseY;
            e.motion.xrel = ev.a;
            e.motion.yrel = ev.b;
            Push(e);
        } else if (ev.word == "click" || ev.word == "mousedown" || ev.word == "mouseup") {
            e.button.button = static_cast<Uint8>(ButtonToSDL(ev.a));
            e.button.x = mouseX;
            e.button.y = mouseY;
            if (ev.word != "mouseup") {
                e.type = SDL_MOUSEBUTTONDOWN;
                e.button.state = SDL_PRESSED;
                Push(e);
            }
            if (ev.word != "mousedown") {
                e.type = SDL_MOUSEBUTTONUP;
                e.button.state = SDL_RELEASED;
                Push(e);
            }
        } else if (ev.word == "close") {
            e.type = SDL_QUIT;
            Push(e);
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

/// The bytes of the character that starts at s[i] when it may go to a terminal as it is: printable ASCII, a
/// tab, or a well-formed UTF-8 sequence that is not a C1 control; 0 when it must be escaped.
size_t ShownAsIs(const std::string& s, size_t i, size_t end) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\t') return 1;
    if (c < 0xC2 || c > 0xF4) return 0;
    const size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (end - i < n) return 0;
    uint32_t code = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = code << 6 | (b & 0x3F);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0xA0, 0x800, 0x10000}; // 0x80-0x9F are the C1 controls
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < kLeast[n] || code > 0x10FFFF || surrogate ? 0 : n;
}

/// A script line for a message: without its surrounding blanks, cut at about a hundred bytes, and with
/// control bytes written as \xHH, so that a line cannot move the cursor, retitle or clear the terminal.
std::string Quoted(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t end = line.find_last_not_of(" \t\r") + 1;
    std::string out;
    size_t i = first;
    while (i < end && out.size() < kQuotedBytes) {
        if (const size_t n = ShownAsIs(line, i, end)) {
            out.append(line, i, n);
            i += n;
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(line[i++]));
        out += hex;
    }
    if (i < end) out += "... (" + std::to_string(end - first) + " bytes)";
    return out;
}

/// The script's problem lines: the first few named, the others counted.
class ScriptProblems {
public:
    void Add(size_t number, const char* what, const std::string& line) {
        if (named_.size() == kProblemLinesNamed) {
            ++more_;
            return;
        }
        named_.push_back("line " + std::to_string(number) + " " + what + ": " + Quoted(line));
        DebugLog("Input script " + named_.back());
    }
    std::vector<std::string> Report() {
        if (more_ > 0) {
            named_.push_back("and " + std::to_string(more_) +
                             (more_ == 1 ? " more line is not an event" : " more lines are not events"));
            DebugLog("Input script: " + named_.back());
        }
        return std::move(named_);
    }

private:
    std::vector<std::string> named_;
    size_t more_ = 0;
};

enum class ScriptLine { kBlank, kNoFrame, kNotAnEvent, kEvent };

/// Reads one line (its comment already cut off) into ev.
ScriptLine ParseScriptLine(const std::string& line, InputState::ScriptEvent& ev) {
    std::istringstream words(line);
    if (!(words >> ev.frame))
        return line.find_first_not_of(" \t\r") == std::string::npos ? ScriptLine::kBlank : ScriptLine::kNoFrame;
    words >> ev.word;
    bool ok = true;
    if (ev.word == "keydown" || ev.word == "keyup")
        ok = (words >> ev.a) && ScancodeFromVirtualKey(ev.a) != 0;
    else if (ev.word == "char")
        ok = static_cast<bool>(words >> ev.text) && ev.text.size() < 32;
    else if (ev.word == "charcode") {
        // Types what "char" cannot spell out in a line of words: a space, a '#', any code point.
        ok = (words >> ev.a) && ev.a > 0 && ev.a <= 0x10FFFF && (ev.a < 0xD800 || ev.a > 0xDFFF);
        if (ok) {
            ev.word = "char";
            ev.text = Utf8(ev.a);
        }
    } else if (ev.word == "mousemove")
        ok = static_cast<bool>(words >> ev.a >> ev.b);
    else if (ev.word == "click" || ev.word == "mousedown" || ev.word == "mouseup")
        ok = (words >> ev.a) && ButtonToSDL(ev.a) != 0;
    else
        ok = ev.word == "close";
    return ok ? ScriptLine::kEvent : ScriptLine::kNotAnEvent;
}

/// Adds events to the queue in frame order. Events of one frame keep their order, after any of that frame
/// already queued.
void QueueScriptEvents(std::deque<InputState::ScriptEvent>&& events) {
    using Event = InputState::ScriptEvent;
    const auto byFrame = [](const Event& a, const Event& b) { return a.frame < b.frame; };
    auto& q = State().script;
    // Most scripts are written in frame order and follow what is queued: they join the queue as they are.
    if (std::is_sorted(events.begin(), events.end(), byFrame) &&
        (q.empty() || events.empty() || q.back().frame <= events.front().frame)) {
        if (q.empty())
            q.swap(events);
        else
            std::move(events.begin(), events.end(), std::back_inserter(q));
        return;
    }
    // Sorted on (frame, place in the script), which keeps the lines of one frame in order; the events themselves
    // are large, so each moves once, into the queue.
    std::vector<std::pair<int, size_t>> order(events.size());
    for (size_t i = 0; i < events.size(); ++i)
        order[i] = {events[i].frame, i};
    std::sort(order.begin(), order.end());
    auto queued = q.begin();
    std::deque<Event> merged;
    for (const auto& [frame, i] : order) {
        for (; queued != q.end() && queued->frame <= frame; ++queued)
            merged.push_back(std::move(*queued));
        merged.push_back(std::move(events[i]));
    }
    std::move(queued, q.end(), std::back_inserter(merged));
    q.swap(merged);
}

} // namespace

std::vector<std::string> LoadInputScript(const std::string& text) {
    ScriptProblems problems;
    std::deque<InputState::ScriptEvent> events;
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t eol = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        InputState::ScriptEvent ev{0, "", 0, 0, ""};
        switch (ParseScriptLine(line, ev)) {
        case ScriptLine::kBlank:
            break;
        case ScriptLine::kNoFrame:
            problems.Add(number, "has no frame", line);
            break;
        case ScriptLine::kNotAnEvent:
            problems.Add(number, "is not an event", line);
            break;
        case ScriptLine::kEvent:
            events.push_back(std::move(ev));
            break;
        }
    }
    QueueScriptEvents(std::move(events));
    return problems.Report();
}

void ResetInput() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    State() = InputState{};
}

} // namespace platform
