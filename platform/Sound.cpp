/*
 * Decodes WAV and Ogg Vorbis bytes into TSound sample vectors, and plays them on TChannel voices
 * through OpenAL or, when no device opens, a silent driver that only tracks a play position
 * against the clock. One process-wide AudioState, started lazily by AllocChannel or CueSound,
 * holds the driver, device, a generation counter and the list of live channels. Driver buffers and
 * sources record the generation that made them, so handles from a device closed by ShutdownAudio
 * are made again rather than reused or deleted. CueSound leaves a channel paused; ResumeChannel
 * starts it, and PlaySound does both.
 */
#include "platform/Sound.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

namespace platform {

// ---- decoding ----

namespace {

// Caps decoded samples so a huge or looping stream cannot grow the vector without bound.
constexpr int64_t kMaxSamples = int64_t(1) << 28; // 512 MiB of 16-bit samples

struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// libvorbis read callback over an in-memory buffer; returns whole items only, and 0 at the end
// tells the decoder the data ran out.
size_t OggRead(void* out, size_t size, size_t count, void* source) {
    auto* f = static_cast<MemoryFile*>(source);
    if (size == 0) return 0;
    // Counts whole items left: with size 4 and 6 bytes left, only 1 item is copied.
    size_t n = std::min(count, (f->size - f->pos) / size);
    std::memcpy(out, f->data + f->pos, n * size);
    f->pos += n * size;
    return n;
}

SoundPtr DecodeOgg(const uint8_t* data, size_t size) {
    MemoryFile file{data, size, 0};
    OggVorbis_File vf;
    // Opened as a stream, not a seekable file: a cut or damaged file then decodes up to the damage.
    ov_callbacks callbacks{OggRead, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return nullptr;
    vorbis_info* info = ov_info(&vf, -1);
    // Only mono or stereo at a sane sample rate is accepted, matching what the OpenAL upload
    // formats below handle.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1000 || info->rate > 192000) {
        ov_clear(&vf);
        return nullptr;
    }
    auto sound = std::make_shared<TSound>();
    sound->channels = info->channels;
    sound->rate = static_cast<int>(info->rate);
    char buffer[16384];
    int section = 0;
    for (;;) {
        // Arguments ask for little-endian, 16-bit, signed samples, so the bytes copy straight into
        // the int16_t vector; n is in bytes, hence n / 2 samples.
        long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n == OV_HOLE) continue; // a gap in the data: decoding goes on after it
        if (n <= 0) break;          // the end, or damage: what decoded so far is the sound
        vorbis_info* now = ov_info(&vf, -1);
        if (!now || now->channels != sound->channels) break; // a chained stream that changes layout ends here
        size_t old = sound->samples.size();
        if (int64_t(old) + n / 2 > kMaxSamples) break;
        sound->samples.resize(old + static_cast<size_t>(n / 2));
        std::memcpy(sound->samples.data() + old, buffer, static_cast<size_t>(n / 2) * 2);
    }
    ov_clear(&vf);
    if (sound->samples.empty()) return nullptr;
    // Drops a trailing partial frame: stereo with 7 samples keeps 6.
    sound->samples.resize(sound->samples.size() / sound->channels * sound->channels);
    return sound;
}

uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Walks RIFF chunks until "data", remembering the last "fmt " seen; only PCM (tag 1) at 8 or 16
// bits is kept.
SoundPtr DecodeWav(const uint8_t* data, size_t size) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return nullptr;
    int channels = 0, rate = 0, bits = 0, tag = 0;
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* chunk = data + at;
        const uint64_t length = U32(chunk + 4);
        const size_t body = at + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16 && available >= 16) {
            tag = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = static_cast<int>(U32(chunk + 12));
            bits = U16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (tag != 1 || channels < 1 || channels > 2 || rate < 1000 || rate > 192000 || (bits != 8 && bits != 16))
                return nullptr;
            // A data chunk that claims more than the file holds is cut to the bytes present.
            const size_t bytes = static_cast<size_t>(std::min<uint64_t>(length, available));
            auto sound = std::make_shared<TSound>();
            sound->channels = channels;
            sound->rate = rate;
            const size_t count = bits == 16 ? bytes / 2 : bytes;
            sound->samples.resize(count / channels * channels);
            // 8-bit WAV is unsigned: a byte 128 becomes 0, and 255 becomes 127 << 8 = 32512.
            for (size_t i = 0; i < sound->samples.size(); ++i)
                sound->samples[i] = bits == 16 ? static_cast<int16_t>(U16(data + body + 2 * i))
                                               : static_cast<int16_t>((int(data[body + i]) - 128) << 8);
            return sound->samples.empty() ? nullptr : sound;
        }
        // Chunk bodies are padded to even length, so an odd length skips one more byte.
        if (length > available) break;
        at = body + static_cast<size_t>(length) + (length & 1);
    }
    return nullptr;
}

} // namespace

