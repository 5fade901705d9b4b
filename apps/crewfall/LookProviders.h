// The player's look for online play, registered in the world: the saved colour and hat (the save
// manager's "PlayerColor" and "PlayerHat" values, as they stand until the store writes them) and
// the hat catalogue bots draw from.
#pragma once

namespace engine {
class World;
}

namespace crewfall {

// Registers the saved look when its values exist (a missing value is logged and the provider
// left out) and the hat catalogue.
void RegisterLookProviders(engine::World& world);

}  // namespace crewfall
