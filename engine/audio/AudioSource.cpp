/*
 * Records what a sound source has been asked to do as flags and timestamps, which the audio system
 * acts on in its late turn. Play and Stop touch no OpenAL state themselves; they leave restart or
 * stop set for AudioSystem::UpdateSource. Queries ask the system once an OpenAL source exists and
 * otherwise work from the world's unscaled clock.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

namespace {
AudioSystem* SystemOf(const Component& c) {
    return c.GetWorld().Registry().Get<AudioSystem>();
}
}  // namespace

void AudioSource::Awake() {
    if (_playOnAwake && _clip) Play();
}

void AudioSource::OnEnable() {
    if (AudioSystem* s = SystemOf(*this)) s->Add(this);
}

void AudioSource::OnDisable() {
    Stop();
    // Remove also silences the OpenAL source. Once off the list, the source gets no more updates,
    // so the stop flag alone would not be acted on.
    if (AudioSystem* s = SystemOf(*this)) s->Remove(this);
}

void AudioSource::OnDestroy() {
    // Disabling keeps the OpenAL source for reuse; it is deleted here.
    if (AudioSystem* s = SystemOf(*this)) s->ReleaseSource(*this);
}

void AudioSource::Play() {
    ++plays_;
    state_.playing = true;
    state_.paused = false;
    state_.restart = true;
    // A pending stop is dropped because the restart does its own stop first.
    state_.stop = false;
    state_.startedAt = GetWorld().Time().UnscaledTime();
}

void AudioSource::Stop() {
    if (!state_.playing && !state_.restart) return;
    state_.playing = false;
    state_.paused = false;
    state_.restart = false;
    state_.stop = true;
}

void AudioSource::Pause() {
    if (!state_.playing || state_.paused) return;
    state_.paused = true;
    state_.pausedAt = GetWorld().Time().UnscaledTime();
}

void AudioSource::UnPause() {
    if (!state_.paused) return;
    state_.paused = false;
    // Moves the start forward by the length of the pause. Started at 10, paused at 12 and resumed
    // at 15 gives a start of 13, so Time continues from 2 seconds at pitch 1.
    state_.startedAt += GetWorld().Time().UnscaledTime() - state_.pausedAt;
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip) return;
    // Counted even when nothing will be heard, so the counters also work in a world without audio
    // or on a disabled source.
    ++oneShots_;
    lastOneShot_ = clip;
    if (AudioSystem* s = SystemOf(*this); s && IsActiveAndEnabled()) s->PlayOneShot(*this, clip, volumeScale);
}

bool AudioSource::IsPlaying() const {
    if (!state_.playing) return false;
    AudioSystem* system = SystemOf(*this);
    if (system && state_.restart) return true;  // the system starts it in this frame's late turn
    if (system && state_.source != 0) return system->SourcePlaying(*this);
    if (state_.paused) return true;
    if (_loop) return true;
    // Pitch scales the elapsed time: a 3-second clip at pitch 1.5 is over after 2 seconds.
    double elapsed = (GetWorld().Time().UnscaledTime() - state_.startedAt) * _pitch;
    return _clip && elapsed < _clip->Length();
}

float AudioSource::Time() const {
    if (!state_.playing) return 0.f;
    // While a restart is pending, the OpenAL offset still belongs to the previous run, so the
    // clock answers instead.
    if (AudioSystem* s = SystemOf(*this); s && state_.source != 0 && !state_.restart)
        return s->SourceTime(*this);
    double now = state_.paused ? state_.pausedAt : GetWorld().Time().UnscaledTime();
    double t = (now - state_.startedAt) * _pitch;
    // Wraps into the loop: 5 seconds into a 2-second clip is 1. The length test avoids fmod by
    // zero, which gives NaN.
    if (_clip && _loop && _clip->Length() > 0.f) t = std::fmod(t, double(_clip->Length()));
    return float(t);
}

void AudioListener::OnEnable() {
    if (AudioSystem* s = SystemOf(*this)) s->SetListener(this);
}
void AudioListener::OnDisable() {
    if (AudioSystem* s = SystemOf(*this)) s->ClearListener(this);
}

void RegisterAudioTypes(World& world) {
    // The fields are bound directly to the members, so values set through them bypass the limits
    // in SetVolume and SetPitch. AudioSystem clamps gain and pitch again before handing them to
    // OpenAL.
    world.Types()
        .Register<AudioSource>("AudioSource")
        .Field("_clip", &AudioSource::_clip)
        .Field("_volume", &AudioSource::_volume)
        .Field("_pitch", &AudioSource::_pitch)
        .Field("_loop", &AudioSource::_loop)
        .Field("_playOnAwake", &AudioSource::_playOnAwake)
        .Field("_mute", &AudioSource::_mute)
        .Field("_spatialBlend", &AudioSource::_spatialBlend)
        .Field("_minDistance", &AudioSource::_minDistance)
        .Field("_maxDistance", &AudioSource::_maxDistance)
        .Field("_outputGroup", &AudioSource::_outputGroup)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("SetPitch", &AudioSource::SetPitch)
        .Method("SetVolume", &AudioSource::SetVolume);
    world.Types().Register<AudioListener>("AudioListener");
}

}  // namespace engine
