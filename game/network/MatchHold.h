// Whether the match holds still for a while (a meeting): players take no commands, bots do not
// think, the host grants no kill or sabotage and the time limit waits. Asked as a state question of the world's
// registry; a world without the entry never holds.
#pragma once

#include "engine/core/World.h"

namespace game {

struct MatchHold {
    bool held = false;
    // Seconds this match has held so far: the match's clock (its time limit) stops meanwhile.
    double heldSeconds = 0;
    static double HeldSeconds(engine::World& world) {
        const MatchHold* hold = world.Registry().Get<MatchHold>();
        return hold ? hold->heldSeconds : 0.0;
    }
    static bool Active(engine::World& world) {
        const MatchHold* hold = world.Registry().Get<MatchHold>();
        return hold && hold->held;
    }
};

}  // namespace game
