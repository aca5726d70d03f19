/*
 * Sends each debug-log line to the installed sink in both builds, or else to standard error in the
 * debug build only.
 */
#include "platform/DebugLog.h"
#include "platform/BuildVariant.h"

#include <cstdio>

namespace platform {
namespace {
// A function-local static, so the sink exists whenever the first line is logged.
std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
} // namespace

void DebugLog(const std::string& line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    if constexpr (build::kDebugSupport) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void SetDebugLogSink(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}

} // namespace platform
