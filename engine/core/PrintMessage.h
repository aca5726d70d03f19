#pragma once

/// The engine's one message printer: formats printf-style (at most 1023 characters are kept) and hands the
/// text to the debug log.
void PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
