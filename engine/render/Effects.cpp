/*
 * Supplies the mesh, material and bounds of blob shadows and particle systems, and simulates the
 * particles on the CPU. Play resets the emission clock and fires the burst; after that Update
 * passes the frame time to Simulate, which emits, moves and finally drops particles. New particles
 * all go through Emit, where the cap and the onEmit callback apply.
 */
#include "engine/render/Effects.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void BlobShadow::Awake() {
    if (_materials.empty())
        SetSharedMaterial(MaterialLibrary::Of(GetWorld()).FindOrDefault("BlobShadow", &GetWorld().Logger()));
}

MeshPtr BlobShadow::DrawMesh() const {
    return RenderWorld::Of(GetWorld()).meshes.Get("Disc");
}

Vector3 BlobShadow::BoundsCenter() const {
    return GetTransform().Position() + Vector3(0.f, _offset, 0.f);
}

// Only the position is taken from the object, so the disc stays level however the object turns.
// The mesh is scaled by the diameter: a _radius of 0.55 gives a factor of 1.1.
Matrix4 BlobShadow::ShadowMatrix() const {
    Matrix4 m = glm::translate(Matrix4(1.f), BoundsCenter());
    return glm::scale(m, Vector3(2.f * _radius, 1.f, 2.f * _radius));
}

void ParticleSystem::Awake() {
    if (_materials.empty())
        SetSharedMaterial(MaterialLibrary::Of(GetWorld()).FindOrDefault("Particle", &GetWorld().Logger()));
    // Seeded from the object's name, so systems with equal names draw the same random sequence.
    // This must come before Play, whose burst already uses the generator.
    rng_.Seed(static_cast<std::uint32_t>(std::hash<std::string>{}(GetGameObject().Name())));
    if (_playOnAwake) Play();
}

void ParticleSystem::Start() {
    // playedOnce_ keeps a system that Awake has already started from firing its burst twice.
    if (_playOnAwake && !playedOnce_) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    playedOnce_ = true;
    playTime_ = 0.f;
    emitDebt_ = 0.f;
    if (_burstCount > 0) Emit(_burstCount);
}

// Without clear, particles in flight live on, since Simulate ages them whether or not the system
// is playing.
void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int n) {
    Vector3 origin = GetTransform().Position();
    for (int i = 0; i < n; ++i) {
        // Particles over the cap are dropped, not postponed.
        if (static_cast<int>(particles_.size()) >= _maxParticles) break;
        Particle p;
        p.position = origin;
        Vector3 dir = rng_.OnUnitSphere();
        // Blends from straight up to the random direction. The small upward nudge prevents
        // normalising a zero vector: a _spread of 0.5 with a direction straight down would cancel
        // out exactly.
        dir = glm::normalize(glm::mix(Vector3(0.f, 1.f, 0.f), dir, std::clamp(_spread, 0.f, 1.f)) +
                             Vector3(0.f, 1e-4f, 0.f));
        p.velocity = dir * _startSpeed * (0.6f + 0.4f * rng_.Value());
        p.color = _startColor;
        p.size = _startSize;
        p.lifetime = _startLifetime * (0.75f + 0.5f * rng_.Value());
        // Listeners run before the copy into the list, so their changes are what gets stored.
        onEmit.Invoke(p);
        particles_.push_back(p);
    }
}

void ParticleSystem::Update() {
    Simulate(GetWorld().Time().DeltaTime());
    // playedOnce_ protects a system still waiting for its first Play, which also has no particles
    // and is not playing.
    if (_destroyWhenDone && playedOnce_ && !playing_ && particles_.empty() && !GetGameObject().IsDestroying())
        GetWorld().Destroy(&GetGameObject());
}

void ParticleSystem::Simulate(float dt) {
    if (playing_) {
        playTime_ += dt;
        if (_emissionRate > 0.f) {
            // The fraction of a particle is carried over: 30 per second at 1/60 s adds 0.5 a
            // frame, so one is born every second frame at any _burstCount.
            emitDebt_ += _emissionRate * dt;
            int n = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(n);
            Emit(n);
        }
        if (playTime_ >= _duration) {
            if (_looping) {
                // Subtracting rather than zeroing keeps the overshoot, so loops do not drift with
                // the frame rate.
                playTime_ -= _duration;
                if (_burstCount > 0) Emit(_burstCount);
            } else {
                playing_ = false;
            }
        }
    }
    // Particles emitted above are moved and aged in this same step.
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= _gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

MeshPtr ParticleSystem::DrawMesh() const {
    return RenderWorld::Of(GetWorld()).meshes.Get("Quad");
}

Vector3 ParticleSystem::BoundsCenter() const {
    return GetTransform().Position();
}

// Walks all live particles on every call; with none, the start size is the radius.
float ParticleSystem::BoundsRadius() const {
    float r = _startSize;
    Vector3 c = GetTransform().Position();
    for (auto& p : particles_)
        r = std::max(r, glm::length(p.position - c) + p.size);
    return r;
}

void RegisterEffectTypes(TypeRegistry& types) {
    types.Register<BlobShadow, Renderer>("BlobShadow")
        .Field("_radius", &BlobShadow::_radius)
        .Field("_opacity", &BlobShadow::_opacity)
        .Field("_offset", &BlobShadow::_offset);
    // Stop is overloaded, so the cast selects the version without arguments, which leaves live
    // particles alone.
    types.Register<ParticleSystem, Renderer>("ParticleSystem")
        .Field("_maxParticles", &ParticleSystem::_maxParticles)
        .Field("_duration", &ParticleSystem::_duration)
        .Field("_looping", &ParticleSystem::_looping)
        .Field("_playOnAwake", &ParticleSystem::_playOnAwake)
        .Field("_emissionRate", &ParticleSystem::_emissionRate)
        .Field("_burstCount", &ParticleSystem::_burstCount)
        .Field("_startLifetime", &ParticleSystem::_startLifetime)
        .Field("_startSpeed", &ParticleSystem::_startSpeed)
        .Field("_startSize", &ParticleSystem::_startSize)
        .Field("_startColor", &ParticleSystem::_startColor)
        .Field("_endColor", &ParticleSystem::_endColor)
        .Field("_endSize", &ParticleSystem::_endSize)
        .Field("_gravity", &ParticleSystem::_gravity)
        .Field("_spread", &ParticleSystem::_spread)
        .Field("_destroyWhenDone", &ParticleSystem::_destroyWhenDone)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop));
}

}  // namespace engine
