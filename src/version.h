#pragma once
// The build number: the one compiled into the program and the source file that each start raises by one.
#include <string>

/// The build number compiled into the program (window title, crash screen).
extern const std::string AutoBuildNumber;

/// The number a build-number line declares: the text from just after its first double quote up to, not
/// including, its last character, read as an integer (0 when it has no digits).
int BuildNumberInLine(const std::string& line);

/// Rewrites the build-number file at file (backslashes allowed) as one line declaring the number one higher.
/// A missing or empty file counts as declaring 0. The new text goes to a file beside it that then replaces it,
/// so a failed write never leaves the file empty; on failure the notice "Auto build number failed" shows and
/// false is returned.
bool IncrementAutoBuildNumber(const std::string& file);