// WAV is tried first because its RIFF header is checked cheaply; anything else falls to the Ogg
// decoder, which rejects non-Vorbis data.
SoundPtr DecodeSound(const uint8_t* data, size_t size, int flags) {
    if (!data || size == 0) return nullptr;
    SoundPtr sound = DecodeWav(data, size);
    if (!sound) sound = DecodeOgg(data, size);
    if (sound) sound->loop = (flags & SOUND_LOOP) != 0;
    return sound;
}

SoundPtr LoadSound(TStream& stream, int flags) {
    std::vector<uint8_t> bytes = ReadRemaining(stream);
    return DecodeSound(bytes.data(), bytes.size(), flags);
}

SoundPtr LoadSound(const std::string& url, int flags) {
    StreamPtr s = ReadStream(url);
    SoundPtr sound = s ? LoadSound(*s, flags) : nullptr;
    if (!sound) DebugLog("Could not load sound: " + url);
    return sound;
}

SoundPtr LoadSound(const BankPtr& bank, int flags) {
    SoundPtr sound = bank ? DecodeSound(bank->bytes.data(), bank->bytes.size(), flags) : nullptr;
    if (!sound) DebugLog("Could not load sound from a bank");
    return sound;
}

// ---- drivers ----

namespace {

enum class Driver { None, Silent, OpenAL };

struct AudioState {
    Driver driver = Driver::None;
    bool forceSilent = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    /// Raised at each start, so names made by an earlier device are never used again.
    int generation = 0;
    /// Channels that play are kept alive here, so a channel nobody holds still plays to its end.
    std::list<ChannelPtr> active;
};

// A function-local static, so the state exists before any sound call regardless of initialisation
// order.
AudioState& Audio() {
    static AudioState state;
    return state;
}

// Runs once per start: after ShutdownAudio resets the driver to None, the next sound opens a
// device again and raises the generation.
void StartDriver() {
    AudioState& a = Audio();
    if (a.driver != Driver::None) return;
    if (!a.forceSilent) {
        a.device = alcOpenDevice(nullptr);
        if (a.device) a.context = alcCreateContext(a.device, nullptr);
        if (a.context && alcMakeContextCurrent(a.context)) {
            a.driver = Driver::OpenAL;
            ++a.generation;
            return;
        }
        // A failed context leaves nothing half-open, so TSound and TChannel destructors never see
        // a dead device as current.
        if (a.context) alcDestroyContext(a.context);
        if (a.device) alcCloseDevice(a.device);
        a.context = nullptr;
        a.device = nullptr;
        DebugLog("No sound device: the silent driver plays instead");
    }
    a.driver = Driver::Silent;
}

bool UsingOpenAL() {
    return Audio().driver == Driver::OpenAL;
}

/// Brings the silent driver's position up to the clock.
void Advance(TChannel& ch) {
    // At rate 2, 500 ms since lastClock adds 1.0 to position; lastClock moves on even while paused
    // so paused time is not counted later.
    const int now = MilliSecs();
    if (!ch.stopped && !ch.paused && ch.sound) {
        ch.position += double(now - ch.lastClock) / 1000.0 * ch.rate;
        if (!ch.sound->loop && ch.position >= ch.sound->Length()) ch.stopped = true;
    }
    ch.lastClock = now;
}

void ApplyPan(TChannel& ch) {
    if (!UsingOpenAL() || !ch.source) return;
    // Only mono sources are positioned: a point on a unit circle around the listener.
    alSourcei(ch.source, AL_SOURCE_RELATIVE, AL_TRUE);
    // Pan 0 puts the source straight ahead at (0, 0, -1); pan 1 at (1, 0, 0), fully right.
    alSource3f(ch.source, AL_POSITION, ch.pan, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - ch.pan * ch.pan)));
}

// Drops channels that only the active list still holds and that have finished, so a held channel
// or one still playing stays alive.
void Prune() {
    auto& active = Audio().active;
    active.remove_if([](const ChannelPtr& ch) { return ch.use_count() == 1 && !ChannelPlaying(ch); });
}

} // namespace

TSound::~TSound() {
    // A buffer from an earlier generation belonged to a closed device, so its name is left alone.
    if (driverBuffer && UsingOpenAL() && driverGeneration == Audio().generation) alDeleteBuffers(1, &driverBuffer);
}

