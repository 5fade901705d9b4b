// The main menu's passers-by: a crewmate or an impostor walks across the screen from one side to
// the other now and then, behind the menu.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/runtime/AdvanceRange.h"
#include "game/runtime/Timer.h"

namespace engine {
class World;
}

namespace game {

class MenuCharacters : public engine::Component {
public:
    static void Register(engine::World& world);
    void Start() override;
    void Update() override;

    float _speed = 10.f;
    engine::Ref<engine::GameObject> _impostorchar;
    engine::Ref<engine::GameObject> _playerchar;
    engine::Ref<engine::Transform> _leftspawn;
    engine::Ref<engine::Transform> _rightspawn;
    Kelvane::Utilities::AdvanceRange _spawnRate{3.f, 8.f};
    engine::SceneEvent<> _onSpawn;
    bool lefttoright = true;
    bool walk = false;
    Kelvane::Utilities::Timer _spawnTimer{0.f};

private:
    void StartWalk();
    void RestartTimer();
};

}  // namespace game
