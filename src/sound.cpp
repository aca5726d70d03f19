/*
 * Plays background music from numbered track files, cross-fading an intense set over an idle set
 * as a shared intensity counter rises, and plays plain and positional sounds. LoadMus counts each
 * prefix's track files, loads a random track (or every track when PreloadMusic is set) and cues
 * it. UpdateSongs, called every frame, starts another track whenever a channel is not playing and
 * moves IntenseFade between the two sets. Positional sounds ride on a pivot and live in
 * T3DSound::List; Update3DSounds sets their volume, pan and rate each frame and drops those that
 * stopped or lost their entity. All state is static, and InitStatics returns it to its defaults.
 */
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

namespace {

/// Loads track n of a set and cues it (paused) on a new channel.
void CueTrack(const std::string& prefix, int n, std::vector<platform::SoundPtr>& slots, platform::ChannelPtr& channel) {
    // assign(1, ...) drops every sound the slots held, so a set that is not preloaded never holds
    // more than one track.
    slots.assign(1, platform::LoadSound(SND::TrackPath(prefix, n), 0));
    // The channel is only cued here; StartNext resumes the channels it cues.
    channel = platform::CueSound(slots[0]);
}

/// Fills the set's slots and cues a randomly chosen track: every track with PreloadMusic, else just that one.
void LoadSet(const std::string& prefix, int count, std::vector<platform::SoundPtr>& slots,
             platform::ChannelPtr& channel) {
    if (SND::PreloadMusic) {
        slots.clear();
        for (int n = 0; n < count; ++n)
            slots.push_back(platform::LoadSound(SND::TrackPath(prefix, n), 0));
        // count is positive here, because LoadMus calls this only after CountTracks found at least
        // one track.
        channel = platform::CueSound(slots[static_cast<size_t>(platform::Rand(0, count - 1))]);
        return;
    }
    CueTrack(prefix, platform::Rand(0, count - 1), slots, channel);
}

/// Picks the set's next track and starts it. A set of one track keeps the sound it holds; a track that does not
/// load leaves the channel empty, so the next update tries again.
void StartNext(const std::string& prefix, int count, std::vector<platform::SoundPtr>& slots,
               platform::ChannelPtr& channel) {
    if (count <= 0) return;
    // The cached sounds are used only when the whole set is loaded; a slot count that differs from
    // count falls through and loads from disk.
    if (SND::PreloadMusic && static_cast<int>(slots.size()) == count) {
        channel = platform::CueSound(slots[static_cast<size_t>(platform::Rand(0, count - 1))]);
    } else if (count > 1 || slots.empty()) {
        // With several tracks a fresh random one is loaded over the single slot; a one-track set
        // with no sound yet loads track 0.
        CueTrack(prefix, count > 1 ? platform::Rand(0, count - 1) : 0, slots, channel);
    } else {
        // A one-track set replays the sound it already holds without reading the file again.
        channel = platform::CueSound(slots[0]);
    }
    platform::ResumeChannel(channel);
}

} // namespace

// Unlike UnloadMusic, this drops the sounds and channels without calling StopChannel on them.
void SND::InitStatics() {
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
    // Example: prefix "Calm" and n 2 give STR_MusicDir followed by "Calm2.ogg".
    return DEFS::STR_MusicDir + prefix + std::to_string(n) + ".ogg";
}

int SND::CountTracks(const std::string& prefix) {
    int n = 0;
    // Counting stops at the first number whose path is not reported as type 1, so a gap ends the
    // set: files 0, 1 and 3 give a count of 2.
    while (platform::FileType(TrackPath(prefix, n)) == 1)
        ++n;
    return n;
}

int SND::LoadMus(uint8_t IsMultitrack) {
    // Unloading first clears Multitrack and both counts, so afterwards Multitrack is true only
    // when the intense set was found.
    UnloadMusic();
    MusicCount = CountTracks(Mus_Prefix);
    if (MusicCount > 0) LoadSet(Mus_Prefix, MusicCount, MusicSound, MusicChannel);
    // With no intense tracks Multitrack stays false and UpdateSongs plays the idle set alone.
    if (IsMultitrack) {
        IntenseCount = CountTracks(Intense_Prefix);
        if (IntenseCount > 0) {
            LoadSet(Intense_Prefix, IntenseCount, IntenseMusicSound, IntenseMusicChannel);
            Multitrack = true;
        }
    }
    return 0;
}

