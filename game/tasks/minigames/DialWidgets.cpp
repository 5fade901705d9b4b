/*
 * Moves the dial and the lever and tells listeners about it. The dial advances in Update while it
 * runs and sends its angle when Run(false) stops it. All changes to the lever meet in Apply, which
 * clamps the value, turns the pivot and sends the event, whether they come from a direct set, a
 * push or one of the two routines. At most one routine is kept in routine_, and a change from
 * outside stops it.
 */
#include "game/tasks/minigames/DialWidgets.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

// ---- dial ----

void SpinningUI::Run(bool run) {
    if (run == _running) return;
    // Set before the event goes out, because a listener may start this dial again at once, as
    // CalibrateDistributorTask does when the first dial misses.
    _running = run;
    if (!run) _onStop.Invoke(_value);
}

void SpinningUI::SetValue(float value) {
    _value = value;
    // The offset affects the picture alone; _value, and so the angle reported on a stop, stays
    // without it.
    if (engine::Transform* target = _target.Get())
        target->SetLocalEulerAngles(_direction * (value + _targetOffset));
}

void SpinningUI::Update() {
    if (!_running) return;
    // Keeps the angle in 0..360: at 90 degrees per second and a 0.02 s frame, 359.5 becomes 1.3.
    // fmod keeps the sign, so a negative speed can take 1 to -0.8, which the next line turns into
    // 359.2.
    float angle = std::fmod(_value + GetWorld().Time().DeltaTime() * _speed, 360.f);
    if (angle < 0.f) angle += 360.f;
    SetValue(angle);
}

// ---- lever ----

void LeverRotator::Apply(float value, bool fromRoutine) {
    // A routine's own steps must not stop the routine, hence the flag. Without the stop for
    // outside changes, the routine would go on pulling the lever away from the value just set.
    if (!fromRoutine && routine_) {
        StopRoutine(routine_);
        routine_ = {};
    }
    _value = std::clamp(value, 0.f, 1.f);
    // With the default angles of 0 and 90, a value of 0.25 turns the pivot to 22.5 degrees.
    if (engine::Transform* pivot = _pivot.Get())
        pivot->SetLocalEulerAngles(_direction * (_minAngle + (_maxAngle - _minAngle) * _value));
    _onRotate.Invoke(_value);
}

void LeverRotator::Rotate(float speed, bool fromRoutine) {
    Apply(_value + _speed * speed * GetWorld().Time().DeltaTime(), fromRoutine);
}

engine::Routine LeverRotator::RunDown(float speed) {
    // Apply clamps to exactly 0, so the loop does end. That needs _speed times speed to be
    // positive; otherwise the value never falls.
    while (_value > 0.f) {
        Rotate(-speed, true);
        co_await engine::NextFrame{};
    }
    routine_ = {};
}

engine::Routine LeverRotator::RunUp(float speed) {
    // Mirrors RunDown, ending at exactly 1 under the same condition on the speed.
    while (_value < 1.f) {
        Rotate(speed, true);
        co_await engine::NextFrame{};
    }
    routine_ = {};
}

void LeverRotator::Restart(float speed) {
    // Ends an earlier run in either direction, so two routines never pull at the same value.
    if (routine_) StopRoutine(routine_);
    routine_ = StartRoutine(RunDown(speed));
}

void LeverRotator::AutoRotate(float speed) {
    if (routine_) StopRoutine(routine_);
    routine_ = StartRoutine(RunUp(speed));
}

void RegisterDialWidgets(engine::World& world) {
    world.Types()
        .Register<SpinningUI>("SpinningUI")
        .Field("_speed", &SpinningUI::_speed)
        .Field("_direction", &SpinningUI::_direction)
        .Field("_target", &SpinningUI::_target)
        .Field("_targetOffset", &SpinningUI::_targetOffset)
        .Field("_onStop", &SpinningUI::_onStop)
        .Field("_running", &SpinningUI::_running)
        .Field("_value", &SpinningUI::_value)
        .Method("Run", &SpinningUI::Run)
        .Method("SetValue", &SpinningUI::SetValue);
    world.Types()
        .Register<LeverRotator>("LeverRotator")
        .Field("_pivot", &LeverRotator::_pivot)
        .Field("_direction", &LeverRotator::_direction)
        .Field("_speed", &LeverRotator::_speed)
        .Field("_minAngle", &LeverRotator::_minAngle)
        .Field("_maxAngle", &LeverRotator::_maxAngle)
        .Field("_onRotate", &LeverRotator::_onRotate)
        .Field("_value", &LeverRotator::_value)
        .Method("SetValue", &LeverRotator::SetValue)
        // A bool argument pushes up or down (true: down); a number is the speed of the push.
        .RawMethod("Rotate",
                   [](LeverRotator& lever, const engine::EventArg& arg) {
                       // Bool is tested before the number conversion because true here means down,
                       // whereas a positive number pushes up.
                       if (const bool* reverse = std::get_if<bool>(&arg))
                           lever.Rotate(*reverse);
                       else
                           lever.Rotate(engine::ConvertEventArg<float>(arg));
                   })
        .Method("Restart", &LeverRotator::Restart)
        .Method("AutoRotate", &LeverRotator::AutoRotate);
}

}  // namespace game
