// Music sets, the idle/intense cross-fade and the intensity counter, and plain sounds, on the silent driver with
// the fixed clock (one frame = 1/60 s).
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Sound.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/sound.h"
#include "support/TempDir.h"
#include "tools/writers/OggWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

/// An Ogg file of seconds of a quiet tone at 8000 Hz.
std::string Tone(double seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * 8000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.2f * std::sin(static_cast<float>(i) * 0.3f);
    return writers::OggVorbis(s, 8000);
}

class Music : public ::testing::Test {
protected:
    TempDir dir{true};
    void SetUp() override {
        platform::ShutdownAudio();
        platform::ForceSilentAudio(true);
        platform::SetFixedClock(true);
        platform::SeedRnd(7);
        ResetGameState();
        FrameRate::InitStatics();
        SND::Mus_Prefix = "mus_idle";
        SND::Intense_Prefix = "mus_intense";
    }
    void TearDown() override {
        SND::UnloadMusic();
        platform::ShutdownAudio();
        platform::ForceSilentAudio(false);
        platform::SetFixedClock(false);
    }
    void Track(const std::string& name, double seconds) { dir.Write("data/music/" + name + ".ogg", Tone(seconds)); }
    /// One frame of the game as far as the music sees it.
    static void Frame() {
        platform::AdvanceFixedClock();
        SND::UpdateSongs();
    }
};

} // namespace

TEST_F(Music, SetsCountConsecutiveFilesAndGapsEndThem) {
    Track("mus_idle0", 0.1);
    Track("mus_idle1", 0.2);
    Track("mus_idle3", 0.3);
    Track("mus_intense1", 0.3);
    EXPECT_EQ(SND::CountTracks("mus_idle"), 2);
    EXPECT_EQ(SND::CountTracks("mus_intense"), 0) << "a set starts at number 0";
    EXPECT_EQ(SND::CountTracks("nothing"), 0);

    // Without an intense track the idle set plays alone and the intensity is pinned at 0.
    SND::LoadMus(1);
    EXPECT_EQ(SND::MusicCount, 2);
    EXPECT_FALSE(SND::Multitrack);
    // Track 3 is never played: over many track changes only the 0.1 s and 0.2 s tracks come up.
    std::set<int> lengths;
    for (int f = 0; f < 300; ++f) {
        SND::IntensiveAmount = 500;
        Frame();
        EXPECT_EQ(SND::IntensiveAmount, 0);
        ASSERT_TRUE(SND::MusicChannel);
        EXPECT_FLOAT_EQ(SND::MusicChannel->volume, DEFS::MusicVolume);
        lengths.insert(static_cast<int>(std::lround(SND::MusicSound[0]->Length() * 10)));
    }
    EXPECT_EQ(lengths, (std::set<int>{1, 2}));
}

TEST_F(Music, CrossFadeFollowsTheIntensityCounterOverFrames) {
    Track("mus_idle0", 2.0);
    Track("mus_intense0", 3.0);
    SND::LoadMus(1);
    ASSERT_TRUE(SND::Multitrack);
    struct Row {
        int frame;
        float presetAmount; // < 0: left as it is
        int enableWorld;
        bool intensive;
        bool intensePlaying;
        float fade;   // < 0: not checked
        float amount; // < 0: not checked
    };
    const Row rows[] = {
        // Ten shots from 0: intense wanted and started in the same update; the fade starts next frame.
        {1, 1000, 1, true, true, 0.0f, 999.9f},
        {2, -1, 1, true, true, 0.01f, 999.8f},
        {51, -1, 1, true, true, 0.5f, -1},
        // A full cross-fade takes 100 frames.
        {101, -1, 1, true, true, 1.0f, 989.9f},
        // Below 1000 but the intense track still plays: still wanted.
        {170, -1, 1, true, true, 1.0f, -1},
        // The 3 s track has ended: no longer wanted, no new intense track, the fade goes back.
        {200, -1, 1, false, false, -1, 980.0f},
        {400, -1, 1, false, false, 0.0f, -1},
        // Console open: the counter holds.
        {401, -1, 0, false, false, 0.0f, 960.0f},
        {402, -1, 0, false, false, 0.0f, 960.0f},
        // Far past the cap: capped at 1400, then lowered; wanted again, and an intense track starts at once.
        {403, 5000, 1, true, true, 0.0f, 1399.9f},
    };
    int frame = 0;
    for (const Row& r : rows) {
        while (frame < r.frame) {
            ++frame;
            Game::EnableWorld = r.enableWorld;
            if (frame == r.frame && r.presetAmount >= 0) SND::IntensiveAmount = r.presetAmount;
            Frame();
        }
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_EQ(SND::Intensive, r.intensive);
        EXPECT_EQ(platform::ChannelPlaying(SND::IntenseMusicChannel), r.intensePlaying ? 1 : 0);
        EXPECT_EQ(platform::ChannelPlaying(SND::MusicChannel), 1) << "the idle track never stops";
        if (r.fade >= 0) {
            EXPECT_NEAR(SND::IntenseFade, r.fade, 1e-4);
        }
        if (r.amount >= 0) {
            EXPECT_NEAR(SND::IntensiveAmount, r.amount, 0.01);
        }
        EXPECT_NEAR(SND::MusicChannel->volume, (1 - SND::IntenseFade) * DEFS::MusicVolume, 1e-6);
        if (r.intensePlaying) {
            EXPECT_NEAR(SND::IntenseMusicChannel->volume, SND::IntenseFade * DEFS::MusicVolume, 1e-6);
        }
    }
}

