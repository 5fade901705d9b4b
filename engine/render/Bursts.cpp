/*
 * Preset functions fill a BurstStyle with look and motion values, and the spawner copies that
 * style field by field onto a particle system on a fresh object, then starts it. The presets hold
 * no state, so a caller may adjust the returned copy before spawning.
 */
#include "engine/render/Bursts.h"

#include "engine/core/World.h"
#include "engine/render/Effects.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace bursts {

// Spread and endSize are not set here, so they keep the struct defaults of 1 and 0.02.
BurstStyle Kill() {
    BurstStyle s;
    s.count = 30;
    s.speed = 2.2f;
    s.lifetime = 0.8f;
    s.size = 0.14f;
    s.gravity = 6.f;
    s.start = Color(0.85f, 0.05f, 0.08f, 1.f);
    // Alpha runs from 1 to 0, so the drops fade out instead of vanishing at full strength.
    s.end = Color(0.3f, 0.f, 0.02f, 0.f);
    return s;
}

BurstStyle Sabotage() {
    BurstStyle s;
    s.count = 18;
    s.speed = 3.f;
    s.lifetime = 0.6f;
    s.size = 0.08f;
    s.gravity = 7.f;
    s.spread = 0.7f;
    s.start = Color(1.f, 0.6f, 0.15f, 1.f);
    s.end = Color(1.f, 0.15f, 0.05f, 0.f);
    return s;
}

BurstStyle TaskDone() {
    BurstStyle s;
    s.count = 30;
    s.speed = 1.5f;
    s.lifetime = 1.2f;
    s.size = 0.14f;
    s.gravity = -0.8f;  // motes float up
    s.spread = 0.5f;
    s.start = Color(0.45f, 1.f, 0.55f, 1.f);
    s.end = Color(0.7f, 1.f, 0.8f, 0.f);
    return s;
}

}  // namespace bursts

ParticleSystem* SpawnBurst(World& world, const Vector3& at, const BurstStyle& style) {
    // A world that draws nothing (a room server, a headless run) has nobody to show it to.
    RenderSystem* renderer = world.Registry().Get<RenderSystem>();
    // Leaving before CreateObject means no empty object stays behind; callers must accept null.
    if (!renderer || renderer->IsHeadless()) return nullptr;
    GameObject* go = world.CreateObject("Burst");
    go->GetTransform().SetPosition(at);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->SetSharedMaterial(MaterialLibrary::Of(world).FindOrDefault("SparkBurst", &world.Logger()));
    // The cap equals the burst count, so a style of 18 has room for all 18 particles at once.
    ps->_maxParticles = style.count;
    ps->_burstCount = style.count;
    ps->_duration = 0.05f;
    ps->_startSpeed = style.speed;
    ps->_startLifetime = style.lifetime;
    ps->_startSize = style.size;
    ps->_endSize = style.endSize;
    ps->_gravity = style.gravity;
    ps->_spread = style.spread;
    ps->_startColor = style.start;
    ps->_endColor = style.end;
    // The object removes itself, so the returned pointer must not be kept beyond the burst.
    ps->_destroyWhenDone = true;
    ps->Play();
    return ps;
}

}  // namespace engine
