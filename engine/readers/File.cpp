#include "engine/readers/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string File::resource_folder;

namespace {

// The stream lent for the current load and the path it stands for; null when none. It is lent at its start;
// once handed out it is rewound for each later hand-out.
const std::string* lent_path = nullptr;
std::FILE* lent_stream = nullptr;
int64_t lent_size = -1;
bool lent_moved = false;

/// The lent stream, at its start, when path names it; else null. size is its size as the lender found it, for
/// the first hand-out only (-1 otherwise).
std::FILE* Lent(const std::string& path, int64_t& size) {
    size = -1;
    if (!lent_stream || path != *lent_path) return nullptr;
    if (lent_moved)
        fseeko(lent_stream, 0, SEEK_SET);
    else
        size = lent_size;
    lent_moved = true;
    return lent_stream;
}

/// The file layer's messages: one line on standard output, flushed at once.
void PrintLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

/// A path under which name opens for reading as a file (name itself when it is spelt as on disk), or empty.
std::string FindReadable(const std::string& name) {
    if (lent_stream && name == *lent_path) return name;
    bool as_written = false;
    const std::string found = platform::FindPathIgnoringCase(name, as_written);
    if (found.empty()) return {};
    const std::string& path = as_written ? name : found;
    std::FILE* f = platform::OpenExact(path, "rb");
    if (!f) return {};
    std::fclose(f);
    return path;
}

} // namespace

File* File::OpenFile(std::string& path) {
    path = platform::WithSlashes(std::move(path));
    size_t slash = path.find_last_of('/');
    // The folder moves before the open is tried, so a failed open moves it too.
    if (slash != std::string::npos) resource_folder = path.substr(0, slash);
    if (path.empty()) PrintLine("Error: No Filename: " + path);
    File* file = ReadFile(path);
    if (!file) PrintLine("Error: Can't Find Resource File: " + path);
    return file;
}

File* File::ReadFile(const std::string& path) {
    int64_t lent_bytes;
    if (std::FILE* lent = Lent(path, lent_bytes)) {
        File* file = new File(lent, false);
        file->known_regular_ = lent_bytes >= 0;
        file->known_size_ = lent_bytes;
        return file;
    }
    struct stat info;
    std::FILE* f = OpenForReading(path, &info);
    if (!f) return nullptr;
    return Opened(f, info);
}

File* File::WriteFile(const std::string& path) {
    std::FILE* f = platform::OpenExact(platform::PathForWriting(path), "wb");
    if (!f) {
        PrintLine("Error: Can't Write File '" + path + "'");
        return nullptr;
    }
    File* file = new File(f, true);
    file->writable_ = true;
    return file;
}

File* File::Opened(std::FILE* stream, const struct stat& info) {
    File* file = new File(stream, true);
    // Anything else is asked again when it is read.
    if (S_ISREG(info.st_mode)) {
        file->known_regular_ = true;
        file->known_size_ = static_cast<int64_t>(info.st_size);
    }
    return file;
}

LentFile::LentFile(const std::string& path, std::FILE* stream, int64_t size)
    : outer_path_(lent_path), outer_stream_(lent_stream), outer_size_(lent_size), outer_moved_(lent_moved) {
    lent_path = &path;
    lent_stream = stream;
    lent_size = size;
    lent_moved = false;
}

LentFile::~LentFile() {
    lent_path = outer_path_;
    lent_stream = outer_stream_;
    lent_size = outer_size_;
    lent_moved = outer_moved_;
}

std::string File::ResourceFilePath(std::string& name) {
    name = platform::WithSlashes(std::move(name));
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

std::FILE* File::Stream() {
    if (pending_pos_ >= 0) fseeko(pfile, static_cast<off_t>(pending_pos_), SEEK_SET);
    pending_pos_ = -1;
    return pfile;
}

void File::CloseFile() {
    if (pfile && owned_) std::fclose(pfile);
    delete this;
}

int File::ReadByte() {
    int c = std::fgetc(Stream());
    return c == EOF ? 0 : c;
}

int File::ReadShort() {
    unsigned char b[2] = {};
    std::fread(b, 1, 2, Stream());
    return b[0] | (b[1] << 8);
}

int File::ReadInt() {
    unsigned char b[4] = {};
    std::fread(b, 1, 4, Stream());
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
        int c = std::fgetc(Stream());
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
    int c = std::fgetc(Stream());
    while (c != EOF && c != 13 && c != 10) {
        if (c != 0) line += static_cast<char>(c);
        c = std::fgetc(Stream());
    }
    // A line end of two bytes (CR LF, LF CR, CR CR, LF LF) is taken whole.
    if (c == 13 || c == 10) {
        int next = std::fgetc(Stream());
        if (next != EOF && next != 13 && next != 10) std::ungetc(next, Stream());
    }
    if (std::feof(Stream())) std::clearerr(Stream());
    return line;
}

int File::ReadBytes(void* buffer, int size, int count) {
    if (size <= 0 || count <= 0) return 0;
    return static_cast<int>(std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), Stream()));
}

