// The tasks manager's opening and closing: the requests, the host's record in "OT", the grants
// and the completions that every machine applies.
#include "game/tasks/TasksManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "game/match/LevelManager.h"
#include "game/network/MatchHold.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RoomSettings.h"
#include "game/network/WireTypes.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/SoundSettings.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/CompletionClaim.h"
#include "game/tasks/HostCalls.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TaskSeams.h"

namespace game {

namespace {
const char* Bool(bool b) {
    return b ? "True" : "False";
}
// The locomotion state that holds a character still while it uses a station.
constexpr const char* kFreezeState = "DeathStart";
}  // namespace

TasksManager* TasksManager::Instance(engine::World& world) {
    return world.Registry().Get<TasksManager>();
}

// ---- facts of this machine ----

bool TasksManager::Online() const {
    return InOnlineMatch(GetWorld());
}

bool TasksManager::IsHost() const {
    RoomSession* network = RoomSession::Of(GetWorld());
    return network && network->IsHost();
}

std::uint8_t TasksManager::LocalPlayerId() const {
    LevelManager* level = LevelManager::Instance(GetWorld());
    return level ? level->LocalPlayerId() : 0;
}

RoomSettings* TasksManager::Room() const {
    RoomSession* network = RoomSession::Of(GetWorld());
    return network ? network->GetRoomSettings() : nullptr;
}

NetworkView* TasksManager::View() const {
    return _view.Get();
}

BaseTask* TasksManager::FindTask(std::uint32_t id) const {
    TaskList* list = _taskList.Get();
    return list ? list->GetTaskById(id) : nullptr;
}

// Returns the record by value; callers that edit it write it back with StoreOpenedTasks. Without a
// room it is empty, which reads as no station being held.
net::Dictionary TasksManager::OpenedTasks() const {
    RoomSettings* room = Room();
    return room ? room->OpenedTasks().Get() : net::Dictionary{};
}

// The record maps a station id, kept as a signed 32-bit integer, to the holder's player number in
// a byte. An entry of another type is not found, so whoever writes the record must keep both
// types. Id 3000000000, for instance, is stored as -1294967296, and GetOpenedTaskByPlayer casts it
// back to 3000000000.
std::optional<std::uint8_t> TasksManager::HolderOf(std::uint32_t taskId) const {
    net::Dictionary opened = OpenedTasks();
    if (const net::Value* v = opened.Find(net::Value(static_cast<std::int32_t>(taskId))))
        if (const auto* holder = v->TryGet<std::uint8_t>()) return *holder;
    return std::nullopt;
}

// The record is keyed by station, so finding a player's station means walking the entries. If a
// player appears more than once, the first entry in the record's order wins.
std::uint32_t TasksManager::GetOpenedTaskByPlayer(std::uint8_t playerId) const {
    const net::Dictionary opened = OpenedTasks();
    for (const auto& [key, value] : opened.Entries()) {
        const auto* holder = value.TryGet<std::uint8_t>();
        const auto* id = key.TryGet<std::int32_t>();
        if (holder && id && *holder == playerId) return static_cast<std::uint32_t>(*id);
    }
    return 0;
}

// Replaces the whole record, so a caller must start from a fresh OpenedTasks() and change only its
// own entry; storing an older reading would undo whatever was written in between.
void TasksManager::StoreOpenedTasks(const net::Dictionary& opened) {
    RoomSettings* room = Room();
    if (!room) return;
    room->OpenedTasks().Set(opened);
    room->SaveSettings();
}

// A holder that has left the session or died no longer blocks its station. Death is read from both
// the player and its stats, and either one is enough.
bool TasksManager::HolderStillPlays(std::uint8_t playerId) const {
    RoomSession* network = RoomSession::Of(GetWorld());
    NetworkedPlayerBase* holder = network ? network->GetPlayerById(playerId) : nullptr;
    if (!holder) return false;
    const bool dead = holder->Dead() || (holder->Stats() && holder->Stats()->GetDead());
    return !dead;
}

bool TasksManager::PlayerOppenedTask(std::uint32_t taskId, std::uint8_t playerId) const {
    // Id 0 stands for "whatever this player holds" and has to pass here, because a guest sends it
    // without knowing the id; RequestCloseTaskServer resolves it from the record.
    if (taskId == 0) return true;
    if (InCampaign(GetWorld())) return _currentTask.Get() != nullptr;
    std::optional<std::uint8_t> holder = HolderOf(taskId);
    return holder && *holder == playerId;
}

bool TasksManager::LocalPlayerHolds(const BaseTask& task) const {
    if (!Online()) return true;
    const std::optional<std::uint8_t> holder = HolderOf(task.Id());
    return holder && *holder == LocalPlayerId();
}

bool TasksManager::TaskCanBeOpened(const BaseTask& task) const {
    if (!task.Available()) return false;
    // While the lock is on, this answer rests on the station alone: one that can be locked stays
    // shut, one that cannot still opens.
    if (_tasksLocked) return !task.CanBeLocked();
    return !task.Opened();
}

namespace {
// An answer for a player is taken only by the machine that moves it (its own device, the host for
// a bot), whoever else a stray copy reaches.
bool MachineOwnsPlayer(engine::World& world, std::uint8_t playerId) {
    RoomSession* network = RoomSession::Of(world);
    if (!network) return false;
    if (NetworkedPlayerBase* player = network->GetPlayerById(playerId)) return player->IsMine();
    // The player's object may not exist yet; the session's own number then decides, which covers
    // this device's player but no bot.
    return network->LocalPlayerNumber() == playerId;
}

// A request must concern the sender's own player, or come from the host (for its bots).
bool SenderMayAskFor(engine::World& world, const RpcInfo& info, std::uint8_t playerId) {
    RoomSession* network = RoomSession::Of(world);
    if (!network) return false;
    // Only the host's request handlers call this, after their IsHost() check, so the local number
    // here is the host's. With the host as player 1, a request from 3 for player 3 passes, one
    // from 1 for bot 9 passes, and one from 3 for player 4 is refused.
    return info.sender == playerId || info.sender == network->LocalPlayerNumber();
}
}  // namespace

// For a bot the asker is the host itself, so the answer comes back to this machine and passes
// MachineOwnsPlayer there.
void TasksManager::AnswerAsker(const RpcInfo& info, const char* method, net::ObjectArray args) {
    RoomSession* network = RoomSession::Of(GetWorld());
    NetworkView* view = View();
    if (!network || !view) return;
    // Who holds which station is nobody else's business, and the others would only drop it.
    network->RpcTo(view->ViewId(), method, {info.sender}, args);
}

// Only gathers the facts of the claim as the host sees them; RefuseCompletion gives the verdict.
// It reads the holder from the record, so it must run before the close erases that entry.
std::string TasksManager::CompletionRefusal(const RpcInfo& info, BaseTask& task,
                                            std::uint8_t playerId) const {
    engine::World& world = GetWorld();
    RoomSession* network = RoomSession::Of(world);
    NetworkedPlayerBase* player = network ? network->GetPlayerById(playerId) : nullptr;
    CompletionClaim claim;
    const std::optional<std::uint8_t> holder = HolderOf(task.Id());
    claim.holder = holder && *holder == playerId;
    claim.playerKnown = player != nullptr;
    // For an unknown player these fields keep the defaults of CompletionClaim, and playerKnown
    // tells the two cases apart.
    if (player) {
        claim.alive = !player->Dead() && !(player->Stats() && player->Stats()->GetDead());
        claim.crewmate = player->Type() == playerType::Crewmate;
        claim.distance = glm::distance(player->GetTransform().Position(), task.GetTransform().Position());
    }
    claim.reach = _stationReach;
    // True only for the host's own player. A bot's request also comes from the host, but its
    // player id differs from the local one.
    claim.appliedHere = network && info.sender == network->LocalPlayerNumber() &&
                        playerId == LocalPlayerId();
    claim.stillToDo = task.CompletionStatus() == BaseTask::completionStatus::Idle && task.Progress() < 1.f;
    const TaskList* list = _taskList.Get();
    // Any one of three grounds puts the station in play: the list has dealt it, it belongs to a
    // parent task and is awaited, or it is active.
    claim.inPlay = (list && list->Dealt(task)) || (!task.ParentTasks().empty() && task.Awaited()) ||
                   task.Active();
    return std::string(RefuseCompletion(claim));
}

// ---- opening ----

void TasksManager::OpenTask(BaseTask& task) {
    OpenTask(task, LocalPlayerId());
}

// Online nothing opens here: the request goes to the host, and the station opens when
// ConfirmOpenTaskClient arrives. The host makes the TaskCanBeOpened check then, on its own state.
// Offline the check and the opening happen within this call.
void TasksManager::OpenTask(BaseTask& task, std::uint8_t playerId) {
    if (Online()) {
        if (NetworkView* view = View())
            view->RPC("RequestOpenTaskServer", net::RpcTarget::MasterClient,
                      {MakeUIntValue(task.Id()), net::Value(playerId)}, true);
        return;
    }
    if (TaskCanBeOpened(task)) ConfirmedOpenTask(task, playerId);
}

// The host's decision on an open. A refused request gets no answer, so the asking machine must not
// change anything in advance. The order matters: a stale holder is released first, then the
// station is checked, then the grant is recorded and answered.
void TasksManager::RequestOpenTaskServer(const RpcInfo& info, net::Value taskIdValue, std::uint8_t playerId) {
    if (!IsHost()) return;
    engine::World& world = GetWorld();
    if (!SenderMayAskFor(world, info, playerId)) {
        world.Logger().Warningf("Refused open request from P: {} for another machine's player {}",
                                info.sender, playerId);
        return;
    }
    if (MatchHold::Active(world)) {
        world.Logger().Warningf("Refused open request from P: {}: the match holds for a meeting", info.sender);
        return;
    }
    const std::uint32_t taskId = ReadUInt(taskIdValue).value_or(0);
    BaseTask* task = FindTask(taskId);
    if (!task) return;
    if (std::optional<std::uint8_t> holder = HolderOf(taskId)) {
        // This also covers a repeated request from the present holder: the station is already
        // recorded for it, so no second grant goes out.
        if (HolderStillPlays(*holder)) return;
        net::Dictionary opened = OpenedTasks();
        opened.Erase(net::Value(static_cast<std::int32_t>(taskId)));
        StoreOpenedTasks(opened);
        // A bot of this machine that died holding it left it marked open here.
        task->VirtuallyClose(&GetGameObject());
        // Whatever the asker still holds is closed. With nothing held the request would carry id
        // 0 ("whatever the player holds") and, arriving after this grant, close the new station.
        if (GetOpenedTaskByPlayer(playerId) != 0) CloseTask(false, playerId);
    }
    // Has to follow the release above, since a station still marked open from a dead holder would
    // fail this check.
    if (!TaskCanBeOpened(*task)) return;
    // Read again because the release above may have rewritten the record. Granting station 7 to
    // player 3 adds the entry 7 to 3, and it is stored before the answer goes out so that the
    // holder is on record when a close request follows.
    net::Dictionary opened = OpenedTasks();
    opened.Set(net::Value(static_cast<std::int32_t>(taskId)), net::Value(playerId));
    StoreOpenedTasks(opened);
    AnswerAsker(info, "ConfirmOpenTaskClient", {MakeUIntValue(taskId), net::Value(playerId)});
    if (RoomSession* network = RoomSession::Of(world)) network->Flush();
}

void TasksManager::ConfirmOpenTaskClient(const RpcInfo& info, net::Value taskIdValue, std::uint8_t playerId) {
    if (!SentByHost(GetWorld(), info, "ConfirmOpenTaskClient") || !MachineOwnsPlayer(GetWorld(), playerId))
        return;
    const std::uint32_t taskId = ReadUInt(taskIdValue).value_or(0);
    if (BaseTask* task = FindTask(taskId)) ConfirmedOpenTask(*task, playerId);
    // Raised for each accepted grant, even when the station was not found or was no longer
    // awaited, so a listener must not take it as proof that the station is open.
    OnOpenTaskConfirmationReceive.Invoke(taskId, playerId);
}

// Both ways of opening end here: the direct one offline and the host's grant online. A station
// that is no longer awaited by the time the grant arrives is left alone.
void TasksManager::ConfirmedOpenTask(BaseTask& task, std::uint8_t playerId) {
    if (!task.Awaited()) return;
    // Another player's id here means a bot moved by this machine. Its station is only marked as
    // open; the current task, sound, freeze and view switch belong to the local player.
    if (playerId != LocalPlayerId()) {
        task.VirtuallyOpen(&GetGameObject());
        return;
    }
    _currentTask = &task;
    task.Open();
    if (const SoundSettings* sounds = SoundSettings::Instance(GetWorld())) PlaySound(sounds->OpenTask());
    FreezeCharacter(playerId, true);
    // Stays up while the view switch waits for its delay. ConfirmCloseTask lowers it and stops the
    // routine, so a station closed during the delay does not bring its view up later.
    viewSwitchPending_ = true;
    StartRoutine(ViewSwitchRoutine(&task));
    task.Outline(false);
}

// The campaign has a single character, taken from the level manager, and ignores the player id;
// otherwise the id selects the character in the session. Until that character exists nothing is
// frozen.
void TasksManager::FreezeCharacter(std::uint8_t playerId, bool freeze) {
    engine::GameObject* character = nullptr;
    if (InCampaign(GetWorld())) {
        if (LevelManager* level = LevelManager::Instance(GetWorld())) character = level->Player();
    } else if (RoomSession* network = RoomSession::Of(GetWorld())) {
        if (NetworkedPlayerBase* player = network->GetPlayerById(playerId))
            character = &player->GetGameObject();
    }
    if (!character) return;
    if (auto* loco = character->GetComponentInChildren<engine::CharacterLocomotion>(true))
        freeze ? loco->EnableState(kFreezeState) : loco->DisableState(kFreezeState);
}

// ---- closing ----

void TasksManager::CloseTask(bool completed) {
    const std::uint8_t local = LocalPlayerId();
    // Only the host looks up the id. A guest sends 0 and lets the host resolve it: if the host's
    // record says station 7 belongs to player 4, a close from player 4 with id 0 becomes a close
    // of station 7.
    const std::uint32_t taskId = Online() && IsHost() ? GetOpenedTaskByPlayer(local) : 0;
    CloseTask(completed, taskId, local);
}

void TasksManager::CloseTask(bool completed, std::uint8_t playerId) {
    if (Online() && IsHost()) {
        CloseTask(completed, GetOpenedTaskByPlayer(playerId), playerId);
        return;
    }
    // In the campaign a close with no station open is dropped here, because id 0 would pass the
    // check in the next overload and raise the closing events for nothing.
    if (!InCampaign(GetWorld()) || _currentTask.Get()) CloseTask(completed, 0, playerId);
}

void TasksManager::CloseTask(bool completed, std::uint32_t taskId, std::uint8_t playerId) {
    if (!PlayerOppenedTask(taskId, playerId)) return;
    if (!Online()) {
        ConfirmCloseTask(completed, playerId == LocalPlayerId());
        return;
    }
    // Looked up for the log line alone; the request carries the id, and the host finds the station
    // itself.
    BaseTask* task = FindTask(taskId);
    GetWorld().Logger().Info("Asking server to close task, P: " + std::to_string(playerId) + ", Completed: " +
                             Bool(completed) + " task: " + (task ? task->Describe() : "None"));
    if (NetworkView* view = View())
        view->RPC("RequestCloseTaskServer", net::RpcTarget::MasterClient,
                  {MakeUIntValue(taskId), net::Value(completed), net::Value(playerId)}, true);
}

// The host's decision on a close. It settles which station is meant, checks the holder, judges a
// claimed finish, applies the result, answers the asker, tells the others about a credited finish,
// and erases the record entry last.
void TasksManager::RequestCloseTaskServer(const RpcInfo& info, net::Value taskIdValue, bool completed,
                                          std::uint8_t playerId) {
    if (!IsHost()) return;
    engine::World& world = GetWorld();
    engine::Log& log = world.Logger();
    if (!SenderMayAskFor(world, info, playerId)) {
        log.Warningf("Refused close request from P: {} for another machine's player {}", info.sender,
                     playerId);
        return;
    }
    std::uint32_t taskId = ReadUInt(taskIdValue).value_or(0);
    BaseTask* task = FindTask(taskId);
    log.Info("Got request to close task (" + std::to_string(taskId) + ") " +
             (task ? task->Describe() : "None") + " from P: " + std::to_string(playerId) +
             ", completed=" + Bool(completed));
    if (taskId == 0) {
        taskId = GetOpenedTaskByPlayer(playerId);
        if (taskId == 0) {
            log.Info("No tasks opened by P: " + std::to_string(playerId));
            return;
        }
        task = FindTask(taskId);
        log.Info("Opened task is: " + std::to_string(taskId) + " | " + (task ? task->Describe() : "None"));
    }
    // Only the player the host granted the station to may close it; a close for a station it
    // never got is someone else's station or a forged claim.
    if (std::optional<std::uint8_t> holder = HolderOf(taskId); !holder || *holder != playerId) {
        log.Info("Task not opened by this player");
        return;
    }
    // An id with no station behind it can still be released, but not credited; this also keeps the
    // null pointer away from the check below.
    if (completed && !task) completed = false;
    if (completed) {
        // A finish the host cannot believe closes the station without credit, so the holder's
        // view still comes back.
        if (const std::string why = CompletionRefusal(info, *task, playerId); !why.empty()) {
            log.Warning("Refused completion of task (" + std::to_string(taskId) + ") " + task->Describe() +
                        " from P: " + std::to_string(playerId) + ": " + why);
            completed = false;
        }
    }
    CloseTaskFinal(task, completed, playerId);
    // By now completed is the host's verdict rather than the asker's claim, so a refused finish
    // adds no score.
    if (completed)
        if (RoomSession* network = RoomSession::Of(world))
            if (NetworkedPlayerBase* player = network->GetPlayerById(playerId))
                if (NetworkedPlayerStats* stats = player->Stats()) {
                    stats->AddScore();
                    stats->Update();
                }
    // Carries the verdict too: a finish claimed as true but refused goes back as false, and the
    // asker closes its station as unfinished.
    AnswerAsker(info, "ConfirmCloseTaskClient",
                {MakeUIntValue(taskId), net::Value(completed), net::Value(playerId)});
    // A plain close concerns only the holder and is not sent round. The host is left out of the
    // target because CloseTaskFinal has already applied the completion here.
    if (NetworkView* view = View(); view && completed)
        view->RPC("CompleteTaskOnClient", net::RpcTarget::OthersBuffered,
                  {MakeUIntValue(taskId), net::Value(true), net::Value(playerId)});
    if (RoomSession* network = RoomSession::Of(world)) network->Flush();
    // Erased only now because the checks above read the holder from it. Afterwards a repeated
    // close finds no holder and ends at one of the early returns, so the same finish cannot score
    // twice.
    net::Dictionary opened = OpenedTasks();
    opened.Erase(net::Value(static_cast<std::int32_t>(taskId)));
    StoreOpenedTasks(opened);
}

void TasksManager::ConfirmCloseTaskClient(const RpcInfo& info, net::Value, bool completed,
                                          std::uint8_t playerId) {
    if (!SentByHost(GetWorld(), info, "ConfirmCloseTaskClient") || !MachineOwnsPlayer(GetWorld(), playerId))
        return;
    // The id is not needed, since the local player's station is _currentTask. For a bot the second
    // argument is false: the host has already closed the station in CloseTaskFinal, and only the
    // event and a possible completion sound remain.
    ConfirmCloseTask(completed, playerId == LocalPlayerId());
}

void TasksManager::CompleteTaskOnClient(const RpcInfo& info, net::Value taskIdValue, bool complete,
                                        std::uint8_t playerId) {
    // Only the host credits completions; the same call from a guest is a forged claim.
    if (!SentByHost(GetWorld(), info, "CompleteTaskOnClient")) return;
    const std::uint32_t taskId = ReadUInt(taskIdValue).value_or(0);
    RoomSession* network = RoomSession::Of(GetWorld());
    if (network && network->LocalPlayer()) {
        ApplyCompletion(taskId, complete, playerId);
        return;
    }
    // A buffered completion replayed while this machine's level loads: applied once the local
    // player is in the level, so the deck it counts on exists.
    StartRoutine(ReplayCompletionAfterSpawn(taskId, complete, playerId));
}

// The arguments are taken by value because the coroutine resumes long after its caller has
// returned. The station is looked up by id after the wait, not before, so one created while the
// level loads is still found.
engine::Routine TasksManager::ReplayCompletionAfterSpawn(std::uint32_t taskId, bool complete,
                                                         std::uint8_t playerId) {
    co_await engine::Until{[this] {
        LevelManager* level = LevelManager::Instance(GetWorld());
        return level && level->Player() != nullptr;
    }};
    co_await engine::NextFrame{};
    ApplyCompletion(taskId, complete, playerId);
}

// The local player's own finish was counted when it happened, so only its view is closed. For
// anybody else this is where the station becomes completed on this machine.
void TasksManager::ApplyCompletion(std::uint32_t taskId, bool complete, std::uint8_t playerId) {
    if (playerId == LocalPlayerId())
        ConfirmCloseTask(complete, true);
    else
        CloseTaskFinal(FindTask(taskId), complete, playerId);
}

void TasksManager::CloseTaskFinal(BaseTask* task, bool completed, std::uint8_t playerId) {
    if (!task) return;
    // A station that a refill dealt again in this frame is armed first, so that this completion
    // counts for the new deal instead of finding the last one's finish.
    if (TaskList* list = _taskList.Get()) list->SettleDeals();
    if (completed) {
        // This machine's own player finished the station itself, and that completion was counted
        // then. If a refill has dealt the same station again meanwhile, completing it here would
        // count the one completion twice.
        const bool dealtAgain = playerId == LocalPlayerId() &&
                                task->CompletionStatus() != BaseTask::completionStatus::Complete;
        if (!dealtAgain) task->SetAsCompleted();
        if (const SoundSettings* sounds = SoundSettings::Instance(GetWorld()))
            PlaySound(sounds->CompleteTask());
        task->Outline(false);
    }
    // Runs for a refused or abandoned station as well, so that it does not stay open on this
    // machine.
    task->Close();
    if (InCampaign(GetWorld())) ShowCursor(false);
    if (playerId == LocalPlayerId()) {
        ShowCursor(false);
        RestoreLocalSpeed();
    }
}

// With localTask set this takes down all that ConfirmedOpenTask put up. It tolerates an empty
// _currentTask, because it can run twice for one finish: once for the host's answer and once for
// the completion sent to the others.
void TasksManager::ConfirmCloseTask(bool completed, bool localTask) {
    if (localTask) {
        StopAllRoutines();
        viewSwitchPending_ = false;
        if (LevelManager* level = LevelManager::Instance(GetWorld()))
            if (engine::GameObject* player = level->Player())
                if (auto* loco = player->GetComponentInChildren<engine::CharacterLocomotion>(true))
                    loco->DisableState(kFreezeState);
        if (BaseTask* task = _currentTask.Get()) {
            task->Close();
            // An unfinished station gets back the outline that opening it removed; a completed one
            // stays without.
            if (task->CompletionStatus() != BaseTask::completionStatus::Complete) task->Outline(true);
        }
        // Emptied before the events below, so a listener asking LocalStationOpen() already gets
        // false.
        _currentTask.Reset();
        HideTaskView();
        // The false is sent only if the view had come up, so listeners are not told about the end
        // of a view they never saw. The flag drops first, so a close started from within a
        // listener does not send it again.
        if (stationViewUp_) {
            stationViewUp_ = false;
            OnStationView.Invoke(false);
        }
        _onTaskClosed.Invoke();
        ShowCursor(false);
        if (Online()) RestoreLocalSpeed();
    }
    // Raised for bots too, unlike the scene event above, which is for the local player's station.
    OnTaskClose.Invoke();
    if (const SoundSettings* sounds = SoundSettings::Instance(GetWorld())) {
        // A completion is heard whoever made it; the plain closing sound belongs to the local
        // player alone.
        if (completed)
            PlaySound(sounds->CompleteTask());
        else if (localTask)
            PlaySound(sounds->CloseTask());
    }
}

// Outside the campaign this closes the view at once and sends no request, so the call itself
// leaves the host's record as it is. In the campaign it only hides the cursor, and the station
// stays open.
void TasksManager::LocalForceClose() {
    if (!InCampaign(GetWorld()))
        ConfirmCloseTask(false, true);
    else
        ShowCursor(false);
}

void TasksManager::RestoreLocalSpeed() {
    RoomSession* network = RoomSession::Of(GetWorld());
    // The cast yields null for a missing player or one of another type, and the speed is then left
    // alone.
    if (auto* player = network ? dynamic_cast<NetworkedPlayer*>(network->LocalPlayer()) : nullptr)
        player->RestoreSpeed();
}

// ---- players leaving ----

void TasksManager::PlayerDisconnected(const RoomMember& player) {
    if (!IsHost()) return;
    GetWorld().Logger().Info("Player " + std::to_string(player.number) +
                             "disconnected, Tasks Manager refresh");
    net::Dictionary opened = OpenedTasks();
    std::erase_if(opened.Entries(), [&](const net::Dictionary::Entry& e) {
        const auto* holder = e.second.TryGet<std::uint8_t>();
        return holder && *holder == player.number;
    });
    StoreOpenedTasks(opened);
}

}  // namespace game
