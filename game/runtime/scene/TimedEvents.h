// Scene event components that unfold over frames: a delayed trigger, a one-shot value animated
// from 0 to 1, an endless loop, and a sequence of events a fixed delay apart. Each step uses the
// frame's scaled duration; the routines end when the object is deactivated.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "game/runtime/scene/SceneCurves.h"

namespace engine {
class World;
}

namespace game {

class DelayEvent : public engine::Component {
public:
    engine::SceneEvent<> _trigger;
    float _autoStart = 0.f;

    void OnEnable() override;
    // Every call runs its own countdown; 0 or less fires at once, inside the call. Ignored on an
    // inactive object.
    void Trigger(float delay);
    // Drops every pending trigger.
    void Cancel() { StopAllRoutines(); }

private:
    engine::Routine Countdown(float delay);
};

// Carries `_value` from where it is to 1 at `_speed` per second, raising the curve's value each
// frame and `_onFinish` once it is there. It stays finished until Stop or Restart.
class LifetimeEvent : public engine::Component {
public:
    float _speed = 1.f;
    float _valueMultiplier = 1.f;
    Curve _lifetimeCurve;
    engine::SceneEvent<float> _event;
    engine::SceneEvent<> _onFinish;
    float _value = 0.f;
    bool _running = false;

    void Run();
    void Stop();
    void Restart();
    // Back to 0 with one event; a running routine goes on from there.
    void Clear();

private:
    engine::Routine Animate();
};

// Wraps `_time` round 0..1 at `_speed` per second for ever, raising the eased value each frame
// and `_onLoop` on each wrap. Each Run adds a routine (two runs advance twice as fast).
class LoopEvent : public engine::Component {
public:
    float _speed = 1.f;
    Curve _easing;
    engine::SceneEvent<float> _event;
    engine::SceneEvent<> _onLoop;
    float _time = 0.f;

    void Run() { StartRoutine(Loop()); }
    void Stop() { StopAllRoutines(); }

private:
    engine::Routine Loop();
};

// Fires its events one a frame at most: the first after `_startDelay`, each next `_globalDelay`
// later. A second Trigger restarts the shared timer and index, and both routines step them.
class SequencedEvent : public engine::Component {
public:
    float _startDelay = 1.f;
    float _globalDelay = 0.5f;
    std::vector<engine::SceneEvent<>> _events;
    float _timer = 0.f;
    int _index = 0;

    void Trigger() { StartRoutine(Sequence()); }

private:
    engine::Routine Sequence();
};

void RegisterTimedEventTypes(engine::World& world);

}  // namespace game
