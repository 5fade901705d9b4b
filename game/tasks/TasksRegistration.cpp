/*
 * Binds text names to C++ members, so that scenes can fill fields and call methods, and network
 * messages can find their handlers. RegisterTaskTypes is the way in: it runs the Register function
 * of each type in turn for one world and does nothing when called again. Field and method names go
 * into the world's type registry, remote handlers into its RemoteCallTable. The strings are the
 * contract: a C++ member can be renamed freely, but a changed string no longer matches the scenes
 * or senders that use it.
 */
#include "game/tasks/TasksRegistration.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphics.h"
#include "game/network/NetworkView.h"
#include "game/network/RemoteCalls.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/ChallengeRepair.h"
#include "game/tasks/TaskHud.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/tasks/minigames/MinigameRegistration.h"

namespace game {

// SetProgress is overloaded, so the cast is needed to pick the form taking a float; that is the
// one scenes can call.
void BaseTask::Register(engine::World& world) {
    world.Types()
        .Register<BaseTask>("BaseTask")
        .Field("_name", &BaseTask::_name)
        .Field("_cameraPoint", &BaseTask::_cameraPoint)
        .Field("_canBeLocked", &BaseTask::_canBeLocked)
        .Field("_progress", &BaseTask::_progress)
        .Field("_onReady", &BaseTask::_onReady)
        .Field("_onOpen", &BaseTask::_onOpen)
        .Field("_onClose", &BaseTask::_onClose)
        .Field("_onComplete", &BaseTask::_onComplete)
        .Field("_onFailed", &BaseTask::_onFailed)
        .Field("_onReset", &BaseTask::_onReset)
        .Field("_id", &BaseTask::_id)
        .Field("_subTask", &BaseTask::_subTask)
        .Field("_pairTask", &BaseTask::_pairTask)
        .Field("_outlineMaterialId", &BaseTask::_outlineMaterialId)
        .Field("_outlinableObjects", &BaseTask::_outlinableObjects)
        .Field("_interactMessage", &BaseTask::_interactMessage)
        .Field("_playerVisible", &BaseTask::_playerVisible)
        .Field("_completionTime", &BaseTask::_completionTime)
        .Method("OpenTask", &BaseTask::OpenTask)
        .Method("CloseTask", &BaseTask::CloseTask)
        .Method("CloseTaskComplete", &BaseTask::CloseTaskComplete)
        .Method("SetProgress", static_cast<void (BaseTask::*)(float)>(&BaseTask::SetProgress))
        .Method("SetCompleteOrFail", &BaseTask::SetCompleteOrFail)
        .Method("TryCompleteTask", &BaseTask::TryCompleteTask)
        .Method("SetAsCompleted", &BaseTask::SetAsCompleted)
        .Method("ResetProgress", &BaseTask::ResetProgress)
        .Method("ResetStatus", &BaseTask::ResetStatus)
        .Method("Fail", &BaseTask::Fail)
        .Method("Outline", &BaseTask::Outline)
        .Method("RequireFixing", &BaseTask::RequireFixing);
}

// A Container left unset by the scene is filled later by TasksManager::BuildHud with the lines
// object of the HUD template, if there is one.
void TaskList::Register(engine::World& world) {
    world.Types()
        .Register<TaskList>("TaskList")
        .Field("TaskTextPrefab", &TaskList::TaskTextPrefab)
        .Field("MiniMapIconPrefab", &TaskList::MiniMapIconPrefab)
        .Field("_minimapSabotageTaskItem", &TaskList::_minimapSabotageTaskItem)
        .Field("Container", &TaskList::Container)
        .Field("_challengeTasks", &TaskList::_challengeTasks)
        .Field("TaskCount", &TaskList::TaskCount)
        .Field("_maxConcurrentTasks", &TaskList::_maxConcurrentTasks)
        .Field("OnFinishedTasks", &TaskList::OnFinishedTasks)
        .Method("TrySabotageRandomTask", &TaskList::TrySabotageRandomTask);
    RemoteCallTable& calls = RemoteCallTable::Of(world);
    calls.Add("BroadcastTasks", &TaskList::BroadcastTasks);
    calls.Add("RequestSabotageServer", &TaskList::RequestSabotageServer);
    calls.Add("ResponseSabotageClient", &TaskList::ResponseSabotageClient);
}

// The casts choose the one-argument forms of LockTasks and CloseTask. A scene event that locks
// through this name therefore passes no task index and does not restart the sabotage cooldown.
// References left unset for the title, list, task-open bar and audio are looked up in _hudTemplate
// by BuildHud; an empty template name skips that.
void TasksManager::Register(engine::World& world) {
    world.Types()
        .Register<TasksManager>("TasksManager")
        .Field("_titleText", &TasksManager::_titleText)
        .Field("_taskCamera", &TasksManager::_taskCamera)
        .Field("_tasksOpenUI", &TasksManager::_tasksOpenUI)
        .Field("_taskListUI", &TasksManager::_taskListUI)
        .Field("_cameraOpenDelay", &TasksManager::_cameraOpenDelay)
        .Field("_taskControlsLayer", &TasksManager::_taskControlsLayer)
        .Field("_stationReach", &TasksManager::_stationReach)
        .Field("_tasksAudio", &TasksManager::_tasksAudio)
        .Field("_onTaskOpened", &TasksManager::_onTaskOpened)
        .Field("_onTaskClosed", &TasksManager::_onTaskClosed)
        .Field("_onTasksLocked", &TasksManager::_onTasksLocked)
        .Field("_onTasksUnlocked", &TasksManager::_onTasksUnlocked)
        .Field("_onTasksLockedSpecific", &TasksManager::_onTasksLockedSpecific)
        .Field("_hudTemplate", &TasksManager::_hudTemplate)
        .Method("LockTasks", static_cast<void (TasksManager::*)(bool)>(&TasksManager::LockTasks))
        .Method("CloseTask", static_cast<void (TasksManager::*)(bool)>(&TasksManager::CloseTask));
    RemoteCallTable& calls = RemoteCallTable::Of(world);
    calls.Add("RequestOpenTaskServer", &TasksManager::RequestOpenTaskServer);
    calls.Add("ConfirmOpenTaskClient", &TasksManager::ConfirmOpenTaskClient);
    calls.Add("RequestCloseTaskServer", &TasksManager::RequestCloseTaskServer);
    calls.Add("ConfirmCloseTaskClient", &TasksManager::ConfirmCloseTaskClient);
    calls.Add("CompleteTaskOnClient", &TasksManager::CompleteTaskOnClient);
    // Must stay equal to kCooldownMethod, the name under which the host sends this call and
    // removes its earlier ones from the room's buffer.
    calls.Add("BroadcastSabotageCooldown", &TasksManager::BroadcastSabotageCooldown);
}

void RegisterTaskTypes(engine::World& world) {
    // BaseTask stands as the mark for the whole set. Registering it alone beforehand would make
    // this return early and leave the deck, the manager, the HUD types and the minigames
    // unregistered.
    if (world.Types().Find<BaseTask>()) return;
    // The deck and the manager share a scene object's network view.
    if (!world.Types().Find<NetworkView>()) NetworkView::Register(world);
    BaseTask::Register(world);
    TaskList::Register(world);
    TasksManager::Register(world);
    ChallengeRepair::Register(world);
    SabotageTaskCooldownUI::Register(world);
    PlayerProgressUI::Register(world);
    RegisterMinigameTypes(world);
}

}  // namespace game
