// The click of the menus and the HUD: every button, toggle and dropdown that takes a click (by
// pointer, pad or keys) plays the clip on this object's AudioSource, in the effects' volume. It
// lives on the persistent music manager's object, so one listener serves every scene; a world
// whose UI joins after the first scene is heard from the UI's first frame on.
#pragma once

#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace engine {
class UiSystem;
class World;
}  // namespace engine

namespace game {

class UiClickSounds : public engine::Component {
public:
    std::string _clip = "UiClick";

    void Update() override;
    void OnDisable() override;
    int Clicks() const { return clicks_; }

private:
    void Click();
    engine::UiSystem* ui_ = nullptr;
    engine::SubscriptionId subscription_ = 0;
    std::int64_t lastFrame_ = -1;
    int clicks_ = 0;
};

void RegisterUiClickSounds(engine::World& world);

}  // namespace game
