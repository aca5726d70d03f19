#include "platform/Automation.h"
#include "platform/Input.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace platform;
using test_support::PeakGrowthMBInChild;
namespace fs = std::filesystem;

namespace {

const char* const kSettings[] = {"GRELMOTH_FIXED_CLOCK",  "GRELMOTH_SEED", "GRELMOTH_MAX_FRAMES",
                                 "GRELMOTH_INPUT_SCRIPT", "GRELMOTH_SHOT", "GRELMOTH_DUMP"};

/// A fresh folder that is the current one for the test's length; the settings are cleared on both sides.
class AutomationSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        before = fs::current_path();
        folder = fs::temp_directory_path() / ("automation-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sub");
        fs::current_path(folder);
    }
    void TearDown() override {
        fs::current_path(before);
        fs::remove_all(folder);
        Clear();
    }
    static void Clear() {
        for (const char* name : kSettings)
            unsetenv(name);
        ReadAutomationSettings();
        ResetInput();
    }
    fs::path before, folder;
};

} // namespace

TEST_F(AutomationSettings, EachBadValueIsNamedWithWhatWasWrong) {
    const std::string here = folder.string();
    const struct {
        const char* name;
        const char* value;
        std::string message;
    } cases[] = {
        {"GRELMOTH_MAX_FRAMES", "abc", "GRELMOTH_MAX_FRAMES=abc: not a whole number from 1 to 2147483647"},
        {"GRELMOTH_MAX_FRAMES", "0", "GRELMOTH_MAX_FRAMES=0: not a whole number from 1"},
        {"GRELMOTH_MAX_FRAMES", "12x", "GRELMOTH_MAX_FRAMES=12x: not a whole number"},
        {"GRELMOTH_MAX_FRAMES", "99999999999", "GRELMOTH_MAX_FRAMES=99999999999: not a whole number"},
        {"GRELMOTH_SEED", "x", "GRELMOTH_SEED=x: not a whole number"},
        // Digits only, after a minus sign at most: the same rule whichever end a space or sign stands at.
        {"GRELMOTH_MAX_FRAMES", " 5", "GRELMOTH_MAX_FRAMES= 5: not a whole number"},
        {"GRELMOTH_MAX_FRAMES", "5 ", "GRELMOTH_MAX_FRAMES=5 : not a whole number"},
        {"GRELMOTH_MAX_FRAMES", "+5", "GRELMOTH_MAX_FRAMES=+5: not a whole number"},
        {"GRELMOTH_SEED", "-", "GRELMOTH_SEED=-: not a whole number"},
        {"GRELMOTH_SHOT", "+3:a.png", "GRELMOTH_SHOT item \"+3:a.png\" is not FRAME:FILE"},
        {"GRELMOTH_SHOT", " 3:a.png", "GRELMOTH_SHOT item \" 3:a.png\" is not FRAME:FILE"},
        {"GRELMOTH_FIXED_CLOCK", "yes", "GRELMOTH_FIXED_CLOCK=yes: not 0 or 1"},
        {"GRELMOTH_SHOT", "5", "GRELMOTH_SHOT item \"5\" is not FRAME:FILE"},
        {"GRELMOTH_SHOT", "0:a.png", "GRELMOTH_SHOT item \"0:a.png\" is not FRAME:FILE"},
        {"GRELMOTH_SHOT", "3:", "GRELMOTH_SHOT item \"3:\" is not FRAME:FILE"},
        {"GRELMOTH_SHOT", "3:none/a.png", "GRELMOTH_SHOT item \"3:none/a.png\": the folder " + here + "/none does not"},
        {"GRELMOTH_DUMP", "sub/", "GRELMOTH_DUMP=sub/: " + here + "/sub/ is a folder"},
        {"GRELMOTH_DUMP", "none/d.txt", "GRELMOTH_DUMP=none/d.txt: the folder " + here + "/none does not exist"},
        {"GRELMOTH_INPUT_SCRIPT", "missing.txt",
         "GRELMOTH_INPUT_SCRIPT=missing.txt: cannot read " + here + "/missing.txt"},
        {"GRELMOTH_INPUT_SCRIPT", "sub", "GRELMOTH_INPUT_SCRIPT=sub: cannot read " + here + "/sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        setenv(c.name, c.value, 1);
        const std::vector<std::string> problems = ReadAutomationSettings();
        unsetenv(c.name);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].find(c.message), 0u) << problems[0];
    }
    EXPECT_FALSE(FrameLimitReached(1 << 30)) << "a bad limit is left off";
}

