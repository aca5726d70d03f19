// The game's sounds and music, synthesised here and encoded as Ogg Vorbis.
#include "tools/datagen/DataSet.h"
#include "tools/writers/OggWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRate = 22050;

using Samples = std::vector<float>;

Samples Silence(float seconds, int rate = kRate) {
    return Samples(static_cast<size_t>(seconds * static_cast<float>(rate)), 0.0f);
}

/// Adds a tone of the given shape from start for length seconds with an attack-decay envelope.
enum class Wave { Sine, Square, Triangle, Saw };
void Tone(Samples& s, int rate, float start, float length, float hz, float gain, Wave wave, float decay = 6.0f) {
    const size_t first = static_cast<size_t>(start * static_cast<float>(rate));
    const size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    for (size_t i = 0; i < n && first + i < s.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float phase = std::fmod(hz * t, 1.0f);
        float v = 0;
        switch (wave) {
        case Wave::Sine:
            v = std::sin(2 * kPi * phase);
            break;
        case Wave::Square:
            v = phase < 0.5f ? 0.6f : -0.6f;
            break;
        case Wave::Triangle:
            v = 4 * std::abs(phase - 0.5f) - 1;
            break;
        case Wave::Saw:
            v = 2 * phase - 1;
            break;
        }
        const float attack = std::min(1.0f, t / 0.005f);
        const float release = std::min(1.0f, (length - t) / 0.01f); // no click at the end
        s[first + i] += gain * v * attack * release * std::exp(-decay * t);
    }
}

/// Adds filtered noise: cutoff 0 to 1 (one-pole low-pass), with an exponential decay.
void NoiseBurst(Samples& s, int rate, float start, float length, float gain, float cutoff, float decay, Noise& noise) {
    const size_t first = static_cast<size_t>(start * static_cast<float>(rate));
    const size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    float low = 0;
    for (size_t i = 0; i < n && first + i < s.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        low += cutoff * (noise.Signed() - low);
        const float release = std::min(1.0f, (length - t) / 0.01f);
        s[first + i] += gain * low * release * std::exp(-decay * t);
    }
}

/// A pitch sweep from hz0 to hz1 (a kick drum, a thud).
void Sweep(Samples& s, int rate, float start, float length, float hz0, float hz1, float gain, float decay) {
    const size_t first = static_cast<size_t>(start * static_cast<float>(rate));
    const size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    float phase = 0;
    for (size_t i = 0; i < n && first + i < s.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float hz = hz0 + (hz1 - hz0) * t / length;
        phase += hz / static_cast<float>(rate);
        const float release = std::min(1.0f, (length - t) / 0.01f);
        s[first + i] += gain * std::sin(2 * kPi * phase) * release * std::exp(-decay * t);
    }
}

/// Keeps the peak at 0.9 at most.
Samples Normalised(Samples s) {
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::abs(v));
    if (peak > 0.9f)
        for (float& v : s)
            v *= 0.9f / peak;
    return s;
}

std::string Ogg(const Samples& s, int rate = kRate) {
    return writers::OggVorbis(Normalised(s), rate, 1, 0.2f);
}

float Note(int semitones_from_a4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitones_from_a4) / 12.0f);
}

// ------------------------------------------------------------------ sound effects

std::string Step() {
    Noise n(101);
    Samples s = Silence(0.15f);
    NoiseBurst(s, kRate, 0, 0.15f, 0.9f, 0.15f, 30, n);
    Sweep(s, kRate, 0, 0.12f, 140, 60, 0.5f, 35);
    return Ogg(s);
}

std::string Landing() {
    Noise n(102);
    Samples s = Silence(0.3f);
    Sweep(s, kRate, 0, 0.3f, 110, 40, 0.9f, 14);
    NoiseBurst(s, kRate, 0, 0.2f, 0.6f, 0.08f, 20, n);
    return Ogg(s);
}

/// A short vowel: a buzz through two formants, rising then falling.
std::string Voice() {
    Samples s = Silence(0.3f);
    const float formants[2] = {700, 1200};
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float pitch = 140 + 60 * std::sin(kPi * t / 0.3f);
        phase += pitch / kRate;
        const float p = std::fmod(phase, 1.0f);
        float v = 0;
        for (float f : formants)
            v += std::sin(2 * kPi * f * p / pitch) * std::exp(-6 * p);
        const float env = std::sin(kPi * t / 0.3f);
        s[i] = 0.4f * v * env;
    }
    return Ogg(s);
}

std::string Shot() {
    Noise n(103);
    Samples s = Silence(0.25f);
    NoiseBurst(s, kRate, 0, 0.25f, 1.0f, 0.6f, 18, n);
    Sweep(s, kRate, 0, 0.15f, 300, 50, 0.8f, 20);
    return Ogg(s);
}

