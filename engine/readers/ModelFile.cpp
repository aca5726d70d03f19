/*
 * Reads a model file whole into the buffer shared by all loads, opening it either through OpenFile
 * or as given, and closes the handle before reporting a failed read.
 */
#include "engine/readers/ModelFile.h"

#include "engine/core/PrintMessage.h"
#include "engine/readers/File.h"

std::string ModelFile::buffer_;

ModelFile::~ModelFile() {
    // Swapping with an empty string gives back the storage, which clear would keep; 64 << 20 is
    // 67108864 bytes.
    if (buffer_.capacity() > (size_t(64) << 20)) std::string().swap(buffer_);
}

bool ModelFile::Read(std::string& path) {
    return ReadOpened(File::OpenFile(path), path);
}

bool ModelFile::ReadAsGiven(const std::string& path) {
    return ReadOpened(File::ReadFile(path), path);
}

bool ModelFile::ReadOpened(File* file, const std::string& path) {
    if (!file) return false;
    const bool whole = file->ReadAll(buffer_);
    file->CloseFile();
    if (!whole) PrintMessage("%s: the file could not be read", path.c_str());
    return whole;
}
