#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Frees every entity and empties every engine list, so each test starts from the start-up state.
void ResetEngine();

/// Resets the engine before and after each test, and collects the debug-log lines written during it.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Debug-log lines written since the test began.
    std::vector<std::string> log_lines;
    /// True when some logged line contains text.
    bool Logged(const std::string& text) const;
};
