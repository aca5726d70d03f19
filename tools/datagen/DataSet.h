#pragma once
// The demo's data set, generated from code: every file the game reads beside its executable.
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

/// The folder the data set is written into, and the relative paths written so far.
class Output {
public:
    explicit Output(std::string root);
    /// Writes bytes to root/rel, making its folders; throws when the file cannot be written.
    void Write(const std::string& rel, const std::string& bytes);
    /// Makes the folder root/rel.
    void Folder(const std::string& rel);

    const std::string root;
    std::vector<std::string> written;
};

/// A small fixed-seed generator, the same on every machine, so the data set is the same bytes every run.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    /// Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
    /// Uniform in [-1, 1).
    float Signed() { return 2.0f * Unit() - 1.0f; }

private:
    std::uint32_t state_;
};

// One writer per kind of file. Each writes its files under the output's root.
/// data/maps: the test map, its collision model, textures, thumbnail and sky.
void WriteMaps(Output& out);
/// data/models: the two weapon view models, the two animated test models and the sky box.
void WriteModels(Output& out);
/// data/textures and the embedded pictures.
void WritePictures(Output& out);
/// data/sounds, data/music and the embedded crash music.
void WriteSounds(Output& out);
/// data/fmv/intro.vek.
void WriteMovie(Output& out);
/// The command files, the build-number file, the screenshot folder and the game's shaders copied from glsl_dir.
void WriteText(Output& out, const std::string& glsl_dir);

/// Everything above, into root.
void GenerateAll(const std::string& root, const std::string& glsl_dir);

} // namespace datagen
