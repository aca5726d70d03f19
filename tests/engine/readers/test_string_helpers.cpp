/*
 * Unit tests that pin the string helpers' edge cases by calling each helper on small literals and
 * comparing results: counts out of range, one-based search results, trimming, repeated
 * replacement, signed character codes, delimited fields and splits that keep empty pieces.
 */
#include "engine/readers/StringHelpers.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

TEST(StringHelpers, LeftRightAndMidCounts) {
    EXPECT_EQ(StringLeft("abc", 5), "abc");
    EXPECT_EQ(StringLeft("abc", 2), "ab");
    EXPECT_EQ(StringLeft("abc", 0), "");
    // A negative count gives an empty string, as a zero count does.
    EXPECT_EQ(StringLeft("abc", -2), "");
    // Unlike StringLeft, a count past the length gives nothing: a short name fails an extension test.
    EXPECT_EQ(StringRight("abc", 2), "bc");
    EXPECT_EQ(StringRight("abc", 3), "abc");
    EXPECT_EQ(StringRight("abc", 4), "");
    EXPECT_EQ(StringRight("abc", -1), "");
    // The start is one-based: position 2 of "abcdef" is 'b', so three characters give "bcd"; a
    // start of 0 reads from the first character.
    EXPECT_EQ(StringMid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(StringMid("abcdef", 0, 2), "ab");
    // A count of 0 takes the rest of the string from the start.
    EXPECT_EQ(StringMid("abcdef", 4, 0), "def");
    EXPECT_EQ(StringMid("abcdef", 5, 9), "ef");
    // A start of 7 lies past the six characters, so nothing is returned.
    EXPECT_EQ(StringMid("abcdef", 7, 1), "");
    EXPECT_EQ(StringMid("abcdef", 70, 1), "");
}

TEST(StringHelpers, InstrIsOneBasedFromAZeroBasedOffset) {
    // ".3ds" begins at index 5 and is reported as 6; 0 means not found.
    EXPECT_EQ(StringInstr("level.3ds", ".3ds", 0), 6);
    EXPECT_EQ(StringInstr("level.3ds", ".b3d", 0), 0);
    EXPECT_EQ(StringInstr("abab", "ab", 1), 3);
    // An empty needle matches at the offset itself, one-based: offset 1 gives 2, and offset 4,
    // past a length of 3, gives 0.
    EXPECT_EQ(StringInstr("abc", "", 1), 2);
    EXPECT_EQ(StringInstr("abc", "", 3), 4);
    EXPECT_EQ(StringInstr("abc", "", 4), 0);
    // The search is case-sensitive.
    EXPECT_EQ(StringInstr("ABC", "b", 0), 0);
}

TEST(StringHelpers, TrimTakesOnlySpacesAndTabs) {
    EXPECT_EQ(StringTrim(" \tab c\t "), "ab c");
    EXPECT_EQ(StringTrim("x\n"), "x\n");
    EXPECT_EQ(StringTrim(" \t "), "");
    EXPECT_EQ(StringTrim(""), "");
}

TEST(StringHelpers, ReplaceSearchesAgainFromTheStart) {
    // Text a replacement creates is replaced too: the whole run of spaces before a brace goes.
    EXPECT_EQ(StringReplace("Frame     {", " {", "{"), "Frame{");
    EXPECT_EQ(StringReplace("a,b,,c", ",", ";"), "a;b;;c");
    EXPECT_EQ(StringReplace("abc", "", "x"), "abc");
    // A replacement holding its own find text would never end: it is done in one pass.
    EXPECT_EQ(StringReplace("a.b", ".", ".."), "a..b");
}

TEST(StringHelpers, CharacterCodesAreSignedBytes) {
    // Byte 0xE9 is 233, read as a signed char: 233 - 256 = -23.
    EXPECT_EQ(StringAsc("\xe9z"), -23);
    EXPECT_EQ(StringAsc("A"), 65);
    EXPECT_EQ(StringAsc(""), 0);
    EXPECT_EQ(StringChr(233), "\xe9");
    EXPECT_EQ(StringLen(std::string("a\0b", 3)), 3);
}

TEST(StringHelpers, FieldReadsTheTextAsIfEnclosedInDelimiters) {
    struct Case {
        std::string s, delimiter;
        int n;
        std::string expect;
    } cases[] = {
        {"x;y", ";", 1, "x"}, {"x;y", ";", 2, "y"}, {"x;y", ";", 3, ""},    {"x;y", ";", 0, ""},
        {"a", ",", 1, "a"},   {",a,", ",", 1, "a"}, {"a,b,,c", ",", 3, ""}, {"a,b,,c", ",", 4, "c"},
        {",,a", ",", 1, ""},  {",,a", ",", 2, "a"}, {"a::b", "::", 2, "b"}, {"ab", "", 1, "ab"},
    };
    // A field number of 0 or past the last field gives an empty string, and an empty delimiter
    // returns the whole text.
    for (const Case& c : cases)
        EXPECT_EQ(StringField(c.s, c.delimiter, c.n), c.expect) << c.s << " " << c.n;
}

TEST(StringHelpers, SplitKeepsEmptyPieces) {
    // A trailing delimiter leaves an empty last piece.
    EXPECT_EQ(SplitString("a;b;;c;", ';'), (Pieces{"a", "b", "", "c", ""}));
    EXPECT_EQ(SplitString("", ';'), (Pieces{""}));
    EXPECT_EQ(SplitString(";", ';'), (Pieces{"", ""}));
    EXPECT_EQ(SplitString(" a b ", ';'), (Pieces{" a b "}));
}

} // namespace