TChannel::~TChannel() {
    if (source && UsingOpenAL() && driverGeneration == Audio().generation) {
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
}

ChannelPtr AllocChannel() {
    StartDriver();
    return std::make_shared<TChannel>();
}

// Reuses the sound's buffer and the channel's source when they belong to the current generation;
// otherwise it makes and fills new ones first.
ChannelPtr CueSound(const SoundPtr& sound, ChannelPtr channel) {
    if (!sound) return nullptr;
    StartDriver();
    Prune();
    if (!channel) channel = std::make_shared<TChannel>();
    TChannel& ch = *channel;
    ch.sound = sound;
    ch.paused = true;
    ch.stopped = false;
    ch.position = 0.0;
    ch.lastClock = MilliSecs();
    if (UsingOpenAL()) {
        if (!sound->driverBuffer || sound->driverGeneration != Audio().generation) {
            sound->driverGeneration = Audio().generation;
            alGenBuffers(1, &sound->driverBuffer);
            alBufferData(sound->driverBuffer, sound->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                         sound->samples.data(), static_cast<ALsizei>(sound->samples.size() * 2), sound->rate);
        }
        if (!ch.source || ch.driverGeneration != Audio().generation) {
            ch.driverGeneration = Audio().generation;
            alGenSources(1, &ch.source);
        }
        // Stopping before binding lets the source take a new buffer even if it was playing.
        alSourceStop(ch.source);
        alSourcei(ch.source, AL_BUFFER, static_cast<ALint>(sound->driverBuffer));
        alSourcei(ch.source, AL_LOOPING, sound->loop ? AL_TRUE : AL_FALSE);
        alSourcef(ch.source, AL_GAIN, ch.volume);
        alSourcef(ch.source, AL_PITCH, ch.rate);
        ApplyPan(ch);
    }
    // The channel is pushed even when passed in again, so one channel can appear more than once
    // until Prune removes it.
    Audio().active.push_back(channel);
    return channel;
}

ChannelPtr PlaySound(const SoundPtr& sound, ChannelPtr channel) {
    channel = CueSound(sound, std::move(channel));
    ResumeChannel(channel);
    return channel;
}

void StopChannel(const ChannelPtr& channel) {
    if (!channel) return;
    channel->stopped = true;
    // Only the flag and the source change; the channel stays in the active list until pruned.
    if (UsingOpenAL() && channel->source) alSourceStop(channel->source);
}

void PauseChannel(const ChannelPtr& channel) {
    if (!channel || channel->stopped) return;
    Advance(*channel);
    channel->paused = true;
    if (UsingOpenAL() && channel->source) alSourcePause(channel->source);
}

void ResumeChannel(const ChannelPtr& channel) {
    // Only a cued or paused channel resumes; a stopped one needs CueSound again.
    if (!channel || channel->stopped || !channel->paused) return;
    Advance(*channel);
    channel->paused = false;
    if (UsingOpenAL() && channel->source) alSourcePlay(channel->source);
}

void SetChannelVolume(const ChannelPtr& channel, float volume) {
    if (!channel) return;
    channel->volume = std::clamp(volume, 0.0f, 1.0f);
    if (UsingOpenAL() && channel->source) alSourcef(channel->source, AL_GAIN, channel->volume);
}

void SetChannelPan(const ChannelPtr& channel, float pan) {
    if (!channel) return;
    channel->pan = std::clamp(pan, -1.0f, 1.0f);
    ApplyPan(*channel);
}

void SetChannelRate(const ChannelPtr& channel, float rate) {
    if (!channel) return;
    // Without this, the time since lastClock would be counted at the new rate in the silent
    // driver.
    Advance(*channel); // the time so far played at the old rate
    channel->rate = std::max(rate, 0.01f);
    if (UsingOpenAL() && channel->source) alSourcef(channel->source, AL_PITCH, channel->rate);
}

int ChannelPlaying(const ChannelPtr& channel) {
    if (!channel || channel->stopped || channel->paused || !channel->sound) return 0;
    // OpenAL reports a non-looping source that reached its end as stopped, which is recorded here
    // so later calls skip the query.
    if (UsingOpenAL() && channel->source) {
        ALint state = AL_STOPPED;
        alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return 1;
        channel->stopped = true;
        return 0;
    }
    Advance(*channel);
    return channel->stopped ? 0 : 1;
}

std::string AudioDriverName() {
    switch (Audio().driver) {
    case Driver::OpenAL:
        return "OpenAL";
    case Driver::Silent:
        return "Silent";
    default:
        return "";
    }
}

// Takes effect at the next driver start only, since StartDriver returns early once a driver runs.
void ForceSilentAudio(bool silent) {
    Audio().forceSilent = silent;
}

// Channels are stopped before the context is destroyed because StopChannel talks to their sources.
void ShutdownAudio() {
    AudioState& a = Audio();
    for (auto& ch : a.active)
        StopChannel(ch);
    a.active.clear();
    if (a.driver == Driver::OpenAL) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(a.context);
        alcCloseDevice(a.device);
    }
    a.context = nullptr;
    a.device = nullptr;
    a.driver = Driver::None;
}

} // namespace platform
