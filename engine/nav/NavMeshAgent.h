// A character steered over the navmesh by the world's crowd (Detour): give it a destination and
// it walks there at its speed, slowing into the target and stopping within its stopping
// distance, steering around other agents. The crowd moves it once a frame, before updates, and
// writes the position (and facing) into its object's transform.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavMeshTypes.h"

namespace engine {

class Navigation;
class TypeRegistry;

class NavMeshAgent : public Component {
public:
    // Asks for a walk to `target` (mapped to the nearest navmesh point). False when the agent
    // is not on a navmesh or the target is nowhere near one; the old destination then stays.
    bool SetDestination(const Vector3& target);
    Vector3 Destination() const { return destination_; }
    // Moves the agent at once to the navmesh point nearest `position` and drops its path.
    bool Warp(const Vector3& position);
    // Drops the path; the agent slows to a stop.
    void ResetPath();
    // Holds the agent in place without forgetting its destination.
    bool IsStopped() const { return stopped_; }
    void SetIsStopped(bool stopped);

    float Speed() const { return speed_; }
    void SetSpeed(float speed);
    float Acceleration() const { return acceleration_; }
    void SetAcceleration(float acceleration);
    float StoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float distance) { stoppingDistance_ = distance < 0.f ? 0.f : distance; }
    float AngularSpeed() const { return angularSpeed_; }
    void SetAngularSpeed(float degreesPerSecond) { angularSpeed_ = degreesPerSecond; }
    float Radius() const { return radius_; }
    float Height() const { return height_; }

    bool HasPath() const { return hasPath_; }
    // A destination was asked for and the crowd has not planned it yet (until its next move).
    bool PathPending() const;
    NavMeshPathStatus PathStatus() const;
    // Distance along the planned corners to the end of the path; infinity without a path.
    float RemainingDistance() const { return remainingDistance_; }
    // The destination (or, for a partial path, its reachable end) is within the stopping
    // distance and the agent has stopped there.
    bool HasArrived() const { return arrived_; }
    Vector3 Velocity() const { return velocity_; }
    // True while the agent stands on the navmesh and the crowd moves it.
    bool IsOnNavMesh() const;
    // The agent's point on the navmesh (its transform is this plus the base offset).
    Vector3 NextPosition() const { return navPosition_; }

    static void Register(TypeRegistry& types);

    void OnEnable() override;
    void OnDisable() override;

    // Scene values.
    float speed_ = 3.5f;
    float angularSpeed_ = 720.f;  // degrees per second the agent turns to face where it walks
    float acceleration_ = 8.f;
    float stoppingDistance_ = 0.f;
    float radius_ = 0.4f;
    float height_ = 1.8f;
    float baseOffset_ = 0.f;  // height of the transform above the navmesh point
    bool updatePosition_ = true;
    bool updateRotation_ = true;

private:
    friend class Navigation;
    // Crowd bookkeeping (Navigation only).
    void Place(Navigation& nav, const Vector3& position, bool keepDestination);
    void RequestMove(Navigation& nav);
    void AfterCrowdStep(Navigation& nav, float dt);
    void PushParameters(Navigation& nav);

    Navigation* nav_ = nullptr;
    int crowdIndex_ = -1;
    Vector3 destination_{0.f};
    Vector3 navPosition_{0.f};
    Vector3 lastWritten_{0.f};
    Vector3 velocity_{0.f};
    float remainingDistance_ = std::numeric_limits<float>::infinity();
    bool hasPath_ = false;
    bool stopped_ = false;
    bool arrived_ = false;
};

}  // namespace engine
