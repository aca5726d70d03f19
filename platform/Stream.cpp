/*
 * Implements the TStream typed readers and writers on top of the virtual Read, Write, Pos, Size
 * and Seek, and two streams behind them: FileStream over a stdio FILE and RamStream over a fixed
 * memory block, which serves banks and embedded incbin data. OpenStream picks between them from
 * the URL and the requested modes. The typed reads, ReadString and the WriteBytes-based writes
 * throw on a short transfer, while Read, ReadLine and CopyStream's reading stop quietly. The free
 * functions wrap a StreamPtr, mostly returning 0 or empty on null, though ReadInt and ReadFloat
 * throw. TBank accessors ignore out-of-range offsets, and the rest answers file-system questions
 * through the path helpers.
 */
#include "platform/Stream.h"
#include "platform/Incbin.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

// A short read throws, so callers of the typed readers never get half a value.
void TStream::ReadBytes(void* buffer, int64_t count) {
    if (count < 0 || Read(buffer, count) != count) throw TStreamReadException();
}

void TStream::WriteBytes(const void* buffer, int64_t count) {
    if (count < 0 || Write(buffer, count) != count) throw TStreamWriteException();
}

namespace {
// Value-initialised first, though a short read throws before the value is used.
template <typename T> T ReadValue(TStream& s) {
    T value{};
    s.ReadBytes(&value, sizeof value); // the machines this runs on are little-endian
    return value;
}
template <typename T> void WriteValue(TStream& s, T value) {
    s.WriteBytes(&value, sizeof value);
}
} // namespace

int TStream::ReadByte() {
    return ReadValue<uint8_t>(*this);
}
// Read as unsigned, so the result runs 0 to 65535 rather than going negative.
int TStream::ReadShort() {
    return ReadValue<uint16_t>(*this);
}
int TStream::ReadInt() {
    return ReadValue<int32_t>(*this);
}
int64_t TStream::ReadLong() {
    return ReadValue<int64_t>(*this);
}
float TStream::ReadFloat() {
    return ReadValue<float>(*this);
}
double TStream::ReadDouble() {
    return ReadValue<double>(*this);
}

std::string TStream::ReadString(int64_t length) {
    // Checked against the remaining size before allocating, so a bad length from a file cannot
    // make a huge string.
    if (length < 0 || length > Size() - Pos()) throw TStreamReadException();
    std::string s(static_cast<size_t>(length), '\0');
    ReadBytes(s.data(), length);
    return s;
}