int SND::UnloadMusic() {
    // What gets stopped is decided by MusicCount and Multitrack, so they must still describe the
    // loaded sets when this runs.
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
    IntensiveAmount = 0;
    Intensive = false;
    Multitrack = false;
    MusicCount = 0;
    IntenseCount = 0;
    // Collection runs after the sound handles are released.
    platform::GCCollect();
    return 0;
}

int SND::UpdateSongs() {
    // With no music loaded nothing happens, and IntensiveAmount is left as it is.
    if (MusicCount == 0) return 0;
    if (Multitrack) {
        // LinearAct pulls IntenseFade toward 1 while Intensive and toward 0 otherwise, with 0.01
        // as its rate argument.
        IntenseFade = LinearAct(IntenseFade, Intensive ? 1.0f : 0.0f, 0.01f);
        if (!platform::ChannelPlaying(MusicChannel)) StartNext(Mus_Prefix, MusicCount, MusicSound, MusicChannel);
        // The two volumes always add up to MusicVolume: a fade of 0.25 gives the idle set 0.75 of
        // it and the intense set 0.25.
        platform::SetChannelVolume(MusicChannel, (1 - IntenseFade) * DEFS::MusicVolume);
        platform::SetChannelVolume(IntenseMusicChannel, IntenseFade * DEFS::MusicVolume);
        // Intensive switches on at 1000 but switches off only once the amount is below that and
        // the intense channel is not playing, so a running intense track is not cut off.
        if (IntensiveAmount >= IntensiveStart)
            Intensive = true;
        else if (!platform::ChannelPlaying(IntenseMusicChannel))
            Intensive = false;
        // The cap keeps the amount at most 400 above the start threshold, which bounds how long it
        // takes to decay.
        if (IntensiveAmount > IntensiveMax) IntensiveAmount = IntensiveMax;
        // The decay runs only while Game::EnableWorld is set, so with the world off the amount
        // holds.
        if (Game::EnableWorld) IntensiveAmount = LinearAct(IntensiveAmount, 0, 0.1f);
        if (!platform::ChannelPlaying(IntenseMusicChannel) && Intensive) {
            StartNext(Intense_Prefix, IntenseCount, IntenseMusicSound, IntenseMusicChannel);
            // Started at the fade's volume, not at full volume until the next update sets it.
            platform::SetChannelVolume(IntenseMusicChannel, IntenseFade * DEFS::MusicVolume);
        }
    } else {
        // Without an intense set only the idle channel is restarted and kept at full music volume.
        if (!platform::ChannelPlaying(MusicChannel)) StartNext(Mus_Prefix, MusicCount, MusicSound, MusicChannel);
        platform::SetChannelVolume(MusicChannel, DEFS::MusicVolume);
        IntensiveAmount = 0;
    }
    return 0;
}

// The speed goes to the channel rate unscaled, unlike positional sounds, which multiply it by
// host_timescale.
platform::ChannelPtr SND::CreateSound(uint8_t TMP_SndID, uint8_t TMP_Loop, float TMP_Volume, float TMP_Speed) {
    platform::ChannelPtr channel = platform::CueSound(StoreSound(TMP_SndID, TMP_Loop));
    platform::SetChannelVolume(channel, TMP_Volume * DEFS::SoundVolume);
    platform::SetChannelRate(channel, TMP_Speed);
    platform::ResumeChannel(channel);
    return channel;
}

// ---- positional sound ----

void T3DSound::InitStatics() {
    List.clear();
}

