// Who sees whom: whether a player's body and its minimap icon show on a machine, decided from
// the player's facts and those of the machine's own character.
#pragma once

#include <optional>

#include "game/network/NetworkTypes.h"

namespace game {

struct PlayerFacts {
    playerType type = playerType::Crewmate;
    bool dead = false;
    bool invisible = false;
    bool hidden = false;  // inside a hiding spot
};

// A dead body shows only to the dead; a living one hides from impostors while invisible or
// hidden. Crewmates always see each other. Without a local character, the living show.
bool AvatarVisible(const PlayerFacts& player, const PlayerFacts* local);

// A living player's icon shows to its own side; a dead one's only to the dead. None when there
// is no local character to compare with (the icon is left as it is).
std::optional<bool> MinimapIconVisible(const PlayerFacts& player, const PlayerFacts* local);

}  // namespace game