// Stops at a newline, a zero byte or the end and drops every carriage return, so "ab\r\n" gives
// "ab"; at the end it returns an empty string, like a blank line.
std::string TStream::ReadLine() {
    std::string line;
    unsigned char c = 0;
    while (Read(&c, 1) == 1) {
        if (c == '\n' || c == 0) break;
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return line;
}

void TStream::WriteByte(int value) {
    WriteValue<uint8_t>(*this, static_cast<uint8_t>(value));
}
void TStream::WriteShort(int value) {
    WriteValue<uint16_t>(*this, static_cast<uint16_t>(value));
}
void TStream::WriteInt(int value) {
    WriteValue<int32_t>(*this, value);
}
void TStream::WriteLong(int64_t value) {
    WriteValue<int64_t>(*this, value);
}
void TStream::WriteFloat(float value) {
    WriteValue<float>(*this, value);
}
void TStream::WriteDouble(double value) {
    WriteValue<double>(*this, value);
}
void TStream::WriteString(const std::string& s) {
    WriteBytes(s.data(), static_cast<int64_t>(s.size()));
}
// Ends lines with CR LF, which ReadLine strips back off.
void TStream::WriteLine(const std::string& s) {
    WriteString(s);
    WriteBytes("\r\n", 2);
}

// Out-of-range offsets read as 0, and pokes there do nothing.
int TBank::PeekByte(int64_t offset) const {
    return offset >= 0 && offset < Size() ? bytes[static_cast<size_t>(offset)] : 0;
}
void TBank::PokeByte(int64_t offset, int value) {
    if (offset >= 0 && offset < Size()) bytes[static_cast<size_t>(offset)] = static_cast<uint8_t>(value);
}
int TBank::PeekInt(int64_t offset) const {
    int32_t v = 0;
    // A four-byte access must fit whole: in a bank of 6 bytes offsets 0 to 2 work, and 3 returns
    // 0.
    if (offset >= 0 && offset <= Size() - 4) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
void TBank::PokeInt(int64_t offset, int value) {
    if (offset >= 0 && offset <= Size() - 4) std::memcpy(bytes.data() + offset, &value, 4);
}
float TBank::PeekFloat(int64_t offset) const {
    float v = 0;
    if (offset >= 0 && offset <= Size() - 4) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
void TBank::PokeFloat(int64_t offset, float value) {
    if (offset >= 0 && offset <= Size() - 4) std::memcpy(bytes.data() + offset, &value, 4);
}

namespace {

// Tracks whether the last access was a read or a write so mixed access gets the seek stdio needs,
// and whether it is still at the start so Pos and Seek(0) skip system calls.
class FileStream : public TStream {
public:
    /// opened_size: the file's size when it was opened, -1 when unknown or not a regular file.
    FileStream(std::FILE* f, bool readable, bool writeable, int64_t opened_size = -1)
        : file_(f), readable_(readable), writeable_(writeable), opened_size_(opened_size) {}
    ~FileStream() override { Close(); }
    int64_t Read(void* buffer, int64_t count) override {
        if (!file_ || !readable_ || count <= 0) return 0;
        Sync(false);
        at_start_ = false;
        return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
    }
    int64_t Write(const void* buffer, int64_t count) override {
        if (!file_ || !writeable_ || count <= 0) return 0;
        Sync(true);
        at_start_ = false;
        return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
    }
    int64_t Pos() override {
        if (!file_) return 0;
        return at_start_ ? 0 : ftello(file_);
    }
    int64_t Size() override {
        if (!file_) return 0;
        // Flushing makes buffered writes count toward the size that fstat reports.
        if (writeable_) std::fflush(file_); // written bytes count; a reading stream keeps its buffer
        struct stat info;
        return fstat(fileno(file_), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
    }
    int64_t Seek(int64_t pos) override {
        if (!file_) return 0;
        // The start needs no size to clamp against, and a stream still there no seek (a loader chain seeks there
        // before each loader).
        if (pos <= 0 && at_start_) return 0;
        // Seeks past the end clamp to the size: with 100 bytes, Seek(250) gives 100 and Seek(-3)
        // gives 0.
        pos = pos <= 0 ? 0 : std::min(pos, Size());
        fseeko(file_, pos, SEEK_SET);
        // A real seek satisfies stdio's rule, so the next read or write needs no extra one.
        lastWrite_ = -1;
        return Pos();
    }
    void Flush() override {
        if (file_) std::fflush(file_);
    }
    bool Close() override {
        if (!file_) return true;
        // stdio keeps written bytes in its buffer: a full disk may only show when an earlier flush failed or
        // when the close writes the rest.
        const bool failed = std::ferror(file_) != 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return closed && !failed;
    }
    // Callers working on the FILE directly leave the tracked state unknown, so it is reset.
    std::FILE* File() {
        // Reads and writes through the C stream start where this stream stands, and may move it.
        lastWrite_ = -1;
        at_start_ = false;
        return file_;
    }
    int64_t OpenedSize() const { return opened_size_; }

private:
    /// stdio needs a seek between a read and a write on one stream.
    void Sync(bool writing) {
        // Reseeking to the current position switches the FILE between reading and writing without
        // moving it.
        if (lastWrite_ >= 0 && lastWrite_ != static_cast<int>(writing)) fseeko(file_, ftello(file_), SEEK_SET);
        lastWrite_ = writing;
    }
    std::FILE* file_;
    bool readable_, writeable_;
    int lastWrite_ = -1;
    /// Known to stand at the start without asking: just opened, or nothing read or written since.
    bool at_start_ = true;
    int64_t opened_size_;
};

// Reads and writes stop at the block's end; writing never grows it.
class RamStream : public TStream {
public:
    RamStream(uint8_t* data, int64_t size, bool readable, bool writeable, BankPtr keep = nullptr)
        : data_(data), size_(size), readable_(readable), writeable_(writeable), keep_(std::move(keep)) {}
    int64_t Read(void* buffer, int64_t count) override {
        if (!readable_ || count <= 0) return 0;
        int64_t n = std::min(count, size_ - pos_);
        if (n <= 0) return 0;
        std::memcpy(buffer, data_ + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override {
        if (!writeable_ || count <= 0) return 0;
        int64_t n = std::min(count, size_ - pos_);
        if (n <= 0) return 0;
        std::memcpy(data_ + pos_, buffer, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t Pos() override { return pos_; }
    int64_t Size() override { return size_; }
    int64_t Seek(int64_t pos) override { return pos_ = std::clamp<int64_t>(pos, 0, size_); }

private:
    uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
    bool readable_, writeable_;
    // Holds the bank so its bytes outlive every stream made over them.
    BankPtr keep_;
};

} // namespace

StreamPtr CreateRamStream(void* data, int64_t size, bool readable, bool writeable) {
    // A null pointer is only allowed with no bytes; a negative size becomes an empty stream.
    if (!data && size > 0) return nullptr;
    return std::make_shared<RamStream>(static_cast<uint8_t*>(data), std::max<int64_t>(size, 0), readable, writeable);
}

StreamPtr CreateBankStream(const BankPtr& bank) {
    if (!bank) return nullptr;
    return std::make_shared<RamStream>(bank->bytes.data(), bank->Size(), true, true, bank);
}

StreamPtr OpenStream(const std::string& url, bool readable, bool writeable) {
    std::string name;
    if (SplitIncbinUrl(url, name)) {
        // Embedded data cannot be opened for writing.
        if (writeable) return nullptr;
        IncbinFile file = FindIncbin(name);
        if (!file.data) return nullptr;
        // Embedded bytes are never written: the stream is read-only.
        return std::make_shared<RamStream>(const_cast<unsigned char*>(file.data), static_cast<int64_t>(file.size), true,
                                           false);
    }
    std::FILE* f = nullptr;
    struct stat info {};
    // Read-write opens an existing file without truncating it; write-only creates or truncates.
    if (readable && writeable)
        f = OpenExact(ResolvePath(url), "r+b");
    else if (readable)
        f = OpenForReading(url, &info);
    else if (writeable)
        f = OpenExact(PathForWriting(url), "wb");
    if (!f) return nullptr;
    // Only a read-only regular file has a size known at open; others pass -1.
    const bool sized = readable && !writeable && S_ISREG(info.st_mode);
    return std::make_shared<FileStream>(f, readable, writeable, sized ? static_cast<int64_t>(info.st_size) : -1);
}

StreamPtr ReadStream(const std::string& url) {
    return OpenStream(url, true, false);
}
StreamPtr WriteStream(const std::string& url) {
    return OpenStream(url, false, true);
}

// A chunk below 1 is raised to 1; a short write on dst throws through WriteBytes.
int64_t CopyStream(TStream& src, TStream& dst, int chunk) {
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(chunk, 1)));
    int64_t total = 0;
    for (;;) {
        int64_t n = src.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
        if (n <= 0) break;
        dst.WriteBytes(buffer.data(), n);
        total += n;
    }
    return total;
}

std::vector<uint8_t> ReadRemaining(TStream& stream) {
    std::vector<uint8_t> bytes;
    int64_t left = stream.Size() - stream.Pos();
    if (left > 0) {
        bytes.resize(static_cast<size_t>(left));
        // Shrinks to what Read actually returned, so a file cut short since Size gives only its
        // bytes.
        bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), left)));
    }
    return bytes;
}

// Gives null and -1 for streams that are not files, such as RAM streams.
std::FILE* StreamFile(TStream& stream, int64_t* opened_size) {
    auto* file = dynamic_cast<FileStream*>(&stream);
    if (opened_size) *opened_size = file ? file->OpenedSize() : -1;
    return file ? file->File() : nullptr;
}

StreamPtr ReadFile(const std::string& url) {
    return ReadStream(url);
}
StreamPtr WriteFile(const std::string& url) {
    return WriteStream(url);
}
void CloseStream(const StreamPtr& stream) {
    if (stream) stream->Close();
}
void CloseFile(const StreamPtr& stream) {
    CloseStream(stream);
}
int64_t SeekStream(const StreamPtr& stream, int64_t pos) {
    return stream ? stream->Seek(pos) : 0;
}
int64_t StreamPos(const StreamPtr& stream) {
    return stream ? stream->Pos() : 0;
}
int64_t StreamSize(const StreamPtr& stream) {
    return stream ? stream->Size() : 0;
}
// A null stream counts as at its end, so read loops end.
int Eof(const StreamPtr& stream) {
    return !stream || stream->Eof() ? 1 : 0;
}
std::string ReadLine(const StreamPtr& stream) {
    return stream ? stream->ReadLine() : std::string();
}
void WriteLine(const StreamPtr& stream, const std::string& s) {
    if (stream) stream->WriteLine(s);
}
int ReadInt(const StreamPtr& stream) {
    if (!stream) throw TStreamReadException();
    return stream->ReadInt();
}
float ReadFloat(const StreamPtr& stream) {
    if (!stream) throw TStreamReadException();
    return stream->ReadFloat();
}

// A negative size gives an empty bank.
BankPtr CreateBank(int64_t size) {
    return std::make_shared<TBank>(static_cast<size_t>(std::max<int64_t>(size, 0)));
}

BankPtr LoadBank(const std::string& url) {
    StreamPtr s = ReadStream(url);
    if (!s) return nullptr;
    auto bank = std::make_shared<TBank>();
    bank->bytes = ReadRemaining(*s);
    return bank;
}

int64_t BankSize(const BankPtr& bank) {
    return bank ? bank->Size() : 0;
}

// Count is cut to the bank's end: offset 90 with 20 bytes in a bank of 100 moves 10.
int64_t ReadBank(const BankPtr& bank, TStream& stream, int64_t offset, int64_t count) {
    if (!bank || offset < 0 || count <= 0 || offset >= bank->Size()) return 0;
    count = std::min(count, bank->Size() - offset);
    return stream.Read(bank->bytes.data() + offset, count);
}

int64_t WriteBank(const BankPtr& bank, TStream& stream, int64_t offset, int64_t count) {
    if (!bank || offset < 0 || count <= 0 || offset >= bank->Size()) return 0;
    count = std::min(count, bank->Size() - offset);
    return stream.Write(bank->bytes.data() + offset, count);
}

// Directories and missing paths give -1, not 0.
int64_t FileSize(const std::string& path) {
    if (FileType(path) != 1) return -1;
    StreamPtr s = ReadStream(path);
    return s ? s->Size() : -1;
}

// Returns 0 for missing, 1 for a file (including embedded data), 2 for a directory.
int FileType(const std::string& path) {
    std::string name;
    if (SplitIncbinUrl(path, name)) return FindIncbin(name).data ? 1 : 0;
    std::string found = FindPathIgnoringCase(path);
    if (found.empty()) return 0;
    std::error_code ec;
    auto status = std::filesystem::status(found, ec);
    if (ec) return 0;
    if (std::filesystem::is_directory(status)) return 2;
    return std::filesystem::exists(status) ? 1 : 0;
}

bool IsRegularFile(const std::string& path) {
    std::string name;
    if (SplitIncbinUrl(path, name)) return FindIncbin(name).data != nullptr;
    const std::string found = FindPathIgnoringCase(path);
    std::error_code ec;
    return !found.empty() && std::filesystem::is_regular_file(found, ec);
}

bool CreateDir(const std::string& path, bool recurse) {
    // Trailing slashes are trimmed but a lone "/" is kept.
    std::string target = WithSlashes(path);
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    target = PathForWriting(target);
    if (target.empty() || target.find('\0') != std::string::npos) return false;
    std::error_code ec;
    if (recurse)
        std::filesystem::create_directories(target, ec);
    else
        std::filesystem::create_directory(target, ec);
    // True also when the directory already existed.
    return std::filesystem::is_directory(target, ec);
}

std::string CurrentDir() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

// The name is matched first through FindPathIgnoringCase, and an empty match fails without calling
// chdir.
bool ChangeDir(const std::string& path) {
    std::string found = FindPathIgnoringCase(path);
    return !found.empty() && chdir(found.c_str()) == 0;
}

} // namespace platform
