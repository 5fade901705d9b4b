/*
 * Builds the scene and the cluster options for the task tests and gives them short access to one
 * machine's task objects. The stations, the tasks rig and the sabotage panel are written as JSON
 * and added to the play scene, and each world registers the placeholder station type and the line
 * template that this JSON names. A Tasks handle holds only a machine pointer and looks up the
 * list, manager and player at every call, so it can be made before they exist but must not outlive
 * its machine.
 */
#include "tests/integration/tasks/TaskTestMachines.h"

#include "engine/core/Transform.h"
#include "tests/integration/player/PlayerTestMachines.h"
#include "tests/support/PlaceholderTask.h"

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"

namespace crewfall::test {

namespace {

// The task component has to stay first in the array, because the challenge and its pair patch
// entry 0 afterwards.
engine::Json Station(const std::string& name, std::uint32_t id, float x) {
    return engine::Json{{"name", name},
                        {"position", {x, 0.f, 10.f}},
                        {"components", {{{"type", "PlaceholderTask"}, {"_name", name}, {"_id", id}}}}};
}

engine::Json TaskObjects(const TaskScene& s) {
    engine::Json stations = engine::Json::array();
    // Eight stations stand at x = 2, 4, up to 16, while the challenge and its pair are at -4 and
    // -8, so no two share a spot.
    for (int i = 1; i <= s.stations; ++i)
        stations.push_back(Station("Station " + std::to_string(i), i, 2.f * i));
    // The challenge station and its pair start switched off and can be used during their lock;
    // the main one's reset makes the pair need fixing, either's completion may lift the lock.
    engine::Json fixed = engine::Json::array(
        {{{"target", "Stations/Challenge"}, {"component", "ChallengeRepair"}, {"method", "StationFixed"}}});
    engine::Json challenge = Station("Challenge", 101, -4.f);
    // The update adds keys to the component and leaves its type, name and id as they were.
    challenge["components"][0].update(
        {{"enabled", false},
         {"_canBeLocked", false},
         {"_pairTask", "Stations/Pair"},
         {"_onComplete", fixed},
         {"_onReset",
          {{{"target", "Stations/Pair"}, {"component", "PlaceholderTask"}, {"method", "RequireFixing"}}}}});
    challenge["components"].push_back(
        {{"type", "ChallengeRepair"}, {"_station", "Stations/Challenge"}, {"_pair", "Stations/Pair"}});
    engine::Json pair = Station("Pair", 102, -8.f);
    pair["components"][0].update({{"enabled", false}, {"_canBeLocked", false}, {"_onComplete", fixed}});
    stations.push_back(challenge);
    stations.push_back(pair);

    // The network view shares an object with the list, and tests fetch it from there to send
    // requests. Only the challenge is listed as a sabotage target; its pair is reached through it.
    engine::Json rig{
        {"name", "Tasks"},
        {"components",
         {{{"type", "NetworkView"}, {"_sceneViewId", 40}},
          {{"type", "TaskList"},
           {"TaskTextPrefab", "TestTaskLine"},
           {"Container", "Tasks/Lines"},
           {"_challengeTasks", {"Stations/Challenge"}},
           {"TaskCount", s.taskCount},
           {"_maxConcurrentTasks", s.maxConcurrent}},
          {{"type", "TasksManager"}, {"_taskCamera", "Tasks/TaskCamera"}, {"_cameraOpenDelay", 0.5}}}},
        {"children",
         {{{"name", "Lines"}},
          {{"name", "TaskCamera"}, {"active", false}, {"components", {{{"type", "Camera"}}}}}}}};
    // The impostor's sabotage control with its cooldown bar.
    engine::Json hud{{"name", "SabotageHud"},
                     {"components", {{{"type", "SabotageTaskCooldownUI"},
                                      {"_control", "SabotageHud/Control"},
                                      {"_fillBar", "SabotageHud/Control"}}}},
                     {"children", {{{"name", "Control"}, {"components", {{{"type", "Image"}}}}}}}};
    // The parent's name is the first part of the paths used above, such as Stations/Pair, so the
    // two must change together.
    return engine::Json::array({engine::Json{{"name", "Stations"}, {"children", stations}}, rig, hud});
}

}  // namespace

ClusterOptions TaskClusterOptions(const TaskScene& scene, float sabotageCooldown) {
    ClusterOptions o;
    o.scenes.extraObjects = TaskObjects(scene);
    o.mainSettings = engine::Json{{"_sabotageTaskCooldown", sabotageCooldown}};
    // The game's parts come from the declaration; the tests add their own station type and task
    // line under names of their own.
    o.prepare = [](engine::World& w) {
        PlaceholderTask::Register(w);
        w.Templates().Register("TestTaskLine",
                               engine::Json{{"name", "TestTaskLine"}, {"components", {{{"type", "Text"}}}}});
    };
    return o;
}

game::TaskList* Tasks::List() const {
    return game::TaskList::Instance(m->World());
}

game::TasksManager* Tasks::Manager() const {
    return game::TasksManager::Instance(m->World());
}

game::BaseTask* Tasks::Station(std::uint32_t id) const {
    game::TaskList* list = List();
    // Without a list the result is null, the same as for a station that cannot be had.
    return list ? list->GetTaskById(id) : nullptr;
}

std::vector<std::uint32_t> Tasks::Deck() const {
    std::vector<std::uint32_t> ids;
    // A machine with no list yet gives an empty deck, so waits on the deck's size simply go on.
    if (game::TaskList* list = List())
        for (game::BaseTask* t : list->ChosenTasks())
            ids.push_back(t->Id());
    return ids;
}

game::NetworkedPlayer* Tasks::Player() const {
    game::NetworkManager* network = m->Network();
    // A dynamic cast of a null pointer gives null, so a machine whose character has not spawned
    // needs no check of its own.
    return network ? dynamic_cast<game::NetworkedPlayer*>(network->LocalPlayer()) : nullptr;
}

std::uint8_t Tasks::PlayerId() const {
    game::NetworkedPlayer* p = Player();
    // Here 0 stands for no player.
    return p ? p->Id() : 0;
}

Tasks TasksOn(Machine& m) {
    return Tasks{&m};
}

void StandAt(Cluster& cluster, Tasks& who, const game::BaseTask& station) {
    const engine::Transform& at = station.GetTransform();
    // The offset is turned with the station, so the player ends up on its front side whichever way
    // it faces. An unturned station at (2, 0, 10) gives (2, 0, 11.5).
    const engine::Vector3 front = at.Position() + at.Rotation() * engine::Vector3{0.f, 0.f, 1.5f};
    Place(*who.m, who.PlayerId(), front);
    // Placing changes the position on one machine; this run gives the others time to receive it.
    cluster.Run(0.3);
}

}  // namespace crewfall::test
