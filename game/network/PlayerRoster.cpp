// The room's characters by id: see PlayerRoster.h.
#include "game/network/PlayerRoster.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RoomSettings.h"

namespace game {

PlayerRoster* PlayerRoster::Of(engine::World& world) {
    return world.Registry().Get<PlayerRoster>();
}

std::uint8_t PlayerRoster::Add(NetworkedPlayerBase& player, bool bot, std::int32_t owner) {
    // The counter is raised before use, so the first bot gets kFirstBotIdBase + 1 and the base
    // itself is never handed out.
    const std::uint8_t id = bot ? ++lastBotId_ : static_cast<std::uint8_t>(owner);
    player.SetId(id);
    players_.emplace_back(&player);
    // A character already under this id loses its entry here but stays in players_ until it is
    // removed.
    byId_[id] = &player;
    // The subscription goes with the roster (Clear), so the raw pointer never outlives it.
    const engine::SubscriptionId subscription =
        player.OnDeath.Add([this](NetworkedPlayerBase& p) { OnPlayerDie.Invoke(p); });
    deaths_.push_back({engine::Ref<NetworkedPlayerBase>(&player), subscription});
    return id;
}

void PlayerRoster::Remove(NetworkedPlayerBase& player) {
    // Handles whose character is already gone are swept out along the way.
    std::erase_if(players_, [&](const engine::Ref<NetworkedPlayerBase>& p) { return !p || p.Get() == &player; });
    auto it = byId_.find(player.Id());
    // If player 3's new character was added before the old one is removed, entry 3 points to the
    // new one and must stay.
    if (it != byId_.end() && (it->second.Get() == &player || !it->second)) byId_.erase(it);
    std::erase_if(deaths_, [&](const DeathSubscription& sub) {
        if (sub.player.Get() != &player) return !sub.player;
        player.OnDeath.Remove(sub.id);
        return true;
    });
}

void PlayerRoster::Clear() {
    // Unsubscribing comes first, since deaths_ holds the only record of the subscription ids.
    for (DeathSubscription& sub : deaths_)
        if (NetworkedPlayerBase* player = sub.player.Get()) player->OnDeath.Remove(sub.id);
    deaths_.clear();
    players_.clear();
    byId_.clear();
    lastBotId_ = kFirstBotIdBase;
}

NetworkedPlayerBase* PlayerRoster::GetById(std::int32_t id) const {
    auto it = byId_.find(id);
    // Null means either an unknown id or a character that no longer exists.
    return it == byId_.end() ? nullptr : it->second.Get();
}

std::vector<NetworkedPlayerBase*> PlayerRoster::Players() const {
    std::vector<NetworkedPlayerBase*> out;
    for (const auto& p : players_)
        if (NetworkedPlayerBase* player = p.Get()) out.push_back(player);
    return out;
}

std::vector<NetworkedPlayerBase*> PlayerRoster::Crewmates(bool onlyAlive) const {
    std::vector<NetworkedPlayerBase*> out;
    for (NetworkedPlayerBase* p : Players())
        if (p->Type() == playerType::Crewmate && (!onlyAlive || !p->Dead())) out.push_back(p);
    return out;
}

std::vector<NetworkedPlayerBase*> PlayerRoster::Impostors() const {
    std::vector<NetworkedPlayerBase*> out;
    for (NetworkedPlayerBase* p : Players())
        if (p->Type() == playerType::Imposter) out.push_back(p);
    return out;
}

playerType PlayerRoster::NextRole(std::int32_t playerId, bool lobby, RoomSettings* room) const {
    if (lobby) return playerType::Crewmate;
    // Custom settings decide alone: a player missing from the chosen list is a crewmate, whatever
    // the balance.
    if (room && room->CustomSettings().Get()) {
        net::ByteArray chosen = room->ChosenImpostors().Get();
        const bool impostor =
            std::find(chosen.begin(), chosen.end(), static_cast<std::uint8_t>(playerId)) != chosen.end();
        return impostor ? playerType::Imposter : playerType::Crewmate;
    }
    int crewmates = 0;
    int impostors = 0;
    // Only characters registered so far count, so the outcome depends on the order in which roles
    // are given.
    for (NetworkedPlayerBase* p : Players()) (p->Type() == playerType::Imposter ? impostors : crewmates)++;
    if (crewmates == 0) return playerType::Crewmate;
    if (crewmates == 1 && impostors == 0) return playerType::Imposter;
    // Starting from an empty roster, players 1 to 5 become crewmate, impostor, crewmate, crewmate,
    // impostor: the fifth sees 3 crewmates against 1 impostor, and 3 > 2. The next impostor is the
    // eighth, at 5 against 2.
    return crewmates > 2 * impostors ? playerType::Imposter : playerType::Crewmate;
}

}  // namespace game
