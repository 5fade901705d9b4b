/*
 * Drives a navigation agent from behaviour tree tasks and reads an object's position into a shared
 * variable. The base looks the agent up once in OnAwake, applies speeds at each start and may drop
 * the path at the end; Seek builds on it by resolving a goal, requesting a path and polling for
 * arrival. Tasks on one object share that agent, so one task ending can clear another's path.
 */
#include "engine/bt/NavMeshMovement.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine::bt {

void NavMeshMovement::Configure(TaskConfig& config) {
    config.Input("speed", speed_);
    config.Input("angularSpeed", angularSpeed_);
    config.Input("arriveDistance", arriveDistance_);
    config.Input("stopOnTaskEnd", stopOnTaskEnd_);
}

void NavMeshMovement::OnAwake() {
    agent_ = Owner().GetComponent<NavMeshAgent>();
    if (!agent_) Logger().Warning("'" + Name() + "' on " + Owner().Name() + " has no navigation agent to move");
}

void NavMeshMovement::OnStart() {
    if (!agent_) return;
    // Speeds are read once per start, so a variable changed while the task runs takes effect only
    // at the next start.
    agent_->SetSpeed(speed_.Float(Vars()));
    agent_->SetAngularSpeed(angularSpeed_.Float(Vars()));
    agent_->SetIsStopped(false);
}

void NavMeshMovement::OnEnd() {
    if (stopOnTaskEnd_.Bool(Vars())) Stop();
}

void NavMeshMovement::OnReset() {
    speed_.SetLiteral(10.f);
    angularSpeed_.SetLiteral(120.f);
    arriveDistance_.SetLiteral(0.2f);
    stopOnTaskEnd_.SetLiteral(true);
}

bool NavMeshMovement::SetDestination(const Vector3& target) {
    if (!agent_ || !agent_->Enabled()) return false;
    agent_->SetIsStopped(false);
    return agent_->SetDestination(target);
}

bool NavMeshMovement::HasPath() const {
    return agent_ && agent_->HasPath();
}

bool NavMeshMovement::HasArrived() const {
    if (!agent_) return false;
    // A pending path counts as not arrived, even if the agent already stands on its destination.
    if (agent_->PathPending()) return false;
    if (agent_->HasArrived()) return true;
    Vector3 d = agent_->Destination() - agent_->NextPosition();
    d.y = 0.f;
    const float arrive = arriveDistance_.Float(Vars());
    // Squared lengths avoid a root: with 0.2 the limit is 0.04, so an offset of 0.1 in both x and
    // z (0.02) has arrived.
    return glm::dot(d, d) <= arrive * arrive || agent_->RemainingDistance() <= arrive;
}

void NavMeshMovement::Stop() {
    if (agent_ && agent_->Enabled()) agent_->ResetPath();
}

Vector3 NavMeshMovement::Velocity() const {
    return agent_ ? agent_->Velocity() : Vector3{0.f};
}

}  // namespace engine::bt

namespace engine::bt {

void Seek::Configure(TaskConfig& config) {
    NavMeshMovement::Configure(config);
    config.Input("targetObject", targetObject_);
    config.Input("targetPosition", targetPosition_);
}

bool Seek::Goal(Vector3& goal) const {
    if (targetObject_.IsBound()) {
        GameObject* target = targetObject_.Object(Vars());
        // A bound target without an object fails here; targetPosition is not used as a substitute.
        if (!target) return false;
        goal = target->GetTransform().Position();
        return true;
    }
    goal = targetPosition_.Vector(Vars());
    return true;
}

void Seek::OnStart() {
    NavMeshMovement::OnStart();
    Vector3 goal;
    // The result can be dropped: OnUpdate asks again while there is no path and turns a refusal
    // into Failure.
    if (Goal(goal)) SetDestination(goal);
}

TaskStatus Seek::OnUpdate() {
    Vector3 goal;
    if (!Agent() || !Goal(goal)) return TaskStatus::Failure;
    // Following a moving target: a new path once it moved away from the old destination, or
    // when the agent lost its path (another movement of the same tree, interrupted as this one
    // took over, dropped the path the agent shares; a goal that stands still would otherwise
    // never be asked for again).
    Vector3 moved = goal - Agent()->Destination();
    moved.y = 0.f;
    // 0.25 is 0.5 squared: a goal 0.4 away from the old destination keeps the path, one 0.6 away
    // requests a new one.
    if ((!Agent()->HasPath() || glm::dot(moved, moved) > 0.25f) && !SetDestination(goal))
        return TaskStatus::Failure;
    if (!HasArrived()) return TaskStatus::Running;
    // Arrived at the end of a partial path: the goal itself cannot be reached.
    Vector3 left = goal - Agent()->NextPosition();
    left.y = 0.f;
    // With an arrive distance of 0.2 the reach is 1.2, so stopping 1.0 from the goal succeeds and
    // 1.5 fails.
    const float reach = arriveDistance_.Float(Vars()) + 1.f;
    return glm::dot(left, left) <= reach * reach ? TaskStatus::Success : TaskStatus::Failure;
}

void GetPosition::Configure(TaskConfig& config) {
    config.Input("targetObject", targetObject_);
    config.Input("storeValue", storeValue_);
    // Unbound, the position would go only into the task's own literal, where no other task reads
    // it.
    if (!storeValue_.IsBound()) config.Problem("'storeValue' must name a shared variable (\"$Name\")");
}

TaskStatus GetPosition::OnUpdate() {
    GameObject* target = targetObject_.IsBound() ? targetObject_.Object(Vars()) : &Owner();
    if (!target) return TaskStatus::Failure;
    storeValue_.Set(Vars(), target->GetTransform().Position());
    return TaskStatus::Success;
}

}  // namespace engine::bt
