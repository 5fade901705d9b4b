// Walking a navmesh path (shared by the walking behaviours) and roaming to a point.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/ai/AiController.h"
#include "game/ai/BotBehaviors.h"
#include "game/match/AISpawner.h"
#include "game/match/LevelManager.h"
#include "game/network/MatchLink.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"

namespace game {

namespace {

// Squared distance from the last path point under which a blocked bot counts it as reached.
constexpr float kBlockedArriveDistance = 9.f;
// Stuck timer run-outs in a row after which a blocked bot gives its walk up: the first one
// recomputes the path and turns; still blocked after that, waiting longer frees nothing.
constexpr std::int32_t kTrappedAfter = 2;

float HorizontalDistanceSquared(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

BaseTask* RoamAroundBehavior::RandomStationToDo(const TaskList& list, engine::Random& random) {
    // A station's Active flag is raised only once somebody has worked on it, so a fresh deck
    // has none: every deck station not yet complete is still to be done, and an impostor that
    // roams to the tasks goes where the crew will come.
    std::vector<BaseTask*> open;
    for (BaseTask* task : list.ChosenTasks()) {
        if (!task) continue;
        if (task->Active() || task->CompletionStatus() != BaseTask::completionStatus::Complete)
            open.push_back(task);
        if (BaseTask* pair = task->PairTask(); pair && pair->Active()) open.push_back(pair);
    }
    if (open.empty()) return nullptr;
    return open[static_cast<std::size_t>(random.Range(0, static_cast<int>(open.size())))];
}

bool RoamAroundBehavior::ThinkTick(AiController& ai) {
    return ai.Data().ThinkRate.Tick(ai.StepTime(), true);
}

std::vector<engine::Vector3> RoamAroundBehavior::PatrolPoints(AiController& ai) {
    std::vector<engine::Vector3> points;
    engine::World& world = ai.GetWorld();
    IMatchController* match = world.Registry().Get<IMatchController>();
    LevelManager* level = LevelManager::Instance(world);
    if (match && match->GetGameMode() == gameMode::Multiplayer && level)
        if (auto* spawner = dynamic_cast<AISpawner*>(level->AiSpawner()))
            for (const auto& t : spawner->PatrolPoints())
                if (t) points.push_back(t->Position());
    if (points.empty() && level)
        for (const auto& t : level->PlayerSpawnPoints())
            if (t) points.push_back(t->Position());
    return points;
}

bool RoamAroundBehavior::PathUpdate(AiController& ai) const {
    AiControllerData& data = ai.Data();
    if (data.Path.Status() != engine::NavMeshPathStatus::PathComplete) {
        CalculatePath(ai);
        return false;
    }
    if (data.Timer.Tick(ai.StepTime(), true)) CalculatePath(ai);
    return true;
}

void RoamAroundBehavior::PerformPathInput(AiController& ai) const {
    AiControllerData& data = ai.Data();
    if (data.Index < 0 || data.Index >= static_cast<std::int32_t>(data.PathPoints.size())) return;
    const engine::Transform& self = ai.GetTransform();
    const engine::Vector3 at = self.Position();
    const engine::Vector3 point = data.PathPoints[static_cast<std::size_t>(data.Index)];

    // Turning: the cross product's vertical part is positive when the point lies to the right.
    engine::Vector3 forward = self.Forward();
    engine::Vector3 to = point - at;
    to.y = 0.f;
    float turn = 0.f;
    if (glm::dot(to, to) > 1e-8f) {
        to = glm::normalize(to);
        const float d = glm::cross(forward, to).y;
        turn = 10.f * d * d * d;
        // A point behind the bot gives almost no cross product; it turns round at full input.
        if (glm::dot(forward, to) < 0.f) turn = d >= 0.f ? 1.f : -1.f;
    }

    // Stuck test.
    if (data.StuckTimer.Time() != _stuckTimer) data.StuckTimer.SetTime(_stuckTimer, true);
    const engine::Vector3 moved = at - data.PointA;
    if (glm::dot(moved, moved) < 0.05f) {
        if (data.StuckTimer.Tick(ai.StepTime(), true)) {
            // Blocked close to the end of its way (the point lies in a console or a locker the
            // navmesh does not know): that is as near as the bot gets, so it counts as reached.
            const bool last = data.Index + 1 == static_cast<std::int32_t>(data.PathPoints.size());
            if (last && HorizontalDistanceSquared(at, point) <= kBlockedArriveDistance) {
                ++data.Index;
                data.StuckCount = 0;
                return;
            }
            if (++data.StuckCount >= kTrappedAfter) {
                data.StuckCount = 0;
                GiveUpWalk(ai);
                return;
            }
            const bool right = ai.TryRandomChance(0.5f);
            CalculatePath(ai);
            turn = right ? 1.f : -1.f;
        }
    } else {
        data.StuckTimer.Reset();
        data.StuckCount = 0;
    }

    data.PointA = at;
    ai.SetMovementInput({0.f, 1.f});
    ai.SetRotationInput(turn);
    if (data.Index < static_cast<std::int32_t>(data.PathPoints.size()) &&
        HorizontalDistanceSquared(at, data.PathPoints[static_cast<std::size_t>(data.Index)]) <= _pointArriveDistance)
        ++data.Index;
}

void RoamAroundBehavior::GiveUpWalk(AiController& ai) const {
    AiControllerData& data = ai.Data();
    data.Opponent.Reset();
    data.PointA = ai.GetTransform().Position();
    // The failure list when the behaviour has one, else the way on after its walk.
    if (!ContingecyBehavior(ai)) NextBehavior(ai);
}

void RoamAroundBehavior::MoveRandomly(AiController& ai) const {
    ai.SetMovementInput({0.f, 1.f});
    ai.SetRotationInput(ai.TryRandomChance(0.5f) ? 1.f : -1.f);
}

void RoamAroundBehavior::OnStart(AiController& ai) const {
    AiControllerData& data = ai.Data();
    engine::World& world = ai.GetWorld();
    engine::Random& random = ai.Random();
    bool found = false;
    if (_roamType == roamType::PatrolPoints) {
        const std::vector<engine::Vector3> points = PatrolPoints(ai);
        if (!points.empty()) {
            data.Target = points[static_cast<std::size_t>(random.Range(0, static_cast<int>(points.size())))];
            found = true;
        }
    } else if (TaskList* list = TaskList::Instance(world)) {
        BaseTask* task = _roamType == roamType::IncompleteTask ? RandomStationToDo(*list, random)
                                                               : list->GetRandomSabotageTask();
        if (task) {
            data.Target = task->GetTransform().Position();
            found = true;
        }
    }
    // No station (or, in a scene without any, no patrol point) to go to.
    if (!found) {
        AlternateBehavior(ai);
        return;
    }
    data.Target.x += random.Range(-_randomArea, _randomArea);
    data.Target.z += random.Range(-_randomArea, _randomArea);
    CalculatePath(ai);
    data.Timer.SetTime(_pathUpdateRate, true);
}

void RoamAroundBehavior::OnUpdate(AiController& ai) const {
    AiControllerData& data = ai.Data();
    if (data.PathPoints.empty()) {
        NextBehavior(ai);
        return;
    }
    if (!PathUpdate(ai)) {
        MoveRandomly(ai);
        return;
    }
    if (!ThinkTick(ai)) return;
    if (data.Index < static_cast<std::int32_t>(data.PathPoints.size())) {
        PerformPathInput(ai);
        return;
    }
    data.Opponent.Reset();
    NextBehavior(ai);
}

void RoamAroundBehavior::ReadParameters(BehaviorParams& params) {
    params.Float("_pathUpdateRate", _pathUpdateRate);
    params.Float("_stuckTimer", _stuckTimer);
    int type = static_cast<int>(_roamType);
    params.Choice("_roamType", type, {"PatrolPoints", "SabotagedTask", "IncompleteTask"});
    _roamType = static_cast<roamType>(type);
    params.Float("_randomArea", _randomArea);
}

}  // namespace game
