/*
 * Writes the generated data set under one root folder by running every kind of writer in a fixed
 * order through a shared Output. Output adds each relative path to its written list only after the
 * bytes are stored.
 */
#include "tools/datagen/DataSet.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace datagen {

Output::Output(std::string root_folder) : root(std::move(root_folder)) {}

void Output::Write(const std::string& rel, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes exact, and trunc replaces any file left from an earlier run.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This one check catches both a failed open and a failed write, and on either one rel is never
    // recorded.
    if (!file) throw std::runtime_error("cannot write " + path.string());
    written.push_back(rel);
}

void Output::Folder(const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(root) / rel);
}

void GenerateAll(const std::string& root, const std::string& glsl_dir) {
    Output out(root);
    WritePictures(out);
    WriteMaps(out);
    WriteModels(out);
    WriteSounds(out);
    WriteMovie(out);
    WriteText(out, glsl_dir);
}

} // namespace datagen
