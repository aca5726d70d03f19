// The build-number file's rewrite and the screenshot names.
#include "src/screenshot.h"
#include "src/version.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The file is read in binary so the "\r\n" endings reach the comparison unchanged.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whatever ending or trailing lines the file had, it comes back as one CRLF-ended line. A leading
// blank line makes the first line empty, which reads as 0 and gives 1. "12345" has no quote, so
// its number text drops the last character, "1234", giving 1235. 2147483647 wraps to -2147483648.
TEST(BuildNumber, EachStartRewritesTheFileAsOneLineDeclaringTheNextNumber) {
    struct Row {
        const char* before;
        const char* after;
    } rows[] = {
        {"Global AutoBuildNumber$ = \"1498\"\r\n", "Global AutoBuildNumber$ = \"1499\"\r\n"},
        {"Global AutoBuildNumber$ = \"1498\"\n", "Global AutoBuildNumber$ = \"1499\"\r\n"},
        {"Global AutoBuildNumber$ = \"1498\"", "Global AutoBuildNumber$ = \"1499\"\r\n"},
        {"Global AutoBuildNumber$ = \"41\"\r\nrem more\r\nlines\r\n", "Global AutoBuildNumber$ = \"42\"\r\n"},
        {"\r\nGlobal AutoBuildNumber$ = \"1498\"\r\n", "Global AutoBuildNumber$ = \"1\"\r\n"},
        {"", "Global AutoBuildNumber$ = \"1\"\r\n"},
        // Blanks after the closing quote: the number text still starts with the digits.
        {"Global AutoBuildNumber$ = \"77\"   \r\n", "Global AutoBuildNumber$ = \"78\"\r\n"},
        // No quote: the whole line but its last character, which begins with words and reads as 0.
        {"Global AutoBuildNumber = 1498\r\n", "Global AutoBuildNumber$ = \"1\"\r\n"},
        {"12345\r\n", "Global AutoBuildNumber$ = \"1235\"\r\n"},
        {"Global AutoBuildNumber$ = \"-5\"\r\n", "Global AutoBuildNumber$ = \"-4\"\r\n"},
        {"Global AutoBuildNumber$ = \"2147483647\"\r\n", "Global AutoBuildNumber$ = \"-2147483648\"\r\n"},
    };
    // Each row gets its own folder. The ".new" check shows that the file written beside the
    // original is gone after a successful rewrite.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        TempDir dir;
        const std::string file = dir.Write("src/versionnum.qnl", r.before);
        EXPECT_TRUE(IncrementAutoBuildNumber(file));
        EXPECT_EQ(ReadAll(file), r.after);
        EXPECT_FALSE(std::filesystem::exists(file + ".new"));
    }
}

// A zero byte ends the first line, as a line feed does (a file found by fuzzing held one after "Glo").
TEST(BuildNumber, AZeroByteEndsTheFirstLine) {
    // In the first row the line ends after "Glo", which has no quote, so the text reads as 0 and
    // the number becomes 1. In the second row the line is cut to `Global AutoBuildNumber$ = "146`;
    // dropping its last character leaves "14", giving 15.
    const struct {
        std::string before;
        const char* after;
    } rows[] = {
        {std::string("Glo\0\0\0bal AutoBuildNumber$ = \"1452\"\r\n", 37), "Global AutoBuildNumber$ = \"1\"\r\n"},
        {std::string("Global AutoBuildNumber$ = \"146\0\"\r\n", 34), "Global AutoBuildNumber$ = \"15\"\r\n"},
    };
    for (const auto& r : rows) {
        TempDir dir;
        const std::string file = dir.Write("versionnum.qnl", r.before);
        EXPECT_TRUE(IncrementAutoBuildNumber(file));
        EXPECT_EQ(ReadAll(file), r.after);
    }
}

