#pragma once
#include <string>
#include <vector>

// The engine's helpers for its byte strings. Positions and lengths count bytes; no helper changes its
// arguments.

/// The first n bytes of s; empty when n <= 0, all of s when n is at least its length.
std::string StringLeft(const std::string& s, int n);
/// The last n bytes of s; empty when n <= 0 or when n is larger than the length of s.
std::string StringRight(const std::string& s, int n);
/// count bytes from the 1-based position start (start <= 0 counts as 1); count 0 takes the rest.
std::string StringMid(const std::string& s, int start, unsigned count);
/// s with every occurrence of find replaced, searching again from the start after each replacement, so text
/// that a replacement creates is replaced too.
std::string StringReplace(const std::string& s, const std::string& find, const std::string& replacement);
/// 1-based position of the first sub at or after the 0-based offset, or 0.
int StringInstr(const std::string& s, const std::string& sub, int offset);
/// s without leading and trailing spaces and tabs.
std::string StringTrim(const std::string& s);
/// A string of the single byte c.
std::string StringChr(int c);
/// The first byte of s as a signed 8-bit value, or 0 for an empty string.
int StringAsc(const std::string& s);
int StringLen(const std::string& s);
/// The n-th field (from 1) of s between delimiters, s being read as if enclosed in delimiters.
std::string StringField(const std::string& s, const std::string& delimiter, int n);
/// The pieces of s between occurrences of delimiter, empty pieces included.
std::vector<std::string> SplitString(const std::string& s, char delimiter);
