// The parts of the local player's HUD beside the input manager: the impostor's kill button, lit
// only with the kill cooldown over and somebody (or a hiding spot) in reach; the detector that
// finds a station the player can use and lights the use button with its prompt; and the one-line
// interaction message a station shows when it accepts the player.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/runtime/Timer.h"
#include "game/tasks/TaskSeams.h"

namespace engine {
class GameObject;
class IInteractable;
class Text;
class World;
}  // namespace engine

namespace game {
class NetworkedPlayer;
}

namespace game::ui {

class KillButon : public engine::Component {
public:
    static void Register(engine::World& world);
    // Whether the last test lit the button.
    bool Lit() const { return lit_; }
    // The crewmate the last lit test found in reach (null for none, or for a hiding spot).
    NetworkedPlayer* Target() const { return target_.Get(); }
    // Runs the test now (the HUD does it twice a second).
    void Test();

    Kelvane::Utilities::Timer _testRate{0.5f};
    float _dimAlpha = 0.1f;

    void Update() override;

private:
    bool lit_ = false;
    bool shown_ = false;
    engine::Ref<NetworkedPlayer> target_;
};

class InteractableDetector : public engine::Component {
public:
    static void Register(engine::World& world);
    // Runs one detection now (the HUD does it every _detectRate once the first second is over).
    void Detect();
    engine::GameObject* CurrentTargetObject() const { return _currentTargetObject.Get(); }

    Kelvane::Utilities::Timer _detectRate{0.5f};
    float _startDelay = 1.f;
    std::uint32_t _detectionLayer = 1;
    float _detectDistance = 1.f;

    void Start() override;
    void Update() override;

private:
    engine::IInteractable* _currentTarget = nullptr;
    engine::Ref<engine::GameObject> _currentTargetObject;
    float sinceStart_ = 0.f;
    bool running_ = false;
};

class InteractMessageUI : public engine::Component, public IInteractMessagePanel {
public:
    static void Register(engine::World& world);

    void ShowMessage(const std::string& message) override;
    const std::string& Message() const;

    engine::Ref<engine::Text> _messageText;
    Kelvane::Utilities::Timer _messageTime{0.1f};

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    bool duplicate_ = false;
    std::string shown_;
};

void RegisterPlayerHud(engine::World& world);

}  // namespace game::ui
