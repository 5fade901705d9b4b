// Small visual effects: a soft blob shadow under a character (cheap and readable on a phone,
// where real shadow maps cost too much) and simple particle bursts and streams with an emission
// callback that may shape each new particle.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"

namespace engine {

// A dark soft disc on the floor under its object (at the object's height + `_offset`).
class BlobShadow : public Renderer {
public:
    float _radius = 0.55f;
    float _opacity = 0.45f;
    float _offset = 0.02f;

    void Awake() override;
    MeshPtr DrawMesh() const override;
    Vector3 BoundsCenter() const override;
    float BoundsRadius() const override { return _radius; }
    Matrix4 ShadowMatrix() const;
};

struct Particle {
    Vector3 position{0.f};
    Vector3 velocity{0.f};
    Color color{1.f};
    float size = 0.1f;
    float age = 0.f;
    float lifetime = 1.f;
};

class ParticleSystem : public Renderer {
public:
    int _maxParticles = 128;
    float _duration = 1.f;  // seconds of emission per play (looping restarts it)
    bool _looping = false;
    bool _playOnAwake = false;
    float _emissionRate = 0.f;  // particles per second while playing
    int _burstCount = 24;       // particles emitted at once when play starts
    float _startLifetime = 0.8f;
    float _startSpeed = 2.f;
    float _startSize = 0.12f;
    Color _startColor{0.6f, 0.9f, 1.f, 1.f};
    Color _endColor{0.6f, 0.9f, 1.f, 0.f};
    float _endSize = 0.02f;
    float _gravity = 0.f;  // units per second squared, down
    float _spread = 1.f;   // 0: straight up, 1: every direction
    // Removes its object once it has played and its last particle is gone (one-off bursts).
    bool _destroyWhenDone = false;

    void Play();
    void Stop() { Stop(false); }
    void Stop(bool clear);
    bool IsPlaying() const { return playing_; }
    // Emits n particles now (from the object's position).
    void Emit(int n);
    const std::vector<Particle>& Particles() const { return particles_; }
    // Raised for every particle as it is born; listeners may change it.
    Callback<Particle&> onEmit;

    void Awake() override;
    // Also plays on start, for systems made in code whose flag was set after AddComponent.
    void Start() override;
    void Update() override;
    MeshPtr DrawMesh() const override;
    Vector3 BoundsCenter() const override;
    float BoundsRadius() const override;
    // Advances the simulation by dt seconds (Update calls it with the frame time).
    void Simulate(float dt);

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool playedOnce_ = false;
    float playTime_ = 0.f;
    float emitDebt_ = 0.f;
    // Its own generator: effects must not shift the world's random sequence the game replays.
    Random rng_;
};

void RegisterEffectTypes(TypeRegistry& types);

}  // namespace engine
