#pragma once
// The "New ..." and "Del ..." lines of TVector, TMatrix and TQuaternion, written when TGlobal's Log_New and
// Log_Del are on.
#include "platform/DebugLog.h"

#include <string>

#if __has_include("inc/TGlobal.h")
#include "inc/TGlobal.h"
#define GRELMOTH_MATHS_LOG_SWITCHES 1
#else
// Until the globals module is in the tree both switches stay at their start value, 0.
#define GRELMOTH_MATHS_LOG_SWITCHES 0
#endif

namespace maths_log {

/// Writes "New <type>" when constructor logging is on.
inline void LogNewLine([[maybe_unused]] const char* type_name) {
#if GRELMOTH_MATHS_LOG_SWITCHES
    if (TGlobal::Log_New) platform::DebugLog(std::string("New ") + type_name);
#endif
}

/// Writes "Del <type>" when finalizer logging is on.
inline void LogDelLine([[maybe_unused]] const char* type_name) {
#if GRELMOTH_MATHS_LOG_SWITCHES
    if (TGlobal::Log_Del) platform::DebugLog(std::string("Del ") + type_name);
#endif
}

} // namespace maths_log
