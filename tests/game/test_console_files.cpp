/*
 * Console::Execute is checked reading command files: each line is echoed to the scroll-back and
 * then run, comment lines add no result, empty lines vanish, and a zero byte ends a line. An exec
 * line runs the inner file to its end before the outer file goes on. A file that is already
 * running is refused, nesting stops at MaxExecDepth, and the lines read from files for one typed
 * line stop at MaxExecLines. ExecDepth, ExecRunning and ExecLines carry this state, and these
 * tests check that they settle back afterwards. ScrollBack, History and RunLine come from the
 * fixture.
 */
#include "ConsoleFixture.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <utility>

using Lines = std::vector<std::string>;

// "\r\n" and "\n" lines leave no trace. "remark" is not read as a comment: it is echoed and then
// answered with "Bad command or filename.". A line of blanks is also echoed and refused. The
// history records every line that was run, but none of the messages. Afterwards the edit line is
// empty and the cursor is at 0.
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

// The 15 bytes hold "rem a", a zero byte, then "rem b\r\rc\n". The zero ends the first line, while
// the two lone carriage returns are dropped, so "rem bc" is one line. A missing file and a folder
// each print the "Can't read BAT" error with their path.
TEST_F(ConsoleTest, AZeroByteEndsALineAndAFolderOrMissingFileIsAnError) {
    TempDir dir;
    const std::string path = dir.Write("zero.txt", std::string("rem a\0rem b\r\rc\n", 15));
    Console::Execute(path);
    Console::Execute(dir / "missing.txt");
    Console::Execute(dir.path());
    EXPECT_EQ(ScrollBack(), (Lines{"rem a", "rem bc", "Error: Can't read BAT '" + (dir / "missing.txt") + "'",
                                   "Error: Can't read BAT '" + dir.path() + "'"}));
}

// mkfifo makes a named pipe, and opening it for reading could block until a writer appears. Both
// the pipe and /dev/null are refused as not regular files, and the call returns without hanging.
TEST_F(ConsoleTest, APipeOrDeviceIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string pipe = dir / "pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Console::Execute(pipe);
    Console::Execute("/dev/null");
    EXPECT_EQ(ScrollBack(), (Lines{"Error: Can't read BAT '" + pipe + "': not a regular file",
                                   "Error: Can't read BAT '/dev/null': not a regular file"}));
}

// The inner file's two lines fall between the outer file's first and third lines. ExecDepth
// returns to 0 once both files are done.
TEST_F(ConsoleTest, ExecRunsTheInnerFileToItsEndBeforeTheOuterGoesOn) {
    TempDir dir(true);
    dir.Write("outer.txt", "rem one\nexec inner.txt\nrem three\n");
    dir.Write("inner.txt", "rem two a\nrem two b\n");
    Console::Execute("outer.txt");
    EXPECT_EQ(ScrollBack(), (Lines{"rem one", "exec inner.txt", "rem two a", "rem two b", "rem three"}));
    EXPECT_EQ(Console::ExecDepth, 0);
}

// While a.txt runs, "./A.TXT" is matched to it despite the case, and the error names it as
// './a.txt'. In the second half the scroll-back is emptied and b runs alone. Its "./A.TXT" now
// starts a, because a is not running; a's own "exec b.txt" is refused; and b's "exec a.txt" runs a
// a second time, since the first run has ended.
TEST_F(ConsoleTest, AFileAlreadyRunningIsNotStartedAgainUnderAnySpelling) {
    TempDir dir(true);
    dir.Write("a.txt", "rem in a\nexec b.txt\nrem after b\n");
    dir.Write("b.txt", "exec ./A.TXT\nexec a.txt\nrem b done\n");
    Console::Execute("a.txt");
    EXPECT_EQ(ScrollBack(),
              (Lines{"rem in a", "exec b.txt", "exec ./A.TXT", "Error: BAT './a.txt' is already running", "exec a.txt",
                     "Error: BAT 'a.txt' is already running", "rem b done", "rem after b"}));
    EXPECT_EQ(Console::ExecDepth, 0);
    EXPECT_TRUE(Console::ExecRunning.empty());
    // Once a file has ended it runs again: b runs a twice, and a refuses only b.
    Console::StrHistorySize = 0;
    RunLine("exec b.txt");
    EXPECT_EQ(ScrollBack(),
              (Lines{"exec b.txt", "exec ./A.TXT", "rem in a", "exec b.txt", "Error: BAT 'b.txt' is already running",
                     "rem after b", "exec a.txt", "rem in a", "exec b.txt", "Error: BAT 'b.txt' is already running",
                     "rem after b", "rem b done"}));
}