float T3DSound::VolumeFromDistance() const {
    // A missing or no longer existing entity or camera gives silence.
    if (!Entity || !Entity->exists || !Game::Camera || !Game::Camera->exists) return 0;
    const float d = EntityDistance(Entity, Game::Camera);
    // Linear falloff: with Distance 100 and the camera 25 away the volume is Volume times
    // SoundVolume times 0.75; at Distance or beyond it is 0.
    return Distance > d ? Volume * DEFS::SoundVolume * (1 - d / Distance) : 0.0f;
}

namespace {

// The pivot passed in becomes the sound's own: Update3DSounds frees it when the sound stops.
std::shared_ptr<T3DSound> Start3DSound(const std::shared_ptr<TEntity>& pivot, uint8_t id, uint8_t loop, float volume,
                                       float distance, float speed) {
    auto s = std::make_shared<T3DSound>();
    s->Entity = pivot;
    s->Channel = platform::CueSound(StoreSound(id, loop));
    s->Volume = volume;
    s->Distance = distance;
    s->Speed = speed;
    // Volume is set before the channel resumes, so the sound is never heard at the wrong level.
    platform::SetChannelVolume(s->Channel, s->VolumeFromDistance());
    platform::SetChannelRate(s->Channel, speed * FrameRate::host_timescale);
    platform::ResumeChannel(s->Channel);
    // List keeps the sound alive and updated whether or not the caller keeps the returned pointer.
    T3DSound::List.push_back(s);
    return s;
}

} // namespace

std::shared_ptr<T3DSound> T3DSound::Create3DSound(uint8_t TMP_SndID, uint8_t TMP_Loop, float TMP_X, float TMP_Y,
                                                  float TMP_Z, float TMP_Volume, float TMP_Distance, float TMP_Speed) {
    // A pivot with no parent, so the sound stays at this point.
    std::shared_ptr<TEntity> pivot = CreatePivot(nullptr);
    PositionEntity(pivot, TMP_X, TMP_Y, TMP_Z, 0);
    return Start3DSound(pivot, TMP_SndID, TMP_Loop, TMP_Volume, TMP_Distance, TMP_Speed);
}

std::shared_ptr<T3DSound> T3DSound::Create3DSoundOn(uint8_t TMP_SndID, uint8_t TMP_Loop,
                                                    const std::shared_ptr<TEntity>& TMP_Parent, float TMP_Volume,
                                                    float TMP_Distance, float TMP_Speed) {
    // The pivot is a child of TMP_Parent, so the sound moves with it.
    return Start3DSound(CreatePivot(TMP_Parent), TMP_SndID, TMP_Loop, TMP_Volume, TMP_Distance, TMP_Speed);
}

std::shared_ptr<T3DSound> T3DSound::Create3DVoice(uint8_t TMP_SndID, uint8_t TMP_Loop,
                                                  const std::shared_ptr<TEntity>& TMP_Parent, float TMP_Volume,
                                                  float TMP_Distance, float TMP_Speed) {
    std::shared_ptr<T3DSound> s = Create3DSoundOn(TMP_SndID, TMP_Loop, TMP_Parent, TMP_Volume, TMP_Distance, TMP_Speed);
    // The subtitle is shown only when the camera is within the sound's reach; its text is "Oof!"
    // whatever TMP_SndID is.
    if (Game::Camera && Game::Camera->exists && s->Distance > EntityDistance(s->Entity, Game::Camera)) {
        Game::SubtitleFade = 0;
        Game::SubtitleText = "Oof!";
    }
    // Null is returned, but the voice stays in List and keeps playing.
    return nullptr;
}

int T3DSound::Update3DSounds() {
    // erase returns the following element, so the loop advances only in the branch that keeps the
    // sound.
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
            // The rate is set again every update, so a change of host_timescale reaches sounds
            // already playing.
            platform::SetChannelRate(s.Channel, s.Speed * FrameRate::host_timescale);
        }
        if (orphaned || !platform::ChannelPlaying(s.Channel)) {
            platform::StopChannel(s.Channel);
            if (!orphaned) FreeEntity(s.Entity);
            s.Entity.reset();
            s.Channel.reset();
            s.Volume = 0;
            s.Distance = 0;
            // The fields are cleared before erasing, so any caller still holding the pointer sees
            // an emptied sound.
            it = List.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}