/// A 1-second loop: a clock's tick and tock over a soft hum of a whole number of cycles.
std::string TickLoop() {
    Noise n(104);
    Samples s = Silence(1.0f);
    Tone(s, kRate, 0, 1.0f, 110, 0.08f, Wave::Sine, 0);
    NoiseBurst(s, kRate, 0.0f, 0.04f, 0.7f, 0.7f, 90, n);
    Tone(s, kRate, 0.0f, 0.05f, 2400, 0.3f, Wave::Sine, 80);
    NoiseBurst(s, kRate, 0.5f, 0.04f, 0.5f, 0.5f, 90, n);
    Tone(s, kRate, 0.5f, 0.05f, 1800, 0.3f, Wave::Sine, 80);
    return Ogg(s);
}

// ------------------------------------------------------------------ music

/// A loop of bars at the given tempo: a bass line, an arpeggio over chords and drums. Each chord is a list of
/// semitones from A4; the loop's length is a whole number of beats, so it repeats without a seam.
Samples Tune(int rate, float bpm, const std::vector<std::vector<int>>& chords, int bass_octave, Wave lead,
             float lead_gain, bool drums, bool hats, std::uint32_t seed) {
    Noise n(seed);
    const float beat = 60.0f / bpm;
    const int beats_per_chord = 4;
    Samples s = Silence(beat * static_cast<float>(beats_per_chord * chords.size()), rate);
    for (size_t c = 0; c < chords.size(); ++c) {
        const float bar = beat * static_cast<float>(beats_per_chord * c);
        const std::vector<int>& chord = chords[c];
        for (int b = 0; b < beats_per_chord; ++b) {
            const float at = bar + beat * static_cast<float>(b);
            Tone(s, rate, at, beat * 0.95f, Note(chord[0] - 12 * bass_octave), 0.35f, Wave::Triangle, 2);
            for (int k = 0; k < 2; ++k) {
                const int note = chord[static_cast<size_t>((2 * b + k) % static_cast<int>(chord.size()))];
                Tone(s, rate, at + k * beat / 2, beat / 2 * 0.9f, Note(note), lead_gain, lead, 5);
            }
            if (drums) {
                if (b % 2 == 0) Sweep(s, rate, at, 0.2f, 150, 45, 0.8f, 18);
                if (b % 2 == 1) NoiseBurst(s, rate, at, 0.15f, 0.5f, 0.5f, 25, n);
            }
            if (hats)
                for (int k = 0; k < 2; ++k)
                    NoiseBurst(s, rate, at + k * beat / 2, 0.05f, 0.2f, 0.9f, 60, n);
        }
    }
    return s;
}

} // namespace

void WriteSounds(Output& out) {
    out.Write("data/sounds/0.ogg", Step());
    out.Write("data/sounds/1.ogg", Landing());
    out.Write("data/sounds/2.ogg", Voice());
    out.Write("data/sounds/3.ogg", Shot());
    out.Write("data/sounds/4.ogg", TickLoop());

    // Chords as semitones from A4: A minor, F, C, G and friends.
    const std::vector<int> am{0, 3, 7, 12}, f{-4, 0, 3, 8}, c{3, 7, 10, 15}, g{-2, 2, 5, 10}, dm{-7, -4, 0, 5},
        em{-5, -2, 2, 7};
    out.Write("data/music/launcher.ogg", Ogg(Tune(kRate, 90, {am, f, c, g}, 2, Wave::Sine, 0.25f, false, false, 201)));
    out.Write("data/music/loadbeat.ogg", Ogg(Tune(kRate, 120, {am}, 2, Wave::Square, 0.1f, true, true, 202)));
    out.Write("data/music/mus_idle0.ogg", Ogg(Tune(kRate, 80, {am, dm, em}, 2, Wave::Sine, 0.2f, false, false, 203)));
    out.Write("data/music/mus_idle1.ogg", Ogg(Tune(kRate, 80, {f, c, dm}, 2, Wave::Triangle, 0.2f, false, true, 204)));
    out.Write("data/music/mus_intense0.ogg",
              Ogg(Tune(kRate, 140, {am, am, f, g}, 1, Wave::Saw, 0.15f, true, true, 205)));
    out.Write("data/music/mus_intense1.ogg",
              Ogg(Tune(kRate, 140, {dm, em, am, am}, 1, Wave::Square, 0.15f, true, true, 206)));
    // The crash music, embedded in the program: mono at 8,000 Hz.
    out.Write("embedded/src/aladdin.ogg",
              Ogg(Tune(8000, 100, {dm, am, em, am}, 2, Wave::Square, 0.2f, true, false, 207), 8000));
}

} // namespace datagen
