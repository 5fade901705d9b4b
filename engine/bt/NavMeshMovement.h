// The base of movement actions over the world's navigation agents: the tree's object walks with
// its NavMeshAgent at `speed`, turning at `angularSpeed`, and counts as arrived within
// `arriveDistance` of its destination. Derived actions choose where to go.
#pragma once

#include "engine/bt/Task.h"

namespace engine {
class NavMeshAgent;
}

namespace engine::bt {

class NavMeshMovement : public Action {
public:
    void Configure(TaskConfig& config) override;
    void OnAwake() override;
    void OnStart() override;
    void OnEnd() override;
    void OnReset() override;

protected:
    // False when the object has no agent or the point is nowhere near the navmesh.
    bool SetDestination(const Vector3& target);
    bool HasPath() const;
    // The agent is within the arrive distance of its destination (no path pending).
    bool HasArrived() const;
    void Stop();
    Vector3 Velocity() const;
    NavMeshAgent* Agent() const { return agent_; }

    SharedInput speed_{Value(10.f)};
    SharedInput angularSpeed_{Value(120.f)};
    SharedInput arriveDistance_{Value(0.2f)};
    SharedInput stopOnTaskEnd_{Value(true)};

private:
    NavMeshAgent* agent_ = nullptr;
};

}  // namespace engine::bt

namespace engine::bt {

// Walks to `targetObject` (followed as it moves) or, without one, to `targetPosition`; success on
// arrival, failure when there is nowhere to go or the path ends short of the goal.
class Seek : public NavMeshMovement {
public:
    void Configure(TaskConfig& config) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    bool Goal(Vector3& goal) const;
    SharedInput targetObject_;
    SharedInput targetPosition_{Value(Vector3{0.f})};
};

// Stores the position of `targetObject` (the tree's own object when empty) in `storeValue`;
// failure without an object.
class GetPosition : public Action {
public:
    void Configure(TaskConfig& config) override;
    TaskStatus OnUpdate() override;

private:
    SharedInput targetObject_;
    SharedInput storeValue_;
};

}  // namespace engine::bt
