// Cluster machines for the task tests: the full player, the task types and a play scene with a
// small station of eight task stations (ids 1-8), one challenge station (101) with its pair
// (102), and the tasks rig (deck and manager on scene view 40) with a panel of task lines.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tests/integration/Cluster.h"

namespace game {
class BaseTask;
class TaskList;
class TasksManager;
class NetworkedPlayer;
}  // namespace game

namespace crewfall::test {

struct TaskScene {
    int taskCount = 6;
    int maxConcurrent = 6;
    int stations = 8;
};

// Cluster options whose machines know the task types; the play scene carries the stations.
ClusterOptions TaskClusterOptions(const TaskScene& scene = {}, float sabotageCooldown = 2.f);

// What a test reads and drives on one machine.
struct Tasks {
    Machine* m = nullptr;
    game::TaskList* List() const;
    game::TasksManager* Manager() const;
    game::BaseTask* Station(std::uint32_t id) const;
    // The deck's station ids in deck order.
    std::vector<std::uint32_t> Deck() const;
    // The local character.
    game::NetworkedPlayer* Player() const;
    std::uint8_t PlayerId() const;
};

Tasks TasksOn(Machine& m);

// The machine's own character walks up to the station (a step in front of it) and every machine
// has seen it get there: the host credits a finish only from a player at the station.
void StandAt(Cluster& cluster, Tasks& who, const game::BaseTask& station);

}  // namespace crewfall::test
