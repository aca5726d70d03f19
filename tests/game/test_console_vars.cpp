/*
 * Checks the console's number parsing and printing, the set and get commands built on them, and
 * the wiring of command targets. RunLine runs a line as if typed and entered. ScrollBack returns
 * what then reached the scroll-back, with each entered line echoed ahead of its reply.
 */
#include "ConsoleFixture.h"

using Lines = std::vector<std::string>;

TEST(ConsoleNumbers, TextToIntegerReadsDecimalHexAndBinaryUpToTheFirstOtherCharacter) {
    // Blanks and a sign are skipped, $ reads hex and % reads binary. Reading stops at the first
    // character that does not fit: "%102" reads %10 = 2 and "1.9" reads 1. Values wrap at 32 bits,
    // so 4294967297 (2^32 + 1) gives 1 and $FFFFFFFF gives -1.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},        {"  -17x", -17}, {"+8", 8},         {"$ff", 255}, {"-$10", -16}, {"%101", 5},
        {"%102", 2},       {"abc", 0},      {"", 0},           {"1.9", 1},   {"$", 0},      {"\t7", 7},
        {"4294967297", 1}, {"-1", -1},      {"$FFFFFFFF", -1}, {"300", 300},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Console::ToInt(text), value) << text;
}

TEST(ConsoleNumbers, TextToFloatReadsOnlyThePlainDecimalForm) {
    // Only digits, one point and an exponent that has digits are read. "1e" and "7e+x" stop before
    // the e, and "0x10" stops after the 0.
    const std::pair<const char*, float> cases[] = {
        {"1.5", 1.5f}, {" -2e2", -200.0f}, {".5", 0.5f},  {"3.", 3.0f},  {"1e", 1.0f},   {"7e+x", 7.0f},
        {"abc", 0.0f}, {".", 0.0f},        {"inf", 0.0f}, {"nan", 0.0f}, {"0x10", 0.0f}, {"+4.25m", 4.25f},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Console::ToFloat(text), value) << text;
    // The expected texts match printf's %#.9g: nine significant digits with trailing zeros kept,
    // and exponent form for 1e10.
    const std::pair<float, const char*> printed[] = {
        {1.0f, "1.00000000"},      {0.0f, "0.00000000"},  {-2.5f, "-2.50000000"},
        {1e10f, "1.00000000e+10"}, {0.1f, "0.100000001"},
    };
    for (const auto& [value, text] : printed)
        EXPECT_EQ(Console::FloatText(value), text);
}

TEST_F(ConsoleTest, SetStoresByKindAndEchoesTheValueAsTyped) {
    struct Case {
        std::string line;
        std::string reply;
        std::string get;
    };
    const Case cases[] = {
        {"set gfx.vsync 1.9", "Variable 'gfx.vsync' set to = 1.9", "Variable 'gfx.vsync' = 1"},
        {"set gfx.vsync -1", "Variable 'gfx.vsync' set to = -1", "Variable 'gfx.vsync' = 255"},
        {"set enableworld 300", "Variable 'enableworld' set to = 300", "Variable 'enableworld' = 44"},
        {"set freecam $1", "Variable 'freecam' set to = $1", "Variable 'freecam' = 1"},
        {"SET Debug %11", "Variable 'debug' set to = %11", "Variable 'debug' = 3"},
        {"set gfx.scanlines 2", "Variable 'gfx.scanlines' set to = 2", "Variable 'gfx.scanlines' = 2"},
        {"set gfx.scanlinealpha 0.5", "Variable 'gfx.scanlinealpha' set to = 0.5",
         "Variable 'gfx.scanlinealpha' = 0.500000000"},
        {"set gfx.scanlinealpha lots", "Variable 'gfx.scanlinealpha' set to = lots",
         "Variable 'gfx.scanlinealpha' = 0.00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Clearing the scroll-back makes each case's four lines stand alone.
        Console::StrHistorySize = 0;
        RunLine(c.line);
        // 10 is the length of "Variable '", so this cuts the lower-cased name out of the reply.
        std::string name = c.reply.substr(10, c.reply.find('\'', 10) - 10);
        RunLine("get " + name);
        // The reply echoes the value text as typed, while get shows what was stored. 1.9 reads as
        // 1, -1 and 300 wrap modulo 256 to 255 and 44, and "lots" reads as 0.
        EXPECT_EQ(ScrollBack(), (Lines{c.line, c.reply, "get " + name, c.get}));
    }
    // Both vsync cases write the same variable, so the later -1 is what remains.
    EXPECT_EQ(Game::VSync, 255);
    EXPECT_EQ(Game::EnableWorld, 44);
}

TEST_F(ConsoleTest, SetAndGetAnswerMissingArgumentsAndUnknownNames) {
    RunLine("set gfx.vsync");
    RunLine("get");
    RunLine("set nosuch 1");
    RunLine("get gfx.virtualwidth");
    RunLine("set gfx.vsync ");
    EXPECT_EQ(ScrollBack(), (Lines{"set gfx.vsync", "Missing args: Set VariableName$ Value$#!", "get",
                                   "Missing args: Get VariableName$", "set nosuch 1", "Unknown Variable 'nosuch'.",
                                   "get gfx.virtualwidth", "Unknown Variable 'gfx.virtualwidth'.", "set gfx.vsync ",
                                   "Variable 'gfx.vsync' set to = "}));
    // The trailing blank gives an empty value, which reads as 0.
    EXPECT_EQ(Game::VSync, 0);
}

TEST_F(ConsoleTest, EveryCommandTargetIsWiredToItsPart) {
    const ConsoleTargets& t = Console::Targets;
    const bool wired[] = {bool(t.Exit),         bool(t.Crash),       bool(t.SetFOV),        bool(t.SetTimeScale),
                          bool(t.LoadMap),      bool(t.MapMesh),     bool(t.CollisionMap),  bool(t.CreatePlayer),
                          bool(t.RemovePlayer), bool(t.CreateLight), bool(t.DeleteLight),   bool(t.CreateNode),
                          bool(t.LinkNode),     bool(t.PlayMovie),   bool(t.LoadMusic),     bool(t.MusicCount),
                          bool(t.IntenseCount), bool(t.MusicPrefix), bool(t.IntensePrefix), bool(t.UnloadMusic),
                          bool(t.Screenshot)};
    // The index of any unset target is printed on failure.
    for (size_t i = 0; i < std::size(wired); ++i)
        EXPECT_TRUE(wired[i]) << i;
    // Without a map the collision-model commands answer instead of touching anything.
    RunLine("map.showcmodel");
    RunLine("map.hidecmodel");
    EXPECT_EQ(ScrollBack(), (Lines{"map.showcmodel", "No object has been created as of yet.", "map.hidecmodel",
                                   "No object has been created as of yet."}));
}
