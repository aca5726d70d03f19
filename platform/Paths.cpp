#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace platform {

std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

namespace {

/// Follows parts[i...] down from base (empty or ending in a slash); false when no spelling leads to something
/// that exists. Files come before folders and names sort, so the choice among case twins is stable.
bool FollowIgnoringCase(const std::string& base, const std::vector<std::string>& parts, size_t i, std::string& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    auto leads = [&](const std::string& name) {
        const std::string joined = base + name;
        if (last) {
            if (!fs::exists(fs::path(joined), ec)) return false;
            out = joined;
            return true;
        }
        return fs::is_directory(fs::path(joined), ec) && FollowIgnoringCase(joined + "/", parts, i + 1, out);
    };
    if (part == "." || part == "..") return leads(part);
    if (leads(part)) return true;
    std::vector<std::pair<bool, std::string>> matches;
    const fs::path folder = base.empty() ? fs::path(".") : fs::path(base);
    for (fs::directory_iterator it(folder, ec), stop; !ec && it != stop; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (entry != part && EqualIgnoringCase(entry, part)) matches.push_back({it->is_directory(ec), entry});
    }
    std::sort(matches.begin(), matches.end());
    for (const auto& m : matches)
        if (leads(m.second)) return true;
    return false;
}

} // namespace

std::string FindPathIgnoringCase(const std::string& path) {
    std::string slashed = WithSlashes(path);
    if (slashed.empty() || slashed.find('\0') != std::string::npos) return {};
    std::vector<std::string> parts;
    for (size_t start = 0; start <= slashed.size();) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        if (end > start) parts.push_back(slashed.substr(start, end - start));
        start = end + 1;
    }
    const std::string base = slashed[0] == '/' ? "/" : "";
    if (parts.empty()) return base;
    std::string found;
    if (!FollowIgnoringCase(base, parts, 0, found)) return {};
    if (slashed.back() == '/') found += '/';
    return found;
}

std::string ResolvePath(const std::string& path) {
    std::string slashed = WithSlashes(path);
    std::error_code ec;
    if (slashed.empty() || slashed.find('\0') != std::string::npos) return slashed;
    if (std::filesystem::exists(std::filesystem::path(slashed), ec)) return slashed;
    std::string found = FindPathIgnoringCase(slashed);
    return found.empty() ? slashed : found;
}

std::string PathForWriting(const std::string& path) {
    std::string slashed = WithSlashes(path);
    std::string found = FindPathIgnoringCase(slashed);
    if (!found.empty()) return found;
    size_t cut = slashed.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return slashed;
    std::string folder = FindPathIgnoringCase(slashed.substr(0, cut));
    return folder.empty() ? slashed : folder + slashed.substr(cut);
}

std::FILE* OpenExact(const std::string& path, const char* mode) {
    if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    struct stat info;
    if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

std::FILE* OpenForReading(const std::string& path) {
    if (std::FILE* f = OpenExact(path, "rb")) return f;
    std::string found = FindPathIgnoringCase(path);
    if (found.empty() || found == path) return nullptr;
    return OpenExact(found, "rb");
}

} // namespace platform
