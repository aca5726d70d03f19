#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Byte streams over files, memory, banks and embedded files. Every multi-byte value is little-endian.
namespace platform {

/// Thrown when a read needs more bytes than the stream holds (readers leave it to their caller).
struct TStreamReadException : std::runtime_error {
    TStreamReadException() : std::runtime_error("Error reading from stream") {}
};
/// Thrown when a write cannot be completed.
struct TStreamWriteException : std::runtime_error {
    TStreamWriteException() : std::runtime_error("Error writing to stream") {}
};

/// A readable and/or writable byte stream with a position.
class TStream {
public:
    virtual ~TStream() = default;
    /// Reads up to count bytes; returns how many were read.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    /// Writes up to count bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Pos() = 0;
    virtual int64_t Size() = 0;
    /// Moves to pos (clamped to the stream); returns the new position.
    virtual int64_t Seek(int64_t pos) = 0;
    virtual void Flush() {}
    /// Ends the stream; false when what was written could not all be kept (a full disk, a device that refuses
    /// writes). Closing a closed stream does nothing and returns true.
    virtual bool Close() { return true; }

    /// True when no further byte can be read.
    bool Eof() { return Pos() >= Size(); }

    /// Reads exactly count bytes or throws TStreamReadException.
    void ReadBytes(void* buffer, int64_t count);
    /// Writes exactly count bytes or throws TStreamWriteException.
    void WriteBytes(const void* buffer, int64_t count);

    int ReadByte();
    int ReadShort();
    int ReadInt();
    int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    /// Exactly length bytes as a string.
    std::string ReadString(int64_t length);
    /// Bytes up to a line feed, a zero byte or the end; the line end and any carriage return are dropped.
    std::string ReadLine();

    void WriteByte(int value);
    void WriteShort(int value);
    void WriteInt(int value);
    void WriteLong(int64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    /// The bytes of s, with no length and no terminator.
    void WriteString(const std::string& s);
    /// The bytes of s, then CR LF.
    void WriteLine(const std::string& s);
};

using StreamPtr = std::shared_ptr<TStream>;

/// A block of bytes in memory that streams, sounds and images can be made from.
class TBank {
public:
    explicit TBank(size_t size = 0) : bytes(size, 0) {}
    std::vector<uint8_t> bytes;

    int64_t Size() const { return static_cast<int64_t>(bytes.size()); }
    void Resize(size_t size) { bytes.resize(size, 0); }
    /// The peeks give 0 and the pokes do nothing outside the bank.
    int PeekByte(int64_t offset) const;
    void PokeByte(int64_t offset, int value);
    int PeekInt(int64_t offset) const;
    void PokeInt(int64_t offset, int value);
    float PeekFloat(int64_t offset) const;
    void PokeFloat(int64_t offset, float value);
};

using BankPtr = std::shared_ptr<TBank>;

/// Opens url for reading: "incbin::NAME" gives the embedded file, anything else a file path (backslashes and
/// letter case as the path rules say). Null when it cannot be opened.
StreamPtr ReadStream(const std::string& url);
/// Creates or truncates a file for writing; null when it cannot be opened.
StreamPtr WriteStream(const std::string& url);
/// Opens a file for reading and writing, or only one of them.
StreamPtr OpenStream(const std::string& url, bool readable = true, bool writeable = true);
/// A stream over memory the caller keeps alive (no copy).
StreamPtr CreateRamStream(void* data, int64_t size, bool readable, bool writeable);
/// A stream over a bank's bytes; the stream keeps the bank alive.
StreamPtr CreateBankStream(const BankPtr& bank);
/// Copies from src's position to its end into dst in chunks; returns the bytes copied.
int64_t CopyStream(TStream& src, TStream& dst, int chunk = 4096);
/// The bytes from the stream's position to its end.
std::vector<uint8_t> ReadRemaining(TStream& stream);
/// The C stream under a stream opened on a file, for a reader that takes the file itself; null for streams over
/// memory, banks and embedded files. The stream keeps it and closes it. opened_size, when given, gets the file's
/// size when the stream opened it for reading, or -1 (unknown, not a regular file, or open for writing too).
std::FILE* StreamFile(TStream& stream, int64_t* opened_size = nullptr);

// The flat stream functions the game calls.
StreamPtr ReadFile(const std::string& url);
StreamPtr WriteFile(const std::string& url);
void CloseFile(const StreamPtr& stream);
void CloseStream(const StreamPtr& stream);
int64_t SeekStream(const StreamPtr& stream, int64_t pos);
int64_t StreamPos(const StreamPtr& stream);
int64_t StreamSize(const StreamPtr& stream);
int Eof(const StreamPtr& stream);
std::string ReadLine(const StreamPtr& stream);
void WriteLine(const StreamPtr& stream, const std::string& s);
int ReadInt(const StreamPtr& stream);
float ReadFloat(const StreamPtr& stream);

BankPtr CreateBank(int64_t size = 0);
/// The whole of url in a bank, or null.
BankPtr LoadBank(const std::string& url);
int64_t BankSize(const BankPtr& bank);
/// Reads count bytes from stream into bank at offset; returns how many were read (only what fits the bank).
int64_t ReadBank(const BankPtr& bank, TStream& stream, int64_t offset, int64_t count);
/// Writes count bytes of bank from offset into stream; returns how many were written.
int64_t WriteBank(const BankPtr& bank, TStream& stream, int64_t offset, int64_t count);

/// Streams are little-endian already; the wrapper the readers ask for is the stream itself.
inline StreamPtr LittleEndianStream(StreamPtr stream) {
    return stream;
}

/// The size in bytes of the file (or embedded file) at path; -1 when there is none.
int64_t FileSize(const std::string& path);
/// 0 when nothing is at path, 1 for a file (or an embedded file), 2 for a folder.
int FileType(const std::string& path);
/// Whether path names a file that opening for reading cannot block on: a regular or embedded file, not a pipe or
/// device (opening a pipe waits for a writer).
bool IsRegularFile(const std::string& path);
/// Makes the folder (its parents too when recurse); true when it exists afterwards.
bool CreateDir(const std::string& path, bool recurse = false);
/// The working directory.
std::string CurrentDir();
/// Changes the working directory; false when it could not.
bool ChangeDir(const std::string& path);

} // namespace platform