// With 18 files, f0 to f17, the chain can go past the limit. f0 through f15 each print their exec
// line, which makes 16, and f16, the seventeenth, is refused. The 16 "done" lines then print
// innermost first, so the total is 16 + 1 + 16 = 33. The error line is not a command, so the
// history holds one line fewer.
TEST_F(ConsoleTest, SixteenFilesNestAndTheSeventeenthIsRefusedByName) {
    TempDir dir(true);
    const int files = Console::MaxExecDepth + 2;
    for (int i = 0; i < files; ++i)
        dir.Write("f" + std::to_string(i) + ".txt",
                  "exec f" + std::to_string(i + 1) + ".txt\nrem " + std::to_string(i) + " done\n");
    Console::Execute("f0.txt");

    // Sixteen files deep, the seventeenth is refused and every file then finishes its lines.
    Lines expected;
    for (int i = 0; i < Console::MaxExecDepth; ++i)
        expected.push_back("exec f" + std::to_string(i + 1) + ".txt");
    expected.push_back("Error: BAT 'f16.txt' not run: the nesting limit of 16 command files is reached");
    for (int i = Console::MaxExecDepth - 1; i >= 0; --i)
        expected.push_back("rem " + std::to_string(i) + " done");
    EXPECT_EQ(Console::ExecDepth, 0);
    EXPECT_EQ(History().size(), expected.size() - 1);
    // The scroll-back holds the last 21 of those lines.
    ASSERT_EQ(expected.size(), 33u);
    EXPECT_EQ(ScrollBack(), Lines(expected.end() - 21, expected.end()));
}

// Files that each run the next one twice would run 2^16 files; the line limit ends them all, says so once, and
// the next typed line starts a fresh count.
TEST_F(ConsoleTest, FilesThatFanOutStopAtTheLineLimit) {
    // Files f0 to f15 each run the next file twice, and f16 is a leaf with a single line.
    TempDir dir(true);
    for (int i = 0; i < Console::MaxExecDepth; ++i) {
        const std::string next = "exec f" + std::to_string(i + 1) + ".txt\n";
        dir.Write("f" + std::to_string(i) + ".txt", next + next);
    }
    dir.Write("f" + std::to_string(Console::MaxExecDepth) + ".txt", "rem leaf\n");
    Console::Execute("f0.txt");
    // The count stops at exactly MaxExecLines. The scroll-back is full, and its last line is the
    // stop message naming whichever file was running at that point.
    EXPECT_EQ(Console::ExecLines, Console::MaxExecLines);
    EXPECT_EQ(Console::ExecDepth, 0);
    const Lines printed = ScrollBack();
    ASSERT_EQ(printed.size(), size_t(Console::StrHistoryLength));
    const std::string stop = " stopped: the limit of 10000 command file lines for one line is reached";
    EXPECT_NE(printed.back().find(stop), std::string::npos) << printed.back();
    EXPECT_EQ(printed.back().rfind("Error: BAT 'f", 0), 0u);

    // A typed line starts the count again. f15's two exec lines plus f16's one line, run twice,
    // add up to 4.
    RunLine("exec f15.txt");
    EXPECT_EQ(ScrollBack().back(), "rem leaf");
    EXPECT_EQ(Console::ExecLines, 4);
}

// The command files found by fuzzing: one that runs itself twice and one that runs itself three times.
TEST_F(ConsoleTest, SelfRunningFilesFoundByFuzzingRunEachLineOnce) {
    // Each fuzzing file runs fz.txt, which is already running, so every one of those lines is
    // refused. ExecLines equals the number of lines read from the file, so the typed line itself
    // is not counted. ResetGameState clears the console between the two files.
    for (const auto& [name, times] :
         {std::pair{"console-exec-self-twice.txt", 2}, std::pair{"console-exec-self-three-times.txt", 3}}) {
        ResetGameState();
        TempDir dir(true);
        std::string path = GRELMOTH_HOSTILE_DIR "/";
        path += name;
        std::ifstream in(path, std::ios::binary);
        dir.Write("fz.txt", std::string(std::istreambuf_iterator<char>(in), {}));
        RunLine("exec fz.txt");
        Lines expected{"exec fz.txt"};
        for (int i = 0; i < times; ++i)
            expected.insert(expected.end(), {"exec fz.txt", "Error: BAT 'fz.txt' is already running"});
        EXPECT_EQ(ScrollBack(), expected) << name;
        EXPECT_EQ(Console::ExecLines, times) << name;
    }
}
