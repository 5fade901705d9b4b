/*
 * Sends one of two characters at a time across the menu, in a random direction and after random
 * waits. Start hides both and sets the timer; when it fires in Update, StartWalk places and turns
 * them, shows one and sets the timer again. Update then moves them along the x axis until the next
 * walk begins.
 */
#include "game/player/MenuCharacters.h"

#include <cmath>

#include "engine/core/World.h"
#include "game/runtime/AdvanceRangeField.h"


namespace game {

void MenuCharacters::Register(engine::World& world) {
    world.Types()
        .Register<MenuCharacters>("MenuCharacters")
        .Field("_speed", &MenuCharacters::_speed)
        .Field("_impostorchar", &MenuCharacters::_impostorchar)
        .Field("_playerchar", &MenuCharacters::_playerchar)
        .Field("_leftspawn", &MenuCharacters::_leftspawn)
        .Field("_rightspawn", &MenuCharacters::_rightspawn)
        .Field("_spawnRate", &MenuCharacters::_spawnRate)
        .Field("_onSpawn", &MenuCharacters::_onSpawn)
        .Field("lefttoright", &MenuCharacters::lefttoright)
        .Field("walk", &MenuCharacters::walk);
}

void MenuCharacters::RestartTimer() {
    _spawnTimer.SetTime(_spawnRate.GetRandom(), true);
}

void MenuCharacters::Start() {
    for (engine::GameObject* c : {_impostorchar.Get(), _playerchar.Get()}) {
        if (!c) continue;
        if (engine::Transform* left = _leftspawn.Get()) c->GetTransform().SetPosition(left->Position());
        c->SetActive(false);
    }
    RestartTimer();
}

void MenuCharacters::Update() {
    if (walk) {
        // With _speed 2 and a frame of 0.02 s, the step is 0.04 to the right, or -0.04 when
        // walking right to left.
        const float step = _speed * GetWorld().Time().DeltaTime() * (lefttoright ? 1.f : -1.f);
        for (engine::GameObject* c : {_impostorchar.Get(), _playerchar.Get()})
            if (c)
                c->GetTransform().SetPosition(c->GetTransform().Position() + engine::Vector3{step, 0.f, 0.f});
    }
    // The timer also runs during a walk, and its next firing is what ends that walk.
    if (_spawnTimer.Tick()) StartWalk();
}

void MenuCharacters::StartWalk() {
    engine::Random& random = GetWorld().Random();
    lefttoright = random.Value() < 0.5f;
    engine::Transform* from = lefttoright ? _leftspawn.Get() : _rightspawn.Get();
    engine::Transform* to = lefttoright ? _rightspawn.Get() : _leftspawn.Get();
    const bool impostor = random.Value() < 0.5f;
    for (engine::GameObject* c : {_impostorchar.Get(), _playerchar.Get()}) {
        if (!c) continue;
        if (from) c->GetTransform().SetPosition(from->Position());
        if (from && to) {
            const engine::Vector3 d = to->Position() - from->Position();
            // Converts the heading to a yaw in degrees: a target 10 units along +x gives atan2(10,
            // 0), or 90 degrees, and the way back gives -90.
            c->GetTransform().SetEulerAngles({0.f, std::atan2(d.x, d.z) * 57.29578f, 0.f});
        }
        // Exactly one side of the comparison matches the draw, so showing one character hides the
        // other.
        c->SetActive((c == _impostorchar.Get()) == impostor);
    }
    walk = true;
    RestartTimer();
    _onSpawn.Invoke();
}

}  // namespace game
