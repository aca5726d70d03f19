#include "engine/readers/File.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

std::string File::resource_folder;

namespace {

/// The file layer's messages: one line on standard output, flushed at once.
void PrintLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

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

/// fopen that refuses names with a zero byte inside (they would name another file) and directories.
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

/// The path to open for writing: the folders (and the file, when it exists) as they are spelt on disk.
std::string PathForWriting(const std::string& path) {
    std::string slashed = WithSlashes(path);
    std::string found = FindPathIgnoringCase(slashed);
    if (!found.empty()) return found;
    size_t cut = slashed.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return slashed;
    std::string folder = FindPathIgnoringCase(slashed.substr(0, cut));
    return folder.empty() ? slashed : folder + slashed.substr(cut);
}

} // namespace

namespace {

/// Follows parts[i...] down from base (empty or ending in a slash), each part spelt as on disk; false when no
/// spelling leads to something that exists. Every spelling is tried, so folders that differ only in case
/// (possible here, not on the system the data was made for) do not hide each other.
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
    std::vector<std::pair<bool, std::string>> matches; // (is a folder, name): files first, then by name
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
    // A name ending in a slash names a folder and keeps its slash.
    if (slashed.back() == '/') found += '/';
    return found;
}

std::FILE* OpenForReading(const std::string& path) {
    if (std::FILE* f = OpenExact(path, "rb")) return f;
    std::string found = FindPathIgnoringCase(path);
    if (found.empty() || found == path) return nullptr;
    return OpenExact(found, "rb");
}

File* File::OpenFile(std::string& path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t slash = path.find_last_of('/');
    // The folder moves before the open is tried, so a failed open moves it too.
    if (slash != std::string::npos) resource_folder = path.substr(0, slash);
    if (path.empty()) PrintLine("Error: No Filename: " + path);
    std::FILE* f = OpenForReading(path);
    if (!f) {
        PrintLine("Error: Can't Find Resource File: " + path);
        return nullptr;
    }
    return new File(f);
}

File* File::ReadFile(const std::string& path) {
    std::FILE* f = OpenForReading(path);
    return f ? new File(f) : nullptr;
}

File* File::WriteFile(const std::string& path) {
    std::FILE* f = OpenExact(PathForWriting(path), "wb");
    if (!f) {
        PrintLine("Error: Can't Write File '" + path + "'");
        return nullptr;
    }
    return new File(f);
}

std::string File::ResourceFilePath(std::string& name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (std::FILE* f = OpenExact(name, "rb")) {
        std::fclose(f);
        return name;
    }
    std::string found = FindPathIgnoringCase(name);
    if (std::FILE* f = found.empty() ? nullptr : OpenExact(found, "rb")) {
        std::fclose(f);
        return found;
    }
    size_t slash = name.find_last_of('/');
    std::string candidate = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!resource_folder.empty()) candidate = resource_folder + "/" + candidate;
    if (std::FILE* f = OpenForReading(candidate)) {
        std::fclose(f);
        std::string exact = FindPathIgnoringCase(candidate);
        return exact.empty() ? candidate : exact;
    }
    PrintLine("Error: Can't Find Resource File Path '" + candidate + "'");
    return {};
}

void File::CloseFile() {
    if (pfile) std::fclose(pfile);
    delete this;
}

int File::ReadByte() {
    int c = std::fgetc(pfile);
    return c == EOF ? 0 : c;
}

int File::ReadShort() {
    unsigned char b[2] = {};
    std::fread(b, 1, 2, pfile);
    return b[0] | (b[1] << 8);
}

int File::ReadInt() {
    unsigned char b[4] = {};
    std::fread(b, 1, 4, pfile);
    uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return static_cast<int32_t>(v);
}

int File::ReadLong() {
    int low = ReadInt();
    ReadInt();
    return low;
}

float File::ReadFloat() {
    int bits = ReadInt();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string File::ReadString() {
    int length = ReadInt();
    std::string result;
    // Never more than the length; the file's end stops the read before any allocation of that size.
    for (int i = 0; i < length; ++i) {
        int c = std::fgetc(pfile);
        if (c == EOF) break;
        result += static_cast<char>(c);
        if (c == '\n') break;
    }
    size_t zero = result.find('\0');
    if (zero != std::string::npos) result.resize(zero);
    return result;
}

std::string File::ReadLine() {
    std::string line;
    int c = std::fgetc(pfile);
    while (c != EOF && c != 13 && c != 10) {
        if (c != 0) line += static_cast<char>(c);
        c = std::fgetc(pfile);
    }
    // A line end of two bytes (CR LF, LF CR, CR CR, LF LF) is taken whole.
    if (c == 13 || c == 10) {
        int next = std::fgetc(pfile);
        if (next != EOF && next != 13 && next != 10) std::ungetc(next, pfile);
    }
    if (std::feof(pfile)) std::clearerr(pfile);
    return line;
}

int File::ReadBytes(void* buffer, int size, int count) {
    if (size <= 0 || count <= 0) return 0;
    return static_cast<int>(std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), pfile));
}

void File::WriteByte(int value) {
    std::fputc(value & 0xff, pfile);
}

void File::WriteShort(int value) {
    unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    std::fwrite(b, 1, 2, pfile);
}

void File::WriteInt(int value) {
    uint32_t v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, pfile);
}

void File::WriteLong(int value) {
    WriteInt(value);
    WriteInt(value < 0 ? -1 : 0);
}

void File::WriteFloat(float value) {
    int bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteInt(bits);
}

void File::WriteString(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), pfile);
}

void File::WriteLine(const std::string& s) {
    WriteString(s);
    std::fputc(13, pfile);
    std::fputc(10, pfile);
}

void File::SeekFile(int pos) {
    std::fseek(pfile, pos, SEEK_SET);
}

int File::FilePos() {
    return static_cast<int>(std::ftell(pfile));
}

int File::Eof() {
    long pos = std::ftell(pfile);
    int c = std::fgetc(pfile);
    int at_end = c == EOF ? 1 : 0;
    std::fseek(pfile, pos, SEEK_SET);
    return at_end;
}

int File::FileSize() {
    long pos = std::ftell(pfile);
    std::fseek(pfile, 0, SEEK_END);
    long size = std::ftell(pfile);
    std::fseek(pfile, pos, SEEK_SET);
    return static_cast<int>(size);
}

bool File::ReadAll(std::string& out) {
    if (std::fseek(pfile, 0, SEEK_END) != 0) {
        out.clear();
        return false;
    }
    const long size = std::ftell(pfile);
    std::fseek(pfile, 0, SEEK_SET);
    if (size < 0) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(size));
    const size_t got = size ? std::fread(out.data(), 1, out.size(), pfile) : 0;
    out.resize(got);
    return got == static_cast<size_t>(size);
}
