// Hands the settings menu's look sensitivity to the local player's controls: when the player
// spawns and whenever a setting changes, the character turns (and the camera pitches) at the
// template's rate times the menu's multiplier, so a stored sensitivity counts from the first
// frame of a match and the default bar value (0.5, multiplier 1) keeps the template's rate.
#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class CharacterInputHandler;
class GameObject;
class World;
}  // namespace engine

namespace game {
class LevelManager;
}

namespace game::ui {

class SettingsMenu;

class PlayerLookSensitivity : public engine::Component {
public:
    static void Register(engine::World& world);

    // Sets the local player's look rate from the menu's multiplier (nothing before a spawn).
    void Apply();

    void Start() override;
    void OnDestroy() override;

private:
    engine::Ref<LevelManager> level_;
    engine::SubscriptionId spawned_ = 0;
    engine::Ref<SettingsMenu> menu_;
    engine::SubscriptionId changed_ = 0;
    engine::Ref<engine::CharacterInputHandler> handler_;
    float templateRate_ = 1.f;  // the handler's own rate, before any multiplier
};

}  // namespace game::ui
