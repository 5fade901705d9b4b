// Puts the economy into a world: its component types (shops, shop items, the level label, the
// ads manager and free-coins button, the analytics reporter) and the shop settings asset.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterEconomyTypes(engine::World& world);

// The types, then content/settings/ShopSettings.json (after the save's value assets). False
// when the settings file did not load cleanly (logged; a stand-in asset is registered).
bool InstallEconomy(engine::World& world);

}  // namespace game
