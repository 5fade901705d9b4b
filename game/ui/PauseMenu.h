// The in-game pause menu: shown while the match controller is paused (the pause button or
// Escape), with resume, settings, the main menu and, in the campaign only, restart.
#pragma once

#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace game {
class LevelManager;
}

namespace game::ui {

class PauseMenu : public engine::Component {
public:
    static void Register(engine::World& world);

    engine::SceneEvent<bool> _onPause;
    engine::SceneEvent<> _onPaused, _onUnpaused;
    std::vector<engine::Ref<engine::GameObject>> _campaingOnlyButtons;
    engine::Ref<engine::GameObject> _container;

    void Pause(bool pause);
    void MainMenu();
    void Restart();
    bool Showing() const;

    void Start() override;
    void OnDestroy() override;

private:
    void Build();
    void OnPauseChanged(bool paused);
    engine::Ref<LevelManager> level_;
    engine::SubscriptionId sub_ = 0;
};

}  // namespace game::ui
