// Cluster machines that carry the full player: physics, locomotion, bodies, and player templates
// whose NetworkedPlayer ships the game's send and queue bounds; the play scene gets a floor.
#pragma once

#include <string>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "tests/integration/Cluster.h"

namespace game {
class NetworkedPlayer;
}

namespace crewfall::test {

// The player template the tests spawn (the role's body, the shipped replication bounds).
engine::Json PlayerTemplate(int role, const std::string& body);
// Adds a machine ready for players.
Machine& AddPlayerMachine(Cluster& cluster, const std::string& name);
// A machine online in the room's play scene with its character spawned.
Machine& JoinPlayWithPlayers(Cluster& cluster, const std::string& name, const std::string& room = "ROOM");
// Player `id` as machine `m` knows it, or null.
game::NetworkedPlayer* PlayerOn(Machine& m, int id);
// The owner puts its player `id` at `where` facing `yaw` and tells the room at once.
void Place(Machine& owner, int id, const engine::Vector3& where, float yaw = 0.f);

}  // namespace crewfall::test
