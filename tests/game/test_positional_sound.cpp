// Positional sounds: volume from the distance to the camera, pan from the two ears, rate under slow motion, and
// the end of a sound (finished, or its parent freed). Silent driver, fixed clock.
#include "inc/IncFixture.h"
#include "inc/TCamera.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "inc/functions.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/resources.h"
#include "src/sound.h"
#include "support/TempDir.h"
#include "tools/writers/OggWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

std::string Tone(double seconds, int rate = 8000) {
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * std::sin(static_cast<float>(i) * 2 * 3.14159265f * 440.0f / static_cast<float>(rate));
    return writers::OggVorbis(s, rate);
}

/// The camera at the origin looking along +z, the ears one unit to either side, as the frame loop places them.
class PositionalSound : public IncTest {
protected:
    TempDir dir{true};
    void SetUp() override {
        IncTest::SetUp();
        platform::ShutdownAudio();
        platform::ForceSilentAudio(true);
        platform::SetFixedClock(true);
        ResetGameState();
        Resources::InitStatics();
        FrameRate::InitStatics();
        dir.Write("data/sounds/0.ogg", Tone(0.25));
        dir.Write("data/sounds/4.ogg", Tone(1.0));
        Game::Camera = CreateCamera(nullptr);
        Game::LeftEar = CreatePivot(nullptr);
        Game::RightEar = CreatePivot(nullptr);
        PositionEntity(Game::LeftEar, -1, 0, 0, 0);
        PositionEntity(Game::RightEar, 1, 0, 0, 0);
    }
    void TearDown() override {
        ResetGameState();
        Resources::InitStatics();
        platform::ShutdownAudio();
        platform::ForceSilentAudio(false);
        platform::SetFixedClock(false);
        IncTest::TearDown();
    }
};

} // namespace

TEST_F(PositionalSound, VolumeAndPanFollowDistanceAndEars) {
    struct Case {
        float x, y, z;
        float volume, pan;
    } cases[] = {
        {0, 0, 25, 0.75f, 0.0f},   // ahead: both ears as far
        {0, 0, 100, 0.0f, 0.0f},   // at its distance: silent, still playing
        {0, 0, 150, 0.0f, 0.0f},   // beyond
        {50, 0, 0, 0.5f, 1.0f},    // in line with the ears on the right
        {-50, 0, 0, 0.5f, -1.0f},  // and on the left
        {3, 0, 4, 0.95f, 0.5923f}, // (sqrt 32 - sqrt 20) / 2
        {0, 0, 0, 1.0f, 0.0f},     // at the listener
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        auto s = T3DSound::Create3DSound(4, 1, c.x, c.y, c.z, 1, 100, 1);
        ASSERT_TRUE(s && s->Channel);
        EXPECT_NEAR(s->Channel->volume, c.volume, 1e-4) << "set at creation";
        EXPECT_EQ(s->Channel->pan, 0.0f) << "no pan before the first update";
        T3DSound::Update3DSounds();
        EXPECT_NEAR(s->Channel->volume, c.volume, 1e-4);
        EXPECT_NEAR(s->Channel->pan, c.pan, 1e-3);
        EXPECT_EQ(platform::ChannelPlaying(s->Channel), 1);
    }
    EXPECT_EQ(T3DSound::List.size(), std::size(cases)) << "looping sounds stay, silent or not";

    // The master sound volume scales them all.
    DEFS::SoundVolume = 0.5f;
    T3DSound::Update3DSounds();
    EXPECT_NEAR(T3DSound::List.front()->Channel->volume, 0.375f, 1e-4);
}

TEST_F(PositionalSound, RateFollowsTheSlowMotionFactor) {
    auto parent = CreatePivot(nullptr);
    auto s = T3DSound::Create3DSoundOn(4, 1, parent, 1, 400, 1.5f);
    EXPECT_FLOAT_EQ(s->Channel->rate, 1.5f);
    FrameRate::host_timescale = 0.25f;
    T3DSound::Update3DSounds();
    EXPECT_FLOAT_EQ(s->Channel->rate, 0.375f);
    // The sound rides on its parent.
    PositionEntity(parent, 0, 0, 200, 0);
    T3DSound::Update3DSounds();
    EXPECT_NEAR(s->Channel->volume, 0.5f, 1e-4);
}

TEST_F(PositionalSound, FinishedOneShotGoesOnceWithItsPivot) {
    auto s = T3DSound::Create3DSound(0, 0, 0, 0, 10, 1, 100, 1);
    std::shared_ptr<TEntity> pivot = s->Entity;
    T3DSound::Update3DSounds();
    ASSERT_EQ(T3DSound::List.size(), 1u);
    for (int f = 0; f < 20; ++f) // 0.33 s: the 0.25 s sound is over
        platform::AdvanceFixedClock();
    T3DSound::Update3DSounds();
    EXPECT_TRUE(T3DSound::List.empty());
    EXPECT_EQ(pivot->exists, 0) << "the pivot is freed with it";
    EXPECT_EQ(s->Entity, nullptr);
    EXPECT_EQ(s->Channel, nullptr);
    EXPECT_EQ(s->Distance, 0);
    T3DSound::Update3DSounds();
    EXPECT_TRUE(T3DSound::List.empty());
}

