// How one machine reaches the room service: the transport factory for its connections (ENet in
// the game, the in-memory network in tests), the name server, the clock the room client runs on,
// and whether frames are paced to the wall clock. Lives in the world's registry; the network
// manager reads it when it is created.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/protocol/Replay.h"
#include "net/transport/Transport.h"

namespace engine {
class World;
}

namespace game {

struct NetworkEnvironment {
    // Makes the transport of one room-service connection (main and region-measuring alike).
    std::function<std::unique_ptr<net::Transport>()> makeTransport;
    net::Address nameServer{"127.0.0.1", 5055};
    std::string appId = "crewfall";
    std::string nickname;
    // The room client's clock in seconds; empty: the world's unscaled time.
    std::function<double()> clock;
    // A headless machine on a real network steps frames far faster than the wall clock; with
    // this set the network pump holds each frame until the wall clock has caught up.
    bool paceToWallClock = false;
    // Seed of the room clients' network simulation.
    std::uint64_t seed = 1;
    // Seed of the names of rooms the automatic mode creates; 0 draws one from the system, so two
    // processes started alike do not pick the same names.
    std::uint64_t roomNameSeed = 0;
    // Records the room traffic of this machine's online play into this file (--record); one
    // recording for the whole run, across network managers.
    std::string recordFile;
    std::shared_ptr<net::ReplayWriter> recorder;
};

// The world's environment; one made with ENet defaults when none was installed.
NetworkEnvironment& GetNetworkEnvironment(engine::World& world);
// Installs (replaces) the world's environment.
NetworkEnvironment& InstallNetworkEnvironment(engine::World& world, NetworkEnvironment environment);

}  // namespace game
