// Scene event components that answer the engine's moments: being enabled or disabled, a steady
// physics-step beat, the first run on this device, the platform, and switching objects on or
// off by name of a scene object.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "game/runtime/TimerField.h"

namespace engine {
class World;
}

namespace game {

// Raises `_event` every `_eventRate` seconds of physics steps (the overshoot is dropped).
class ConstantEvent : public engine::Component {
public:
    Kelvane::Utilities::Timer _eventRate{1.f};
    engine::SceneEvent<> _event;

    void Start() override { _eventRate.Reset(); }
    void FixedUpdate() override;
};

class EnableEvent : public engine::Component {
public:
    engine::SceneEvent<> _onEnable;
    engine::SceneEvent<> _onDisable;

    void OnEnable() override { _onEnable.Invoke(); }
    void OnDisable() override { _onDisable.Invoke(); }
};

class ObjectEvents : public engine::Component {
public:
    void EnableObject(engine::GameObject* object);
    void DisableObject(engine::GameObject* object);
};

// First run on this device or a later one, remembered in the preferences under "OneTime_<id>".
class OnetimeEvent : public engine::Component {
public:
    static constexpr const char* _key = "OneTime_";
    int _id = 0;
    engine::SceneEvent<> _onFirstTime;
    engine::SceneEvent<> _onSubsequentTimes;

    std::string Key() const { return std::string(_key) + std::to_string(_id); }
    void Start() override;
};

// The game is a phone game: the mobile branch is the only one raised, on every build.
class PlatformDependentEvent : public engine::Component {
public:
    bool _editorAsMobile = true;
    engine::SceneEvent<> _onMobile;
    engine::SceneEvent<> _onDesktop;

    void OnEnable() override { _onMobile.Invoke(); }
};

void RegisterLifecycleEventTypes(engine::World& world);

}  // namespace game
