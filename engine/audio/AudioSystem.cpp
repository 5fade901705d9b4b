/*
 * Plays a world's AudioSource components through OpenAL. Open settles on a device and context, and
 * without them the system stays in place but silent. LateFrame places the listener, brings the
 * OpenAL source of every registered component in line with its playback flags and settings, then
 * mixes the loopback output. One-shots skip those flags and go straight to a fixed pool of voices.
 * Both routes share one buffer per clip, and both need this world's context current, which
 * UpdateSource and BufferFor leave to their callers.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

constexpr int kOneShotVoices = 16;

ALCdevice* Dev(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* Ctx(void* c) {
    return static_cast<ALCcontext*>(c);
}

// Our space is left-handed (+Z forward); OpenAL's is right-handed (-Z forward).
void ToAl(const Vector3& v, ALfloat out[3]) {
    // Flips the handedness by negating Z: (1, 2, 3) becomes (1, 2, -3). It serves positions and
    // directions alike.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

}  // namespace

// The result of Open is not needed: after a failure `context_` is null, and playback, queries and
// LateFrame return early on that.
AudioSystem::AudioSystem(World& world, const AudioOptions& options)
    : world_(world), mixer_(AudioMixer::Of(world)), loopbackRate_(options.loopbackRate) {
    Open(options);
}

// Tries the default device, then a loopback device that the system renders itself, then OpenAL
// Soft's "No Output" device. Forcing null output skips the first of these and the warning about
// it.
bool AudioSystem::Open(const AudioOptions& options) {
    std::string reason = "skipped";
    if (!options.forceNullOutput) {
        if (ALCdevice* d = alcOpenDevice(nullptr)) {
            device_ = d;
            output_ = AudioOutput::Device;
        } else {
            reason = "the default sound device did not open";
        }
    }
    if (!device_ && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        if (ALCdevice* d = open ? open(nullptr) : nullptr) {
            device_ = d;
            output_ = AudioOutput::Loopback;
            renderSamples_ = reinterpret_cast<void*>(alcGetProcAddress(d, "alcRenderSamplesSOFT"));
        }
    }
    if (!device_) {
        if (ALCdevice* d = alcOpenDevice("No Output")) {
            device_ = d;
            output_ = AudioOutput::NullOutput;
        }
    }
    if (!device_) {
        output_ = AudioOutput::None;
        world_.Logger().Warningf("No sound device and no OpenAL null output ({}); the game runs silent",
                                 reason);
        return false;
    }
    if (output_ != AudioOutput::Device && !options.forceNullOutput)
        world_.Logger().Warningf("No sound device ({}); sound plays on OpenAL Soft's null output", reason);
    // A loopback device has no hardware format to take over, so the context must be told channels,
    // sample type and rate. The stereo choice matches the two samples per frame reserved in
    // RenderLoopback; the 0 ends the list.
    ALCint loopAttrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_SHORT_SOFT,
                          ALC_FREQUENCY,
                          loopbackRate_,
                          0};
    context_ = alcCreateContext(Dev(device_), output_ == AudioOutput::Loopback ? loopAttrs : nullptr);
    if (!context_) {
        world_.Logger().Warning("The sound device refused a context; the game runs silent");
        alcCloseDevice(Dev(device_));
        device_ = nullptr;
        output_ = AudioOutput::None;
        return false;
    }
    const ALCchar* name = alcGetString(Dev(device_), ALC_DEVICE_SPECIFIER);
    deviceName_ = name ? name : "";
    MakeCurrent();
    // Gain falls in a straight line from the reference distance to the maximum and stays there:
    // with 1 and 25, a source 13 units away plays at half gain.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    oneShots_.resize(kOneShotVoices);
    alGenSources(kOneShotVoices, oneShots_.data());
    // Without voices one-shots are dropped, while ordinary sources still play.
    if (alGetError() != AL_NO_ERROR) oneShots_.clear();
    return true;
}

// The order matters: the world stops calling first, sources go before the buffers attached to
// them, which OpenAL would otherwise refuse to delete, and the context is released before it is
// destroyed and its device closed.
AudioSystem::~AudioSystem() {
    world_.RemoveSystem(this);
    if (!context_) return;
    MakeCurrent();
    for (auto& ref : sources_)
        if (ref) ReleaseSource(*ref);
    if (!oneShots_.empty()) alDeleteSources(ALsizei(oneShots_.size()), oneShots_.data());
    for (auto& [clip, buffer] : buffers_)
        alDeleteBuffers(1, &buffer.name);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
    alcCloseDevice(Dev(device_));
}

void AudioSystem::MakeCurrent() const {
    // Each world has its own context; whichever world ran last left its own current.
    if (context_ && alcGetCurrentContext() != Ctx(context_)) alcMakeContextCurrent(Ctx(context_));
}

// Returns 0, OpenAL's "no buffer", for a null or empty clip or a failed upload. Failures are not
// cached, so the next play tries again. The context must be current.
std::uint32_t AudioSystem::BufferFor(const AudioClipPtr& clip) {
    if (!clip || clip->Frames() == 0) return 0;
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) return it->second.name;
    // Nobody hears anything but a real device: there a clip not yet made plays as silence of its
    // length (sources start and end as they would), and a headless machine never synthesises a
    // note of its music.
    std::vector<std::int16_t> silence;
    if (output_ != AudioOutput::Device && !clip->Made()) silence.assign(clip->Frames(), 0);
    // Frames() is above 0 here, so an empty `silence` can only mean that the real samples are
    // wanted; Samples() then makes them if needed.
    const std::vector<std::int16_t>& samples = silence.empty() ? clip->Samples() : silence;
    ALuint b = 0;
    alGenBuffers(1, &b);
    // The size is in bytes: 22050 mono samples are 44100 bytes, one second at 22050 Hz.
    alBufferData(b, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * sizeof(std::int16_t)),
                 clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        return 0;
    }
    buffers_[clip.get()] = Buffer{clip, b};
    return b;
}

// Adding a source twice has no effect, so it is not updated twice in a frame.
void AudioSystem::Add(AudioSource* source) {
    for (auto& r : sources_)
        if (r.Get() == source) return;
    sources_.push_back(Ref<AudioSource>(source));
}

// Stops the sound but leaves the OpenAL source in the component's state; ReleaseSource is what
// deletes it. Dead references are swept out in the same pass.
void AudioSystem::Remove(AudioSource* source) {
    if (context_ && source->PlaybackState().source) {
        MakeCurrent();
        alSourceStop(source->PlaybackState().source);
    }
    std::erase_if(sources_, [source](const Ref<AudioSource>& r) { return !r || r.Get() == source; });
}

void AudioSystem::ReleaseSource(AudioSource& s) {
    auto& st = s.PlaybackState();
    if (context_ && st.source) {
        MakeCurrent();
        alSourceStop(st.source);
        alDeleteSources(1, &st.source);
    }
    // Clearing the name makes a second release harmless and lets UpdateSource generate a new
    // source later.
    st.source = 0;
}

void AudioSystem::SetListener(AudioListener* listener) {
    listener_.Reset(listener);
}
void AudioSystem::ClearListener(AudioListener* listener) {
    // Clears only its own entry, so a listener going away late does not remove the one that
    // replaced it.
    if (listener_.Get() == listener) listener_.Reset();
}

// A paused source counts as playing. A source that has no OpenAL source yet reports false, even if
// a start is already waiting for UpdateSource.
bool AudioSystem::SourcePlaying(const AudioSource& source) const {
    if (!context_ || !source.PlaybackState().source) return false;
    MakeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(source.PlaybackState().source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

float AudioSystem::SourceTime(const AudioSource& source) const {
    if (!context_ || !source.PlaybackState().source) return 0.f;
    MakeCurrent();
    ALfloat t = 0.f;
    alGetSourcef(source.PlaybackState().source, AL_SEC_OFFSET, &t);
    return t;
}

// Volume, pitch, group and position are read once, when the shot is fired; later changes to the
// component do not reach it.
void AudioSystem::PlayOneShot(AudioSource& from, const AudioClipPtr& clip, float volumeScale) {
    if (!context_ || oneShots_.empty()) return;
    MakeCurrent();
    ALuint b = BufferFor(clip);
    if (!b) return;
    // A free voice, else the one used longest ago.
    ALuint voice = 0;
    for (size_t i = 0; i < oneShots_.size() && !voice; ++i) {
        ALint state = AL_STOPPED;
        alGetSourcei(oneShots_[i], AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) voice = oneShots_[i];
    }
    if (!voice) {
        // With all voices busy, slots are taken in turn, wrapping by the remainder: with 16
        // voices, a counter of 17 picks slot 1. The shot playing there is cut off.
        voice = oneShots_[nextOneShot_ % oneShots_.size()];
        ++nextOneShot_;
    }
    // OpenAL refuses to change the buffer of a playing source, so the voice is stopped first.
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, ALint(b));
    float gain = from._mute ? 0.f
                            : from._volume * volumeScale *
                                  mixer_.GroupGain(AudioMixer::GroupByName(from._outputGroup));
    // Volume 0.8 at scale 2 in a group at full gain gives 1.6, which is held at 1.
    alSourcef(voice, AL_GAIN, std::clamp(gain, 0.f, 1.f));
    alSourcef(voice, AL_PITCH, std::clamp(from._pitch, 0.5f, 2.f));
    alSourcei(voice, AL_LOOPING, AL_FALSE);
    bool spatial = from._spatialBlend >= 0.5f;
    // A 2D sound is placed relative to the listener at zero distance, so it neither pans nor
    // fades. The blend acts as a switch at 0.5, not as a mix.
    alSourcei(voice, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
    ALfloat pos[3] = {0.f, 0.f, 0.f};
    if (spatial) ToAl(from.GetTransform().Position(), pos);
    alSourcefv(voice, AL_POSITION, pos);
    alSourcef(voice, AL_REFERENCE_DISTANCE, std::max(0.01f, from._minDistance));
    // Keeps the maximum from falling below the minimum when the two fields are set the wrong way
    // round.
    alSourcef(voice, AL_MAX_DISTANCE, std::max(from._minDistance, from._maxDistance));
    alSourcePlay(voice);
}

// Expects the context to be current. Unlike one-shots, the settings are sent again on each call,
// so volume, pitch and movement follow the component while it plays.
void AudioSystem::UpdateSource(AudioSource& s) {
    auto& st = s.PlaybackState();
    // Handled before `restart`, so when both flags are set the old sound ends and the clip still
    // starts.
    if (st.stop) {
        if (st.source) alSourceStop(st.source);
        st.stop = false;
    }
    if (!st.playing && !st.source) return;
    if (!st.source) {
        alGenSources(1, &st.source);
        if (alGetError() != AL_NO_ERROR) {
            // `playing` stays true, so the next frame tries again to get a source.
            st.source = 0;
            return;
        }
    }
    float gain = s._mute ? 0.f : s._volume * mixer_.GroupGain(AudioMixer::GroupByName(s._outputGroup));
    alSourcef(st.source, AL_GAIN, std::clamp(gain, 0.f, 1.f));
    alSourcef(st.source, AL_PITCH, std::clamp(s._pitch, 0.5f, 2.f));
    alSourcei(st.source, AL_LOOPING, s._loop ? AL_TRUE : AL_FALSE);
    bool spatial = s._spatialBlend >= 0.5f;
    alSourcei(st.source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
    ALfloat pos[3] = {0.f, 0.f, 0.f};
    if (spatial) ToAl(s.GetTransform().Position(), pos);
    alSourcefv(st.source, AL_POSITION, pos);
    alSourcef(st.source, AL_REFERENCE_DISTANCE, std::max(0.01f, s._minDistance));
    alSourcef(st.source, AL_MAX_DISTANCE, std::max(s._minDistance, s._maxDistance));
    if (st.restart) {
        st.restart = false;
        alSourceStop(st.source);
        ALuint b = BufferFor(s._clip);
        // With no usable buffer this detaches the old one, and the component is marked as no
        // longer playing.
        alSourcei(st.source, AL_BUFFER, ALint(b));
        if (b)
            alSourcePlay(st.source);
        else
            st.playing = false;
    }
    // Read after the restart, so a clip started just now is not taken for one that has ended. A
    // clip that ran out shows up as stopped, which is how `playing` gets cleared.
    ALint state = AL_STOPPED;
    alGetSourcei(st.source, AL_SOURCE_STATE, &state);
    if (st.paused && state == AL_PLAYING) alSourcePause(st.source);
    if (!st.paused && state == AL_PAUSED) alSourcePlay(st.source);
    if (state == AL_STOPPED && !st.restart) st.playing = false;
}

void AudioSystem::RenderLoopback(float seconds) {
    if (output_ != AudioOutput::Loopback || !renderSamples_) return;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples_);
    // Mix exactly as much as the world's clock advanced, so sounds end on time in tests.
    loopbackDebt_ += double(std::max(0.f, seconds)) * loopbackRate_;
    auto frames = static_cast<long long>(loopbackDebt_);
    // The fraction is carried over: at 48000 Hz, 0.0167 s is 801.6 frames, so 801 are mixed now,
    // and the same step next time makes 802.2 and mixes 802.
    loopbackDebt_ -= double(frames);
    constexpr long long kChunk = 2048;
    scratch_.resize(size_t(kChunk) * 2);
    // Works in pieces that fit the scratch buffer: 5000 frames become 2048, 2048 and 904. Each
    // piece overwrites the last, since rendering serves to move the sources forward.
    while (frames > 0) {
        long long n = std::min(frames, kChunk);
        render(Dev(device_), scratch_.data(), ALCsizei(n));
        frames -= n;
        mixedSeconds_ += double(n) / loopbackRate_;
    }
}

void AudioSystem::LateFrame(World& world) {
    if (!context_) return;
    MakeCurrent();
    // The listener: the enabled AudioListener's object, else the origin looking down +Z.
    Vector3 lp{0.f}, fwd = Forward(), up = Up();
    if (AudioListener* l = listener_.Get(); l && l->IsActiveAndEnabled()) {
        lp = l->GetTransform().Position();
        fwd = l->GetTransform().Forward();
        up = l->GetTransform().Up();
    }
    ALfloat p[3], o[6];
    ToAl(lp, p);
    // OpenAL takes the orientation as six numbers, the forward vector followed by up.
    ToAl(fwd, o);
    ToAl(up, o + 3);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, o);
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
    // Iterates over a copy so that a change to `sources_` during the loop cannot invalidate it;
    // each reference is tested again before use.
    auto copy = sources_;
    for (auto& ref : copy)
        if (ref) UpdateSource(*ref);
    // Comes last so that sources started above are part of this frame's mix. Unscaled time keeps
    // sound at normal speed when game time is slowed or stopped.
    RenderLoopback(world.Time().UnscaledDeltaTime());
}

// A second call returns the existing system and ignores its `options`.
AudioSystem& InstallAudio(World& world, const AudioOptions& options) {
    if (AudioSystem* existing = world.Registry().Get<AudioSystem>()) return *existing;
    RegisterAudioTypes(world);
    ClipLibrary& clips = ClipLibrary::Of(world);
    // One known clip stands for the whole set: if it is present, the library is taken as filled
    // and nothing is replaced.
    if (!clips.Find(clips::kOpenTask)) SynthesizeGameClips(clips);
    auto& system = world.Registry().Adopt(std::make_unique<AudioSystem>(world, options));
    world.AddSystem(&system);
    // Picks up sources that were in the world before the system existed.
    for (AudioSource* s : world.FindObjectsOfType<AudioSource>())
        system.Add(s);
    return system;
}

}  // namespace engine
