// The task list's side of sabotage: the impostor's request, the host's checks and answer, and the
// lock shown on the panel and the minimap.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/network/MatchHold.h"
#include "engine/core/World.h"
#include "engine/minimap/MiniMap.h"
#include "game/match/RoomNames.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/player/ClickableMapItem.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/HostCalls.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TaskSeams.h"
#include "game/tasks/TasksManager.h"

namespace game {

namespace {
// Null is accepted because entries have no icon where tasks are hidden. An icon with a MapItem is
// only made invisible and its object stays active; other icons are switched off whole.
void ShowIcon(engine::GameObject* icon, bool show) {
    if (!icon) return;
    if (auto* item = icon->GetComponent<engine::MapItem>())
        item->SetVisible(show);
    else
        icon->SetActive(show);
}
}  // namespace

// ---- the request ----

void TaskList::TrySabotageTask(std::uint32_t id) {
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < _challengeTasks.size(); ++i)
        if (_challengeTasks[i] && _challengeTasks[i]->Id() == id) {
            // The request carries the station's position in _challengeTasks, not its id, and the
            // host looks it up in its own list. The list therefore needs the same order on all
            // machines, and at most 256 entries for the position to fit in a byte.
            index = static_cast<std::uint8_t>(i);
            break;
        }
    GetWorld().Logger().Info("Requesting to sabotage: " + std::to_string(index));
    if (NetworkView* view = _view.Get())
        view->RPC("RequestSabotageServer", net::RpcTarget::MasterClient, {net::Value(index)}, true);
}

void TaskList::TrySabotageRandomTask() {
    std::vector<BaseTask*> challenges = ChallengeTasks();
    if (challenges.empty()) return;
    // ChallengeTasks leaves out empty slots, so a position in it may differ from the one the host
    // expects. Passing the id lets TrySabotageTask find the real slot: with {empty, A, B}, picking
    // the first candidate A sends 1, not 0.
    TrySabotageTask(challenges[GetWorld().Random().Range(0, static_cast<int>(challenges.size()))]->Id());
}

// Runs the checks on the host and changes no task itself. A refused request just ends here, with
// no answer to the sender. An accepted one is broadcast to all, the host included, and each
// machine locks in ResponseSabotageClient.
void TaskList::RequestSabotageServer(const RpcInfo& info, std::uint8_t taskIndex) {
    engine::World& world = GetWorld();
    RoomSession* network = RoomSession::Of(world);
    if (!network || !network->IsHost()) return;
    engine::Log& log = world.Logger();
    TasksManager* manager = TasksManager::Instance(world);
    if (MatchHold::Active(world)) {
        log.Info("Cannot sabotage: " + std::to_string(taskIndex) + ", the match holds for a meeting");
        return;
    }
    if (manager && manager->SabotageCooldown().Running()) {
        log.Info("Cannot sabotage: " + std::to_string(taskIndex) + ", Cooldown is runnimg");
        return;
    }
    // Only one sabotage may run at a time, and a station counts as busy while either it or its
    // pair is active.
    for (const auto& c : _challengeTasks) {
        BaseTask* task = c.Get();
        if (!task) continue;
        BaseTask* busy = task->Active()
                             ? task
                             : (task->PairTask() && task->PairTask()->Active() ? task->PairTask() : nullptr);
        if (busy) {
            log.Info("Cannot sabotage, already sabotaging by: " + busy->Describe());
            return;
        }
    }
    // The host's bots ask from the host's own machine and name no player; the bots' behaviour
    // only asks for an impostor bot. Anyone else must be an impostor.
    const bool fromHostMachine = info.sender == network->LocalPlayerNumber();
    if (!fromHostMachine) {
        NetworkedPlayerBase* sender = network->GetPlayerById(info.sender);
        if (!sender || sender->Type() != playerType::Imposter) return;
    }
    // The index comes from another machine, so it is checked against the host's own list before
    // use.
    if (taskIndex >= _challengeTasks.size() || !_challengeTasks[taskIndex]) return;
    log.Info(_challengeTasks[taskIndex]->Describe() + " Accepted sabotage request, broadcasting...");
    // The lock that follows restarts the cooldown, and that broadcast replaces the earlier ones in
    // the room's buffer; the seed and the completions buffered on this view stay.
    if (NetworkView* view = _view.Get())
        view->RPC("ResponseSabotageClient", net::RpcTarget::All, {net::Value(taskIndex)}, true);
}