TEST_F(Music, WithoutMusicTheCounterIsLeftAloneAndUnloadOnlyResets) {
    SND::IntensiveAmount = 5000;
    SND::UpdateSongs();
    EXPECT_EQ(SND::IntensiveAmount, 5000) << "neither capped nor lowered";
    SND::IntenseFade = 0.5f;
    SND::Intensive = true;
    SND::UnloadMusic();
    EXPECT_EQ(SND::IntensiveAmount, 0);
    EXPECT_FALSE(SND::Intensive);
    EXPECT_EQ(SND::IntenseFade, 0.5f) << "the fade keeps its value";
    EXPECT_EQ(SND::Mus_Prefix, "mus_idle");
}

TEST_F(Music, LoadCuesATrackPausedAndTheFirstUpdateStartsTheMusic) {
    Track("mus_idle0", 0.5);
    Track("mus_intense0", 0.7);
    SND::LoadMus(1);
    // Loaded and cued in the load itself: nothing is left to finish later, and a cued track is not playing.
    ASSERT_EQ(SND::MusicSound.size(), 1u);
    ASSERT_TRUE(SND::MusicSound[0]);
    EXPECT_NEAR(SND::MusicSound[0]->Length(), 0.5, 0.01);
    ASSERT_TRUE(SND::MusicChannel);
    EXPECT_EQ(SND::MusicChannel->sound, SND::MusicSound[0]);
    EXPECT_EQ(platform::ChannelPlaying(SND::MusicChannel), 0);
    ASSERT_EQ(SND::IntenseMusicSound.size(), 1u);
    ASSERT_TRUE(SND::IntenseMusicSound[0]);
    ASSERT_TRUE(SND::IntenseMusicChannel);
    EXPECT_EQ(platform::ChannelPlaying(SND::IntenseMusicChannel), 0);
    // The very next update starts the idle track, whatever the time since the load; the intense one waits.
    Frame();
    EXPECT_EQ(platform::ChannelPlaying(SND::MusicChannel), 1);
    EXPECT_EQ(platform::ChannelPlaying(SND::IntenseMusicChannel), 0);
    // With every track preloaded, the load holds them all in order and cues one of them.
    Track("mus_idle1", 0.2);
    SND::PreloadMusic = true;
    SND::LoadMus(0);
    SND::PreloadMusic = false;
    ASSERT_EQ(SND::MusicSound.size(), 2u);
    EXPECT_NEAR(SND::MusicSound[1]->Length(), 0.2, 0.01);
    ASSERT_TRUE(SND::MusicChannel);
    EXPECT_TRUE(SND::MusicChannel->sound == SND::MusicSound[0] || SND::MusicChannel->sound == SND::MusicSound[1]);
    EXPECT_EQ(platform::ChannelPlaying(SND::MusicChannel), 0);
    SND::UnloadMusic();
    EXPECT_EQ(SND::MusicCount, 0);
    EXPECT_TRUE(SND::MusicSound.empty());
    EXPECT_FALSE(SND::MusicChannel);
}

TEST_F(Music, PlainSoundPlaysAtItsVolumeAndRate) {
    dir.Write("data/sounds/3.ogg", Tone(0.5));
    DEFS::SoundVolume = 1;
    platform::ChannelPtr ch = SND::CreateSound(3, 0, 0.6f, 1.2f);
    ASSERT_TRUE(ch);
    EXPECT_EQ(platform::ChannelPlaying(ch), 1);
    EXPECT_FLOAT_EQ(ch->volume, 0.6f);
    EXPECT_FLOAT_EQ(ch->rate, 1.2f);
    // 1.2 times faster: a 0.5 s sound is over after 0.42 s.
    for (int f = 0; f < 26; ++f)
        platform::AdvanceFixedClock();
    EXPECT_EQ(platform::ChannelPlaying(ch), 0);
}
