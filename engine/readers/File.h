#pragma once
#include "platform/Paths.h"

#include <cstdint>
#include <cstdio>
#include <string>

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

    /// Reads the whole file from the start into out; false when it could not all be read. The position ends at
    /// the end of what was read.
    bool ReadAll(std::string& out);

private:
    explicit File(std::FILE* stream) : pfile(stream) {}
    ~File() = default;
};

// The path rules live in the platform layer; these names stay for the engine's callers.
using platform::FindPathIgnoringCase;
using platform::FolderTrust;
using platform::OpenForReading;
