// Small sound components of the scenes: numbered clips played with a cooldown, a sound each time
// a particle effect emits, and footsteps that the walk animation asks for.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace engine {
class Animator;
class AudioSource;
class ParticleSystem;
class World;
}  // namespace engine

namespace game {

class AudioPlayer : public engine::Component {
public:
    std::vector<engine::AudioClipPtr> _clips;
    float _cooldown = 0.5f;
    // Seconds since the scene was loaded at the last play; 0 at first, so calls in the first
    // `_cooldown` seconds of a scene are ignored.
    float _lastPlayed = 0.f;

    void Awake() override;
    void SetPitch(float pitch);
    void PlayAudio(int id);

private:
    engine::Ref<engine::AudioSource> _audio;
};

class ParticleSound : public engine::Component {
public:
    engine::Ref<engine::AudioSource> sound;
    engine::AudioClipPtr BornSound;

    void Start() override;
    // One play per frame at most, however many particles were born in it.
    void Update() override;

private:
    engine::Ref<engine::ParticleSystem> _parentParticleSystem;
    int _currentNumberOfParticles = 0;
};

// The clips of one kind of floor and the pitch range footsteps on it take.
struct SurfaceEffect {
    std::vector<engine::AudioClipPtr> clips;
    float minPitch = 0.9f;
    float maxPitch = 1.1f;
};

class AnimatorFootsteps : public engine::Component {
public:
    engine::Ref<engine::AudioSource> _footstepsAudio;
    SurfaceEffect _surfaceEffect;

    // Listens to the animator on this object or below for its "Footstep" moments.
    void OnEnable() override;
    void OnDisable() override;
    void Footstep();

private:
    engine::Ref<engine::Animator> animator_;
    engine::SubscriptionId subscription_ = 0;
};

void RegisterAudioComponents(engine::World& world);

}  // namespace game

namespace engine {
// Written as {"clips": [names], "minPitch": 0.9, "maxPitch": 1.1}.
template <>
struct FieldCodec<game::SurfaceEffect> {
    static void Read(const Json& j, game::SurfaceEffect& value, LoadContext& ctx);
    static Json Write(const game::SurfaceEffect& value);
};
}  // namespace engine
