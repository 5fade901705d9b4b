// Clears the HUD off an open station's view: the task list, the minimap and the on-screen
// controls (stick, use, ability, map and pause buttons: the station's close button is the way
// out) go while the view is up and come back as they were when it closes. The tasks manager drives it from its
// station-view announcement.
#pragma once

#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Component;
class GameObject;
class World;
}  // namespace engine

namespace game {

class StationHudShade {
public:
    // Hides what is shown now (the task list panel given, null for none).
    void Hide(engine::World& world, engine::GameObject* taskList);
    // Shows again exactly what Hide took away.
    void Restore();
    bool Hiding() const { return hiding_; }

private:
    std::vector<engine::Ref<engine::GameObject>> hidden_;
    engine::Ref<engine::Component> minimap_;
    bool hiding_ = false;
};

}  // namespace game
