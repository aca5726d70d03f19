#pragma once
#include <string>

// The string helpers the game calls that the standard library lacks.
namespace platform {

/// ASCII letters lowered / raised; other bytes unchanged.
std::string Lower(std::string s);
std::string Upper(std::string s);
/// s without leading and trailing characters of code 32 or less.
std::string Trim(const std::string& s);
/// Every occurrence of from replaced by to (nothing happens for an empty from).
std::string Replace(const std::string& s, const std::string& from, const std::string& to);
/// 1-based position of sub in s at or after start (1-based), 0 when absent.
int Instr(const std::string& s, const std::string& sub, int start = 1);
/// The first / last n characters (all of s when n is larger, "" when n <= 0).
std::string Left(const std::string& s, int n);
std::string Right(const std::string& s, int n);
/// From 1-based position pos, count characters (to the end when count < 0).
std::string Mid(const std::string& s, int pos, int count = -1);

} // namespace platform
