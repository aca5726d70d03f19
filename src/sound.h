#pragma once
// Background music (an idle set and an intense set that fades in over it while the shooting is heavy), the
// game's plain sounds, and sounds placed in the 3D world.
#include "platform/Sound.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class TEntity;

/// Music and plain, non-positional sounds.
struct SND {
    static inline std::string Mus_Prefix;
    static inline std::string Intense_Prefix;
    static inline int MusicCount = 0;
    static inline int IntenseCount = 0;
    static inline std::vector<platform::SoundPtr> MusicSound;
    static inline std::vector<platform::SoundPtr> IntenseMusicSound;
    static inline platform::ChannelPtr MusicChannel;
    static inline platform::ChannelPtr IntenseMusicChannel;
    static inline bool Multitrack = false;
    static inline bool Intensive = false;
    static inline float IntenseFade = 0;
    static inline float IntensiveAmount = 0;
    static inline bool PreloadMusic = false;
    static inline platform::SoundPtr LoadBeat;
    static inline platform::ChannelPtr LoadBeatChannel;

    static constexpr float IntensiveStart = 1000.0f;
    static constexpr float IntensiveMax = 1400.0f;

    /// Loads the idle set, and the intense set too when IsMultitrack is set: a randomly chosen track of each is
    /// loaded and cued, paused; the next update starts the music.
    static int LoadMus(uint8_t IsMultitrack);
    /// Stops and forgets all music.
    static int UnloadMusic();
    /// The per-frame music update: track changes, cross-fade and the intensity counter.
    static int UpdateSongs();
    /// Plays cached sound TMP_SndID at once (TMP_Loop 1 loops) and returns its channel.
    static platform::ChannelPtr CreateSound(uint8_t TMP_SndID, uint8_t TMP_Loop, float TMP_Volume, float TMP_Speed);

    /// The path of track n of the set with the given prefix.
    static std::string TrackPath(const std::string& prefix, int n);
    /// How many consecutive track files exist from number 0.
    static int CountTracks(const std::string& prefix);

    static void InitStatics();
};

/// A sound placed in the 3D world, at a point or riding on an entity: its volume falls with the distance from
/// the camera, its pan follows the ears.
class T3DSound {
public:
    std::shared_ptr<TEntity> Entity;
    float Volume = 0;
    float Distance = 0;
    float Speed = 0;
    platform::ChannelPtr Channel;

    /// The live positional sounds in creation order.
    static inline std::list<std::shared_ptr<T3DSound>> List;

    /// A sound at a fixed world position.
    static std::shared_ptr<T3DSound> Create3DSound(uint8_t TMP_SndID, uint8_t TMP_Loop, float TMP_X, float TMP_Y,
                                                   float TMP_Z, float TMP_Volume, float TMP_Distance, float TMP_Speed);
    /// A sound at the parent's origin that follows the parent.
    static std::shared_ptr<T3DSound> Create3DSoundOn(uint8_t TMP_SndID, uint8_t TMP_Loop,
                                                     const std::shared_ptr<TEntity>& TMP_Parent, float TMP_Volume,
                                                     float TMP_Distance, float TMP_Speed);
    /// A spoken line on an entity, with its subtitle when the listener is within reach; always Null.
    static std::shared_ptr<T3DSound> Create3DVoice(uint8_t TMP_SndID, uint8_t TMP_Loop,
                                                   const std::shared_ptr<TEntity>& TMP_Parent, float TMP_Volume,
                                                   float TMP_Distance, float TMP_Speed);
    /// Volume, pan and rate of every sound; finished sounds go.
    static int Update3DSounds();

    /// The channel volume for the sound's distance from the camera.
    float VolumeFromDistance() const;

    static void InitStatics();
};
