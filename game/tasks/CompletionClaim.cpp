/*
 * Checks the host's facts in a fixed order and returns the first refusal that applies.
 */
#include "game/tasks/CompletionClaim.h"

namespace game {

std::string_view RefuseCompletion(const CompletionClaim& c) {
    if (!c.holder) return "the station is not open for this player";
    if (!c.playerKnown) return "no such player";
    if (!c.alive) return "the player is dead";
    if (!c.crewmate) return "the player is not a crewmate";
    // Negating <= refuses a NaN distance too; standing exactly at the reach passes.
    if (!(c.distance <= c.reach)) return "the player is out of the station's reach";
    if (c.appliedHere) return {};
    if (!c.stillToDo) return "the station is already completed";
    if (!c.inPlay) return "the station is not in play";
    return {};
}

}  // namespace game