TEST_F(PositionalSound, SoundWhoseParentIsFreedStops) {
    auto parent = CreatePivot(nullptr);
    auto looping = T3DSound::Create3DSoundOn(4, 1, parent, 1, 400, 1);
    auto other = T3DSound::Create3DSound(4, 1, 0, 0, 5, 1, 400, 1);
    platform::ChannelPtr channel = looping->Channel;
    FreeEntity(parent); // takes the sound's pivot with it
    T3DSound::Update3DSounds();
    ASSERT_EQ(T3DSound::List.size(), 1u) << "only the orphaned sound goes";
    EXPECT_EQ(T3DSound::List.front(), other);
    EXPECT_EQ(platform::ChannelPlaying(channel), 0);
    EXPECT_EQ(looping->Entity, nullptr);
}

TEST_F(PositionalSound, VoiceShowsItsSubtitleOnlyWithinReach) {
    auto figure = CreatePivot(nullptr);
    PositionEntity(figure, 0, 0, 150, 0);
    Game::SubtitleFade = 200;
    EXPECT_EQ(T3DSound::Create3DVoice(0, 0, figure, 1, 100, 1), nullptr);
    EXPECT_EQ(T3DSound::List.size(), 1u) << "it plays, silently";
    EXPECT_EQ(Game::SubtitleText, "");
    PositionEntity(figure, 0, 0, 50, 0);
    EXPECT_EQ(T3DSound::Create3DVoice(0, 0, figure, 1, 100, 1), nullptr);
    EXPECT_EQ(Game::SubtitleText, "Oof!");
    EXPECT_EQ(Game::SubtitleFade, 0);
}

// Runs in a child process with the driver writing its mix to a WAV file (the driver is chosen once per process).
TEST_F(PositionalSound, WaveChildPlaysASoundOnTheRight) {
    const char* out = std::getenv("QUORVEL_WAVE_CHILD");
    if (!out) GTEST_SKIP() << "runs only as the child of SoundToTheRightIsLouderInTheRightChannel";
    platform::ShutdownAudio();
    platform::ForceSilentAudio(false);
    platform::SetFixedClock(false);
    dir.Write("data/sounds/5.ogg", Tone(0.6, 22050));
    auto s = T3DSound::Create3DSound(5, 0, 30, 0, 5, 1, 100, 1);
    T3DSound::Update3DSounds();
    ASSERT_EQ(platform::AudioDriverName(), "OpenAL");
    ASSERT_GT(s->Channel->pan, 0.9f);
    // The tone lasts 0.6 s; a device that never finishes it fails here instead of hanging the suite.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (platform::ChannelPlaying(s->Channel) && std::chrono::steady_clock::now() < deadline)
        platform::Delay(10);
    EXPECT_FALSE(platform::ChannelPlaying(s->Channel)) << "the sound was still playing after 10 s";
    platform::ShutdownAudio();
}

TEST_F(PositionalSound, SoundToTheRightIsLouderInTheRightChannel) {
    const std::string conf = dir / "alsoft.conf", wav = dir / "out.wav";
    std::ofstream(conf) << "[general]\nchannels = stereo\n[wave]\nfile = " << wav << "\n";
    const std::string cmd = "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf + "' QUORVEL_WAVE_CHILD=1 " + "/proc/" +
                            std::to_string(getpid()) + "/exe --gtest_filter=*WaveChild* >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(wav, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    ASSERT_GT(bytes.size(), data + 8 + 4000);
    // 16-bit or float samples, left and right interleaved: compare the energy of the two channels.
    const int bits = static_cast<uint8_t>(bytes[34]) | static_cast<uint8_t>(bytes[35]) << 8;
    double left = 0, right = 0;
    for (size_t at = data + 8; at + 2 * (bits / 8) <= bytes.size(); at += 2 * (bits / 8)) {
        double l, r;
        if (bits == 32) {
            float lf, rf;
            std::memcpy(&lf, bytes.data() + at, 4);
            std::memcpy(&rf, bytes.data() + at + 4, 4);
            l = lf;
            r = rf;
        } else {
            int16_t li, ri;
            std::memcpy(&li, bytes.data() + at, 2);
            std::memcpy(&ri, bytes.data() + at + 2, 2);
            l = li;
            r = ri;
        }
        left += l * l;
        right += r * r;
    }
    EXPECT_GT(right, 0);
    EXPECT_GT(right, 4 * left) << "left " << left << " right " << right;
}
