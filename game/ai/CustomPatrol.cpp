/*
 * Walks an agent between waypoints drawn at random, accepting those whose distance from a target
 * passes a test. Starting the task finds the target and sends the agent to a first waypoint; each
 * update then waits for arrival, may pause, and draws the next. The variants replace the distance
 * test, and PatrolNearTarget can also end with success. The arrival and pause fields describe the
 * current leg only and are reset together whenever a waypoint is chosen.
 */
#include "game/ai/CustomPatrol.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"

namespace game {

using engine::bt::TaskStatus;

namespace {
// Draws that may be rejected before the patrol gives up looking for a valid waypoint.
constexpr int kMaxRejectedDraws = 101;
}  // namespace

void CustomPatrol::Configure(engine::bt::TaskConfig& config) {
    NavMeshMovement::Configure(config);
    config.Input("waypointPauseDuration", waypointPauseDuration_);
    config.Input("waypointPauseChance", waypointPauseChance_);
    config.Input("minDistanceToTarget", minDistanceToTarget_);
    config.Input("distanceToTarget", distanceToTarget_);
    config.Input("waypoints", waypoints_);
    config.Input("target", targetObject_);
    config.Input("targetTag", targetTag_);
}

void CustomPatrol::OnStart() {
    NavMeshMovement::OnStart();
    engine::GameObject* target = targetObject_.Object(Vars());
    // The tag is only a fallback for an unset target object. If both fail, the patrol still runs
    // and accepts any waypoint.
    if (!target) {
        const std::string& tag = targetTag_.String(Vars());
        if (!tag.empty()) target = GetWorld().FindWithTag(tag);
    }
    if (!target) Logger().Error("No target set for custom patrol");
    target_ = target;
    NextWaypoint();
}

// Compares squares to avoid a root, with both limits excluded. For limits 3 and 10, a waypoint 5
// away gives 25, which lies between 9 and 100; one exactly 3 away is rejected.
bool CustomPatrol::IsValid(float d2) const {
    const float lo = minDistanceToTarget_.Float(Vars());
    const float hi = distanceToTarget_.Float(Vars());
    return lo * lo < d2 && d2 < hi * hi;
}

bool PatrolAwayFromTarget::IsValid(float d2) const {
    const float d = Distance();
    return d2 > d * d;
}

bool PatrolNearTarget::IsValid(float d2) const {
    const float d = Distance();
    return d2 < d * d;
}

bool CustomPatrol::WaypointValid(int index) const {
    const engine::bt::ObjectList& list = waypoints_.List(Vars());
    engine::GameObject* waypoint = index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)].Get() : nullptr;
    engine::GameObject* target = target_.Get();
    // Without a waypoint or a target there is nothing to measure: any will do.
    if (!waypoint || !target) return true;
    const engine::Vector3 d = waypoint->GetTransform().Position() - target->GetTransform().Position();
    return IsValid(glm::dot(d, d));
}

int CustomPatrol::ChooseWaypoint() {
    const int count = static_cast<int>(waypoints_.List(Vars()).size());
    // With a single waypoint the loop below would reject it as the current one again and again.
    if (count <= 1) return 0;
    engine::Random& random = GetWorld().Random();
    for (int rejected = 0;; ++rejected) {
        const int index = random.Range(0, count);
        // After 101 rejected draws the next one is returned untested, so it may break the distance
        // rule or repeat the current waypoint.
        if (rejected >= kMaxRejectedDraws) {
            Logger().Error("Infinite loop - breaking");
            return index;
        }
        if (index != current_ && WaypointValid(index)) return index;
    }
}

void CustomPatrol::NextWaypoint() {
    current_ = ChooseWaypoint();
    const engine::bt::ObjectList& list = waypoints_.List(Vars());
    // The agent's own position is the goal when the list is empty or the chosen waypoint no longer
    // exists.
    engine::Vector3 goal = Owner().GetTransform().Position();
    if (current_ >= 0 && current_ < static_cast<int>(list.size()))
        if (engine::GameObject* w = list[static_cast<std::size_t>(current_)].Get()) goal = w->GetTransform().Position();
    SetDestination(goal);
    arrivalSeen_ = false;
    pauseRolled_ = false;
    pausing_ = false;
    pauseStart_ = -1.0;
}

TaskStatus CustomPatrol::OnUpdate() {
    if (waypoints_.List(Vars()).empty()) return TaskStatus::Failure;
    if (!HasArrived()) return TaskStatus::Running;
    engine::World& world = GetWorld();
    // One roll per waypoint, on a scale of 0 to 100: a chance of 25 pauses at about a quarter of
    // them. Rolling on every update would make a pause nearly certain.
    if (!pauseRolled_) {
        pauseRolled_ = true;
        pausing_ = world.Random().Range(0.f, 100.f) <= waypointPauseChance_.Float(Vars());
    }
    // Stamped only on the first update after arrival; otherwise the start would move along with
    // the clock and the pause would not end. Arriving at 20 with a duration of 3 moves on at 23.
    if (pausing_ && !arrivalSeen_) pauseStart_ = world.Time().Time();
    arrivalSeen_ = true;
    // Without a pause the start stays at -1, so it moves on at once.
    if (world.Time().Time() >= pauseStart_ + waypointPauseDuration_.Float(Vars())) NextWaypoint();
    return TaskStatus::Running;
}

void CustomPatrol::OnReset() {
    NavMeshMovement::OnReset();
    waypointPauseDuration_.SetLiteral(0.f);
    waypoints_.SetLiteral(engine::bt::ObjectList{});
}

void PatrolNearTarget::Configure(engine::bt::TaskConfig& config) {
    CustomPatrol::Configure(config);
    config.Input("tensionDistance", tensionDistance_);
}

TaskStatus PatrolNearTarget::OnUpdate() {
    // Tested before the base update, which may already send the agent to another waypoint. The
    // distance here runs from the agent to the target, not from a waypoint.
    if (engine::GameObject* target = TargetObject(); target && Arrived()) {
        const engine::Vector3 d = target->GetTransform().Position() - Owner().GetTransform().Position();
        const float t = tensionDistance_.Float(Vars());
        if (glm::dot(d, d) <= t * t) return TaskStatus::Success;
    }
    return CustomPatrol::OnUpdate();
}

}  // namespace game
