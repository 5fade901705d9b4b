// The monster's patrols: walking from waypoint to waypoint, each chosen at random among those
// that lie at the right distance from a target (the player), with an optional pause at each.
// CustomPatrol keeps to a ring around the target, PatrolAwayFromTarget to the waypoints far from
// it, PatrolNearTarget to those near it, succeeding once it arrives within the tension distance.
#pragma once

#include "engine/bt/NavMeshMovement.h"

namespace game {

class CustomPatrol : public engine::bt::NavMeshMovement {
public:
    void Configure(engine::bt::TaskConfig& config) override;
    void OnStart() override;
    engine::bt::TaskStatus OnUpdate() override;
    void OnReset() override;

    // The waypoint chosen next; -1 before the first.
    int CurrentWaypoint() const { return current_; }
    // Chooses the next waypoint index (exposed for the patrol tests).
    int ChooseWaypoint();

protected:
    // Whether a waypoint at squared distance d2 from the target may be chosen.
    virtual bool IsValid(float d2) const;
    engine::GameObject* TargetObject() const { return target_.Get(); }
    float Distance() const { return distanceToTarget_.Float(Vars()); }
    bool Arrived() const { return HasArrived(); }

private:
    void NextWaypoint();
    bool WaypointValid(int index) const;

    engine::bt::SharedInput waypointPauseDuration_{engine::bt::Value(0.f)};
    engine::bt::SharedInput waypointPauseChance_{engine::bt::Value(0.f)};
    engine::bt::SharedInput minDistanceToTarget_{engine::bt::Value(0.f)};
    engine::bt::SharedInput distanceToTarget_{engine::bt::Value(0.f)};
    engine::bt::SharedInput waypoints_;
    engine::bt::SharedInput targetObject_;
    engine::bt::SharedInput targetTag_{engine::bt::Value(std::string())};

    engine::Ref<engine::GameObject> target_;
    int current_ = -1;
    double pauseStart_ = -1.0;
    bool arrivalSeen_ = false;
    bool pauseRolled_ = false;
    bool pausing_ = false;
};

class PatrolAwayFromTarget : public CustomPatrol {
protected:
    bool IsValid(float d2) const override;
};

class PatrolNearTarget : public CustomPatrol {
public:
    void Configure(engine::bt::TaskConfig& config) override;
    engine::bt::TaskStatus OnUpdate() override;

protected:
    bool IsValid(float d2) const override;

private:
    engine::bt::SharedInput tensionDistance_{engine::bt::Value(0.f)};
};

}  // namespace game
