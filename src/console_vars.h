#pragma once
// The console variables behind "set" and "get": named settings that stand for other game classes' globals.
#include <string>

/// "set" name value, with the name and the value already lower-cased.
void SetConsoleVar(const std::string& name, const std::string& value);
/// "get" name.
void GetConsoleVar(const std::string& name);
