#include "platform/Automation.h"
#include "platform/DebugLog.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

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

// One rule for what a script types, whichever way it is written: printable characters only. A refused line is
// skipped, named as a bad line, and leaves the next line's typing alone.
TEST(Input, CharAndCharcodeTypePrintableCharactersOnly) {
    ResetInput();
    const std::string f = std::to_string(FrameCount());
    struct Row {
        std::string event;
        std::vector<int> typed; // empty: the line is refused
    };
    const Row rows[] = {
        {"charcode 32", {' '}},
        {"charcode 35", {'#'}},
        {"charcode 97", {'a'}},
        {"charcode 126", {'~'}},
        {"charcode 160", {0xA0}},
        {"charcode 233", {0xE9}},
        {"charcode 8364", {0x20AC}},
        {"charcode 128512", {0x1F600}},
        {"char h\xC3\xA9", {'h', 0xE9}},
        {"char \\x01", {'\\', 'x', '0', '1'}},
        {"char \xC2\xA0\xE2\x82\xAC", {0xA0, 0x20AC}},
        {"char exit#0", {'e', 'x', 'i', 't'}},
        // Controls, C0, DEL and C1, whether written as codes or as bytes.
        {"charcode 0", {}},
        {"charcode 9", {}},
        {"charcode 31", {}},
        {"charcode 127", {}},
        {"charcode 128", {}},
        {"charcode 159", {}},
        {"char a\x01", {}},
        {"char \x1b[2J", {}},
        {"char \x7f", {}},
        {"char \xC2\x9B", {}},
        // Bytes that are not UTF-8: a lone byte, a cut sequence, an overlong DEL, a surrogate.
        {"char \xFF", {}},
        {"char a\xC3", {}},
        {"char \xC1\xBF", {}},
        {"char \xED\xA0\x80", {}},
        {"charcode -5", {}},
        {"charcode 55296", {}},
        {"charcode 1114112", {}},
        {"charcode x", {}},
        {"charcode", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event);
        const std::vector<std::string> problems =
            LoadInputScript(f + " " + r.event + " # a comment after it\n" + f + " char z\n");
        EXPECT_EQ(problems.size(), r.typed.empty() ? 1u : 0u);
        PollSystem();
        for (int c : r.typed)
            EXPECT_EQ(GetChar(), c);
        EXPECT_EQ(GetChar(), 'z');
        EXPECT_EQ(GetChar(), 0);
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

namespace {
/// The characters typed so far, in the order they were typed.
std::string Typed() {
    std::string out;
    for (int c = GetChar(); c != 0; c = GetChar())
        out += static_cast<char>(c);
    return out;
}
} // namespace

TEST(Input, ScriptLinesRunInFrameOrderAndLinesOfOneFrameKeepTheirOrder) {
    ResetInput();
    const auto line = [](int later, char c) { return std::to_string(FrameCount() + later) + " char " + c + "\n"; };
    // Frames written from last to first, the lines of each frame apart from one another.
    LoadInputScript(line(3, 'e') + line(2, 'c') + line(3, 'f') + line(1, 'a') + line(2, 'd') + line(1, 'b'));
    // A second script: its lines follow the queued lines of their frame.
    LoadInputScript(line(2, 'y') + line(1, 'x') + line(4, 'z'));
    const char* const expected[] = {"abx", "cdy", "ef", "z"};
    for (const char* typed : expected) {
        NextFrame();
        EXPECT_EQ(Typed(), typed);
    }
    // Lines already in order join behind the queue as they are.
    LoadInputScript(line(1, 'g') + line(1, 'h') + line(2, 'i'));
    LoadInputScript(line(2, 'j'));
    NextFrame();
    EXPECT_EQ(Typed(), "gh");
    NextFrame();
    EXPECT_EQ(Typed(), "ij");
    ResetInput();
}

// A line is one event and nothing more: whatever follows its fields (a number run into letters, a second word, a
// third number) or a frame below 0 makes it a bad line, which queues nothing. Blanks, a carriage return and a
// comment may still follow.
TEST(Input, ALineHoldingMoreThanAnEventOrAFrameBelowZeroIsABadLine) {
    const std::string f = std::to_string(FrameCount());
    struct Row {
        std::string line, problem; // "": the line is an event
    };
    const std::string bad = "line 1 is not an event: ";
    const Row rows[] = {
        {f + " keydown 27x", bad + f + " keydown 27x"},
        {f + " keydown 27 junk", bad + f + " keydown 27 junk"},
        {f + " keydown 27\t\x01", bad + f + " keydown 27\t\\x01"},
        {f + " close now", bad + f + " close now"},
        {f + " mousemove 5 -3 7", bad + f + " mousemove 5 -3 7"},
        {f + " click 1.5", bad + f + " click 1.5"},
        {f + " charcode 65 66", bad + f + " charcode 65 66"},
        {f + " char exit now", bad + f + " char exit now (a word holds no spaces; charcode 32 types one)"},
        {f + " char exit\t\xC3\xA9", bad + f + " char exit\t\xC3\xA9 (a word holds no spaces; charcode 32 types one)"},
        {"-5 keydown 27", "line 1 has a frame below 0: -5 keydown 27"},
        {"-1 close", "line 1 has a frame below 0: -1 close"},
        {"-2147483648 char a", "line 1 has a frame below 0: -2147483648 char a"},
        // What may follow an event, as before.
        {f + " keydown 27 \t\r", ""},
        {f + " close\t# now", ""},
        {f + " char exit \v\f", ""},
        {f + " mousemove 5-3", ""},
        {"-0 keydown 27", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        ResetInput();
        const std::vector<std::string> problems = LoadInputScript(r.line + "\n" + f + " char z\n");
        PollSystem();
        if (!r.problem.empty()) {
            EXPECT_EQ(problems, std::vector<std::string>{r.problem});
            EXPECT_EQ(KeyHit(27), 0);
            EXPECT_EQ(AppTerminate(), 0);
            EXPECT_EQ(MouseX(), 0);
            EXPECT_EQ(MouseHit(1), 0);
            EXPECT_EQ(Typed(), "z");
        } else {
            EXPECT_TRUE(problems.empty()) << problems[0];
        }
    }
    ResetInput();
}

TEST(Input, ProblemLinesAreQuotedShortWithControlBytesEscaped) {
    struct Row {
        std::string line, message;
    };
    const std::string tail(5000, 'A');
    std::string escaped; // a hundred bytes of message, escapes and all
    for (int i = 0; i < 23; ++i)
        escaped += "\\x01";
    const Row rows[] = {
        {"3 keydwn 27\r", "line 1 is not an event: 3 keydwn 27"},
        {"  \x1b]0;owned\x07\x1b[2J  ", "line 1 has no frame: \\x1b]0;owned\\x07\\x1b[2J"},
        {"3 \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "line 1 is not an event: 3 \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        // C1 controls, a lone byte and a cut sequence are not text a terminal may take as it is.
        {"3 keydown \xC2\x9B[2J \xFF \xE2\x82", "line 1 is not an event: 3 keydown \\xc2\\x9b[2J \\xff \\xe2\\x82"},
        {"3 keydwn " + tail, "line 1 is not an event: 3 keydwn " + tail.substr(0, 91) + "... (5009 bytes)"},
        {"3 keydwn " + std::string(200, '\x01'), "line 1 is not an event: 3 keydwn " + escaped + "... (209 bytes)"},
        {"3 keydown " + std::string(95, 'B') + "\x1b" + tail,
         "line 1 is not an event: 3 keydown " + std::string(90, 'B') + "... (5106 bytes)"},
        // A backslash is doubled, so the text \x01 cannot pass for the byte.
        {"3 keydwn \\x01 \x01 \\", "line 1 is not an event: 3 keydwn \\\\x01 \\x01 \\\\"},
        {"3 keydwn " + std::string(200, '\\'),
         "line 1 is not an event: 3 keydwn " + std::string(92, '\\') + "... (209 bytes)"},
    };
    std::vector<std::string> logged;
    SetDebugLogSink([&logged](const std::string& l) { logged.push_back(l); });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        logged.clear();
        const std::vector<std::string> problems = LoadInputScript(r.line + "\n");
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], r.message);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], "Input script " + r.message) << "the debug log quotes the line the same way";
    }
    SetDebugLogSink({});
    ResetInput();
}

