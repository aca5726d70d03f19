#pragma once
#include "platform/Paths.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// An allocator whose new elements are left uninitialised: a buffer that a read fills at once is not cleared
/// first (clearing a large one touches every page twice).
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U> struct rebind { using other = UninitialisedAllocator<U>; };
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

/// Bytes read whole from a file, in a buffer that is not cleared before the read.
using FileBuffer = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

/// The engine's file handle: a buffered stdio stream in binary mode with little-endian reads and writes.
/// Made by OpenFile, ReadFile or WriteFile and released by CloseFile; the caller owns it.
class File {
public:
    std::FILE* pfile = nullptr;

    /// Folder of the model file opened last through OpenFile, without a trailing slash; empty at start.
    static std::string resource_folder;

    /// Opens a model file for reading. Turns every backslash of path into a slash (in the caller's string) and
    /// remembers its folder as the resource folder, even when the open then fails. Prints its failures.
    static File* OpenFile(std::string& path);
    /// Opens path for reading as given: the resource folder is left alone and nothing is printed.
    static File* ReadFile(const std::string& path);
    /// Creates or truncates path for writing.
    static File* WriteFile(const std::string& path);
    /// A path that opens for reading: name itself, else its last part in the resource folder; empty when
    /// neither exists. Backslashes in name become slashes in the caller's string.
    static std::string ResourceFilePath(std::string& name);

    /// Closes the stream and frees the handle.
    void CloseFile();

    int ReadByte();
    /// Unsigned, 0 to 65535.
    int ReadShort();
    int ReadInt();
    /// Reads 8 bytes and returns the low 32 bits.
    int ReadLong();
    float ReadFloat();
    /// A 32-bit length, then at most that many bytes, ending early after a line feed or at the end of the file;
    /// the result stops at the first zero byte.
    std::string ReadString();
    /// One line without its line end; CR LF, LF CR, CR CR and LF LF count as one line end, zero bytes are dropped.
    std::string ReadLine();
    /// Reads up to count items of size bytes; returns the number of whole items read.
    int ReadBytes(void* buffer, int size, int count);

    void WriteByte(int value);
    void WriteShort(int value);
    void WriteInt(int value);
    /// Writes value as a sign-extended 64-bit integer.
    void WriteLong(int value);
    void WriteFloat(float value);
    /// The bytes of s: no length, no terminator.
    void WriteString(const std::string& s);
    /// The bytes of s, then CR LF.
    void WriteLine(const std::string& s);

    // Positions and sizes are 64-bit: a file past 4 GB must not pass for a small one.
    void SeekFile(int64_t pos);
    int64_t FilePos();
    /// Non-zero when no further byte can be read; the position is unchanged.
    int Eof();
    /// The file's length in bytes; the position is unchanged.
    int64_t FileSize();

    /// Reads the whole file from the start into out; false when it could not be read. The position ends at
    /// the end of what was read.
    bool ReadAll(std::string& out);

    /// How a whole-file read ended.
    enum class WholeRead { read, failed, too_large };
    /// Reads the whole file from the start into out (std::string, std::vector<unsigned char> or FileBuffer),
    /// sized from the status taken when it was opened (or one fstat), with no seeks. A file that grows or shrinks
    /// meanwhile is read as it is at the end. Only regular files are read: a pipe or a device gives failed. A file
    /// of more than limit bytes gives too_large and nothing is read. The position ends at the end of what was read
    /// (the stream is moved there only when it is next used: most callers close it at once).
    template <typename Bytes> WholeRead ReadWhole(Bytes& out, size_t limit = std::numeric_limits<size_t>::max());

private:
    File(std::FILE* stream, bool owned) : pfile(stream), owned_(owned) {}
    /// A handle for a stream just opened for reading, with the status its open took.
    static File* Opened(std::FILE* stream, const struct stat& info);
    ~File() = default;
    /// False for a stream lent by LentFile: closing the handle leaves it open.
    bool owned_ = true;
    bool writable_ = false;
    /// Whether the file was a regular one of known_size bytes when opened; unknown (-1) once used.
    bool known_regular_ = false;
    int64_t known_size_ = -1;
    /// Where a whole-file read left the position, until the stream is next used; -1 when the stream is there.
    int64_t pending_pos_ = -1;
    /// The stream, moved first to where the last whole-file read left the position.
    std::FILE* Stream();

    friend class LentFile;
};

/// Lends an open file to the file layer for the length of one load: while it lives, OpenFile, ReadFile and
/// ResourceFilePath given exactly path (slashes, not backslashes) use stream, from its start, instead of opening
/// the file again, so a caller that has the file open already does not pay for a second open. The stream is
/// lent positioned at its start. size is the file's size when the lender opened it (-1 when unknown or not a
/// regular file): the first whole-file read of the lent stream is sized from it without asking again. The lender
/// keeps the stream and closes it; lendings nest.
class LentFile {
public:
    LentFile(const std::string& path, std::FILE* stream, int64_t size = -1);
    ~LentFile();
    LentFile(const LentFile&) = delete;
    LentFile& operator=(const LentFile&) = delete;

private:
    const std::string* outer_path_;
    std::FILE* outer_stream_;
    int64_t outer_size_;
    bool outer_moved_;
};

// The path rules live in the platform layer; these names stay for the engine's callers.
using platform::FindPathIgnoringCase;
using platform::FolderTrust;
using platform::OpenForReading;
