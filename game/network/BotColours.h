// A bot's colour: drawn among the colours no character in the room wears yet, so two characters
// share one only once every colour is taken (then among all of them, as before). One draw from
// the world's randomness either way, so a seeded match stays as long as it was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "game/network/NetworkedPlayerBase.h"

namespace game {

inline int DrawFreeColor(const std::vector<int>& worn, int colours, engine::Random& random) {
    std::vector<int> free;
    for (int c = 0; c < colours; ++c)
        if (std::find(worn.begin(), worn.end(), c) == worn.end()) free.push_back(c);
    if (free.empty()) return random.Range(0, colours);
    return free[static_cast<std::size_t>(random.Range(0, static_cast<int>(free.size())))];
}

// `players`: the characters in the room (the roster's instances).
inline int DrawBotColor(const std::vector<engine::Ref<NetworkedPlayerBase>>& players, int colours,
                        engine::Random& random) {
    std::vector<int> worn;
    for (const engine::Ref<NetworkedPlayerBase>& player : players)
        if (const NetworkedPlayerBase* p = player.Get()) worn.push_back(p->Color());
    return DrawFreeColor(worn, colours, random);
}

}  // namespace game