void TaskList::ResponseSabotageClient(const RpcInfo& info, std::uint8_t taskIndex) {
    if (!SentByHost(GetWorld(), info, "ResponseSabotageClient")) return;
    GetWorld().Logger().Info("Locking tasks from server: " + std::to_string(taskIndex));
    // The panel and map are not touched here; OnTasksLockedSpecific does that when the manager
    // raises the event subscribed to in Start.
    if (TasksManager* manager = TasksManager::Instance(GetWorld())) manager->LockTasks(true, taskIndex);
}

void TaskList::CreateSabotageIcons() {
    engine::World& world = GetWorld();
    if (_minimapSabotageTaskItem.empty() || !world.Templates().Has(_minimapSabotageTaskItem)) return;
    for (const auto& c : _challengeTasks) {
        BaseTask* task = c.Get();
        if (!task) continue;
        // Unlike the icons from MakeIcon, these get no parent: they stand at the station's
        // position at the time of creation and do not follow it.
        engine::GameObject* icon = world.Instantiate(
            _minimapSabotageTaskItem, task->GetTransform().Position(), engine::Quaternion{1, 0, 0, 0});
        if (!icon) continue;
        _sabotageIcons.emplace_back(icon);
        // A click asks the host for this station's lock, as the sabotage control does.
        if (auto* clickable = icon->GetComponentInChildren<ClickableMapItem>(true))
            clickable->AddClickEvent<std::uint32_t>([this](std::uint32_t id) { TrySabotageTask(id); }, task->Id());
        else
            world.Logger().Warning("The sabotage icon '" + _minimapSabotageTaskItem + "' has no ClickableMapItem");
    }
}

// ---- the lock shown ----

void TaskList::OnTasksLocked() {
    // This event names no station, so one is picked here. An empty list has to be ruled out first,
    // as there would be nothing to pick.
    if (_challengeTasks.empty()) return;
    OnTasksLockedSpecific(
        static_cast<std::uint8_t>(GetWorld().Random().Range(0, static_cast<int>(_challengeTasks.size()))));
}

void TaskList::OnTasksLockedSpecific(std::uint8_t index) {
    engine::World& world = GetWorld();
    world.Logger().Info("Locking by sabotage task: " + std::to_string(index));
    if (index >= _challengeTasks.size() || !_challengeTasks[index]) return;
    ++_challengeTasksCount;
    BaseTask* challenge = _challengeTasks[index].Get();
    _chosenChallengeTask = challenge;
    // The station is reset and enabled on every machine, including those that hide tasks; only the
    // display changes below depend on MachineShowsTasks.
    challenge->SetProgress(0.f);
    challenge->SetEnabled(true);
    if (!MachineShowsTasks(world)) return;
    // The deck's lines and icons are hidden rather than destroyed, so that OnTasksUnlocked can
    // show the same ones again.
    for (auto& e : _chosenTasks) {
        if (BaseTask* task = e.task.Get()) task->Outline(false);
        if (engine::GameObject* line = e.line.Get()) line->SetActive(false);
        ShowIcon(e.icon.Get(), false);
    }
    // OnTasksUnlocked only hides the sabotage line and icon, so those of the previous lock are
    // destroyed here before new ones take their place.
    if (engine::GameObject* old = _challengeTaskMapIcon.Get()) world.Destroy(old);
    if (engine::GameObject* old = _challengeTaskText.Get()) world.Destroy(old);
    _challengeTaskMapIcon = MakeIcon(*challenge);
    _challengeTaskText = MakeLine(NameInRoom(world, challenge->Name(), challenge->GetTransform().Position()));
}

void TaskList::OnTasksUnlocked() {
    if (!MachineShowsTasks(GetWorld())) return;
    for (auto& e : _chosenTasks) {
        BaseTask* task = e.task.Get();
        // Lines return for all entries, finished ones included, but the highlight and map icon
        // return only for unfinished stations. With 6 entries of which 2 are complete, 6 lines and
        // 4 icons come back.
        const bool done = task && task->CompletionStatus() == BaseTask::completionStatus::Complete;
        if (task && !done) task->Outline(true);
        if (engine::GameObject* line = e.line.Get()) line->SetActive(true);
        if (!done) ShowIcon(e.icon.Get(), true);
    }
    if (engine::GameObject* line = _challengeTaskText.Get()) line->SetActive(false);
    ShowIcon(_challengeTaskMapIcon.Get(), false);
}

}  // namespace game
