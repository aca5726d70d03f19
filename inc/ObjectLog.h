#pragma once
// The "New ..." and "Del ..." lines of the API types, written when TGlobal's Log_New and Log_Del are on.
#include "platform/DebugLog.h"

#include <string>

#if __has_include("inc/TGlobal.h")
#include "inc/TGlobal.h"
/// Writes "New <type>" when constructor logging is on.
inline void LogNewLine(const char* type_name) {
    if (TGlobal::Log_New) platform::DebugLog(std::string("New ") + type_name);
}
/// Writes "Del <type>" when finalizer logging is on.
inline void LogDelLine(const char* type_name) {
    if (TGlobal::Log_Del) platform::DebugLog(std::string("Del ") + type_name);
}
#else
// Until the globals module is in the tree both switches stay at their start value, 0.
inline void LogNewLine(const char*) {}
inline void LogDelLine(const char*) {}
#endif
