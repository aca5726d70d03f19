// Writes the demo's data set into the build tree: datagen <output folder> <folder of the game's shaders>.
#include "tools/datagen/DataSet.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <glsl folder>\n", argv[0]);
        return 2;
    }
    try {
        datagen::GenerateAll(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
