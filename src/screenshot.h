#pragma once
// Screenshot file names and the raw screenshot of the F5 key.
#include <string>

/// "data\screenshots\" + date (blanks as dashes) + " " + time (colons as dashes) + ".png".
std::string ScreenShotFileName(const std::string& date, const std::string& time);
/// The name for a shot taken now (the local date as "%d %b %Y", the time as "%H:%M:%S").
std::string ScreenShotFileName();

/// Copies the whole window from the back buffer and saves it as a PNG under name (compression 9), making the
/// screenshot folder when it is missing. Returns the line for the console: the saved file's name, or an error
/// line when nothing could be written.
std::string SaveRawScreenshot(const std::string& name);
