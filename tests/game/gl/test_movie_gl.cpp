// The movie player on an off-screen window with the fixed clock (one pass = 1/60 s): pictures appear by the
// clock, in order, each drawn over the whole window, the sound plays under them, and Space ends the movie.
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "src/FMV.h"
#include "src/game.h"
#include "support/TempDir.h"
#include "tools/writers/MovieWriter.h"
#include "tools/writers/OggWriter.h"
#include "tools/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Picture k is red k*20, green 255-k*20 and blue 100, so k = 3 gives 0x3CC364; neighbouring
// pictures differ by 20 in red and green, far beyond the 3 that Near allows.
uint32_t Colour(int k) {
    return uint32_t(k * 20) << 16 | uint32_t(255 - k * 20) << 8 | 100;
}

/// Picture k: a 16 x 12 picture of one colour.
std::string Picture(int k) {
    // Packed RGB, three bytes per pixel: 16 * 12 pixels make 576 bytes.
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 16 * 12; ++i) {
        const uint32_t c = Colour(k);
        rgb.insert(rgb.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                               static_cast<unsigned char>(c)});
    }
    return writers::PngRGB(16, 12, rgb);
}

std::string Movie(bool damaged = false) {
    std::vector<float> tone(12000); // 1.5 s: longer than the pictures
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
    std::vector<std::string> pictures;
    for (int k = 1; k <= 10; ++k)
        pictures.push_back(damaged && k == 2 ? std::string("not a picture") : Picture(k));
    // With ten pictures at 10.0f the tests expect picture k from k * 100 ms, and the whole movie
    // to last 1000 ms.
    return writers::VekMovie(10.0f, damaged ? std::string("not a sound") : writers::OggVorbis(tone, 8000), pictures);
}

class MoviePlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(platform::Graphics(160, 120, 0, 60));
    }
    static void TearDownTestSuite() { platform::EndGraphics(); }

    TempDir dir{true};
    struct Pass {
        int frame;
        int ms;
        // The window pixel at (80, 60), the centre of the 160 x 120 window, with alpha masked off.
        uint32_t centre;
        bool soundPlaying;
    };
    std::vector<Pass> passes;
    platform::ChannelPtr channel;

    void SetUp() override {
        ResetGameState();
        // Scan lines would darken even rows such as row 60, and the sampled colour would then not
        // match Colour(k).
        DEFS::EnableScanlines = 0;
        platform::ShutdownAudio();
        platform::ForceSilentAudio(true);
        // Each pass then advances MilliSecs by 1/60 s, about 16.7 ms, so the timings below can be
        // checked exactly.
        platform::SetFixedClock(true);
        platform::ResetInput();
        dir.Write("data/fmv/intro.vek", Movie());
        VekhollowMovie::OnPass = [this](int frame) {
            platform::PixmapPtr p = platform::GrabPixmap(80, 60, 1, 1);
            // The channel is kept because Play clears VekhollowMovie::Channel before it returns,
            // and the tests still query the channel afterwards.
            channel = VekhollowMovie::Channel;
            passes.push_back({frame, platform::MilliSecs(), p ? p->ReadPixel(0, 0) & 0xffffff : 0u,
                              platform::ChannelPlaying(VekhollowMovie::Channel) == 1});
        };
    }
    void TearDown() override {
        VekhollowMovie::OnPass = nullptr;
        platform::ShutdownAudio();
        platform::ForceSilentAudio(false);
        platform::SetFixedClock(false);
        platform::ResetInput();
    }
};

bool Near(uint32_t a, uint32_t b) {
    // Each of the three colour bytes may differ by up to 3.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 3) return false;
    return true;
}

} // namespace

TEST_F(MoviePlayer, TenPicturesInOrderOverOneSecondWithItsSound) {
    const int start = platform::MilliSecs();
    ASSERT_EQ(VekhollowMovie::Play("data\\fmv\\intro.vek", 1, 0), 1);
    ASSERT_FALSE(passes.empty());
    // Each picture shows from k / 10 s on, over the whole window, until the next one.
    int shown = 0;
    for (const Pass& p : passes) {
        SCOPED_TRACE("pass at " + std::to_string(p.ms - start) + " ms");
        // A pass at 116 ms expects picture 1 (116 / 100). The last picture stays capped at 10.
        EXPECT_EQ(p.frame, std::min(10, (p.ms - start) / 100));
        EXPECT_GE(p.frame, shown) << "in order";
        if (p.frame > shown) {
            // A picture that falls due must show within one pass (17 ms) of its time, not a pass
            // later.
            EXPECT_LT(p.ms - start, p.frame * 100 + 17) << "shown in the pass it falls due";
        }
        shown = p.frame;
        if (p.frame > 0) {
            EXPECT_TRUE(Near(p.centre, Colour(p.frame))) << std::hex << p.centre;
        }
        EXPECT_TRUE(p.soundPlaying);
    }
    EXPECT_EQ(passes.back().frame, 10) << "the last picture is shown for one pass";
    EXPECT_NEAR(passes.back().ms - start, 1000, 17);
    EXPECT_EQ(platform::ChannelPlaying(channel), 0) << "the sound stops with the pictures";
    EXPECT_EQ(VekhollowMovie::VekMovie, nullptr);
    EXPECT_EQ(VekhollowMovie::Channel, nullptr);
}

TEST_F(MoviePlayer, SpaceEndsTheMovieAndItsSound) {
    // Space (key 32) goes down 20 frames from now. At 1/60 s per pass that is about 333 ms, which
    // lands in picture 3's time.
    platform::LoadInputScript(std::to_string(platform::FrameCount() + 20) + " keydown 32\n");
    ASSERT_EQ(VekhollowMovie::Play("data\\fmv\\intro.vek", 0, 0), 1);
    EXPECT_EQ(passes.size(), 20u);
    EXPECT_EQ(passes.back().frame, 3);
    // The sound still plays in the last pass and stops only as Play returns.
    EXPECT_TRUE(passes.back().soundPlaying);
    EXPECT_EQ(platform::ChannelPlaying(channel), 0);
}

TEST_F(MoviePlayer, UnreadableBlocksLeaveTheirFrameEmptyAndTheMovieSilent) {
    dir.Write("data/fmv/damaged.vek", Movie(true));
    ASSERT_EQ(VekhollowMovie::Play("data\\fmv\\damaged.vek", 1, 0), 1);
    std::vector<int> frames;
    for (const Pass& p : passes) {
        if (frames.empty() || frames.back() != p.frame) frames.push_back(p.frame);
        EXPECT_FALSE(p.soundPlaying);
    }
    // The unreadable picture 2 shows as frame 0 in its slot, and the pictures after it keep their
    // times.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The 34 ms tolerance allows two passes.
    EXPECT_NEAR(passes.back().ms - passes.front().ms, 1000, 34);
}
