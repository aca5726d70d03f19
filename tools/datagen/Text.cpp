// The command files, the build-number file, the screenshot folder and the game's shader files.
#include "tools/datagen/DataSet.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace datagen {

namespace {

/// Lines ended in CR LF, as the game's own files are.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* line : lines)
        s += std::string(line) + "\r\n";
    return s;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

void WriteText(Output& out, const std::string& glsl_dir) {
    out.Write("data/bat/autoexec.txt",
              Lines({"set music.idle mus_idle", "set music.intense mus_intense", "set gfx.vsync 0", "map test"}));
    out.Write("data/bat/maps/test.txt", Lines({"spawnpos 0 20 0 0 0 0", "player.create",
                                               "light.createsw 1 300 8 255 220 180", "node.create", "music.playdyn"}));
    out.Write("src/versionnum.qnl", Lines({"Global AutoBuildNumber$ = \"1498\""}));
    for (const char* shader : {"default.vert.glsl", "greyscale.frag.glsl"})
        out.Write(std::string("src/glsl/") + shader, ReadWhole(glsl_dir + "/" + shader));
    out.Folder("data/screenshots");
}

} // namespace datagen
