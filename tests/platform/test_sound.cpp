/*
 * Drives the sound layer on the silent driver with a fixed clock, so playing time is counted in
 * frames rather than wall time, and adds one real OpenAL run on the null device. Test audio is
 * built in memory as a hand-written PCM WAV and an Ogg Vorbis file encoded with libvorbis, each a
 * sine tone of a chosen length. SilentSound shuts audio down around each test, and the tests cue,
 * pause, resume and stop channels and check when ChannelPlaying turns to 0.
 */
#include "platform/Clock.h"
#include "platform/Sound.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace platform;

namespace {

/// A mono 16-bit WAV file of a tone lasting seconds.
std::vector<uint8_t> WavFile(double seconds, int rate = 8000) {
    // Two bytes per mono 16-bit frame: 0.5 s at 8000 Hz gives 4000 frames and 8000 data bytes.
    const uint32_t frames = uint32_t(seconds * rate), data = frames * 2;
    std::vector<uint8_t> f;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            f.push_back(uint8_t(t[i]));
    };
    // The canonical 44-byte header: the RIFF size counts everything after its own 8 bytes, format
    // 1 is PCM, then one channel, byte rate rate*2, block align 2 and 16 bits; the channel count
    // sits at byte 22.
    tag("RIFF"), u32(36 + data), tag("WAVE"), tag("fmt "), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2),
        u16(16), tag("data"), u32(data);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(8000 * std::sin(i * 0.1))));
    return f;
}

/// A mono Ogg Vorbis file of a tone, made with the Vorbis encoder.
std::vector<uint8_t> OggFile(double seconds, int rate = 22050) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, rate, 0.3f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    auto emit = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len),
            out.insert(out.end(), og.body, og.body + og.body_len);
    };
    // Header packets are flushed onto their own pages before any audio is encoded.
    while (ogg_stream_flush(&os, &og))
        emit();
    const int frames = int(seconds * rate);
    // The loop runs one pass past the last sample: there n is 0, vorbis_analysis_wrote with 0
    // marks the end of the stream, and done steps by 1 to leave. For 3 s at 22050 Hz, 66150 frames
    // are 64 chunks of 1024 and one of 614, then the closing pass.
    for (int done = 0; done <= frames;) {
        const int n = std::min(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                buffer[0][i] = 0.3f * std::sin((done + i) * 0.05f);
        }
        vorbis_analysis_wrote(&vd, n);
        done += n > 0 ? n : 1;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_flush(&os, &og))
                    emit(); // small pages, so a cut file keeps most of them
            }
        }
    }
    while (ogg_stream_flush(&os, &og))
        emit();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Each call moves the fixed clock on by one frame of about 16.667 ms.
void Frames(int n) {
    for (int i = 0; i < n; ++i)
        AdvanceFixedClock();
}

/// The silent driver on the fixed clock: every test starts it afresh.
struct SilentSound : ::testing::Test {
    // Shutting down first lets the next sound call start the silent driver rather than reuse one
    // left by an earlier test.
    void SetUp() override {
        ShutdownAudio();
        ForceSilentAudio(true);
        SetFixedClock(true);
    }
    void TearDown() override {
        ShutdownAudio();
        ForceSilentAudio(false);
        SetFixedClock(false);
    }
};

} // namespace

TEST_F(SilentSound, ChannelsPlayForTheirLengthAtTheirRate) {
    std::vector<uint8_t> wav = WavFile(0.5);
    SoundPtr sound = DecodeSound(wav.data(), wav.size());
    ASSERT_TRUE(sound);
    EXPECT_DOUBLE_EQ(sound->Length(), 0.5);
    ChannelPtr ch = CueSound(sound);
    EXPECT_EQ(AudioDriverName(), "Silent");
    EXPECT_EQ(ChannelPlaying(ch), 0) << "cued is not playing";
    Frames(60);
    ResumeChannel(ch);
    EXPECT_EQ(ChannelPlaying(ch), 1) << "the time spent cued does not count";
    Frames(27); // 450 ms
    EXPECT_EQ(ChannelPlaying(ch), 1);
    PauseChannel(ch);
    Frames(60);
    EXPECT_EQ(ChannelPlaying(ch), 0);
    ResumeChannel(ch);
    // Sixty cued frames and sixty paused ones do not count; 27 frames are 450 ms, and four more
    // bring playing time to about 516 ms, past the 0.5 s length.
    Frames(4); // 450 + 66 ms
    EXPECT_EQ(ChannelPlaying(ch), 0) << "finished after 0.5 s of playing time";

    ChannelPtr fast = PlaySound(sound);
    SetChannelRate(fast, 2.0f);
    // At rate 2 the 0.5 s sound lasts 250 ms: 14 frames (233 ms) fall short of it and 16 frames
    // (267 ms) pass it.
    Frames(14); // 233 ms at twice the rate
    EXPECT_EQ(ChannelPlaying(fast), 1);
    Frames(2);
    EXPECT_EQ(ChannelPlaying(fast), 0);

    std::vector<uint8_t> wavLoop = WavFile(0.1);
    ChannelPtr looped = PlaySound(DecodeSound(wavLoop.data(), wavLoop.size(), SOUND_LOOP));
    // 600 frames are ten seconds, a hundred times the 0.1 s sound.
    Frames(600);
    EXPECT_EQ(ChannelPlaying(looped), 1) << "a looping sound plays until stopped";
    StopChannel(looped);
    EXPECT_EQ(ChannelPlaying(looped), 0);
    ResumeChannel(looped);
    EXPECT_EQ(ChannelPlaying(looped), 0) << "a stopped channel does not resume";
}

