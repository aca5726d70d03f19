/*
 * Drives the console's line editor from a scripted key source and checks the console's static
 * state after each Console::Update. The fixture's keys object queues typed codes in chars, counts
 * presses per key in hits, lists held keys in held and records in asked which keys Update queried.
 * Type and Press feed that object and run frames. Update turns the input into edits of CurrentLine
 * and CursorPos, history recall and the KeyRepeat counter. AddText, AddCmd and DrawLines fill and
 * lay out the scroll-back and the history.
 */
#include "ConsoleFixture.h"

namespace {
constexpr int Backspace = 8, Enter = 13, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Delete = 46;
}

TEST_F(ConsoleTest, EditingKeysInsertAndRemoveAtTheCursor) {
    // Trace: typing "ab" leaves the cursor at 2 and Left moves it to 1, so x lands between a and
    // b. Backspace then removes the x before the cursor, and Delete removes the b under it, with
    // the cursor staying at 1.
    keys.Type("ab");
    keys.Press(Left);
    keys.Type("x");
    EXPECT_EQ(Console::CurrentLine, "axb");
    EXPECT_EQ(Console::CursorPos, 2);
    keys.Press(Backspace);
    EXPECT_EQ(Console::CurrentLine, "ab");
    EXPECT_EQ(Console::CursorPos, 1);
    keys.Press(Delete);
    EXPECT_EQ(Console::CurrentLine, "a");
    EXPECT_EQ(Console::CursorPos, 1);

    // At the ends of the line the keys do nothing and their presses are gone.
    keys.Press(Delete);
    keys.Press(Right);
    EXPECT_EQ(Console::CurrentLine, "a");
    keys.Press(Home);
    EXPECT_EQ(Console::CursorPos, 0);
    keys.Press(Backspace);
    keys.Press(Left);
    EXPECT_EQ(Console::CurrentLine, "a");
    EXPECT_EQ(Console::CursorPos, 0);
    // Typing at position 0 inserts before the a, giving " za" with the cursor after the z. End
    // then moves the cursor to 3, the line's length.
    keys.Type(" z");
    EXPECT_EQ(Console::CurrentLine, " za");
    keys.Press(End);
    EXPECT_EQ(Console::CursorPos, 3);
    keys.Press(Right);
    EXPECT_EQ(Console::CursorPos, 3);
    // None of the single presses above, including those that did nothing, leave a repeat count
    // behind.
    EXPECT_EQ(Console::KeyRepeat, 0);
}

TEST_F(ConsoleTest, ControlCharactersTypeNothingAndHighCodesKeepTheirLowByte) {
    // DEL and the C1 controls are control characters too, whether typed or the low byte of a higher code.
    for (int c : {13, 8, 9, 27, 0x141, 0x100, 0x7F, 0x17F, 0x80, 0x9F, 0x189, 0xE9})
        keys.chars.push_back(c);
    // One Update runs per queued code. Of the twelve, only 0x141 (low byte 0x41, 'A') and 0xE9 are
    // kept. 0x100, 0x17F and 0x189 fall to 0x00, 0x7F and 0x89 and are dropped.
    for (int i = 0; i < 12; ++i)
        Console::Update();
    EXPECT_EQ(Console::CurrentLine, "A\xE9");
}

TEST_F(ConsoleTest, HeldKeysRepeatAfter36FramesThenEverySecondFrame) {
    struct Case {
        int key;
        std::string line;
        int cursor;
    };
    // Backspace and Left start at the end of a 60-character line, and Delete and Right start at
    // its beginning, so each key has room to act on all five expected frames.
    for (const Case& c : {Case{Backspace, std::string(60, 'q'), 60}, Case{Left, std::string(60, 'q'), 60},
                          Case{Delete, std::string(60, 'q'), 0}, Case{Right, std::string(60, 'q'), 0}}) {
        SCOPED_TRACE(c.key);
        Console::CurrentLine = c.line;
        Console::CursorPos = static_cast<uint8_t>(c.cursor);
        Console::KeyRepeat = 0;
        keys.held = {c.key};
        // A counted press plus the held state: the press acts on frame 0, and the hold takes over
        // on frame 36 and then every second frame.
        ++keys.hits[c.key];
        std::vector<int> acted;
        for (int frame = 0; frame < 44; ++frame) {
            const std::string before = Console::CurrentLine;
            const int cursor = Console::CursorPos;
            Console::Update();
            if (Console::CurrentLine != before || Console::CursorPos != cursor) acted.push_back(frame);
        }
        EXPECT_EQ(acted, (std::vector<int>{0, 36, 38, 40, 42}));
        keys.held.clear();
        Console::Update();
        EXPECT_EQ(Console::KeyRepeat, 0);
    }
}

TEST_F(ConsoleTest, HistoryWalksBackStopsAtTheOldestAndForwardToAnEmptyLine) {
    keys.Enter("rem A");
    keys.Enter("rem B");
    keys.Enter("rem C");
    std::vector<std::string> seen;
    for (int key : {Up, Up, Up, Up, Down, Down, Down, Down}) {
        keys.Press(key);
        seen.push_back(Console::CurrentLine);
        EXPECT_EQ(Console::CursorPos, Console::CurrentLine.size());
    }
    // Up stops at "rem A" however often it is pressed. Down walks past the newest entry to an
    // empty line and stays there.
    EXPECT_EQ(seen, (std::vector<std::string>{"rem C", "rem B", "rem A", "rem A", "rem B", "rem C", "", ""}));

    // Editing a recalled line leaves the stored entry alone; typing ends the recall, so Up starts anew.
    keys.Press(Up);
    keys.Press(Up);
    keys.Type("!");
    EXPECT_EQ(Console::CurrentLine, "rem B!");
    keys.Press(Up);
    EXPECT_EQ(Console::CurrentLine, "rem C");
    EXPECT_EQ(History(), (std::vector<std::string>{"rem A", "rem B", "rem C"}));

    // Enter on an empty line runs nothing; after "clscmd" Up finds nothing.
    Console::CurrentLine.clear();
    Console::CursorPos = 0;
    keys.Press(Enter);
    EXPECT_EQ(Console::CmdHistorySize, 3);
    keys.Enter("clscmd");
    keys.Press(Up);
    EXPECT_EQ(Console::CurrentLine, "");
    // clscmd empties the history, and its own line is not left in it either.
    EXPECT_EQ(Console::CmdHistorySize, 0);
}

