// The turning parts of a station's panel: a dial that spins until told to stop (and reports the
// angle it stopped at) and a lever whose value from 0 to 1 turns its pivot between two angles,
// set directly or run down and up by its own routines. The station's buttons drive them through
// scene-bound events.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"

namespace engine {
class Transform;
class World;
}  // namespace engine

namespace game {

class SpinningUI : public engine::Component {
public:
    // Starts or stops the dial; stopping a running dial reports its angle once.
    void Run(bool run);
    // Stops without reporting: a station putting its dials back before a new round.
    void StopSilently() { _running = false; }
    // Stores the angle and turns the target to it.
    void SetValue(float value);
    float Value() const { return _value; }
    bool Running() const { return _running; }

    void Update() override;

    float _speed = 1.f;  // degrees per second
    engine::Vector3 _direction{1.f, 0.f, 0.f};
    engine::Ref<engine::Transform> _target;
    float _targetOffset = 0.f;
    engine::SceneEvent<float> _onStop;
    bool _running = false;
    float _value = 0.f;
};

class LeverRotator : public engine::Component {
public:
    // A direct set: stops the lever's own routines first.
    void SetValue(float value) { Apply(value, false); }
    // One frame's push: up, or down with `reverse` (Rotate(speed) with 1 or -1).
    void Rotate(bool reverse) { Rotate(reverse ? -1.f : 1.f); }
    // Adds _speed x speed x frame time.
    void Rotate(float speed) { Rotate(speed, false); }
    // The same, `fromRoutine` telling the lever's own routines from anyone else.
    void Rotate(float speed, bool fromRoutine);
    // Runs the value down to 0, or up to 1, at _speed x speed per second.
    void Restart(float speed);
    void AutoRotate(float speed);
    float Value() const { return _value; }

    engine::Ref<engine::Transform> _pivot;
    engine::Vector3 _direction{1.f, 0.f, 0.f};
    float _speed = 1.f;
    float _minAngle = 0.f;
    float _maxAngle = 90.f;
    engine::SceneEvent<float> _onRotate;
    float _value = 0.f;

private:
    void Apply(float value, bool fromRoutine);
    engine::Routine RunDown(float speed);
    engine::Routine RunUp(float speed);
    engine::RoutineHandle routine_{};
};

void RegisterDialWidgets(engine::World& world);

}  // namespace game
