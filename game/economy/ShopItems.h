// One button of a shop panel. ShopItem keeps its item id and its on/off toggle; turning the
// toggle on selects the item in its shop. ColorShopItem paints its icon in its player colour;
// HatShopItem shows its hat's icon, and while the hat is locked a lock and the price.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Toggle;
class World;
}  // namespace engine

namespace game {

class ShopItem : public engine::Component {
public:
    static void Register(engine::World& world);

    // Stores the id, sets the toggle to `selected` and runs the item's own set-up.
    void Setup(int id, bool selected);
    // The toggle's new state: turning it on selects the item; turning it off does nothing.
    void Select(bool selected);

    virtual void OnSetup(int id) {}
    virtual void OnSelect() {}
    virtual void Refresh() {}

    int Id() const { return _id; }
    engine::Toggle* GetToggle() const { return _toggle.Get(); }

    engine::Ref<engine::Image> _icon;
    std::int32_t _id = -1;
    engine::Ref<engine::Toggle> _toggle;
};

class ColorShopItem : public ShopItem {
public:
    static void Register(engine::World& world);
    void OnSetup(int id) override;
    void OnSelect() override;
};

class HatShopItem : public ShopItem {
public:
    static void Register(engine::World& world);
    void OnSetup(int id) override;
    void Refresh() override;
    void OnSelect() override;
    // A button inside the item may buy its hat directly.
    void Purchase();
    bool Unlocked() const { return _unlocked; }

    engine::Ref<engine::GameObject> _lockedIndicator;
    engine::Ref<engine::Text> _priceText;
    engine::Ref<engine::Text> _nameText;  // the hat's name under its icon (none for no text)
    bool _unlocked = false;
};

}  // namespace game
