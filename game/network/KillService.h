// Kill arbitration as one per-world service: the killer's owner asks (event 4), the host checks
// the request against its own copies and announces the kill to all (event 5) or, for a swing
// into a hiding spot, tells the killer's owner its cooldown restarts (event 6). Every machine
// then plays the kill with both characters at the host's positions. It declares its three events
// in the world's raised-event table (who may send each, and its payload) and needs nothing else
// from the network manager than its public face.
#pragma once

#include <cstdint>

#include "game/network/KillArbitration.h"

namespace engine {
class World;
}

namespace game {

class NetworkManager;
class NetworkedPlayerBase;

class KillService {
public:
    explicit KillService(engine::World& world) : world_(world) {}

    // Makes the world's service and declares events 4-6 (from the network types' registration).
    static KillService& Install(engine::World& world);
    static KillService* Of(engine::World& world);

    // The killer's owner asks the host (event 4, flushed).
    void RequestKill(NetworkedPlayerBase& killer);
    // Host: a request the owner rule let through, from `sender` (the server-stamped number).
    void Arbitrate(std::uint8_t killerId, std::int32_t sender);
    // Host: restarts its copy of the killer's cooldown and tells the killer's owner (event 6).
    void SendFailedKill(bool cooldownReset, std::int32_t killerId);
    // Every machine: plays the host's kill (event 5).
    void PlayKill(const KillResponse& kill);
    // The killer's owner: the host's answer to a swing into a hiding spot (event 6).
    void TakeFailedKill(const FailedKill& failed);

private:
    NetworkManager* Network() const;
    engine::World& world_;
};

}  // namespace game