TEST_F(ConsoleTest, OnlyTheFirstActingKeyIsTakenAndEarlierPressesAreUsedUp) {
    Console::CurrentLine = "ab";
    Console::CursorPos = 0;
    // Backspace at the line's start fails but its press goes; Left is asked (and fails); Right acts; End and Up
    // are never asked this frame, so their presses wait for the next one.
    keys.hits = {{Backspace, 1}, {Left, 1}, {Right, 1}, {End, 1}, {Up, 1}};
    Console::Update();
    // Delete and Enter are queried even though they have no presses. The scan ends at Right, the
    // first key that acts.
    EXPECT_EQ(keys.asked, (std::vector<int>{Backspace, Delete, Enter, Left, Right}));
    EXPECT_EQ(Console::CursorPos, 1);
    Console::Update();
    // On the second frame End acts and takes the cursor to the length of "ab", so the scan again
    // stops before Up, whose press stays counted.
    EXPECT_EQ(Console::CursorPos, 2);
    EXPECT_EQ(keys.hits[Backspace], 0);
    EXPECT_EQ(keys.hits[Up], 1);
}

TEST_F(ConsoleTest, NothingIsReadWhileTheConsoleIsClosed) {
    Console::Enable = 0;
    keys.Type("abc");
    EXPECT_EQ(Console::CurrentLine, "");
    EXPECT_TRUE(keys.asked.empty());
    // The three codes are still queued: a closed console neither reads characters nor queries
    // keys.
    EXPECT_EQ(keys.chars.size(), 3u);
}

TEST_F(ConsoleTest, TheCursorFlashesOnlyOnTypingFrames) {
    std::string glyphs;
    for (int frame = 0; frame < 16; ++frame) {
        Console::Update();
        glyphs += Console::CharFlash;
    }
    // Seven frames show the bar and eight the blank, then the bar returns. CharFlash holds the
    // glyph that DrawLines puts at the cursor.
    EXPECT_EQ(glyphs, "|||||||        |");
    // A frame in which an editing key acts does not advance the flash.
    Console::CurrentLine = "a";
    Console::CursorPos = 1;
    const int timer = Console::CharFlashTmr;
    keys.Press(Left);
    EXPECT_EQ(Console::CharFlashTmr, timer);
}

TEST_F(ConsoleTest, TheInputLineStopsAt255Characters) {
    keys.Type(std::string(260, 'k'));
    // The five characters past 255 are dropped, and the cursor stops at the end of the line.
    EXPECT_EQ(Console::CurrentLine.size(), 255u);
    EXPECT_EQ(Console::CursorPos, 255);
    // A longer line from a command file is recalled cut to the same length.
    Console::AddCmd(std::string(300, 'r'));
    keys.Press(Up);
    EXPECT_EQ(Console::CurrentLine, std::string(255, 'r'));
    EXPECT_EQ(Console::CursorPos, 255);
}

TEST_F(ConsoleTest, FullScrollBackAndHistoryDropTheirOldestLines) {
    for (int i = 1; i <= 22; ++i)
        Console::AddText("line " + std::to_string(i));
    EXPECT_EQ(Console::StrHistorySize, 21);
    EXPECT_EQ(Console::StrHistory.front(), "line 2");
    EXPECT_EQ(Console::StrHistory.back(), "line 22");
    for (int i = 1; i <= 129; ++i)
        Console::AddCmd("cmd " + std::to_string(i));
    EXPECT_EQ(Console::CmdHistorySize, 128);
    EXPECT_EQ(Console::CmdHistory.front(), "cmd 2");
    EXPECT_EQ(Console::CmdHistory.back(), "cmd 129");
}

TEST_F(ConsoleTest, DrawLinesPutTheCursorGlyphInTheInputLineAndTheNewestLineLowest) {
    Game::VirtualHeight = 360;
    Console::AddText("older");
    Console::AddText("newer");
    Console::CurrentLine = "abc";
    Console::CursorPos = 1;
    Console::CharFlash = " ";
    const auto lines = Console::DrawLines();
    ASSERT_EQ(lines.size(), 3u);
    // CharFlash is inserted into the input line at CursorPos, so "abc" with the cursor at 1 and a
    // blank glyph draws as "a bc".
    EXPECT_EQ(lines[0].text, "a bc");
    EXPECT_EQ((std::vector<int>{lines[0].x, lines[0].y, lines[0].red, lines[0].green, lines[0].blue}),
              (std::vector<int>{0, 342, 255, 255, 0}));
    EXPECT_EQ(lines[1].text, "newer");
    // Each scroll-back line sits 16 above the one below it, newest lowest: 342 - 16 = 326, then
    // 310.
    EXPECT_EQ(lines[1].y, 326);
    EXPECT_EQ(lines[2].text, "older");
    EXPECT_EQ((std::vector<int>{lines[2].y, lines[2].red, lines[2].green, lines[2].blue}),
              (std::vector<int>{310, 255, 192, 0}));
}
