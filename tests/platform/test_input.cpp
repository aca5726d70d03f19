#include "platform/Automation.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

TEST(Input, ScancodesMapToWindowsVirtualKeys) {
    struct Row {
        int scancode, key;
    };
    // Scancodes are the USB keyboard usage ids.
    const Row rows[] = {
        {41, 27},   {43, 9},  {40, 13},  {58, 112}, {62, 116}, {69, 123}, {53, 192}, {225, 160},
        {229, 161}, {98, 96}, {97, 105}, {84, 111}, {99, 110}, {4, 65},   {29, 90},  {39, 48},
        {30, 49},   {38, 57}, {44, 32},  {80, 37},  {81, 40},  {42, 8},   {45, 189}, {224, 162},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(VirtualKeyFromScancode(r.scancode), r.key) << "scancode " << r.scancode;
        EXPECT_EQ(VirtualKeyFromScancode(ScancodeFromVirtualKey(r.key)), r.key) << "key " << r.key;
    }
    EXPECT_EQ(VirtualKeyFromScancode(0), 0);
    EXPECT_EQ(ScancodeFromVirtualKey(255), 0);
}

namespace {
/// Flips without a window: counts the frame and pumps, as Flip does.
void NextFrame() {
    CountFrame();
    PollSystem();
}
} // namespace

TEST(Input, ScriptedEventsArriveAtTheirFrameAndHitsAreConsumedByTheFirstCaller) {
    ResetInput();
    const int f = FrameCount();
    LoadInputScript("# comment line\n" + std::to_string(f + 1) + " keydown 192\n" + std::to_string(f + 1) +
                    " keyup 192\n" + std::to_string(f + 1) + " keydown 192\n" + std::to_string(f + 2) + " char h\n" +
                    std::to_string(f + 2) + " char \xC3\xA9\n" + std::to_string(f + 3) + " mousemove 10 4\n" +
                    std::to_string(f + 3) + " click 2\n" + std::to_string(f + 4) + " close\n" + "x keydown 1\n" +
                    std::to_string(f + 1) + " keydown 999\n");
    PollSystem();
    EXPECT_EQ(KeyHit(192), 0) << "nothing before its frame";
    NextFrame();
    EXPECT_EQ(KeyDown(192), 1);
    EXPECT_EQ(KeyHit(192), 2) << "two presses since the last query";
    EXPECT_EQ(KeyHit(192), 0) << "the first caller consumed them";
    EXPECT_EQ(GetChar(), 0);
    NextFrame();
    EXPECT_EQ(GetChar(), 'h');
    EXPECT_EQ(GetChar(), 0xE9) << "typed text is decoded from UTF-8";
    EXPECT_EQ(GetChar(), 0);
    NextFrame();
    EXPECT_EQ(MouseX(), 10);
    EXPECT_EQ(MouseY(), 4);
    EXPECT_EQ(MouseHit(2), 1);
    EXPECT_EQ(MouseDown(2), 0) << "a click is a press and a release";
    EXPECT_EQ(AppTerminate(), 0);
    NextFrame();
    EXPECT_EQ(AppTerminate(), 1);
    FlushKeys(true);
    EXPECT_EQ(KeyDown(192), 0);
    ResetInput();
}

TEST(Input, CharcodeTypesWhatCharCannotSpellAndBadCodesSkipTheLine) {
    ResetInput();
    const std::string f = std::to_string(FrameCount());
    struct Row {
        const char* code;
        int typed; // 0: the line is skipped
    };
    const Row rows[] = {{"32", ' '}, {"35", '#'}, {"97", 'a'},  {"233", 0xE9},  {"8364", 0x20AC}, {"128512", 0x1F600},
                        {"0", 0},    {"-5", 0},   {"55296", 0}, {"1114112", 0}, {"x", 0},         {"", 0}};
    for (const Row& r : rows) {
        LoadInputScript(f + " charcode " + r.code + " # a comment after the code\n" + f + " char z\n");
        PollSystem();
        if (r.typed) {
            EXPECT_EQ(GetChar(), r.typed) << "charcode " << r.code;
        }
        EXPECT_EQ(GetChar(), 'z') << "charcode " << r.code;
        EXPECT_EQ(GetChar(), 0) << "charcode " << r.code;
    }
    ResetInput();
}

TEST(Input, FlushKeysWithoutResetKeepsHeldKeys) {
    ResetInput();
    LoadInputScript(std::to_string(FrameCount()) + " keydown 87\n");
    PollSystem();
    FlushKeys(false);
    EXPECT_EQ(KeyHit(87), 0);
    EXPECT_EQ(KeyDown(87), 1);
    FlushKeys(true);
    EXPECT_EQ(KeyDown(87), 0);
    ResetInput();
}

TEST(Input, WaitKeyTakesTheScriptsNextKeyWithoutWaitingForFrames) {
    ResetInput();
    setenv("GRELMOTH_MAX_FRAMES", "100000", 1);
    ReadAutomationSettings(); // unattended: nothing may wait for a person
    LoadInputScript(std::to_string(FrameCount() + 50) + " mousemove 1 1\n" + std::to_string(FrameCount() + 90) +
                    " keydown 32\n");
    EXPECT_EQ(WaitKey(), 32);
    EXPECT_EQ(MouseX(), 1) << "earlier lines came first";
    EXPECT_EQ(WaitKey(), 0) << "an empty script ends the wait";
    unsetenv("GRELMOTH_MAX_FRAMES");
    ReadAutomationSettings();
    ResetInput();
}
