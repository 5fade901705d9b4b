// Whether the match holds still for a while (a meeting): players take no commands, bots do not
// think and the host grants no kill or sabotage. Asked as a state question of the world's
// registry; a world without the entry never holds.
#pragma once

#include "engine/core/World.h"

namespace game {

struct MatchHold {
    bool held = false;
    static bool Active(engine::World& world) {
        const MatchHold* hold = world.Registry().Get<MatchHold>();
        return hold && hold->held;
    }
};

}  // namespace game
