// Cluster machines that play in the game's own station: every part a match needs (players,
// tasks, hiding spots, navigation, the bots' brains), the shipped player and bot templates and
// the station scene as the play scene. The host fills the match with bots through the network
// manager, as the match controller does at the start.
#pragma once

#include <string>
#include <vector>

#include "tests/integration/Cluster.h"

namespace game {
class AiController;
}

namespace crewfall::test {

// Cluster options whose machines can load the station (with the task deck's room settings).
ClusterOptions StationClusterOptions(std::uint64_t seed = 7);
// The match settings a host of bots puts in force (the lobby window's choices).
struct BotMatchSettings {
    int tasks = 24;
    int timeLimitMinutes = 5;
    int killCooldown = 15;
    int sabotageCooldown = 45;
    int abilityCooldown = 20;
};
// A machine online in the station with its character spawned (the first creates the room; with
// `settings`, it puts them in force before the station opens).
Machine& JoinStation(Cluster& cluster, const std::string& name, const std::string& room = "ROOM",
                     const BotMatchSettings* settings = nullptr);
// Gives the machine's own character a bot's brain (the debug window's way): it plays as a bot.
void DriveLocalPlayerByBrain(Machine& m);
// The host spawns bots of each role.
void SpawnBots(Cluster& cluster, Machine& host, int crewmates, int impostors);
// The bots' brains on a machine, by bot id order.
std::vector<game::AiController*> Brains(Machine& m);

}  // namespace crewfall::test
