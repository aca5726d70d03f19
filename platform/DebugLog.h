#pragma once
#include <functional>
#include <string>

namespace platform {

/// Writes one line to the debug log. The debug build prints it on standard error; the release build keeps
/// no debug log. An installed sink (tests) receives every line in both builds.
void DebugLog(const std::string& line);

/// Replaces the sink that receives debug-log lines; an empty function restores the default.
void SetDebugLogSink(std::function<void(const std::string&)> sink);

} // namespace platform
