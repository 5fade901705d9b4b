/*
 * Steers a creature along a closed loop of waypoints, plays its sound at random intervals, and
 * sets a camera's draw distance for each layer once at the start. Movement runs in Update, while
 * the sound runs in a routine that Start launches, so a missing waypoint does not silence it. The
 * creature moves along its heading before it turns, which bends its way into curves instead of
 * corners.
 */
#include "game/ai/Scenery.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace game {

void BigAlienMove::Register(engine::World& world) {
    world.Types()
        .Register<BigAlienMove>("BigAlienMove")
        .Field("Speed", &BigAlienMove::Speed)
        .Field("rotationSpeed", &BigAlienMove::rotationSpeed)
        .Field("honk", &BigAlienMove::honk)
        .Field("honkdelay", &BigAlienMove::honkdelay)
        .Field("TargetPoint", &BigAlienMove::TargetPoint)
        .Field("WayPoint", &BigAlienMove::WayPoint);
}

void BigAlienMove::Start() {
    StartRoutine(HonkRoutine());
}

engine::Routine BigAlienMove::HonkRoutine() {
    for (;;) {
        co_await engine::Seconds{static_cast<float>(honkdelay)};
        if (engine::AudioSource* source = honk.Get()) source->Play();
        engine::Random& random = GetWorld().Random();
        // Whole-number Range leaves out its upper bound, so later waits last 8 to 21 seconds; the
        // first one uses the value the field started with.
        honkdelay = random.Range(8, 22);
        if (engine::AudioSource* source = honk.Get()) source->SetPitch(random.Range(0.7f, 1.3f));
    }
}

void BigAlienMove::Update() {
    if (TargetPoint.empty()) return;
    if (WayPoint < 0 || WayPoint >= static_cast<int>(TargetPoint.size())) WayPoint = 0;
    engine::GameObject* goal = TargetPoint[static_cast<std::size_t>(WayPoint)].Get();
    if (!goal) return;
    engine::Transform& t = GetTransform();
    const float dt = GetWorld().Time().DeltaTime();
    t.SetPosition(t.Position() + t.Forward() * (Speed * dt));

    // Turn toward the waypoint by at most rotationSpeed x dt degrees (about the vertical).
    engine::Vector3 to = goal->GetTransform().Position() - t.Position();
    const engine::Vector3 forward = t.Forward();
    // Headings are measured from +z toward +x, so a goal straight along +x gives 90 degrees. The
    // difference is wrapped to take the short way round: wanting 170 while facing -170 gives 340,
    // which becomes -20.
    const float want = std::atan2(to.x, to.z);
    const float have = std::atan2(forward.x, forward.z);
    float delta = want - have;
    while (delta > glm::pi<float>()) delta -= glm::two_pi<float>();
    while (delta < -glm::pi<float>()) delta += glm::two_pi<float>();
    const float step = glm::radians(rotationSpeed * dt);
    delta = std::clamp(delta, -step, step);
    t.SetRotation(glm::angleAxis(delta, engine::Vector3{0.f, 1.f, 0.f}) * t.Rotation());

    // The limit is a squared distance that includes height, about 0.32 units.
    if (glm::dot(to, to) < 0.1f) WayPoint = (WayPoint + 1) % static_cast<int>(TargetPoint.size());
}

void CullMonster::Register(engine::World& world) {
    world.Types().Register<CullMonster>("CullMonster").Field("_backgroundLayer", &CullMonster::_backgroundLayer);
}

void CullMonster::Start() {
    auto* camera = GetGameObject().GetComponent<engine::Camera>();
    if (!camera) {
        GetWorld().Logger().Warning("CullMonster on " + GetGameObject().Name() + " has no camera");
        return;
    }
    camera->_layerCullDistances.fill(0.f);
    camera->_layerCullDistances[0] = 40.f;
    // The check keeps the index inside the 32 layers. A background layer of 0 would replace the 40
    // set above.
    if (_backgroundLayer >= 0 && _backgroundLayer < 32)
        camera->_layerCullDistances[static_cast<std::size_t>(_backgroundLayer)] = 5000.f;
}

}  // namespace game