// The request uses backslashes and lower case but still rewrites src/VersionNum.qnl in place. The
// second call reads the first call's result and goes from 1499 to 1500.
TEST(BuildNumber, BackslashPathsAndLetterCaseReachTheFileBesideTheProgram) {
    TempDir dir(true);
    dir.Write("src/VersionNum.qnl", "Global AutoBuildNumber$ = \"1498\"\r\n");
    EXPECT_TRUE(IncrementAutoBuildNumber("src\\versionnum.qnl"));
    EXPECT_EQ(ReadAll(dir / "src/VersionNum.qnl"), "Global AutoBuildNumber$ = \"1499\"\r\n");
    EXPECT_TRUE(IncrementAutoBuildNumber("src\\versionnum.qnl"));
    EXPECT_EQ(ReadAll(dir / "src/VersionNum.qnl"), "Global AutoBuildNumber$ = \"1500\"\r\n");
}

// A file missing from an existing folder counts as 0 and is created holding 1.
TEST(BuildNumber, AMissingFileIsWrittenAsBuildOne) {
    TempDir dir;
    std::filesystem::create_directories(dir / "src");
    EXPECT_TRUE(IncrementAutoBuildNumber(dir / "src/versionnum.qnl"));
    EXPECT_EQ(ReadAll(dir / "src/versionnum.qnl"), "Global AutoBuildNumber$ = \"1\"\r\n");
}

// A directory named like the ".new" file blocks the write, so the call returns false and the
// original keeps its number. A path whose folders do not exist also returns false.
TEST(BuildNumber, AFileThatCannotBeWrittenKeepsItsNumber) {
    TempDir dir;
    // A folder in the way of the new file: nothing can be written beside the old one.
    const std::string file = dir.Write("versionnum.qnl", "Global AutoBuildNumber$ = \"1498\"\r\n");
    std::filesystem::create_directories(file + ".new");
    EXPECT_FALSE(IncrementAutoBuildNumber(file));
    EXPECT_EQ(ReadAll(file), "Global AutoBuildNumber$ = \"1498\"\r\n");
    // And no folder at all.
    EXPECT_FALSE(IncrementAutoBuildNumber(dir / "no/such/folder/versionnum.qnl"));
}

// The number text starts after the first quote and drops the last character, and its leading
// integer is read. In "\"12\"x" the text is `12"`, which reads as 12. "$1F" reads as hexadecimal,
// 31. A lone quote or a line with no quote leaves empty text, which reads as 0.
TEST(BuildNumber, NumberTextRunsFromTheFirstQuoteToBeforeTheLastCharacter) {
    EXPECT_EQ(BuildNumberInLine("Global AutoBuildNumber$ = \"1498\""), 1498);
    EXPECT_EQ(BuildNumberInLine("Global AutoBuildNumber:String\"0\""), 0);
    EXPECT_EQ(BuildNumberInLine("\"12\"x"), 12); // stops at the quote
    EXPECT_EQ(BuildNumberInLine("\"$1F\""), 31);
    EXPECT_EQ(BuildNumberInLine("\""), 0);
    EXPECT_EQ(BuildNumberInLine("x"), 0);
    EXPECT_EQ(BuildNumberInLine(""), 0);
}

TEST(BuildNumber, TheCompiledNumberIsTheDeliverablesOwn) {
#if GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(AutoBuildNumber, "1453");
#else
    EXPECT_EQ(AutoBuildNumber, "1498");
#endif
}

// The spaces in the date and the colons in the time become dashes under data\screenshots. The
// no-argument form uses the current clock, so only its length, the absence of colons and the
// extension are checked.
TEST(Screenshot, NamesComeFromTheDateAndTimeWithDashes) {
    EXPECT_EQ(ScreenShotFileName("07 Jan 2019", "14:03:59"), "data\\screenshots\\07-Jan-2019 14-03-59.png");
    const std::string now = ScreenShotFileName();
    ASSERT_EQ(now.size(), std::string("data\\screenshots\\07-Jan-2019 14-03-59.png").size()) << now;
    EXPECT_EQ(now.find(':'), std::string::npos);
    EXPECT_EQ(now.substr(now.size() - 4), ".png");
}

} // namespace
