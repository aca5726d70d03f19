#pragma once
// A scripted keyboard for the console and a fixture that starts every test from the game's start values.
#include "src/console.h"
#include "src/game.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

/// Keys pressed, held and typed by a test, read by the console through Console::Keys.
struct ScriptedKeys {
    std::map<int, int> hits;
    std::set<int> held;
    std::deque<int> chars;
    /// Every KeyHit query, in order, with the hits it took.
    std::vector<int> asked;

    void Install() {
        Console::Keys.KeyHit = [this](int key) {
            asked.push_back(key);
            const int n = hits[key];
            hits[key] = 0;
            return n;
        };
        Console::Keys.KeyDown = [this](int key) { return held.count(key) ? 1 : 0; };
        Console::Keys.GetChar = [this] {
            if (chars.empty()) return 0;
            const int c = chars.front();
            chars.pop_front();
            return c;
        };
    }
    /// One frame in which the key is pressed.
    void Press(int key) {
        ++hits[key];
        Console::Update();
    }
    /// One frame per character typed.
    void Type(const std::string& text) {
        for (unsigned char c : text) {
            chars.push_back(c);
            Console::Update();
        }
    }
    /// Types the line and presses Enter.
    void Enter(const std::string& line) {
        Type(line);
        Press(13);
    }
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        keys.Install();
        Console::Enable = 1;
    }
    void TearDown() override { ResetGameState(); }

    /// The scroll-back lines in use, oldest first.
    static std::vector<std::string> ScrollBack() {
        return {Console::StrHistory.begin(), Console::StrHistory.begin() + Console::StrHistorySize};
    }
    /// Runs one line as Enter would.
    static void RunLine(const std::string& line) {
        Console::CurrentLine = line;
        Console::Forward();
    }
    static std::vector<std::string> History() {
        return {Console::CmdHistory.begin(), Console::CmdHistory.begin() + Console::CmdHistorySize};
    }

    ScriptedKeys keys;
};
