#include "engine/readers/File.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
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

/// The names of one folder, read once and kept while the folder is unchanged, so that looking a name up (in
/// any letter case) costs a stat of the folder and a hash probe rather than a scan of its entries.
struct FolderIndex {
    struct timespec mtime {};
    dev_t dev = 0;
    ino_t ino = 0;
    /// Read so soon after the folder last changed that a further change could keep the same time stamp.
    bool racy = true;
    /// The model load in which the time stamp was last compared (0: outside any load).
    uint64_t checked_load = 0;
    std::unordered_map<std::string, bool> exact; ///< name -> is a folder
    /// Lower-cased name -> (is a folder, name) of every entry spelt so, files first, then by name.
    std::unordered_map<std::string, std::vector<std::pair<bool, std::string>>> by_lower;
};

// Time stamps of some file systems are coarse (two seconds on the coarsest); a folder changed more recently
// than this when it was read is read again next time.
constexpr long long kRacyNanoseconds = 2'000'000'000LL;
constexpr size_t kMostFoldersKept = 256;
// Model loads in progress, and the number of the current one: within one load a folder checked once is taken as
// unchanged, so a model's many texture names are looked up without asking the file system again for each.
int loads_open = 0;
uint64_t load_number = 0;

std::unordered_map<std::string, FolderIndex> folder_indexes;

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

long long Nanoseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

/// The index of folder (empty or ending in a slash; empty is the working folder), or null when it is no folder.
const FolderIndex* IndexOf(const std::string& folder) {
    const uint64_t load = loads_open > 0 ? load_number : 0;
    auto known = folder_indexes.find(folder);
    if (load != 0 && known != folder_indexes.end() && known->second.checked_load == load) return &known->second;
    const std::string path = folder.empty() ? std::string(".") : folder;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        folder_indexes.erase(folder);
        return nullptr;
    }
    auto found = folder_indexes.find(folder);
    if (found != folder_indexes.end()) {
        const FolderIndex& index = found->second;
        if (!index.racy && index.dev == info.st_dev && index.ino == info.st_ino &&
            Nanoseconds(index.mtime) == Nanoseconds(info.st_mtim))
            return &index;
    }
    if (folder_indexes.size() >= kMostFoldersKept) folder_indexes.clear();
    FolderIndex& index = folder_indexes[folder];
    index = FolderIndex();
    index.mtime = info.st_mtim;
    index.dev = info.st_dev;
    index.ino = info.st_ino;
    struct timespec wall {};
    clock_gettime(CLOCK_REALTIME, &wall);
    index.racy = Nanoseconds(wall) - Nanoseconds(info.st_mtim) < kRacyNanoseconds;
    index.checked_load = load;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            bool is_folder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat target;
                is_folder = stat((folder + name).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
            }
            index.exact[name] = is_folder;
            index.by_lower[Lower(name)].push_back({is_folder, name});
        }
        closedir(dir);
    }
    for (auto& [lower, names] : index.by_lower)
        std::sort(names.begin(), names.end());
    return &index;
}

/// Follows parts[i...] down from base (empty or ending in a slash), each part spelt as on disk; false when no
/// spelling leads to something that exists. Every spelling is tried, so folders that differ only in case
/// (possible here, not on the system the data was made for) do not hide each other. exact stays true while
/// every part is found as written.
bool FollowIgnoringCase(const std::string& base, const std::vector<std::string>& parts, size_t i, std::string& out,
                        bool& exact) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    if (part == "." || part == "..") {
        const std::string joined = base + part;
        if (last) {
            out = joined;
            return IndexOf(joined + "/") != nullptr;
        }
        return FollowIgnoringCase(joined + "/", parts, i + 1, out, exact);
    }
    // Copied out: following a part reads other folders, which may replace this index.
    std::vector<std::pair<bool, std::string>> candidates;
    {
        const FolderIndex* index = IndexOf(base);
        if (!index) return false;
        auto same = index->exact.find(part);
        if (same != index->exact.end()) candidates.push_back({same->second, part});
        auto spelt = index->by_lower.find(Lower(part));
        if (spelt != index->by_lower.end())
            for (const auto& entry : spelt->second)
                if (entry.second != part) candidates.push_back(entry);
    }
    for (const auto& [is_folder, name] : candidates) {
        const bool as_written = name == part;
        if (last) {
            out = base + name;
            exact = exact && as_written;
            return true;
        }
        if (!is_folder) continue;
        bool below_exact = exact && as_written;
        if (FollowIgnoringCase(base + name + "/", parts, i + 1, out, below_exact)) {
            exact = below_exact;
            return true;
        }
    }
    return false;
}

/// FindPathIgnoringCase, also telling whether the path exists exactly as written.
std::string FindPath(const std::string& path, bool& exact) {
    exact = false;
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
    exact = true;
    if (!FollowIgnoringCase(base, parts, 0, found, exact)) {
        exact = false;
        return {};
    }
    // A name ending in a slash names a folder and keeps its slash.
    if (slashed.back() == '/') found += '/';
    return found;
}

/// A path under which name opens for reading as a file (name itself when it is spelt as on disk), or empty.
std::string FindReadable(const std::string& name) {
    bool exact = false;
    const std::string found = FindPath(name, exact);
    if (found.empty()) return {};
    const std::string& path = exact ? name : found;
    std::FILE* f = OpenExact(path, "rb");
    if (!f) return {};
    std::fclose(f);
    return path;
}

} // namespace

FolderTrust::FolderTrust() {
    if (loads_open++ == 0) ++load_number;
}

FolderTrust::~FolderTrust() {
    --loads_open;
}

std::string FindPathIgnoringCase(const std::string& path) {
    bool exact = false;
    return FindPath(path, exact);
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
    std::string found = FindReadable(name);
    if (!found.empty()) return found;
    size_t slash = name.find_last_of('/');
    std::string candidate = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!resource_folder.empty()) candidate = resource_folder + "/" + candidate;
    found = FindReadable(candidate);
    if (!found.empty()) return found;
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

void File::SeekFile(int64_t pos) {
    fseeko(pfile, static_cast<off_t>(pos), SEEK_SET);
}

int64_t File::FilePos() {
    return static_cast<int64_t>(ftello(pfile));
}

int File::Eof() {
    const off_t pos = ftello(pfile);
    int c = std::fgetc(pfile);
    int at_end = c == EOF ? 1 : 0;
    fseeko(pfile, pos, SEEK_SET);
    return at_end;
}

int64_t File::FileSize() {
    const off_t pos = ftello(pfile);
    fseeko(pfile, 0, SEEK_END);
    const off_t size = ftello(pfile);
    fseeko(pfile, pos, SEEK_SET);
    return static_cast<int64_t>(size);
}

bool File::ReadAll(std::string& out) {
    if (fseeko(pfile, 0, SEEK_END) != 0) {
        out.clear();
        return false;
    }
    const off_t size = ftello(pfile);
    fseeko(pfile, 0, SEEK_SET);
    if (size < 0) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(size));
    const size_t got = size ? std::fread(out.data(), 1, out.size(), pfile) : 0;
    out.resize(got);
    return got == static_cast<size_t>(size);
}
