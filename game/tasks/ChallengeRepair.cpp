/*
 * Offers the component and its repair callback to the level data by name, and releases the tasks
 * manager's lock as soon as no referenced station is still active.
 */
#include "game/tasks/ChallengeRepair.h"

#include "engine/core/World.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TasksManager.h"

namespace game {

void ChallengeRepair::Register(engine::World& world) {
    world.Types()
        .Register<ChallengeRepair>("ChallengeRepair")
        .Field("_station", &ChallengeRepair::_station)
        .Field("_pair", &ChallengeRepair::_pair)
        .Method("StationFixed", &ChallengeRepair::StationFixed);
}

void ChallengeRepair::StationFixed() {
    TasksManager* manager = TasksManager::Instance(GetWorld());
    // A replayed completion on a machine that never saw the lock changes nothing.
    if (!manager || !manager->TasksLocked()) return;
    // An unset or destroyed reference counts as fixed, so a challenge without a pair works too.
    for (BaseTask* task : {_station.Get(), _pair.Get()})
        if (task && task->Active()) return;
    manager->LockTasks(false);
}

}  // namespace game
