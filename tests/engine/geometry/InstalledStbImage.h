#pragma once
// The installed stb_image header as it is, without the engine's mends, compiled privately into the tests: the
// reference for what other decoders give on damaged pictures the engine must read as they do.
#include <vector>

/// The installed decoder's RGBA pixels of a picture file and its size; empty when it refuses the file.
std::vector<unsigned char> InstalledDecode(const std::vector<unsigned char>& file, int& width, int& height);
