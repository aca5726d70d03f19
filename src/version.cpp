#include "src/version.h"

#include "platform/Platform.h"
#include "src/versionnum.h"

#include <cstdint>
#include <cstdio>

#if GRELMOTH_EARLIER_REVISION
// The earlier revision carries its own number and never rewrites the file.
const std::string AutoBuildNumber = "1453";
#else
const std::string AutoBuildNumber = QUORVEL_AUTO_BUILD_NUMBER;
#endif

namespace {

/// The runtime's text-to-integer reading: blanks, a sign, then decimal digits ("$" hexadecimal, "%" binary) up
/// to the first other character. It wraps like a 32-bit integer instead of overflowing.
int TextToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$')
        base = 16, ++i;
    else if (i < text.size() && text[i] == '%')
        base = 2, ++i;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

std::string FirstLine(const std::string& file) {
    platform::StreamPtr in = platform::ReadFile(file);
    if (!in) return std::string();
    std::string line = in->ReadLine();
    in->Close();
    return line;
}

bool Fail() {
    platform::Notify("Auto build number failed", false);
    return false;
}

} // namespace

int BuildNumberInLine(const std::string& line) {
    const size_t quote = line.find('"');
    // After the first quote (the whole line when there is none), up to but not including the last character.
    const size_t start = quote == std::string::npos ? 0 : quote + 1;
    const size_t end = line.empty() ? 0 : line.size() - 1;
    return start < end ? TextToInt(line.substr(start, end - start)) : 0;
}

bool IncrementAutoBuildNumber(const std::string& file) {
    std::string line = FirstLine(file);
    if (line.empty()) line = "Global AutoBuildNumber:String\"0\"";
    const int number = static_cast<int>(static_cast<uint32_t>(BuildNumberInLine(line)) + 1u);

    const std::string target = platform::PathForWriting(file);
    const std::string fresh = target + ".new";
    std::FILE* out = platform::OpenExact(fresh, "wb");
    if (!out) return Fail();
    const std::string text = "Global AutoBuildNumber$ = \"" + std::to_string(number) + "\"\r\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written || std::rename(fresh.c_str(), target.c_str()) != 0) {
        std::remove(fresh.c_str());
        return Fail();
    }
    return true;
}
