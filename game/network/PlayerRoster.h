// The characters of the room on this machine, by their small ids: a human's id is the room
// player number that owns its character, a bot's the next free id above kFirstBotIdBase (handed
// out in creation order, so every machine of the room gives a bot the same id). It also picks the
// role the host gives the next player. One per online machine: the network manager keeps it and
// registers it in the world's registry while it lives.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "game/network/NetworkTypes.h"

namespace engine {
class World;
}

namespace game {

class NetworkedPlayerBase;
class RoomSettings;

class PlayerRoster {
public:
    PlayerRoster() = default;
    PlayerRoster(const PlayerRoster&) = delete;
    PlayerRoster& operator=(const PlayerRoster&) = delete;
    ~PlayerRoster() { Clear(); }

    // The online machine's roster; none offline.
    static PlayerRoster* Of(engine::World& world);

    // Registers a character and gives it its id (`owner`: the room player number that owns a
    // human's character). Its death is reported through OnPlayerDie from now on.
    std::uint8_t Add(NetworkedPlayerBase& player, bool bot, std::int32_t owner);
    // A character that goes; an id another character took meanwhile stays that one's.
    void Remove(NetworkedPlayerBase& player);
    // Forgets every character; bot ids start again.
    void Clear();

    NetworkedPlayerBase* GetById(std::int32_t id) const;
    // The live characters, in the order they were registered.
    std::vector<NetworkedPlayerBase*> Players() const;
    const std::vector<engine::Ref<NetworkedPlayerBase>>& Handles() const { return players_; }
    const std::map<std::int32_t, engine::Ref<NetworkedPlayerBase>>& ById() const { return byId_; }
    std::vector<NetworkedPlayerBase*> Crewmates(bool onlyAlive) const;
    std::vector<NetworkedPlayerBase*> Impostors() const;
    std::uint8_t LastBotId() const { return lastBotId_; }

    // The role the host gives the player next: always a crewmate in the lobby; the chosen
    // impostors when the room's custom settings name them; else one impostor for every two
    // crewmates and more.
    playerType NextRole(std::int32_t playerId, bool lobby, RoomSettings* room) const;

    engine::Callback<NetworkedPlayerBase&> OnPlayerDie;

private:
    struct DeathSubscription {
        engine::Ref<NetworkedPlayerBase> player;
        engine::SubscriptionId id = 0;
    };
    std::vector<engine::Ref<NetworkedPlayerBase>> players_;
    std::map<std::int32_t, engine::Ref<NetworkedPlayerBase>> byId_;
    std::vector<DeathSubscription> deaths_;
    std::uint8_t lastBotId_ = kFirstBotIdBase;
};

}  // namespace game