TEST_F(SilentSound, VolumePanAndRateAreKeptWithinRange) {
    std::vector<uint8_t> wav = WavFile(0.2);
    ChannelPtr ch = CueSound(DecodeSound(wav.data(), wav.size()));
    ASSERT_TRUE(ch);
    struct Row {
        float volume, pan, rate;
        float wantVolume, wantPan, wantRate;
    };
    // The second and third rows show the clamps: volume to [0, 1], pan to [-1, 1], and rate to at
    // least 0.01, so zero and negative rates both become 0.01.
    for (const Row& r : {Row{0.5f, -0.25f, 1.5f, 0.5f, -0.25f, 1.5f}, Row{2.0f, 3.0f, 0.0f, 1.0f, 1.0f, 0.01f},
                         Row{-1.0f, -9.0f, -2.0f, 0.0f, -1.0f, 0.01f}}) {
        SetChannelVolume(ch, r.volume);
        SetChannelPan(ch, r.pan);
        SetChannelRate(ch, r.rate);
        EXPECT_EQ(ch->volume, r.wantVolume);
        EXPECT_EQ(ch->pan, r.wantPan);
        EXPECT_EQ(ch->rate, r.wantRate);
    }
    // Calls on no channel are harmless.
    SetChannelVolume(nullptr, 1), StopChannel(nullptr), ResumeChannel(nullptr);
    EXPECT_EQ(ChannelPlaying(nullptr), 0);
}

TEST_F(SilentSound, DamagedFilesGiveNoSoundOrWhatDecodedBeforeTheDamage) {
    EXPECT_FALSE(LoadSound(std::string("no/such/file.ogg")));
    EXPECT_FALSE(DecodeSound(nullptr, 0));
    const std::vector<uint8_t> junk(300, 0x4f);
    EXPECT_FALSE(DecodeSound(junk.data(), junk.size()));
    std::vector<uint8_t> wav = WavFile(0.1);
    wav[22] = 7; // seven channels
    EXPECT_FALSE(DecodeSound(wav.data(), wav.size()));
    wav = WavFile(0.1);
    // 60 bytes keep the 44-byte header and 16 data bytes, which are 8 frames.
    wav.resize(60); // the data chunk claims more than there is
    SoundPtr cut = DecodeSound(wav.data(), wav.size());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Frames(), 8);

    std::vector<uint8_t> ogg = OggFile(3.0);
    SoundPtr whole = DecodeSound(ogg.data(), ogg.size());
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->Length(), 3.0, 0.01);
    // Cut past the headers and the first audio pages: the sound is the part before the cut.
    std::vector<uint8_t> truncated(ogg.begin(), ogg.begin() + ogg.size() * 4 / 5);
    SoundPtr cutOgg = DecodeSound(truncated.data(), truncated.size());
    ASSERT_TRUE(cutOgg);
    EXPECT_GT(cutOgg->Length(), 0.5);
    EXPECT_LT(cutOgg->Length(), 2.9);
    // Flips bits in every 97th byte from a third of the way in; the result may or may not decode,
    // so only its length is bounded.
    for (size_t i = ogg.size() / 3; i < ogg.size(); i += 97)
        ogg[i] ^= 0x5a;
    SoundPtr damaged = DecodeSound(ogg.data(), ogg.size()); // decodes as far as it can, never crashes
    if (damaged) {
        EXPECT_LE(damaged->Length(), 3.01);
    }
}

TEST(OpenALSound, OggPlaysToItsEndOnTheNullDevice) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // Runs only when OpenAL Soft is set to its null backend, which mixes without a sound card.
    if (!drivers || std::string(drivers) != "null") GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    ShutdownAudio();
    std::vector<uint8_t> ogg = OggFile(0.3);
    BankPtr bank = CreateBank(int64_t(ogg.size()));
    std::memcpy(bank->bytes.data(), ogg.data(), ogg.size());
    SoundPtr sound = LoadSound(bank);
    ASSERT_TRUE(sound);
    ChannelPtr ch = PlaySound(sound);
    ASSERT_EQ(AudioDriverName(), "OpenAL");
    SetChannelVolume(ch, 0.5f);
    SetChannelPan(ch, -1.0f);
    EXPECT_EQ(ChannelPlaying(ch), 1);
    // The device mixes in real time: wait for the end, bounded only so a stuck channel cannot hang the run.
    for (int i = 0; i < 3000 && ChannelPlaying(ch); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ChannelPlaying(ch), 0) << "stops at the end of its data";
    ShutdownAudio();
}
