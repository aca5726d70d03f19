// A small windowed program that records the polled input it receives, for the input-script and real-window
// runs. Each frame it notes key hits, typed characters, mouse moves and clicks; the GRELMOTH_DUMP file holds them.
#include "platform/Platform.h"

#include <string>

int main() {
    using namespace platform;
    Startup();
    AppTitle("platform demo");
    if (!Graphics(320, 240, 0, 60)) return 1;
    std::string log;
    RegisterDump("input", [&log] { return log; });
    int lastX = MouseX(), lastY = MouseY();
    bool escape = false, clicked = false;
    // Unattended runs end by their frame limit; a person's run ends once Escape and a click have both come.
    while (!AppTerminate() && !(escape && clicked && !Unattended())) {
        const int frame = FrameCount();
        for (int key : {KEY_ESCAPE, KEY_A, KEY_TILDE, KEY_F5})
            if (int n = KeyHit(key)) {
                log +=
                    "frame " + std::to_string(frame) + " hit " + std::to_string(key) + " x" + std::to_string(n) + "\n";
                escape |= key == KEY_ESCAPE;
            }
        std::string typed;
        while (int c = GetChar())
            typed += c >= 32 && c < 127 ? std::string(1, char(c)) : "<" + std::to_string(c) + ">";
        if (!typed.empty()) log += "frame " + std::to_string(frame) + " typed " + typed + "\n";
        if (MouseX() != lastX || MouseY() != lastY) {
            lastX = MouseX(), lastY = MouseY();
            log += "frame " + std::to_string(frame) + " mouse " + std::to_string(lastX) + " " + std::to_string(lastY) +
                   "\n";
        }
        if (int n = MouseHit(1)) {
            log += "frame " + std::to_string(frame) + " click x" + std::to_string(n) + "\n";
            clicked = true;
        }
        if (KeyDown(KEY_ESCAPE)) log += "frame " + std::to_string(frame) + " escape held\n";
        SetClsColor(0, 0, 64);
        Cls();
        DrawText("platform demo", 8, 8);
        Flip(-1);
    }
    if (AppTerminate()) log += "closed\n";
    EndProgram(0);
}
