#include "ConsoleFixture.h"
#include "support/TempDir.h"

using Lines = std::vector<std::string>;

TEST_F(ConsoleTest, CommandFileWithCrLfBlankAndRemLinesRunsOnlyItsCommands) {
    TempDir dir;
    const std::string path = dir.Write("Auto.txt", "REM first comment\r\n"
                                                   "\r\n"
                                                   "rem   spaced  comment\r\n"
                                                   "\n"
                                                   "remark\r\n"
                                                   "   \r\n"
                                                   "get   Debug\r\n"
                                                   "rem no line end");
    Game::DebugMode = 1;
    Console::Execute(path);
    EXPECT_EQ(ScrollBack(),
              (Lines{"REM first comment", "rem   spaced  comment", "remark", "Bad command or filename.", "   ",
                     "Bad command or filename.", "get   Debug", "Variable 'debug' = 1", "rem no line end"}));
    EXPECT_EQ(History(),
              (Lines{"REM first comment", "rem   spaced  comment", "remark", "   ", "get   Debug", "rem no line end"}));
    EXPECT_EQ(Console::CurrentLine, "");
    EXPECT_EQ(Console::CursorPos, 0);
}

TEST_F(ConsoleTest, AZeroByteEndsALineAndAFolderOrMissingFileIsAnError) {
    TempDir dir;
    const std::string path = dir.Write("zero.txt", std::string("rem a\0rem b\r\rc\n", 15));
    Console::Execute(path);
    Console::Execute(dir / "missing.txt");
    Console::Execute(dir.path());
    EXPECT_EQ(ScrollBack(), (Lines{"rem a", "rem bc", "Error: Can't read BAT '" + (dir / "missing.txt") + "'",
                                   "Error: Can't read BAT '" + dir.path() + "'"}));
}

TEST_F(ConsoleTest, ExecRunsTheInnerFileToItsEndBeforeTheOuterGoesOn) {
    TempDir dir(true);
    dir.Write("outer.txt", "rem one\nexec inner.txt\nrem three\n");
    dir.Write("inner.txt", "rem two a\nrem two b\n");
    Console::Execute("outer.txt");
    EXPECT_EQ(ScrollBack(), (Lines{"rem one", "exec inner.txt", "rem two a", "rem two b", "rem three"}));
    EXPECT_EQ(Console::ExecDepth, 0);
}

TEST_F(ConsoleTest, FilesThatRunEachOtherStopAtTheDepthLimit) {
    TempDir dir(true);
    dir.Write("a.txt", "rem in a\nexec b.txt\nrem after b\n");
    dir.Write("b.txt", "exec a.txt\n");
    Console::Execute("a.txt");

    // Sixteen files deep (a, b, a, b...), the seventeenth is refused and every file then finishes its lines.
    Lines expected;
    for (int depth = 1; depth <= Console::MaxExecDepth; depth += 2)
        expected.insert(expected.end(), {"rem in a", "exec b.txt", "exec a.txt"});
    expected.push_back("Error: Can't read BAT 'a.txt'");
    for (int depth = 1; depth <= Console::MaxExecDepth; depth += 2)
        expected.push_back("rem after b");
    const Lines all = History();
    Lines printed = ScrollBack();
    EXPECT_EQ(Console::ExecDepth, 0);
    EXPECT_EQ(all.size(), expected.size() - 1);
    // The scroll-back holds the last 21 of those lines.
    ASSERT_EQ(expected.size(), 33u);
    EXPECT_EQ(printed, Lines(expected.end() - 21, expected.end()));
}
