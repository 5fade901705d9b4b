/*
 * Runs timers as routines that take one step a frame and raise scene events on the way. The first
 * step happens inside the call that starts the routine, so a frame's duration is already counted
 * there. Progress lives partly in members, which other methods can change between steps, and
 * partly in routine locals such as a countdown's remaining time.
 */
#include "game/runtime/scene/TimedEvents.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "game/runtime/scene/ValueEvents.h"  // the codec of event lists

namespace game {

namespace {
float FrameTime(engine::Component& c) {
    return c.GetWorld().Time().DeltaTime();
}
}  // namespace

// Zero or less means no automatic start. Otherwise every enabling begins a new countdown.
void DelayEvent::OnEnable() {
    if (_autoStart > 0.f) Trigger(_autoStart);
}

void DelayEvent::Trigger(float delay) {
    if (!GetGameObject().ActiveInHierarchy()) return;
    StartRoutine(Countdown(delay));
}

engine::Routine DelayEvent::Countdown(float delay) {
    float remaining = delay;
    while (remaining > 0.f) {
        // A delay of 0.05 with frames of 0.02 goes 0.03, 0.01, -0.01, and the event fires on the
        // frame after that last step.
        remaining -= FrameTime(*this);
        co_await engine::NextFrame{};
    }
    _trigger.Invoke();
}

void LifetimeEvent::Run() {
    if (_running) return;
    _running = true;
    StartRoutine(Animate());
}

void LifetimeEvent::Stop() {
    _running = false;
    StopAllRoutines();
}

// Stop has to precede Run, because it clears `_running` and Run returns early while that is set.
void LifetimeEvent::Restart() {
    _value = 0.f;
    Stop();
    Run();
}

void LifetimeEvent::Clear() {
    _value = 0.f;
    _event.Invoke(_lifetimeCurve.Evaluate(0.f) * _valueMultiplier);
}

engine::Routine LifetimeEvent::Animate() {
    while (_value < 1.f) {
        // The clamp makes the last step land exactly on 1: 0.95 plus 0.1 becomes 1, so the curve's
        // end is always raised. `_onFinish` follows one frame later. A speed of zero or below
        // never gets there.
        _value = std::clamp(_value + FrameTime(*this) * _speed, 0.f, 1.f);
        _event.Invoke(_lifetimeCurve.Evaluate(_value) * _valueMultiplier);
        co_await engine::NextFrame{};
    }
    _onFinish.Invoke();
}

engine::Routine LoopEvent::Loop() {
    for (;;) {
        const float old = _time;
        float next = old + FrameTime(*this) * _speed;
        next -= std::floor(next);  // into [0, 1), for negative speeds too
        // A tiny negative `next` plus 1 can round to exactly 1, which this folds back to 0.
        // Ordinary steps are done already: 1.25 became 0.25 and -0.25 became 0.75.
        if (next >= 1.f) next = 0.f;
        _time = next;
        _event.Invoke(_easing.Evaluate(_time));
        if (old > _time) _onLoop.Invoke();
        co_await engine::NextFrame{};
    }
}

engine::Routine SequencedEvent::Sequence() {
    _timer = _startDelay;
    _index = 0;
    while (_index < static_cast<int>(_events.size())) {
        _timer -= FrameTime(*this);
        if (_timer <= 0.f) {
            // Adding instead of assigning carries the overshoot along: a timer at -0.2 with a
            // delay of 0.5 becomes 0.3, so late frames do not stretch the sequence.
            _timer += _globalDelay;
            // The index moves on before the event is raised, so a listener that calls Trigger
            // again can reset it without this step changing it afterwards.
            const int index = _index++;
            _events[static_cast<size_t>(index)].Invoke();
        }
        co_await engine::NextFrame{};
    }
}

// `_value` and `_time` are registered, so scene data can start an animation or a loop part way;
// `_running`, `_timer` and `_index` are not.
void RegisterTimedEventTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<DelayEvent>("DelayEvent")
        .Field("_trigger", &DelayEvent::_trigger)
        .Field("_autoStart", &DelayEvent::_autoStart)
        .Method("Trigger", &DelayEvent::Trigger)
        .Method("Cancel", &DelayEvent::Cancel);
    types.Register<LifetimeEvent>("LifetimeEvent")
        .Field("_speed", &LifetimeEvent::_speed)
        .Field("_valueMultiplier", &LifetimeEvent::_valueMultiplier)
        .Field("_lifetimeCurve", &LifetimeEvent::_lifetimeCurve)
        .Field("_event", &LifetimeEvent::_event)
        .Field("_onFinish", &LifetimeEvent::_onFinish)
        .Field("_value", &LifetimeEvent::_value)
        .Method("Run", &LifetimeEvent::Run)
        .Method("Stop", &LifetimeEvent::Stop)
        .Method("Restart", &LifetimeEvent::Restart)
        .Method("Clear", &LifetimeEvent::Clear);
    types.Register<LoopEvent>("LoopEvent")
        .Field("_speed", &LoopEvent::_speed)
        .Field("_easing", &LoopEvent::_easing)
        .Field("_event", &LoopEvent::_event)
        .Field("_onLoop", &LoopEvent::_onLoop)
        .Field("_time", &LoopEvent::_time)
        .Method("Run", &LoopEvent::Run)
        .Method("Stop", &LoopEvent::Stop);
    types.Register<SequencedEvent>("SequencedEvent")
        .Field("_startDelay", &SequencedEvent::_startDelay)
        .Field("_globalDelay", &SequencedEvent::_globalDelay)
        .Field("_events", &SequencedEvent::_events)
        .Method("Trigger", &SequencedEvent::Trigger);
}

}  // namespace game