void File::WriteByte(int value) {
    std::fputc(value & 0xff, Stream());
}

void File::WriteShort(int value) {
    unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    std::fwrite(b, 1, 2, Stream());
}

void File::WriteInt(int value) {
    uint32_t v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, Stream());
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
    std::fwrite(s.data(), 1, s.size(), Stream());
}

void File::WriteLine(const std::string& s) {
    WriteString(s);
    std::fputc(13, Stream());
    std::fputc(10, Stream());
}

void File::SeekFile(int64_t pos) {
    pending_pos_ = -1;
    fseeko(pfile, static_cast<off_t>(pos), SEEK_SET);
}

int64_t File::FilePos() {
    if (pending_pos_ >= 0) return pending_pos_;
    return static_cast<int64_t>(ftello(pfile));
}

int File::Eof() {
    const off_t pos = ftello(Stream());
    int c = std::fgetc(Stream());
    int at_end = c == EOF ? 1 : 0;
    fseeko(Stream(), pos, SEEK_SET);
    return at_end;
}

int64_t File::FileSize() {
    // Written bytes still in the stream's buffer count.
    if (writable_) std::fflush(pfile);
    struct stat info;
    if (fstat(fileno(pfile), &info) == 0 && S_ISREG(info.st_mode)) return static_cast<int64_t>(info.st_size);
    // Anything but a regular file: as far as the stream can seek.
    const off_t pos = ftello(pfile);
    fseeko(pfile, 0, SEEK_END);
    const off_t size = ftello(pfile);
    fseeko(pfile, pos, SEEK_SET);
    return static_cast<int64_t>(size);
}

bool File::ReadAll(std::string& out) {
    return ReadWhole(out) == WholeRead::read;
}

template <typename Bytes> File::WholeRead File::ReadWhole(Bytes& out, size_t limit) {
    const int fd = fileno(pfile);
    if (writable_) std::fflush(pfile);
    bool regular = known_regular_;
    int64_t size = known_size_;
    // The status taken at the open serves one read; later ones ask again, as the file may have changed.
    known_size_ = -1;
    if (size < 0) {
        struct stat info;
        if (fstat(fd, &info) != 0) {
            out.clear();
            return WholeRead::failed;
        }
        regular = S_ISREG(info.st_mode);
        size = info.st_size;
    }
    // A pipe or a device has no end to size the buffer from, and may have none at all.
    if (!regular || size < 0) {
        out.clear();
        return WholeRead::failed;
    }
    if (static_cast<uint64_t>(size) > limit) {
        out.clear();
        return WholeRead::too_large;
    }
    size_t room = static_cast<size_t>(size);
    out.resize(room);
    size_t got = 0;
    for (;;) {
        ssize_t n;
        if (got < room) {
            n = pread(fd, out.data() + got, room - got, static_cast<off_t>(got));
        } else {
            // Every byte the size promised is in: one more read tells whether the file has grown since.
            unsigned char more[4096];
            n = pread(fd, more, sizeof more, static_cast<off_t>(got));
            if (n > 0) {
                if (static_cast<size_t>(n) > limit - got) {
                    out.clear();
                    return WholeRead::too_large;
                }
                room = std::min(limit, std::max(got + static_cast<size_t>(n), 2 * room));
                out.resize(room);
                std::memcpy(out.data() + got, more, static_cast<size_t>(n));
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.clear();
            return WholeRead::failed;
        }
        if (n == 0) break; // the end, where the size said or earlier when the file shrank
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    // A seek of the C stream reads a block to stand in it; most callers close the file next, so it waits.
    pending_pos_ = static_cast<int64_t>(got);
    return WholeRead::read;
}

template File::WholeRead File::ReadWhole(std::string&, size_t);
template File::WholeRead File::ReadWhole(std::vector<unsigned char>&, size_t);
template File::WholeRead File::ReadWhole(FileBuffer&, size_t);
