// The host's word on characters, as one per-world service: each player asks the host for a place
// and a role (event 2) and gets one answer per scene (event 3, the same again for a repeated
// request); a character another machine creates must be the one the host gave it. A guest cannot
// make a bot, a second character of its own, or a character of another role; the host removes
// such objects from the room.
#pragma once

#include <cstdint>
#include <map>

#include "game/network/NetworkTypes.h"

namespace engine {
class World;
}
namespace net {
struct NetworkObject;
}

namespace game {

class NetworkManager;

class SpawnAuthority {
public:
    explicit SpawnAuthority(engine::World& world) : world_(world) {}

    // Makes the world's service and declares events 2 and 3 (from the network types' registration).
    static SpawnAuthority& Install(engine::World& world);
    static SpawnAuthority* Of(engine::World& world);

    // Host: answers `playerId`'s request for a place and a role.
    void AnswerRequest(std::int32_t playerId);
    // False (logged, and the object removed from the room) when a character another machine made
    // is not one the host gave it.
    bool AcceptRemoteCharacter(const net::NetworkObject& object);

    // Places and roles are given per scene.
    void OnSceneLoaded();
    void OnPlayerLeft(std::int32_t playerId) { grants_.erase(playerId); }
    // A host that took over during this scene never saw the requests the old host answered.
    void OnBecameHost() { becameHostInScene_ = true; }

private:
    struct Grant {
        playerType role = playerType::Crewmate;
        std::uint8_t point = 0;
    };
    void Answer(std::int32_t playerId, const Grant& grant);
    NetworkManager* Network() const;

    engine::World& world_;
    std::map<std::int32_t, Grant> grants_;
    bool becameHostInScene_ = false;
};

}  // namespace game
