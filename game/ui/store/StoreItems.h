// The store's item buttons, built in code: a card that is a toggle of its shop's group, with an
// icon, and for hats the name and a lock with the price.
#pragma once

namespace engine {
class GameObject;
class ToggleGroup;
}  // namespace engine

namespace game {
class ShopItem;
}

namespace game::ui {

// A hat card under `parent` (a grid cell is placed by the caller's layout).
ShopItem* MakeHatCard(engine::GameObject& parent, engine::ToggleGroup& group);
// A colour swatch under `parent`.
ShopItem* MakeColorSwatch(engine::GameObject& parent, engine::ToggleGroup& group);

}  // namespace game::ui
