#pragma once
#include "engine/readers/File.h"

#include <string>

/// A model file read whole through File::OpenFile (so its folder becomes the resource folder). The bytes live
/// in one buffer that loads share and keep, so repeated loads do not page in fresh memory each time; a buffer
/// grown past 64 MB is given back when the load ends. One load at a time. Folder names looked up while it lives
/// (the model's textures) are read from the disk once.
class ModelFile {
public:
    ModelFile() = default;
    ~ModelFile();
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    /// Opens and reads path (backslashes become slashes in the caller's string). False when it cannot be opened
    /// (File::OpenFile has printed why) or read (a debug-log line says so).
    bool Read(std::string& path);
    /// Opens and reads path as given, through File::ReadFile: the resource folder stays and nothing is printed
    /// when it does not open. False when it cannot be opened or read (a debug-log line says the latter).
    bool ReadAsGiven(const std::string& path);
    const std::string& Bytes() const { return buffer_; }
    /// The bytes for a reader that rewrites them in place (the next Read replaces them anyway).
    std::string& Bytes() { return buffer_; }

private:
    /// Reads the file just opened (null when it did not open) and closes it.
    bool ReadOpened(File* file, const std::string& path);
    FolderTrust trust_;
    static std::string buffer_;
};
