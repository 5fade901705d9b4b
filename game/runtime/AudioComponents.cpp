/*
 * Plays sounds for three kinds of trigger: a call with a clip number, a rise in a particle count
 * and an animation event. Each component keeps a reference to its audio source and stays silent
 * when there is none. The registration function ties fields and methods to their names, and the
 * codec at the end reads and writes the footstep clips and pitch range as JSON.
 */
#include "game/runtime/AudioComponents.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/Effects.h"

namespace game {

// The source is looked up once here; SetPitch and PlayAudio do nothing while the reference is
// empty.
void AudioPlayer::Awake() {
    _audio.Reset(GetComponent<engine::AudioSource>());
}

void AudioPlayer::SetPitch(float pitch) {
    if (auto* source = _audio.Get()) source->SetPitch(pitch);
}

void AudioPlayer::PlayAudio(int id) {
    const float now = static_cast<float>(GetWorld().Time().TimeSinceLevelLoad());
    // With a cooldown of 0.5, a play at 10 seconds blocks a call at 10.25 but not one at 10.5.
    if (now - _lastPlayed < _cooldown) return;
    if (id < 0 || id >= static_cast<int>(_clips.size())) return;
    engine::AudioSource* source = _audio.Get();
    if (!source) return;
    source->SetClip(_clips[static_cast<size_t>(id)]);
    source->Play();
    // Set only after a real play, so a bad id or a missing source does not start the cooldown.
    _lastPlayed = now;
}

void ParticleSound::Start() {
    _parentParticleSystem.Reset(GetComponent<engine::ParticleSystem>());
    if (!_parentParticleSystem) GetWorld().Logger().Error("Missing ParticleSystem!");
    if (auto* source = sound.Get()) source->SetClip(BornSound);
}

void ParticleSound::Update() {
    engine::ParticleSystem* particles = _parentParticleSystem.Get();
    if (!particles) return;
    const int count = static_cast<int>(particles->Particles().size());
    // A birth is noticed as a rise in the live count since the last update: 5 to 8 plays once, 8
    // to 6 is silent.
    if (count > _currentNumberOfParticles)
        if (auto* source = sound.Get()) source->Play();
    // Stored on falls too, so a rise from 6 to 7 after a drop from 8 is heard.
    _currentNumberOfParticles = count;
}

// Looks for the animator on each enable and subscribes to it. The handler captures this object, so
// OnDisable has to remove it.
void AnimatorFootsteps::OnEnable() {
    animator_.Reset(GetComponentInChildren<engine::Animator>(true));
    if (engine::Animator* a = animator_.Get())
        subscription_ = a->onAnimationEvent.Add([this](const std::string& name) {
            if (name == engine::Animator::kFootstepEvent) Footstep();
        });
}

void AnimatorFootsteps::OnDisable() {
    if (engine::Animator* a = animator_.Get()) a->onAnimationEvent.Remove(subscription_);
    subscription_ = 0;
}

void AnimatorFootsteps::Footstep() {
    engine::AudioSource* source = _footstepsAudio.Get();
    // An empty clip list must stop here, as there would be no valid index to draw below.
    if (!source || !source->Enabled() || _surfaceEffect.clips.empty()) return;
    auto& random = GetWorld().Random();
    const auto& clip =
        _surfaceEffect
            .clips[static_cast<size_t>(random.Range(0, static_cast<int>(_surfaceEffect.clips.size())))];
    source->SetClip(clip);
    source->SetPitch(random.Range(_surfaceEffect.minPitch, _surfaceEffect.maxPitch));
    source->Play();
}

void RegisterAudioComponents(engine::World& world) {
    auto& types = world.Types();
    types.Register<AudioPlayer>("AudioPlayer")
        .Field("_clips", &AudioPlayer::_clips)
        .Field("_cooldown", &AudioPlayer::_cooldown)
        .Method("SetPitch", &AudioPlayer::SetPitch)
        .Method("PlayAudio", &AudioPlayer::PlayAudio);
    types.Register<ParticleSound>("ParticleSound")
        .Field("sound", &ParticleSound::sound)
        .Field("BornSound", &ParticleSound::BornSound);
    types.Register<AnimatorFootsteps>("AnimatorFootsteps")
        .Field("_footstepsAudio", &AnimatorFootsteps::_footstepsAudio)
        .Field("_surfaceEffect", &AnimatorFootsteps::_surfaceEffect)
        .Method("Footstep", &AnimatorFootsteps::Footstep);
}

}  // namespace game

namespace engine {
void FieldCodec<game::SurfaceEffect>::Read(const Json& j, game::SurfaceEffect& value, LoadContext& ctx) {
    if (!j.is_object())
        throw std::invalid_argument("a surface effect is {\"clips\": [...], \"minPitch\", \"maxPitch\"}");
    // Missing clips read as an empty list, which leaves Footstep silent; missing pitches fall back
    // to the same 0.9 and 1.1 as the struct's defaults.
    FieldCodec<std::vector<AudioClipPtr>>::Read(j.value("clips", Json::array()), value.clips, ctx);
    value.minPitch = j.value("minPitch", 0.9f);
    value.maxPitch = j.value("maxPitch", 1.1f);
}
Json FieldCodec<game::SurfaceEffect>::Write(const game::SurfaceEffect& value) {
    return {{"clips", FieldCodec<std::vector<AudioClipPtr>>::Write(value.clips)},
            {"minPitch", value.minPitch},
            {"maxPitch", value.maxPitch}};
}
}  // namespace engine
