/*
 * Each helper takes a copy or a const reference and builds a new string or a 1-based position, so
 * the caller's string is never changed; the searches rely on std::string::find.
 */
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>

namespace platform {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    // Bytes are compared as unsigned, so bytes of 128 and above are kept; for example " a\t"
    // becomes "a", and a string of only spaces becomes "".
    while (a < b && static_cast<unsigned char>(s[a]) <= 32)
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32)
        --b;
    return s.substr(a, b - a);
}

std::string Replace(const std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    std::string out;
    size_t at = 0;
    // The search resumes after each match, so replaced text is never searched again;
    // Replace("aaa", "aa", "b") gives "ba".
    for (size_t found; (found = s.find(from, at)) != std::string::npos; at = found + from.size())
        out.append(s, at, found - at).append(to);
    return out.append(s, at, std::string::npos);
}

int Instr(const std::string& s, const std::string& sub, int start) {
    // A start of 0 or less counts as 1. A start one past the end is still searched, so an empty
    // sub in "abc" at start 4 gives 4.
    size_t from = start > 1 ? static_cast<size_t>(start - 1) : 0;
    if (from > s.size()) return 0;
    size_t found = s.find(sub, from);
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

std::string Left(const std::string& s, int n) {
    return n <= 0 ? std::string() : s.substr(0, std::min(static_cast<size_t>(n), s.size()));
}

std::string Right(const std::string& s, int n) {
    if (n <= 0) return {};
    size_t count = std::min(static_cast<size_t>(n), s.size());
    return s.substr(s.size() - count);
}

std::string Mid(const std::string& s, int pos, int count) {
    // Mid("hello", 0, 3) gives from -1 and to 2, and the clamping turns that into from 0, so the
    // result is "he". A count below zero runs to the end, and a pos past the end gives "".
    int64_t from = pos - 1;
    int64_t to = count < 0 ? static_cast<int64_t>(s.size()) : from + count;
    from = std::clamp<int64_t>(from, 0, static_cast<int64_t>(s.size()));
    to = std::clamp<int64_t>(to, from, static_cast<int64_t>(s.size()));
    return s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

} // namespace platform
