#include "src/sound.h"

#include "inc/TCamera.h"
#include "inc/TPivot.h"
#include "inc/functions.h"
#include "platform/Automation.h"
#include "platform/Random.h"
#include "platform/Stream.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/resources.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

/// One track decoding on a worker thread. The worker owns a reference too, so a job the game drops (an unload
/// while it decodes) simply finishes and goes; the game never waits for one unless it asks to.
struct DecodeJob {
    std::atomic<bool> done{false};
    platform::SoundPtr result;
};

/// What a music set needs besides SND's own globals: the track that decodes next.
struct TrackSet {
    std::shared_ptr<DecodeJob> pending;
};

TrackSet idleSet, intenseSet;

std::shared_ptr<DecodeJob> StartDecode(const std::string& path) {
    auto job = std::make_shared<DecodeJob>();
    // The file is read here, on the main thread (path lookups keep caches); only the decoding moves off it.
    platform::BankPtr bank = platform::LoadBank(path);
    if (!bank) {
        job->done = true;
        return job;
    }
    std::thread([job, bank] {
        job->result = platform::DecodeSound(bank->bytes.data(), bank->bytes.size(), 0);
        job->done.store(true, std::memory_order_release);
    }).detach();
    return job;
}

/// Chooses the set's next track and starts decoding it; a set of one track keeps the sound it holds.
void PickNext(TrackSet& set, const std::string& prefix, int count, std::vector<platform::SoundPtr>& slots) {
    if (count <= 0 || set.pending) return;
    if (count == 1 && !slots.empty() && slots[0]) return;
    const int n = count > 1 ? platform::Rand(0, count - 1) : 0;
    set.pending = StartDecode(SND::TrackPath(prefix, n));
}

/// Starts the set's next track once it has decoded; false while it is still decoding (the set stays silent for
/// those frames rather than stalling one).
bool StartNext(TrackSet& set, const std::string& prefix, int count, std::vector<platform::SoundPtr>& slots,
               platform::ChannelPtr& channel) {
    if (count <= 0) return false;
    if (SND::PreloadMusic && static_cast<int>(slots.size()) == count) {
        channel = platform::CueSound(slots[static_cast<size_t>(platform::Rand(0, count - 1))]);
        platform::ResumeChannel(channel);
        return channel != nullptr;
    }
    if (slots.empty()) slots.resize(1);
    if (set.pending) {
        if (!set.pending->done.load(std::memory_order_acquire)) return false;
        platform::SoundPtr sound = std::move(set.pending->result);
        set.pending.reset();
        // A track that does not decode is skipped: another is chosen for the next try.
        if (sound) slots[0] = std::move(sound);
    }
    if (!slots[0]) {
        PickNext(set, prefix, count, slots);
        return false;
    }
    channel = platform::CueSound(slots[0]);
    platform::ResumeChannel(channel);
    PickNext(set, prefix, count, slots);
    return true;
}

/// Fills the set's slots: every track at once with PreloadMusic, else the first track to play, decoding.
void LoadSet(TrackSet& set, const std::string& prefix, int count, std::vector<platform::SoundPtr>& slots) {
    set.pending.reset();
    slots.clear();
    if (SND::PreloadMusic) {
        for (int n = 0; n < count; ++n)
            slots.push_back(platform::LoadSound(SND::TrackPath(prefix, n), 0));
        return;
    }
    slots.resize(1);
    PickNext(set, prefix, count, slots);
}

