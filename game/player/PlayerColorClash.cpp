/*
 * Works out which colour each person wears and applies it. ResolveWornColors collects the non-bot
 * players and their saved choices into two parallel lists, WornColors computes the result without
 * touching any player, and the answers are handed back by index, so both lists must be filled
 * together.
 */
#include "game/player/PlayerColorClash.h"

#include <algorithm>
#include <numeric>

#include "engine/core/World.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/MainSettings.h"

namespace game {

std::vector<std::int32_t> WornColors(const std::vector<SavedColorChoice>& choices, int tableSize) {
    std::vector<std::size_t> order(choices.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indices rather than the choices, so each result can be written back at its caller's
    // position.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return choices[a].player < choices[b].player; });
    std::vector<bool> taken(static_cast<std::size_t>(std::max(tableSize, 0)), false);
    std::vector<std::int32_t> worn(choices.size(), 0);
    for (std::size_t i : order) {
        std::int32_t color = choices[i].saved;
        const bool inTable = color >= 0 && color < tableSize;
        if (!inTable || taken[static_cast<std::size_t>(color)]) {
            // With three colours and players 1, 2, 3 saving 0, 0, 1, player 2 takes 1 and player 3
            // is then pushed to 2.
            auto free = std::find(taken.begin(), taken.end(), false);
            if (free != taken.end()) color = static_cast<std::int32_t>(free - taken.begin());
        }
        // The range test is needed because an out-of-table choice survives when no colour is free.
        if (color >= 0 && color < tableSize) taken[static_cast<std::size_t>(color)] = true;
        worn[i] = color;
    }
    return worn;
}

void ResolveWornColors(engine::World& world) {
    RoomSession* manager = RoomSession::Of(world);
    const MainSettings* settings = MainSettings::Instance(world);
    if (!manager || !settings) return;
    std::vector<NetworkedPlayer*> people;
    std::vector<SavedColorChoice> choices;
    for (NetworkedPlayerBase* base : manager->PlayerInstances()) {
        auto* p = dynamic_cast<NetworkedPlayer*>(base);
        if (!p || p->IsBot()) continue;
        people.push_back(p);
        choices.push_back({p->Id(), p->SavedColor()});
    }
    const std::vector<std::int32_t> worn =
        WornColors(choices, static_cast<int>(settings->PlayerColors().size()));
    for (std::size_t i = 0; i < people.size(); ++i)
        people[i]->WearColor(worn[i]);
}

}  // namespace game
