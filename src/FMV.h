#pragma once
// The movie player and the game's movie file: "VEKMOVIE", an entry count, a picture rate and a table of
// (size, offset) entries naming blocks anywhere in the file. Entry 0 is the sound, entry k the picture of frame k.
#include "platform/Sound.h"
#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// One table entry: a block of the file.
struct VekEntry {
    int32_t Size = 0;
    int32_t FileOffset = 0;
};

/// A movie's header and table, checked against the file.
struct VekTable {
    int FrameCount = 0;
    float FrameRate = 0;
    std::vector<VekEntry> Entries;
};

/// Full-motion movies: takes over the window until the movie ends or Space is hit.
struct VekhollowMovie {
    /// The open movie file while one plays.
    static inline platform::StreamPtr VekMovie;
    /// The movie's sound and its channel while one plays.
    static inline platform::SoundPtr Sound;
    static inline platform::ChannelPtr Channel;
    /// Called once a pass, after the drawing and before the flip, with the frame on show (0 for none); tests.
    static inline std::function<void(int)> OnPass;

    static constexpr const char* STR_Missing = "FMV: Missing file or stream!";
    static constexpr const char* STR_NotVek = "FMV: Not a .VEK file!";

    /// Plays the movie at FileName. A missing or malformed file is reported on the console and nothing plays;
    /// returns 1 when the movie played.
    static int Play(const std::string& FileName, uint8_t AspectRatio, int ImageFlags);
    /// A new bank holding the block of the table entry at TMP_Offset of the open movie.
    static platform::BankPtr LoadTable(int64_t TMP_Offset);

    /// Reads the header and table of a movie and checks every count, size and offset against the stream's size
    /// before anything else is read. Returns "" for a good movie, else the message to report.
    static std::string ReadTable(platform::TStream& stream, VekTable& table);
    /// The frame due ms milliseconds after the start, clamped to the last frame.
    static int DueFrame(int64_t ms, const VekTable& table);

    static void InitStatics();
};
