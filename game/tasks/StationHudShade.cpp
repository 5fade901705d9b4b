#include "game/tasks/StationHudShade.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/minimap/MiniMap.h"

namespace game {

void StationHudShade::Hide(engine::World& world, engine::GameObject* taskList) {
    if (hiding_) return;
    hiding_ = true;
    auto hide = [this](engine::GameObject& obj) {
        if (!obj.ActiveSelf()) return;
        obj.SetActive(false);
        hidden_.emplace_back(&obj);
    };
    if (taskList) hide(*taskList);
    if (auto* rig = world.FindObjectOfType<engine::TouchControlRig>()) {
        std::vector<engine::TouchControl*> controls;
        rig->GetGameObject().GetComponentsInChildren<engine::TouchControl>(controls);
        // The pause button goes too: with a station open its key closes the station rather than
        // pausing, and the station's own close button is the way out.
        for (engine::TouchControl* control : controls) hide(control->GetGameObject());
    }
    // A disabled map puts its canvas away.
    if (engine::MiniMap* map = engine::MiniMap::Of(world); map && map->Enabled()) {
        map->SetEnabled(false);
        minimap_ = map;
    }
}

void StationHudShade::Restore() {
    if (!hiding_) return;
    hiding_ = false;
    // Objects destroyed in the meantime are skipped.
    for (auto& obj : hidden_)
        if (engine::GameObject* o = obj.Get()) o->SetActive(true);
    hidden_.clear();
    if (auto* map = dynamic_cast<engine::MiniMap*>(minimap_.Get())) map->SetEnabled(true);
    minimap_ = nullptr;
}

}  // namespace game
