// The behaviours that walk to a place of the station: a hiding spot to hide in for a while, and
// a task station to open, work at and close as completed.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/ai/AiController.h"
#include "game/ai/BotBehaviors.h"
#include "game/hiding/HidingPlace.h"
#include "game/network/MatchLink.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"

namespace game {

namespace {

// A world without a match controller counts as campaign, so there the hiding gate can pass while
// the task gate stays shut.
gameMode ModeOf(AiController& ai) {
    IMatchController* match = ai.GetWorld().Registry().Get<IMatchController>();
    return match ? match->GetGameMode() : gameMode::Campaing;
}

// Squared and with the height included; limits compared with it are squared too, so 9 stands for 3
// units.
float DistanceSquared(const engine::Vector3& a, const engine::Vector3& b) {
    const engine::Vector3 d = a - b;
    return glm::dot(d, d);
}

void Stop(AiController& ai) {
    ai.SetMovementInput({0.f, 0.f});
    ai.SetRotationInput(0.f);
}

}  // namespace

// ---- hide ----

bool HideSpotBehavior::Evaluate(AiController& ai) const {
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    return ModeOf(ai) != gameMode::Lobby && self && !self->Hiden() && !self->IsInvisible();
}

bool HideSpotBehavior::ValidateVision(AiController& ai) const {
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    return !self || !self->Hiden();
}

void HideSpotBehavior::OnStart(AiController& ai) const {
    AiControllerData& data = ai.Data();
    // The two flags are the state of the hiding: both false while walking, the first alone while
    // the request is out, the second alone once hidden. OnUpdate branches on them, so both must
    // start cleared.
    data.Evaluation = false;   // hide requested
    data.EvaluationB = false;  // hidden
    std::vector<HidingPlace*> spots = ai.GetWorld().FindObjectsOfType<HidingPlace>();
    if (spots.empty()) {
        AlternateBehavior(ai);
        return;
    }
    const engine::Vector3 at = ai.GetTransform().Position();
    // Nearest first, because the index drawn below is a place in this order.
    std::sort(spots.begin(), spots.end(), [&](HidingPlace* a, HidingPlace* b) {
        return DistanceSquared(a->GetTransform().Position(), at) < DistanceSquared(b->GetTransform().Position(), at);
    });
    HidingPlace* spot = spots[SelectiveIndex(_hideSpotAnalyzis, spots.size(), ai.Random())];
    data.Target = spot->GetTransform().Position();
    // Kept besides the position so that OnUpdate can tell this spot's trigger from that of another
    // spot passed on the way.
    data.TargetObject = &spot->GetGameObject();
    CalculatePath(ai);
    data.Timer.SetTime(_pathUpdateRate, true);
}

void HideSpotBehavior::OnUpdate(AiController& ai) const {
    AiControllerData& data = ai.Data();
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    if (!self) return;
    // On the way a broken path only waits for the next one.
    if (!data.Evaluation && !data.EvaluationB && !PathUpdate(ai)) return;
    if (!ThinkTick(ai)) return;
    if (data.EvaluationB) {
        // TimeStamp holds the moment to come out: hidden at 100 with a drawn stay of 12, the bot
        // leaves on the first think tick after 112.
        if (ai.Now() > data.TimeStamp) {
            data.Opponent.Reset();
            self->PressHideInput(nullptr, {});
            data.EvaluationB = false;
            NextBehavior(ai);
        }
        return;
    }
    if (data.Evaluation) return;  // waiting for the host's answer
    engine::Component* trigger = self->HidingSpotTrigger();
    if (trigger && data.TargetObject && &trigger->GetGameObject() == data.TargetObject.Get()) {
        data.Opponent.Reset();
        Stop(ai);
        // Set before the press: should the answer come within the call itself, it clears the flag,
        // and setting it afterwards would leave the bot waiting for good.
        data.Evaluation = true;
        const HideSpotBehavior* behavior = this;
        // The bot comes in as an argument and may be null by then, so the lambda captures only the
        // behaviour, to compare it with the one now running.
        self->PressHideInput(&ai, [behavior](AiController* requester, bool granted) {
            // The bot may have moved on while the host decided.
            if (!requester || requester->CurrentBehavior() != behavior) return;
            AiControllerData& memory = requester->Data();
            memory.Evaluation = false;
            if (!granted) {
                behavior->AlternateBehavior(*requester);
                return;
            }
            memory.EvaluationB = true;
            memory.TimeStamp = requester->Now() + requester->Random().Range(behavior->_hideSpotMinDuration,
                                                                              behavior->_hideSpotMaxDuration);
        });
        return;
    }
    PerformPathInput(ai);
}

void HideSpotBehavior::OnExit(AiController& ai) const {
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    // Leaving early, for instance when another behaviour takes over, must bring the bot out of the
    // spot, or it would carry on while still hidden.
    if (self && (self->Hiden() || ai.Data().EvaluationB)) self->PressHideInput(nullptr, {});
    ai.Data().EvaluationB = false;
}

void HideSpotBehavior::ReadParameters(BehaviorParams& params) {
    // The base reads the path update rate and stuck timer that this walk uses too.
    RoamAroundBehavior::ReadParameters(params);
    params.Float("_hideSpotAnalyzis", _hideSpotAnalyzis);
    params.Float("_hideSpotMinDuration", _hideSpotMinDuration);
    params.Float("_hideSpotMaxDuration", _hideSpotMaxDuration);
}

// ---- tasks ----

bool LookForTaskBehavior::Evaluate(AiController& ai) const {
    return ModeOf(ai) == gameMode::Multiplayer;
}

// Active challenge stations, or their active pairs, come first and shut out the ordinary deck.
// Only when there are none are the chosen tasks offered, and of those just the idle ones nobody
// has open. Without a task list the result is empty, which OnStart answers with the failure list.
std::vector<BaseTask*> LookForTaskBehavior::Candidates(AiController& ai) {
    std::vector<BaseTask*> out;
    TaskList* list = TaskList::Instance(ai.GetWorld());
    if (!list) return out;
    for (BaseTask* challenge : list->ChallengeTasks()) {
        if (!challenge) continue;
        if (challenge->Active())
            out.push_back(challenge);
        else if (BaseTask* pair = challenge->PairTask(); pair && pair->Active())
            out.push_back(pair);
    }
    if (!out.empty()) return out;
    for (BaseTask* task : list->ChosenTasks())
        if (task && !task->Opened() && task->CompletionStatus() == BaseTask::completionStatus::Idle)
            out.push_back(task);
    return out;
}

// Used for the first station and again from OnUpdate for its pair, so the second leg starts with a
// fresh path and timer but keeps the invisibility draw of the trip.
void LookForTaskBehavior::GoTo(AiController& ai, BaseTask& task) const {
    AiControllerData& data = ai.Data();
    data.Task = &task;
    data.Target = task.GetTransform().Position();
    CalculatePath(ai);
    data.Timer.SetTime(_pathUpdateRate, true);
}

void LookForTaskBehavior::OnStart(AiController& ai) const {
    AiControllerData& data = ai.Data();
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    // Cleared before the early returns below, so that OnExit cannot close a station left over from
    // an earlier run.
    data.Task.Reset();
    if (!self || self->Dead()) {
        NextBehavior(ai);
        return;
    }
    std::vector<BaseTask*> candidates = Candidates(ai);
    if (candidates.empty()) {
        ContingecyBehavior(ai);
        return;
    }
    const engine::Vector3 at = ai.GetTransform().Position();
    std::sort(candidates.begin(), candidates.end(), [&](BaseTask* a, BaseTask* b) {
        return DistanceSquared(a->GetTransform().Position(), at) < DistanceSquared(b->GetTransform().Position(), at);
    });
    GoTo(ai, *candidates[SelectiveIndex(_nextTaskAnalyzis, candidates.size(), ai.Random())]);
    // Drawn once per trip; a draw on every think tick would make the ability almost certain on a
    // long walk.
    data.Evaluation = TryRandomChance(_invisibleChances, ai.Random());  // invisible near it on this trip
    data.EvaluationB = false;
}

namespace {

// The station is open for this bot (the host's record of who holds which station).
bool HeldBy(TasksManager* manager, const BaseTask& task, std::uint8_t botId) {
    // True implies that a manager exists; OnExit relies on this when it uses the pointer without a
    // test of its own.
    return manager && manager->GetOpenedTaskByPlayer(botId) == task.Id();
}

}  // namespace

// Each think tick judges the trip afresh from the path, the distance and the station's status,
// with no stored stage: arrived and working, walked out but short of the station, still walking,
// or without a complete path. The order matters, since arrival has to be tested before the
// walked-out case that gives up.
void LookForTaskBehavior::OnUpdate(AiController& ai) const {
    if (!ThinkTick(ai)) return;
    AiControllerData& data = ai.Data();
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    BaseTask* task = data.Task.Get();
    if (!task || !self) {
        ContingecyBehavior(ai);
        return;
    }
    TasksManager* manager = TasksManager::Instance(ai.GetWorld());
    const engine::Vector3 at = ai.GetTransform().Position();
    const bool complete = data.Path.Status() == engine::NavMeshPathStatus::PathComplete;
    const bool walked = data.Index >= static_cast<std::int32_t>(data.PathPoints.size());
    const float toStation = DistanceSquared(at, task->GetTransform().Position());
    if (complete && walked && toStation < 9.f) {
        Stop(ai);
        // A lock can begin while the bot is on its way or at work, so it is tested on each tick at
        // the station, before opening or closing anything.
        if (manager && manager->TasksLocked() && task->CanBeLocked()) {
            ContingecyBehavior(ai);
            return;
        }
        const bool open = HeldBy(manager, *task, self->Id());
        // A stage waiting for its follow-up is done for this bot: it cannot be opened again.
        const bool done = task->CompletionStatus() != BaseTask::completionStatus::Idle;
        if (open && !done) {
            // Work time counts from TimeStamp: with a stamp of 40 and a completion time of 6, the
            // station is closed on the first think tick at 46 or later. The follow-up is chosen on
            // a later tick, once the status is no longer idle.
            if (ai.Now() - data.TimeStamp >= task->CompletionTime()) {
                // Done the way a finished minigame is: the station is closed as completed.
                manager->CloseTask(true, task->Id(), self->Id());
                data.Opponent.Reset();
            }
        } else if (!open && !done) {
            // Whether the station opened is read from the manager's record on a later tick. Until
            // it shows this bot as holder, each tick asks again and renews the stamp, so work time
            // runs from the last request.
            if (manager) manager->OpenTask(*task, self->Id());
            data.TimeStamp = ai.Now();
            data.Opponent.Reset();
            data.EvaluationB = true;
        } else if (done) {
            // An active pair is the second half of the same job, so the bot walks on to it without
            // leaving the behaviour.
            if (BaseTask* pair = task->PairTask(); pair && pair->Active())
                GoTo(ai, *pair);
            else
                NextBehavior(ai);
        }
        return;
    }
    // The whole way walked and still short of the station (it stands out of the navmesh's reach):
    // pushing on would keep the bot there for good.
    if (complete && walked) {
        ContingecyBehavior(ai);
        return;
    }
    // The status is already complete here, so PathUpdate serves to recompute the path whenever its
    // timer runs out.
    if (complete && PathUpdate(ai)) {
        PerformPathInput(ai);
        // The setting is held against a squared distance: a value of 100 means within 10 units of
        // the station.
        if (data.Evaluation && !self->InvisibleCooldown().Running() && toStation <= _distanceForInvisible)
            self->PressInvisibleInput();
        return;
    }
    // Unlike the walk to a hiding spot, an incomplete path is not waited out; the failure list
    // takes over at once.
    ContingecyBehavior(ai);
}

void LookForTaskBehavior::OnExit(AiController& ai) const {
    AiControllerData& data = ai.Data();
    BaseTask* task = data.Task.Get();
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    TasksManager* manager = TasksManager::Instance(ai.GetWorld());
    // Gives back a station this bot still holds, so that it does not stay taken after the bot has
    // left or died at work. It is reported as completed only if its status says so; half-done work
    // closes as unfinished.
    if (task && self && HeldBy(manager, *task, self->Id()))
        manager->CloseTask(task->CompletionStatus() == BaseTask::completionStatus::Complete, task->Id(), self->Id());
    data.Task.Reset();
}

void LookForTaskBehavior::ReadParameters(BehaviorParams& params) {
    // Also fills the path update rate that GoTo sets its timer with.
    RoamAroundBehavior::ReadParameters(params);
    params.Float("_nextTaskAnalyzis", _nextTaskAnalyzis);
    params.Float("_distanceForInvisible", _distanceForInvisible);
    params.Float("_invisibleChances", _invisibleChances);
}

}  // namespace game
