#pragma once
#include <string>

/// Adds one line to the console's scroll-back: how the movie player and the world objects report a problem
/// and let the game go on.
void ReportToConsole(const std::string& line);
