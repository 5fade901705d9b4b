/*
 * Registers a click target with the tasks manager from Start to OnDestroy, and lets a click or the
 * finish key complete the task, both through Finish.
 */
#include "tests/support/PlaceholderTask.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/tasks/TasksManager.h"

namespace crewfall::test {

using game::TasksManager;

void PlaceholderTask::Register(engine::World& world) {
    world.Types()
        .Register<PlaceholderTask, game::BaseTask>("PlaceholderTask")
        .Field("_clickTarget", &PlaceholderTask::_clickTarget)
        .Field("_finishKey", &PlaceholderTask::_finishKey)
        .Field("_minigame", &PlaceholderTask::_minigame)
        .Method("Finish", &PlaceholderTask::Finish);
}


void PlaceholderTask::Start() {
    BaseTask::Start();
    // With no target or no manager nothing is registered, and the finish key still works.
    if (engine::GameObject* target = _clickTarget.Get())
        if (TasksManager* manager = TasksManager::Instance(GetWorld())) manager->AddClickable(*this, *target);
}

void PlaceholderTask::OnDestroy() {
    // Undoes the registration made in Start, looked up by the target object; a missing target or
    // manager is skipped.
    if (engine::GameObject* target = _clickTarget.Get())
        if (TasksManager* manager = TasksManager::Instance(GetWorld())) manager->RemoveClickable(*target);
}

void PlaceholderTask::Finish() {
    // OnClickDown does not check that the task is open, so the check sits here; a second press at
    // progress 1 returns before SetProgress.
    if (!Opened() || _progress >= 1.f) return;
    SetProgress(1.f);
}

void PlaceholderTask::OpenedRoutine() {
    // Like the minigames' widgets, the stand-in reads the pointer and keys only while it is open
    // on this machine.
    if (engine::Input::Of(GetWorld()).GetKeyDown(_finishKey)) Finish();
}

}  // namespace crewfall::test
