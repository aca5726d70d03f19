/*
 * Byte-string helpers that build a new string or number from their arguments. StringMid's start
 * and StringInstr's result count from 1, while StringInstr's offset counts from 0. Counts and
 * positions out of range give an empty string or 0, and StringField and SplitString keep empty
 * pieces.
 */
#include "engine/readers/StringHelpers.h"

#include <algorithm>

std::string StringLeft(const std::string& s, int n) {
    if (n <= 0) return {};
    return s.substr(0, static_cast<size_t>(n));
}

std::string StringRight(const std::string& s, int n) {
    if (n <= 0 || static_cast<size_t>(n) > s.size()) return {};
    return s.substr(s.size() - static_cast<size_t>(n));
}

std::string StringMid(const std::string& s, int start, unsigned count) {
    // Start 1 maps to index 0, so "abc" with start 2 and count 0 gives "bc".
    size_t from = start <= 0 ? 0 : static_cast<size_t>(start) - 1;
    // A start further past the end than one byte gives an empty string as well.
    if (from >= s.size()) return {};
    return count == 0 ? s.substr(from) : s.substr(from, count);
}

std::string StringReplace(const std::string& s, const std::string& find, const std::string& replacement) {
    if (find.empty()) return s;
    std::string result = s;
    if (replacement.find(find) != std::string::npos) {
        // Searching again from the start would never end here: one pass from left to right instead.
        std::string out;
        size_t from = 0, at;
        while ((at = result.find(find, from)) != std::string::npos) {
            out.append(result, from, at - from);
            out += replacement;
            from = at + find.size();
        }
        out.append(result, from, std::string::npos);
        return out;
    }
    // The text before a replacement held no occurrence, so the next search can start just before it. A
    // replacement longer than its find text could keep feeding itself: growth is capped.
    const size_t cap = std::max<size_t>(size_t(1) << 20, s.size() * 16);
    size_t from = 0, at;
    while (result.size() <= cap && (at = result.find(find, from)) != std::string::npos) {
        result.replace(at, find.size(), replacement);
        // Going back find.size() - 1 bytes catches an occurrence that straddles the replacement's
        // start: "aab" with find "ab" and replacement "b" becomes "ab" at position 1, then the
        // search from 0 turns it into "b".
        from = at >= find.size() - 1 ? at - (find.size() - 1) : 0;
    }
    return result;
}

int StringInstr(const std::string& s, const std::string& sub, int offset) {
    if (offset < 0) offset = 0;
    // An offset equal to the length still searches, so an empty sub is found at the end.
    if (static_cast<size_t>(offset) > s.size()) return 0;
    size_t at = s.find(sub, static_cast<size_t>(offset));
    // For example, "abcabc" with sub "c" and offset 3 finds index 5 and returns 6.
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string StringTrim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string StringChr(int c) {
    return std::string(1, static_cast<char>(c));
}

int StringAsc(const std::string& s) {
    // Going through signed char makes bytes from 0x80 up negative, so 0xE9 gives -23.
    return s.empty() ? 0 : static_cast<int>(static_cast<signed char>(s[0]));
}

int StringLen(const std::string& s) {
    return static_cast<int>(s.size());
}

std::string StringField(const std::string& s, const std::string& delimiter, int n) {
    if (n <= 0) return {};
    if (delimiter.empty()) return n == 1 ? s : std::string();
    std::string text = s;
    // A delimiter is added at either end only where missing, so field k lies between the k-th and
    // (k+1)-th delimiters: "a,b" with "," becomes ",a,b,", and n 2 gives "b".
    if (text.compare(0, delimiter.size(), delimiter) != 0) text = delimiter + text;
    if (text.compare(text.size() - delimiter.size(), delimiter.size(), delimiter) != 0) text += delimiter;
    size_t at = 0;
    for (int k = 1;; ++k) {
        size_t begin = at + delimiter.size();
        size_t next = text.find(delimiter, begin);
        // Asking for a field past the last one gives an empty string.
        if (next == std::string::npos) return {};
        if (k == n) return text.substr(begin, next - begin);
        at = next;
    }
}

std::vector<std::string> SplitString(const std::string& s, char delimiter) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(delimiter, from);
        if (at == std::string::npos) break;
        pieces.push_back(s.substr(from, at - from));
        from = at + 1;
    }
    // The piece after the last delimiter is always added, so an empty s gives one empty piece and
    // "a,b," gives three pieces.
    pieces.push_back(s.substr(from));
    return pieces;
}
