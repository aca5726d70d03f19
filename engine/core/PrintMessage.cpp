#include "engine/core/PrintMessage.h"
#include "platform/DebugLog.h"

#include <cstdarg>
#include <cstdio>

void PrintMessage(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf never writes past the buffer; longer text is cut at 1023 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    platform::DebugLog(buffer);
}
