// The campaign's providers that the game has so far, registered in the world for the match
// controller to find: the saved progress, kept by the save manager's value "CurrentLevel", and
// the level rules from LevelsSettings. The campaign's deck is the station's own task list; the
// coins, adverts and analytics come from the economy (game/economy).
#pragma once

namespace engine {
class World;
}

namespace crewfall {

// Registers the providers whose values exist in the world's value assets; each missing value is
// logged and its provider left out (the match controller then logs it as missing, once).
void RegisterCampaignProviders(engine::World& world);

}  // namespace crewfall