void WaitFor(TrackSet& set) {
    while (set.pending && !set.pending->done.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

void SND::InitStatics() {
    idleSet = {};
    intenseSet = {};
    Mus_Prefix.clear();
    Intense_Prefix.clear();
    MusicCount = 0;
    IntenseCount = 0;
    MusicSound.clear();
    IntenseMusicSound.clear();
    MusicChannel.reset();
    IntenseMusicChannel.reset();
    Multitrack = false;
    Intensive = false;
    IntenseFade = 0;
    IntensiveAmount = 0;
    PreloadMusic = false;
    LoadBeat.reset();
    LoadBeatChannel.reset();
}

std::string SND::TrackPath(const std::string& prefix, int n) {
    return DEFS::STR_MusicDir + prefix + std::to_string(n) + ".ogg";
}

int SND::CountTracks(const std::string& prefix) {
    int n = 0;
    while (platform::FileType(TrackPath(prefix, n)) == 1)
        ++n;
    return n;
}

int SND::LoadMus(uint8_t IsMultitrack) {
    UnloadMusic();
    MusicCount = CountTracks(Mus_Prefix);
    if (MusicCount > 0) LoadSet(idleSet, Mus_Prefix, MusicCount, MusicSound);
    if (IsMultitrack) {
        IntenseCount = CountTracks(Intense_Prefix);
        if (IntenseCount > 0) {
            LoadSet(intenseSet, Intense_Prefix, IntenseCount, IntenseMusicSound);
            Multitrack = true;
        }
    }
    return 0;
}

int SND::UnloadMusic() {
    if (MusicCount > 0) {
        if (MusicChannel) platform::StopChannel(MusicChannel);
        MusicChannel.reset();
        MusicSound.clear();
    }
    if (Multitrack) {
        if (IntenseMusicChannel) platform::StopChannel(IntenseMusicChannel);
        IntenseMusicChannel.reset();
        IntenseMusicSound.clear();
    }
    idleSet.pending.reset();
    intenseSet.pending.reset();
    IntensiveAmount = 0;
    Intensive = false;
    Multitrack = false;
    MusicCount = 0;
    IntenseCount = 0;
    platform::GCCollect();
    return 0;
}

int SND::UpdateSongs() {
    if (MusicCount == 0) return 0;
    if (Multitrack) {
        IntenseFade = LinearAct(IntenseFade, Intensive ? 1.0f : 0.0f, 0.01f);
        if (!platform::ChannelPlaying(MusicChannel))
            StartNext(idleSet, Mus_Prefix, MusicCount, MusicSound, MusicChannel);
        platform::SetChannelVolume(MusicChannel, (1 - IntenseFade) * DEFS::MusicVolume);
        platform::SetChannelVolume(IntenseMusicChannel, IntenseFade * DEFS::MusicVolume);
        if (IntensiveAmount >= IntensiveStart)
            Intensive = true;
        else if (!platform::ChannelPlaying(IntenseMusicChannel))
            Intensive = false;
        if (IntensiveAmount > IntensiveMax) IntensiveAmount = IntensiveMax;
        if (Game::EnableWorld) IntensiveAmount = LinearAct(IntensiveAmount, 0, 0.1f);
        if (!platform::ChannelPlaying(IntenseMusicChannel) && Intensive) {
            if (StartNext(intenseSet, Intense_Prefix, IntenseCount, IntenseMusicSound, IntenseMusicChannel))
                platform::SetChannelVolume(IntenseMusicChannel, IntenseFade * DEFS::MusicVolume);
        }
    } else {
        if (!platform::ChannelPlaying(MusicChannel))
            StartNext(idleSet, Mus_Prefix, MusicCount, MusicSound, MusicChannel);
        platform::SetChannelVolume(MusicChannel, DEFS::MusicVolume);
        IntensiveAmount = 0;
    }
    return 0;
}

void SND::FinishLoading() {
    WaitFor(idleSet);
    WaitFor(intenseSet);
}

bool SND::Loading() {
    auto busy = [](const TrackSet& s) { return s.pending && !s.pending->done.load(std::memory_order_acquire); };
    return busy(idleSet) || busy(intenseSet);
}

platform::ChannelPtr SND::CreateSound(uint8_t TMP_SndID, uint8_t TMP_Loop, float TMP_Volume, float TMP_Speed) {
    platform::ChannelPtr channel = platform::CueSound(StoreSound(TMP_SndID, TMP_Loop));
    platform::SetChannelVolume(channel, TMP_Volume * DEFS::SoundVolume);
    platform::SetChannelRate(channel, TMP_Speed);
    platform::ResumeChannel(channel);
    return channel;
}

// ---- positional sound ----

void T3DSound::InitStatics() { List.clear(); }

float T3DSound::VolumeFromDistance() const {
    if (!Entity || !Entity->exists || !Game::Camera || !Game::Camera->exists) return 0;
    const float d = EntityDistance(Entity, Game::Camera);
    return Distance > d ? Volume * DEFS::SoundVolume * (1 - d / Distance) : 0.0f;
}

namespace {

std::shared_ptr<T3DSound> Start3DSound(const std::shared_ptr<TEntity>& pivot, uint8_t id, uint8_t loop, float volume,
                                       float distance, float speed) {
    auto s = std::make_shared<T3DSound>();
    s->Entity = pivot;
    s->Channel = platform::CueSound(StoreSound(id, loop));
    s->Volume = volume;
    s->Distance = distance;
    s->Speed = speed;
    platform::SetChannelVolume(s->Channel, s->VolumeFromDistance());
    platform::SetChannelRate(s->Channel, speed * FrameRate::host_timescale);
    platform::ResumeChannel(s->Channel);
    T3DSound::List.push_back(s);
    return s;
}

} // namespace

std::shared_ptr<T3DSound> T3DSound::Create3DSound(uint8_t TMP_SndID, uint8_t TMP_Loop, float TMP_X, float TMP_Y,
                                                  float TMP_Z, float TMP_Volume, float TMP_Distance,
                                                  float TMP_Speed) {
    std::shared_ptr<TEntity> pivot = CreatePivot(nullptr);
    PositionEntity(pivot, TMP_X, TMP_Y, TMP_Z, 0);
    return Start3DSound(pivot, TMP_SndID, TMP_Loop, TMP_Volume, TMP_Distance, TMP_Speed);
}

std::shared_ptr<T3DSound> T3DSound::Create3DSoundOn(uint8_t TMP_SndID, uint8_t TMP_Loop,
                                                    const std::shared_ptr<TEntity>& TMP_Parent, float TMP_Volume,
                                                    float TMP_Distance, float TMP_Speed) {
    return Start3DSound(CreatePivot(TMP_Parent), TMP_SndID, TMP_Loop, TMP_Volume, TMP_Distance, TMP_Speed);
}

std::shared_ptr<T3DSound> T3DSound::Create3DVoice(uint8_t TMP_SndID, uint8_t TMP_Loop,
                                                  const std::shared_ptr<TEntity>& TMP_Parent, float TMP_Volume,
                                                  float TMP_Distance, float TMP_Speed) {
    std::shared_ptr<T3DSound> s = Create3DSoundOn(TMP_SndID, TMP_Loop, TMP_Parent, TMP_Volume, TMP_Distance, TMP_Speed);
    if (Game::Camera && Game::Camera->exists && s->Distance > EntityDistance(s->Entity, Game::Camera)) {
        Game::SubtitleFade = 0;
        Game::SubtitleText = "Oof!";
    }
    return nullptr;
}

int T3DSound::Update3DSounds() {
    for (auto it = List.begin(); it != List.end();) {
        T3DSound& s = **it;
        // A pivot freed with its parent is gone already: the sound stops, and nothing frees the pivot again.
        const bool orphaned = !s.Entity || !s.Entity->exists;
        if (!orphaned) {
            platform::SetChannelVolume(s.Channel, s.VolumeFromDistance());
            const bool ears = Game::LeftEar && Game::LeftEar->exists && Game::RightEar && Game::RightEar->exists;
            if (ears) {
                const float DistanceL = EntityDistance(s.Entity, Game::LeftEar);
                const float DistanceR = EntityDistance(s.Entity, Game::RightEar);
                const float DistanceLR = EntityDistance(Game::LeftEar, Game::RightEar);
                // Ears in one place have no side to tell: the sound stays centred.
                platform::SetChannelPan(s.Channel, DistanceLR > 0 ? (DistanceL - DistanceR) / DistanceLR : 0.0f);
            }
            platform::SetChannelRate(s.Channel, s.Speed * FrameRate::host_timescale);
        }
        if (orphaned || !platform::ChannelPlaying(s.Channel)) {
            platform::StopChannel(s.Channel);
            if (!orphaned) FreeEntity(s.Entity);
            s.Entity.reset();
            s.Channel.reset();
            s.Volume = 0;
            s.Distance = 0;
            it = List.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}
