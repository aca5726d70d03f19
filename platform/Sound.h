#pragma once
#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// LoadSound flag: the sound repeats until stopped.
inline constexpr int SOUND_LOOP = 1;

/// A decoded sound: interleaved 16-bit samples.
class TSound {
public:
    std::vector<int16_t> samples;
    int channels = 1;
    int rate = 44100;
    bool loop = false;
    /// Frames (samples per channel).
    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    /// Length in seconds at the recorded rate.
    double Length() const { return rate > 0 ? double(Frames()) / rate : 0.0; }
    ~TSound();
    /// The driver's handle for the samples (0 until first played).
    unsigned driverBuffer = 0;
    /// Which start of the driver made driverBuffer.
    int driverGeneration = 0;
};
using SoundPtr = std::shared_ptr<TSound>;

/// One voice that plays a sound, with its volume, pan and rate.
class TChannel {
public:
    ~TChannel();
    SoundPtr sound;
    float volume = 1.0f;
    float pan = 0.0f;
    float rate = 1.0f;
    bool paused = false;
    bool stopped = true;
    /// Driver state: a source name, or the silent driver's play position in seconds of the recording.
    unsigned source = 0;
    int driverGeneration = 0;
    double position = 0.0;
    int lastClock = 0;
};
using ChannelPtr = std::shared_ptr<TChannel>;

/// Loads an Ogg Vorbis or WAV sound; flags SOUND_LOOP. Null, with a debug-log line, when it cannot be read.
SoundPtr LoadSound(const std::string& url, int flags = 0);
SoundPtr LoadSound(const BankPtr& bank, int flags = 0);
SoundPtr LoadSound(TStream& stream, int flags = 0);
/// Decodes sound file bytes (Ogg Vorbis or WAV); a damaged Ogg stream keeps what decoded before the damage.
SoundPtr DecodeSound(const uint8_t* data, size_t size, int flags = 0);

/// A channel for later Cue/Play calls.
ChannelPtr AllocChannel();
/// Sets the sound up on a channel (a new one when channel is null), paused; it does not count as playing yet.
ChannelPtr CueSound(const SoundPtr& sound, ChannelPtr channel = nullptr);
/// CueSound, then ResumeChannel.
ChannelPtr PlaySound(const SoundPtr& sound, ChannelPtr channel = nullptr);
void StopChannel(const ChannelPtr& channel);
void PauseChannel(const ChannelPtr& channel);
void ResumeChannel(const ChannelPtr& channel);
/// Volume 0 to 1 (clamped).
void SetChannelVolume(const ChannelPtr& channel, float volume);
/// Pan -1 (left) to +1 (right) (clamped).
void SetChannelPan(const ChannelPtr& channel, float pan);
/// Playback rate: 1 is the recorded pitch; values below 0.01 count as 0.01.
void SetChannelRate(const ChannelPtr& channel, float rate);
/// 1 while the channel plays (not cued, paused, stopped or finished).
int ChannelPlaying(const ChannelPtr& channel);

/// "OpenAL" or "Silent": the driver that the first sound started (or "" before).
std::string AudioDriverName();
/// Chooses the silent driver (true) before the first sound, whatever device exists; for tests.
void ForceSilentAudio(bool silent);
/// Closes the driver and stops every channel; the next sound starts one again.
void ShutdownAudio();

} // namespace platform
