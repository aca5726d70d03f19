#pragma once
// The game's movie file: "VEKMOVIE", the entry count, the picture rate, a table of (size, offset) entries and
// the blocks they name. Entry 0 is the sound, entries 1 on the pictures of frames 1 on.
#include "tools/writers/ModelWriters.h"

#include <string>
#include <vector>

namespace writers {

/// The bytes of a movie whose blocks follow the table in entry order. The count is 1 + the number of pictures.
inline std::string VekMovie(float rate, const std::string& sound, const std::vector<std::string>& pictures) {
    ByteWriter w;
    w.Raw("VEKMOVIE");
    const int count = 1 + static_cast<int>(pictures.size());
    w.I32(count);
    w.F32(rate);
    size_t offset = 16 + 8 * static_cast<size_t>(count);
    auto entry = [&](const std::string& block) {
        w.I32(static_cast<int32_t>(block.size()));
        w.I32(static_cast<int32_t>(offset));
        offset += block.size();
    };
    entry(sound);
    for (const std::string& p : pictures)
        entry(p);
    w.Raw(sound);
    for (const std::string& p : pictures)
        w.Raw(p);
    return w.bytes;
}

} // namespace writers
