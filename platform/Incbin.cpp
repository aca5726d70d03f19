/*
 * Keeps one program-wide map from normalised names to embedded byte ranges: RegisterIncbin fills
 * it, FindIncbin reads it, and both build their key the same way, so any spelling differing only
 * in letter case finds the same file.
 */
#include "platform/Incbin.h"
#include "platform/Paths.h"

#include <map>

namespace platform {
namespace {
std::string Key(const std::string& name) {
    std::string key = WithSlashes(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return key;
}

std::map<std::string, IncbinFile>& Registry() {
    // A function-local static exists before any static initialiser calls RegisterIncbin.
    static std::map<std::string, IncbinFile> files;
    return files;
}
} // namespace

bool RegisterIncbin(const std::string& name, const void* data, size_t size) {
    // Stores only the pointer and size, and replaces any entry already under that key.
    Registry()[Key(name)] = IncbinFile{static_cast<const unsigned char*>(data), size};
    return true;
}

IncbinFile FindIncbin(const std::string& name) {
    auto it = Registry().find(Key(name));
    return it == Registry().end() ? IncbinFile{} : it->second;
}

bool SplitIncbinUrl(const std::string& url, std::string& name) {
    static const std::string protocol = "incbin::";
    if (url.size() < protocol.size() || !EqualIgnoringCase(url.substr(0, protocol.size()), protocol)) return false;
    name = url.substr(protocol.size());
    return true;
}

} // namespace platform
