// Decodes each picture file named on the command line through the decoder built with checks that stop the program
// at an undefined shift (see tests/CMakeLists.txt). A file ending in .texture.bin starts with four frame-grid bytes.
// Refusing a file is fine; only a check that fires fails the run.
#include <stb/stb_image.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.size() <= 4) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 2;
        }
        const std::size_t skip = path.ends_with(".texture.bin") ? 4 : 0;
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels =
            stbi_load_from_memory(bytes.data() + skip, int(bytes.size() - skip), &w, &h, &channels, 4);
        std::printf("%s: %s\n", path.c_str(), pixels ? "decoded" : stbi_failure_reason());
        stbi_image_free(pixels);
    }
    return 0;
}
