// A minimap icon the player can click: the impostor's sabotage icons on the map. It is the kit's
// map item with a pointer trigger on its icon; every click handler added runs on each click, in
// the order they were added. The icon item is made by the kit on the item's first frame, so
// handlers added before that are kept and hooked up once the icon exists.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/minimap/MiniMap.h"

namespace engine {
class EventTrigger;
class World;
}  // namespace engine

namespace game {

class ClickableMapItem : public engine::MapItem {
public:
    static void Register(engine::World& world);

    // The callback runs on every click of the icon.
    void AddClickEvent(std::function<void()> onClick);
    // The callback runs with `argument` on every click (a sabotage icon passes its station's id).
    template <class Arg>
    void AddClickEvent(std::function<void(Arg)> onClick, Arg argument) {
        AddClickEvent([onClick = std::move(onClick), argument] { onClick(argument); });
    }
    // Clicks the icon has heard so far.
    int Clicks() const { return clicks_; }
    engine::EventTrigger* Trigger() const;

    // ---- scene values ----
    // Extra decoration made under the icon item (a ring around the sabotage mark).
    std::string _attachable;

protected:
    void OnIconItemCreated(engine::GameObject& iconItem) override;

private:
    void Init();
    void Hook(const std::function<void()>& onClick);
    std::vector<std::function<void()>> pending_;
    engine::Ref<engine::EventTrigger> _trigger;
    bool _init = false;
    int clicks_ = 0;
};

}  // namespace game
