// Cluster machines that carry the full player: the shipped CrewmatePlayer and ImpostorPlayer
// templates (the settings name them instead of the match flow's bare players); the play scene
// gets a floor.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "tests/integration/Cluster.h"

namespace game {
class NetworkedPlayer;
}

namespace crewfall::test {

// A bot template these machines add: the shipped bot with no behaviour of its own, so it stands
// still until a test moves it.
inline constexpr const char* kStillBot = "StillBot";
// Options whose machines' bots are still bots (the shipped bot template otherwise).
ClusterOptions StillBotOptions(ClusterOptions options = {});
// Adds a machine ready for players.
Machine& AddPlayerMachine(Cluster& cluster, const std::string& name);
// A machine online in the room's play scene with its character spawned.
Machine& JoinPlayWithPlayers(Cluster& cluster, const std::string& name, const std::string& room = "ROOM");
// Player `id` as machine `m` knows it, or null.
game::NetworkedPlayer* PlayerOn(Machine& m, int id);
// The owner puts its player `id` at `where` facing `yaw` and tells the room at once; the host is
// told first that it sends the player there, so the jump is not refused as a cheat.
void Place(Machine& owner, int id, const engine::Vector3& where, float yaw = 0.f);

// Steers the owner's character through the waypoints with its movement input, one call a frame
// (run as the owner's machine); past the last it stands still.
struct Walker {
    std::vector<engine::Vector3> path;
    std::size_t next = 0;
    bool Done() const { return next >= path.size(); }
    void Step(game::NetworkedPlayer& p);
};

}  // namespace crewfall::test
