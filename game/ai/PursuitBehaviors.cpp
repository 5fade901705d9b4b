// The two behaviours about an opponent: the impostor's chase and kill, the crewmate's flight.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/ai/AiController.h"
#include "game/ai/BotBehaviors.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

namespace {

// Height is ignored, so a slope or step between two characters doesn't count. The result is
// squared: compare it with a squared range.
float HorizontalDistanceSquared(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// A missing player counts as dead, so callers need no separate null check.
bool Alive(NetworkedPlayer* player) {
    return player && !player->Dead();
}

}  // namespace

// ---- chase ----

void ChaseCrewmateBehavior::OnStart(AiController& ai) const {
    // The behaviour's methods are const and keep a bot's progress in its AiControllerData: Target
    // and Path lead the way, Timer is set to the path update rate, TimerC measures how long the
    // opponent has been out of sight, and Evaluation records that it is lost.
    AiControllerData& data = ai.Data();
    NetworkedPlayer* opponent = data.Opponent.Get();
    // Entered without a target (a graph that puts the chase in another list): nothing to chase.
    if (!opponent) {
        NextBehavior(ai);
        return;
    }
    data.Target = opponent->GetTransform().Position();
    CalculatePath(ai);
    data.Timer.SetTime(_pathUpdateRate, true);
    data.TimerC.SetTime(_forgetRate, true);
    data.Evaluation = false;  // the target is lost
}

// Returns true when the opponent is gone and another behaviour has been requested; the caller must
// then stop, since the chase is over. Otherwise it moves Target to the opponent's present
// position, from which later path updates can aim.
bool ChaseCrewmateBehavior::AttackStep(AiController& ai) const {
    AiControllerData& data = ai.Data();
    NetworkedPlayer* opponent = data.Opponent.Get();
    if (!Alive(opponent)) {
        NextBehavior(ai);
        return true;
    }
    data.Target = opponent->GetTransform().Position();
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    if (self) {
        const float range = self->AttackRange();
        // Both sides are squared: with a range of 2, an opponent 1.5 m away gives 2.25 <= 4 and
        // the kill is pressed.
        if (HorizontalDistanceSquared(ai.GetTransform().Position(), data.Target) <= range * range)
            self->PressKillInput();
    }
    return false;
}

void ChaseCrewmateBehavior::OnUpdate(AiController& ai) const {
    AiControllerData& data = ai.Data();
    // Taken once, before the branches, so the thinking rhythm runs on whether or not the path is
    // complete.
    const bool think = ThinkTick(ai);
    NetworkedPlayer* opponent = data.Opponent.Get();
    // A crewmate that got into a hiding spot is out of reach: the chase ends at once rather than
    // press against the spot's door as it swings and be shut in with it.
    if (opponent && opponent->Hiden()) {
        data.Opponent.Reset();
        ContingecyBehavior(ai);
        return;
    }
    if (data.Path.Status() == engine::NavMeshPathStatus::PathComplete) {
        // Seeing the opponent restarts the forget timer and cancels a pending loss. Evaluation
        // keeps the timer's result until the next thinking step, which may come some updates
        // later.
        if (opponent && ai.CanSeeTarget(*opponent)) {
            data.TimerC.Reset();
            data.Evaluation = false;
        } else if (data.TimerC.Tick(ai.StepTime())) {
            data.Evaluation = true;
        }
        PathUpdate(ai);
        if (!think) return;
        // Comes before giving up: a dead opponent leads to the next behaviour rather than the
        // contingency, and a bot already in range still presses its kill.
        if (AttackStep(ai)) return;
        if (data.Evaluation) {
            data.Opponent.Reset();
            ContingecyBehavior(ai);
            return;
        }
        PerformPathInput(ai);
        return;
    }
    // The way to the target broke: aim again at where it stands now.
    if (opponent) data.Target = opponent->GetTransform().Position();
    PathUpdate(ai);
    // Nothing follows, so the result can be ignored. A kill remains possible without a complete
    // path.
    if (think) AttackStep(ai);
}

void ChaseCrewmateBehavior::ReadParameters(BehaviorParams& params) {
    RoamAroundBehavior::ReadParameters(params);
    params.Float("_forgetRate", _forgetRate);
}

// ---- flee ----

bool FleeImpostorBehavior::Evaluate(AiController& ai) const {
    // A bot without a character can't flee, and one that is hidden or invisible has no need to.
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    return self && !self->Hiden() && !self->IsInvisible();
}

bool FleeImpostorBehavior::ValidateVision(AiController& ai) const {
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    // Unlike Evaluate, this accepts a bot without a character and doesn't ask about hiding.
    return !self || !self->IsInvisible();
}

// True means that the bot turned invisible and left the flight, so the caller must stop. False
// covers both a newly chosen flight point and having no points or opponent to choose by.
bool FleeImpostorBehavior::Escape(AiController& ai) const {
    AiControllerData& data = ai.Data();
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    // The cooldown is checked first, so no chance is rolled while the ability can't be used.
    if (self && !self->InvisibleCooldown().Running() && ai.TryRandomChance(_invisibilityChance)) {
        self->PressInvisibleInput();
        AlternateBehavior(ai);
        return true;
    }
    NetworkedPlayer* opponent = data.Opponent.Get();
    std::vector<engine::Vector3>& points = data.Points;
    // Kept in the bot's own data because the list is sorted in place below.
    points = PatrolPoints(ai);
    if (points.empty() || !opponent) return false;
    // Safest first: the points lying farthest along the line from the opponent through the bot.
    const engine::Vector3 enemy = opponent->GetTransform().Position();
    const engine::Vector3 away = ai.GetTransform().Position() - enemy;
    // With the enemy at x = 0 and the bot at x = 2, a point at x = 10 scores 20 and one at x = -5
    // scores -10, so the first leads. The length of `away` scales the scores alike and doesn't
    // change the order.
    std::sort(points.begin(), points.end(), [&](const engine::Vector3& a, const engine::Vector3& b) {
        return glm::dot(a - enemy, away) > glm::dot(b - enemy, away);
    });
    // The index counts from the safest point, so the choice must follow the sort.
    data.Target = points[SelectiveIndex(_fleePointAnalyzis, points.size(), ai.Random())];
    CalculatePath(ai);
    data.Timer.SetTime(_pathUpdateRate, true);
    return false;
}

void FleeImpostorBehavior::OnStart(AiController& ai) const {
    if (!ai.Data().Opponent) {
        NextBehavior(ai);
        return;
    }
    Escape(ai);
}

void FleeImpostorBehavior::OnUpdate(AiController& ai) const {
    AiControllerData& data = ai.Data();
    // Without a usable path the bot keeps moving at random instead of standing still, and the
    // checks below wait for a later update.
    if (!PathUpdate(ai)) {
        MoveRandomly(ai);
        return;
    }
    if (!ThinkTick(ai)) return;
    NetworkedPlayer* opponent = data.Opponent.Get();
    if (!Alive(opponent)) {
        // Forgotten before switching, so the next behaviour doesn't start with a dead opponent.
        data.Opponent.Reset();
        NextBehavior(ai);
        return;
    }
    const engine::Vector3 at = ai.GetTransform().Position();
    const engine::Vector3 enemy = opponent->GetTransform().Position();
    if (HorizontalDistanceSquared(at, enemy) > _safeDistance) {
        data.Opponent.Reset();
        NextBehavior(ai);
        return;
    }
    // While path points remain, a new flight point is sought just near the last one; with the path
    // used up, at once. When Escape returns false the flight goes on, along the new path if one
    // was found.
    if (data.Index < static_cast<std::int32_t>(data.PathPoints.size())) {
        const engine::Vector3 end = data.PathPoints.back() - at;
        if (glm::dot(end, end) <= _refleeArriveDistance && Escape(ai)) return;
    } else if (Escape(ai)) {
        return;
    }
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    if (self && !self->InvisibleCooldown().Running() && ai.TryRandomChance(_invisibilityChance)) {
        data.Opponent.Reset();
        self->PressInvisibleInput();
        AlternateBehavior(ai);
        return;
    }
    // Measured with height, unlike the check above. If the contingency isn't taken, the bot keeps
    // running along its path.
    if (glm::distance(at, enemy) <= _dangerDistance && ContingecyBehavior(ai)) return;
    PerformPathInput(ai);
}

void FleeImpostorBehavior::ReadParameters(BehaviorParams& params) {
    // Reads the roaming parameters first, then adds those of the flight.
    RoamAroundBehavior::ReadParameters(params);
    params.Float("_safeDistance", _safeDistance);
    params.Float("_invisibilityChance", _invisibilityChance);
    params.Float("_fleePointAnalyzis", _fleePointAnalyzis);
    params.Float("_dangerDistance", _dangerDistance);
    params.Float("_refleeArriveDistance", _refleeArriveDistance);
}

}  // namespace game
