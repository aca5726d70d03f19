#pragma once
// Ogg Vorbis files made in memory, for the data generator and the tests' fixtures.
#include <string>
#include <vector>

namespace writers {

/// The bytes of an Ogg Vorbis file holding samples (-1 to 1; interleaved when channels is 2) at rate Hz,
/// encoded at the given variable-bit-rate quality (-0.1 to 1). The stream's serial number is fixed, so the same
/// samples always give the same bytes.
std::string OggVorbis(const std::vector<float>& samples, int rate, int channels = 1, float quality = 0.3f);

} // namespace writers
