#include "platform/Paths.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unordered_map>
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

/// One name in a folder.
struct Entry {
    bool folder = false;
    /// A symbolic link, or a name in a folder that cannot be listed: whether it leads anywhere, and to a folder,
    /// is asked of the disk at each use, since the folder's time stamp does not move when a link's target does.
    bool ask_disk = false;
    std::string name;
};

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
    /// False when the folder could not be read (search permission only): names are then tried as written.
    bool listed = false;
    std::unordered_map<std::string, Entry> exact;
    /// Lower-cased name -> every entry spelt so, files first, then by name.
    std::unordered_map<std::string, std::vector<Entry>> by_lower;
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
        FolderIndex& index = found->second;
        if (!index.racy && index.dev == info.st_dev && index.ino == info.st_ino &&
            Nanoseconds(index.mtime) == Nanoseconds(info.st_mtim)) {
            index.checked_load = load;
            return &index;
        }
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
        index.listed = true;
        while (const dirent* e = readdir(dir)) {
            Entry entry;
            entry.name = e->d_name;
            if (entry.name == "." || entry.name == "..") continue;
            entry.folder = e->d_type == DT_DIR;
            entry.ask_disk = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
            if (entry.ask_disk) {
                struct stat target;
                entry.folder = stat((folder + entry.name).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
            }
            index.exact[entry.name] = entry;
            index.by_lower[Lower(entry.name)].push_back(std::move(entry));
        }
        closedir(dir);
    }
    for (auto& [lower, entries] : index.by_lower)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.folder != b.folder ? b.folder : a.name < b.name; });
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
    std::vector<Entry> candidates;
    {
        const FolderIndex* index = IndexOf(base);
        if (!index) return false;
        if (!index->listed) candidates.push_back({false, true, part});
        auto same = index->exact.find(part);
        if (same != index->exact.end()) candidates.push_back(same->second);
        auto spelt = index->by_lower.find(Lower(part));
        if (spelt != index->by_lower.end())
            for (const Entry& entry : spelt->second)
                if (entry.name != part) candidates.push_back(entry);
    }
    for (const Entry& entry : candidates) {
        bool folder = entry.folder;
        if (entry.ask_disk) {
            struct stat target;
            if (stat((base + entry.name).c_str(), &target) != 0) continue; // a link to nothing
            folder = S_ISDIR(target.st_mode);
        }
        const bool as_written = entry.name == part;
        if (last) {
            out = base + entry.name;
            exact = exact && as_written;
            return true;
        }
        if (!folder) continue;
        bool below_exact = exact && as_written;
        if (FollowIgnoringCase(base + entry.name + "/", parts, i + 1, out, below_exact)) {
            exact = below_exact;
            return true;
        }
    }
    return false;
}

} // namespace

FolderTrust::FolderTrust() {
    if (loads_open++ == 0) ++load_number;
}

FolderTrust::~FolderTrust() {
    --loads_open;
}

std::string FindPathIgnoringCase(const std::string& path, bool& as_written) {
    as_written = false;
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
    as_written = true;
    if (!FollowIgnoringCase(base, parts, 0, found, as_written)) {
        as_written = false;
        return {};
    }
    // A name ending in a slash names a folder and keeps its slash.
    if (slashed.back() == '/') found += '/';
    return found;
}

std::string FindPathIgnoringCase(const std::string& path) {
    bool as_written = false;
    return FindPathIgnoringCase(path, as_written);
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

std::FILE* OpenExact(const std::string& path, const char* mode, struct stat* info) {
    if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    struct stat own;
    struct stat& status = info ? *info : own;
    if (fstat(fileno(f), &status) != 0) {
        // Nothing known: a caller that asked sees no regular file.
        status = {};
        return f;
    }
    if (S_ISDIR(status.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

std::FILE* OpenForReading(const std::string& path, struct stat* info) {
    if (std::FILE* f = OpenExact(path, "rb", info)) return f;
    std::string found = FindPathIgnoringCase(path);
    if (found.empty() || found == path) return nullptr;
    return OpenExact(found, "rb", info);
}

namespace {
size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}
} // namespace

std::string ExtractExt(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t sep = LastSeparator(path);
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    return path.substr(dot + 1);
}

std::string ExtractDir(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string StripDir(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

} // namespace platform