TEST(Input, ManyProblemLinesAreReportedAsAFewAndACount) {
    const fs::path file = fs::temp_directory_path() / ("input-script-" + std::to_string(::getpid()) + ".txt");
    std::string script;
    for (int i = 0; i < 1000; ++i)
        script += i == 500 ? "7 keydown 27\n" : "7 keydwn " + std::to_string(i) + "\n";
    std::ofstream(file) << script;
    std::vector<std::string> logged;
    SetDebugLogSink([&logged](const std::string& l) { logged.push_back(l); });
    setenv("GRELMOTH_INPUT_SCRIPT", file.c_str(), 1);
    const std::vector<std::string> problems = ReadAutomationSettings();
    unsetenv("GRELMOTH_INPUT_SCRIPT");
    SetDebugLogSink({});
    const std::string named = "GRELMOTH_INPUT_SCRIPT " + file.string() + ", ";
    ASSERT_EQ(problems.size(), 6u);
    EXPECT_EQ(problems[0], named + "line 1 is not an event: 7 keydwn 0");
    EXPECT_EQ(problems[4], named + "line 5 is not an event: 7 keydwn 4");
    EXPECT_EQ(problems[5], named + "and 994 more lines are not events");
    EXPECT_TRUE(logged.empty()) << "the caller prints the lines: the debug log does not name them again";
    EXPECT_EQ(LoadInputScript("1 x\n2 x\n3 x\n4 x\n5 x\n6 x\n").back(), "and 1 more line is not an event");
    ResetInput();
    ReadAutomationSettings();
    fs::remove(file);
}