TEST_F(AutomationSettings, RelativePathsComeFromTheStartFolderAndScriptLinesAreChecked) {
    const std::string here = folder.string();
    std::ofstream(folder / "script.txt") << "0 click 1\n# a comment\n\n3 keydwn 27\r\n5 keydown 27\n";
    setenv("GRELMOTH_INPUT_SCRIPT", "script.txt", 1);
    setenv("GRELMOTH_SHOT", "2:shot.png,,7:sub\\x.png,9:/tmp/abs.png,", 1);
    setenv("GRELMOTH_DUMP", "./sub/../dump.txt", 1);
    setenv("GRELMOTH_MAX_FRAMES", "40", 1);
    setenv("GRELMOTH_SEED", "-3", 1);
    setenv("GRELMOTH_FIXED_CLOCK", "0", 1);
    const std::vector<std::string> problems = ReadAutomationSettings();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "GRELMOTH_INPUT_SCRIPT " + here + "/script.txt, line 4 is not an event: 3 keydwn 27");
    EXPECT_EQ(ShotFileFor(2), here + "/shot.png");
    EXPECT_EQ(ShotFileFor(7), here + "/sub/x.png");
    EXPECT_EQ(ShotFileFor(9), "/tmp/abs.png");
    EXPECT_TRUE(FrameLimitReached(40));
    EXPECT_FALSE(FrameLimitReached(39));

    // The program changes to its own folder at start; what the settings name stays where the user meant.
    fs::current_path(fs::temp_directory_path());
    WriteDump();
    EXPECT_TRUE(fs::exists(folder / "dump.txt"));
}

TEST_F(AutomationSettings, StartupNotesTheStartFolderBeforeItMoves) {
    setenv("GRELMOTH_SHOT", "4:shot.png", 1);
    Startup();
    EXPECT_EQ(fs::current_path().string(), ExecutableFolder());
    EXPECT_EQ(StartFolder(), folder.string());
    EXPECT_EQ(ShotFileFor(4), (folder / "shot.png").string());
    EXPECT_EQ(FromStartFolder("a/../b.txt"), (folder / "b.txt").string());
}

TEST_F(AutomationSettings, StartupEndsOnABadSettingBeforeAnythingElse) {
    setenv("GRELMOTH_MAX_FRAMES", "abc", 1);
    EXPECT_EXIT(Startup({"GRELMOTH_FAULT_FRAME=-1: not a whole number from 0 to 2147483647"}),
                ::testing::ExitedWithCode(2),
                "GRELMOTH_FAULT_FRAME=-1.*GRELMOTH_MAX_FRAMES=abc: not a whole number.*not started");
}

// A dump asked for and not written (a full disk, a place nothing can be created) is said on the error stream and
// fails a run that would have ended well; a run that already failed keeps its own status.
TEST_F(AutomationSettings, ADumpThatCannotBeWrittenIsSaidAndFailsTheRun) {
    const struct {
        std::string dump;
        int code, status;
        const char* line;
    } rows[] = {
        {"/dev/full", 0, kMissedOutputStatus, "Could not write the dump file: /dev/full \\(No space left"},
        {"/proc/self/no-such-file", 0, kMissedOutputStatus, "Could not write the dump file: /proc/self/no-such-file"},
        {"/dev/full", 130, 130, "Could not write the dump file: /dev/full"},
        {"dump.txt", 0, 0, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dump);
        setenv("GRELMOTH_DUMP", r.dump.c_str(), 1);
        ASSERT_TRUE(ReadAutomationSettings().empty());
        EXPECT_EXIT(EndProgram(r.code), ::testing::ExitedWithCode(r.status), r.line);
    }
    EXPECT_FALSE(OutputMissed());
    setenv("GRELMOTH_DUMP", "/dev/full", 1);
    ReadAutomationSettings();
    EXPECT_FALSE(WriteDump());
    EXPECT_FALSE(WriteDump()) << "a second call gives the first one's answer";
    EXPECT_TRUE(OutputMissed());
}

// The debug build also prints its debug log on the error stream: a bad script line is still named there once, by
// the lines that stop the start.
TEST_F(AutomationSettings, StartupNamesEachBadScriptLineOnce) {
    std::ofstream(folder / "script.txt") << "1 click 1\n3 keydwn 27\n4 x\n";
    setenv("GRELMOTH_INPUT_SCRIPT", "script.txt", 1);
    const std::string named = "GRELMOTH_INPUT_SCRIPT " + (folder / "script.txt").string();
    EXPECT_EXIT(Startup(), ::testing::ExitedWithCode(2),
                "^[^\n]*: " + named + ", line 2 is not an event: 3 keydwn 27\n[^\n]*: " + named +
                    ", line 3 is not an event: 4 x\n[^\n]*: not started[^\n]*\n$");
}

