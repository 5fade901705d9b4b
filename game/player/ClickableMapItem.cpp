/*
 * Hooks click handlers onto a minimap icon that may not exist yet. Init does the one-time set-up
 * and is reached both from the kit's icon callback and from AddClickEvent, whichever first finds
 * an icon. Until then handlers wait in pending_, which Init empties in order.
 */
#include "game/player/ClickableMapItem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"

namespace game {

void ClickableMapItem::Register(engine::World& world) {
    if (world.Types().Find("ClickableMapItem")) return;
    engine::RegisterMinimapTypes(world);
    world.Types()
        .Register<ClickableMapItem, engine::MapItem>("ClickableMapItem")
        .Field("_attachable", &ClickableMapItem::_attachable);
}

engine::EventTrigger* ClickableMapItem::Trigger() const {
    return _trigger.Get();
}

void ClickableMapItem::OnIconItemCreated(engine::GameObject&) {
    Init();
}

// Once the icon exists: the trigger that hears the pointer, the decoration, and the handlers
// that were added before the kit made the icon.
void ClickableMapItem::Init() {
    if (_init) return;
    engine::GameObject* icon = IconItem();
    // _init is still false here, so a later call tries again.
    if (!icon) return;
    _init = true;
    // The mark is what the pointer hits.
    if (engine::Image* image = IconImage()) image->_raycastTarget = true;
    _trigger = icon->AddComponent<engine::EventTrigger>();
    // The counter is hooked before the handlers, so Clicks() already includes the current click
    // when a handler reads it.
    _trigger->AddListener(engine::PointerEventType::PointerClick, [this] { ++clicks_; });
    engine::World& world = GetWorld();
    if (!_attachable.empty() && world.Templates().Has(_attachable))
        world.Instantiate(_attachable, engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0}, &icon->GetTransform());
    for (const auto& onClick : pending_) Hook(onClick);
    pending_.clear();
}

void ClickableMapItem::Hook(const std::function<void()>& onClick) {
    if (engine::EventTrigger* trigger = _trigger.Get())
        trigger->AddListener(engine::PointerEventType::PointerClick, onClick);
}

void ClickableMapItem::AddClickEvent(std::function<void()> onClick) {
    if (!onClick) return;
    // Tried first, so handlers already waiting are hooked ahead of this one.
    Init();
    if (_init)
        Hook(onClick);
    else
        pending_.push_back(std::move(onClick));
}

}  // namespace game
