// A sound source on a scene object: a clip with volume, pitch and looping, played, stopped or fired
// as one-shots, in 2D or at the object's position in 3D (monster noises), sent to a mixer group.
// It keeps its state as plain data, so it works (silently) in worlds without an audio system; the
// audio system turns it into an OpenAL source. The AudioListener is the ears (usually the camera).
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClipPtr _clip;
    float _volume = 1.f;
    float _pitch = 1.f;
    bool _loop = false;
    bool _playOnAwake = false;
    bool _mute = false;
    float _spatialBlend = 0.f;  // 0: 2D, 1: 3D at the object
    float _minDistance = 1.f;
    float _maxDistance = 25.f;
    std::string _outputGroup = "SFX";  // "Music" or "SFX"

    const AudioClipPtr& Clip() const { return _clip; }
    void SetClip(AudioClipPtr clip) { _clip = std::move(clip); }
    float Volume() const { return _volume; }
    void SetVolume(float v) { _volume = v < 0.f ? 0.f : v; }
    float Pitch() const { return _pitch; }
    void SetPitch(float p) { _pitch = p > 0.01f ? p : 0.01f; }
    bool Loop() const { return _loop; }
    void SetLoop(bool on) { _loop = on; }

    // Starts the clip from the beginning (restarting it when it plays already).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Fires a clip over whatever plays, at volume × scale; it cannot be stopped.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.f);
    bool IsPlaying() const;
    // Seconds into the clip (0 when stopped).
    float Time() const;

    // Counters the tests and the debug window read.
    std::int64_t PlayCount() const { return plays_; }
    std::int64_t OneShotCount() const { return oneShots_; }
    const AudioClipPtr& LastOneShot() const { return lastOneShot_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Playback bookkeeping, advanced by the audio system (or by the clock when there is none).
    struct State {
        bool playing = false;
        bool paused = false;
        double startedAt = 0.0;  // unscaled time of Play
        double pausedAt = 0.0;
        std::uint32_t source = 0;  // OpenAL source name, 0 until the system makes one
        bool restart = false;      // Play asked since the last system turn
        bool stop = false;
    };
    State& PlaybackState() { return state_; }
    const State& PlaybackState() const { return state_; }

private:
    State state_;
    std::int64_t plays_ = 0;
    std::int64_t oneShots_ = 0;
    AudioClipPtr lastOneShot_;
};

class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

// Registers AudioSource (fields as above, the clip by name) and AudioListener.
void RegisterAudioTypes(World& world);

}  // namespace engine
