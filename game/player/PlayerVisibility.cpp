/*
 * Both rules test the player's dead flag before its type or its invisible and hidden flags, so
 * those stop counting once it is dead.
 */
#include "game/player/PlayerVisibility.h"

namespace game {

bool AvatarVisible(const PlayerFacts& player, const PlayerFacts* local) {
    if (player.dead) return local && local->dead;
    if (!local) return true;
    return !((player.invisible || player.hidden) && local->type == playerType::Imposter);
}

std::optional<bool> MinimapIconVisible(const PlayerFacts& player, const PlayerFacts* local) {
    if (!local) return std::nullopt;
    if (player.dead) return local->dead;
    return player.type == local->type;
}

}  // namespace game