// The script's name is shown as its lines are: a control byte in it (a newline, an escape, a tab) cannot reach the
// terminal as it is, and a backslash is doubled, in each line that names the script.
TEST_F(AutomationSettings, AScriptsNameIsEscapedWhereItsProblemLinesShowIt) {
    const std::string here = folder.string();
    std::ofstream(folder / "odd\nname\x1b[2J.txt") << "3 keydwn 27\n";
    std::ofstream(folder / "sub" / "big\x7f.txt") << "#";
    fs::resize_file(folder / "sub" / "big\x7f.txt", static_cast<uintmax_t>(kInputScriptMaxBytes + 1));
    const struct {
        const char* script;
        std::string problem;
    } rows[] = {
        {"no\\such\x01\nfile.txt",
         "GRELMOTH_INPUT_SCRIPT=no\\\\such\\x01\\x0afile.txt: cannot read " + here + "/no/such\\x01\\x0afile.txt"},
        {"odd\nname\x1b[2J.txt",
         "GRELMOTH_INPUT_SCRIPT " + here + "/odd\\x0aname\\x1b[2J.txt, line 1 is not an event: 3 keydwn 27"},
        {"no\tsuch.txt", "GRELMOTH_INPUT_SCRIPT=no\\x09such.txt: cannot read " + here + "/no\\x09such.txt"},
        {"sub\\big\x7f.txt",
         "GRELMOTH_INPUT_SCRIPT=sub\\\\big\\x7f.txt: " + here +
             "/sub/big\\x7f.txt is larger than 256 MB (268435456 bytes), the most a script may hold"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.problem);
        setenv("GRELMOTH_INPUT_SCRIPT", r.script, 1);
        EXPECT_EQ(ReadAutomationSettings(), std::vector<std::string>{r.problem});
    }
}

// A script's size is checked as it is read: a file whose size says it is too large is refused before it is read,
// and a stream of unknown size (a device, a pipe) once it has passed the limit.
TEST_F(AutomationSettings, AScriptLargerThanTheLimitIsRefusedWhole) {
    const std::string here = folder.string();
    const std::string head = std::to_string(FrameCount()) + " keydown 27\n#"; // then a comment of zero bytes
    for (const auto& [name, size] :
         {std::pair{"limit.txt", kInputScriptMaxBytes}, {"over.txt", kInputScriptMaxBytes + 1}}) {
        std::ofstream(folder / name) << head;
        fs::resize_file(folder / name, static_cast<uintmax_t>(size)); // sparse: nothing is written
    }
    const std::string limit = " is larger than 256 MB (268435456 bytes), the most a script may hold";
    const struct {
        const char* script;
        std::string problem; // "": loaded
    } rows[] = {
        {"limit.txt", ""},
        {"over.txt", "GRELMOTH_INPUT_SCRIPT=over.txt: " + here + "/over.txt" + limit},
        {"/dev/zero", "GRELMOTH_INPUT_SCRIPT=/dev/zero: /dev/zero" + limit},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.script);
        ResetInput();
        setenv("GRELMOTH_INPUT_SCRIPT", r.script, 1);
        const std::vector<std::string> problems = ReadAutomationSettings();
        PollSystem();
        if (r.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << problems[0];
            EXPECT_EQ(KeyHit(27), 1);
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0], r.problem);
            EXPECT_EQ(KeyHit(27), 0) << "nothing of a refused script is queued";
        }
    }
}

// Two million lines written from the last frame to the first, words and keys: loading them (reading the file,
// putting them in frame order) holds little more than the file's size, and they come in their frames' order.
TEST_F(AutomationSettings, AScriptOfMillionsOfLinesTakesAboutItsOwnSizeToLoad) {
    constexpr int kLines = 2'000'000;
    const int f = FrameCount();
    {
        std::ofstream script(folder / "large.txt");
        for (int i = kLines - 1; i >= 0; --i)
            script << f + 1 + i << (i % 2 ? " keydown 65\n" : " char w" + std::to_string(i) + "\n");
    }
    const auto fileMB = static_cast<int>(fs::file_size(folder / "large.txt") >> 20);
    ASSERT_GT(fileMB, 25);
    setenv("GRELMOTH_INPUT_SCRIPT", "large.txt", 1);
    const int grown = PeakGrowthMBInChild([] {
        if (!ReadAutomationSettings().empty()) return false;
        std::string typed;
        int keys = 0;
        for (int frame = 0; frame < 3; ++frame) {
            CountFrame();
            PollSystem();
            for (int c = GetChar(); c != 0; c = GetChar())
                typed += static_cast<char>(c);
            keys += KeyHit(65);
        }
        return typed == "w0w2" && keys == 1;
    });
    EXPECT_LE(grown, 2 * fileMB) << "the file is " << fileMB << " MB";
}
