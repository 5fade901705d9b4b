/*
 * Moves, scales and turns scene objects frame by frame. ObjectMover and ObjectScaler run their
 * animations as routines that take one step and then wait for the next frame, and scene events
 * start them through the methods registered at the end. The other three components work in
 * LateUpdate, so they see where objects ended up after the frame's ordinary updates. ObjectMover's
 * _running flag admits one request at a time, and ObjectScaler's _value carries the progress
 * between calls.
 */
#include "game/runtime/scene/ObjectMotion.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"

namespace game {

namespace {
float FrameTime(const engine::Component& c) {
    return c.GetWorld().Time().DeltaTime();
}
float LengthSquared(const engine::Vector3& v) {
    return glm::dot(v, v);
}
}  // namespace

void ObjectMover::MoveTo(bool reverse, bool reset) {
    // With reset, the current move is dropped and the new one starts from where the object stands;
    // without it, a request during a move is ignored.
    if (reset) Stop();
    if (_running) return;
    _reverse = reverse;
    // Set before the routine starts, because Move clears it on ending; a move that ended within
    // StartRoutine would otherwise leave it set.
    _running = true;
    StartRoutine(Move());
}

void ObjectMover::ResetToStart() {
    if (_movable && _start) _movable->SetPosition(_start->Position());
    _running = false;
}

void ObjectMover::ResetToEnd() {
    if (_movable && _end) _movable->SetPosition(_end->Position());
    _running = false;
}

void ObjectMover::Stop() {
    // A stopped routine never gets to clear the flag itself, and with the flag left set, later
    // moves without reset would be refused.
    _running = false;
    StopAllRoutines();
}

engine::Routine ObjectMover::Move() {
    const bool reverse = _reverse;
    for (;;) {
        engine::Transform* movable = _movable.Get();
        engine::Transform* target = reverse ? _start.Get() : _end.Get();
        if (!movable || !target) {
            _running = false;
            co_return;
        }
        // The marker is read every frame, so a moving marker is followed.
        const engine::Vector3 goal = target->Position();
        // The limit is squared: 1e-4 means within 0.01 units. The test comes before the step, so
        // an object already at the marker raises its event without moving, and one that arrives by
        // a step raises it a frame later.
        if (LengthSquared(movable->Position() - goal) < 1e-4f) {
            movable->SetPosition(goal);
            // Cleared before the event so that a handler can start the next move, such as the way
            // back; MoveTo would otherwise ignore it.
            _running = false;
            (reverse ? _onReachStart : _onReachEnd).Invoke();
            co_return;
        }
        movable->SetPosition(engine::MoveTowards(movable->Position(), goal, _speed * FrameTime(*this)));
        co_await engine::NextFrame{};
    }
}

void ObjectScaler::Scale(float value) {
    if (engine::Transform* pivot = _pivot.Get()) Scale(value, pivot);
}

// Maps 0 to 1 onto a scale of base plus direction times the eased value: base (1, 1, 1), direction
// (0, 2, 0) and 0.5 without easing give (1, 2, 1). Listeners get the clamped value before easing,
// even when there is no pivot.
void ObjectScaler::Scale(float value, engine::Transform* pivot) {
    _value = std::clamp(value, 0.f, 1.f);
    if (pivot) {
        const engine::Vector3 base = _useBaseScale ? _baseScale : engine::Vector3{0.f};
        const float e = _useCustomEasing ? _customEasingCurve.Evaluate(_value) : _value;
        pivot->SetLocalScale(base + _direction * e);
    }
    _onScale.Invoke(_value);
}

void ObjectScaler::AddScale(float rate) {
    // The rate is per second. As _value is stored clamped, pushing on past an end builds up
    // nothing, and a reversed rate takes effect at once.
    Scale(_value + FrameTime(*this) * rate * _speed);
}

void ObjectScaler::ZeroObjectScale(engine::Transform* target) {
    if (target) target->SetLocalScale(engine::Vector3{0.f});
}

engine::Routine ObjectScaler::Animate(engine::Ref<engine::Transform> target) {
    float t = 0.f;
    for (;;) {
        t += FrameTime(*this) * _speed;
        // The last t may overshoot 1, but Scale clamps it, so the animation ends exactly on the
        // full scale. With _speed 2 that takes about half a second.
        Scale(t, target.Get());
        if (t >= 1.f) co_return;
        co_await engine::NextFrame{};
    }
}

void PivotFollow::LateUpdate() {
    engine::Transform* target = _target.Get();
    if (!target) return;
    engine::Transform& t = GetTransform();
    const engine::Vector3 to = target->Position() - t.Position();
    // A target at the same position gives no direction to look in, so the old rotation is kept.
    if (LengthSquared(to) > 1e-12f) t.LookAt(target->Position(), engine::Up());
    engine::Vector3 s = t.LocalScale();
    // Stretches the object along its forward axis: a distance of 3 with a multiplier of 0.5 gives
    // a z scale of 1.5, while x and y are untouched.
    s.z = glm::length(to) * _scaleMultiplier;
    t.SetLocalScale(s);
}

void LookDirection::LateUpdate() {
    engine::Transform& t = GetTransform();
    const engine::Vector3 here = t.Position();
    engine::Vector3 d = here - _previousPosition;
    const engine::Vector3 right = t.Right();
    // Drops the sideways part of the movement, so the object tilts up or down about its own right
    // axis and does not turn left or right.
    d -= right * glm::dot(d, right);
    d *= 1000.f;
    // Also keeps a zero vector away from normalize below.
    if (LengthSquared(d) < 1e-5f) {
        _previousPosition = here;
        return;
    }
    t.SetRotation(engine::LookRotation(glm::normalize(d), engine::Up()));
}

void TransformAnimator::Awake() {
    _animator.Reset(GetComponent<engine::Animator>());
    // Hashed once here; a later change to _movementProperty has no effect on this component.
    _propertyHash = engine::Animator::StringToHash(_movementProperty);
    // Without this, the first frame would measure the distance from the field's initial value as
    // movement.
    _lastPosition = GetTransform().Position();
}

void TransformAnimator::LateUpdate() {
    const float dt = FrameTime(*this);
    const engine::Vector3 here = GetTransform().Position();
    // This is squared distance over time, not speed: moving 0.1 units in 0.02 seconds gives 0.5. A
    // frame of zero length keeps the last value, so the animator flag does not flip.
    if (dt > 0.f) _velocity = LengthSquared(here - _lastPosition) / dt;
    if (engine::Animator* animator = _animator.Get()) animator->SetBool(_propertyHash, _velocity > 0.001f);
    _lastPosition = here;
}

void RegisterMotionTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<ObjectMover>("ObjectMover")
        .Field("_movable", &ObjectMover::_movable)
        .Field("_start", &ObjectMover::_start)
        .Field("_end", &ObjectMover::_end)
        .Field("_speed", &ObjectMover::_speed)
        .Field("_onReachEnd", &ObjectMover::_onReachEnd)
        .Field("_onReachStart", &ObjectMover::_onReachStart)
        .Method("MoveToEnd", static_cast<void (ObjectMover::*)(bool)>(&ObjectMover::MoveToEnd))
        .Method("MoveToStart", static_cast<void (ObjectMover::*)(bool)>(&ObjectMover::MoveToStart))
        .Method("ResetToStart", &ObjectMover::ResetToStart)
        .Method("ResetToEnd", &ObjectMover::ResetToEnd)
        .Method("Stop", &ObjectMover::Stop);
    types.Register<ObjectScaler>("ObjectScaler")
        .Field("_pivot", &ObjectScaler::_pivot)
        .Field("_direction", &ObjectScaler::_direction)
        .Field("_useBaseScale", &ObjectScaler::_useBaseScale)
        .Field("_speed", &ObjectScaler::_speed)
        .Field("_useCustomEasing", &ObjectScaler::_useCustomEasing)
        .Field("_customEasingCurve", &ObjectScaler::_customEasingCurve)
        .Field("_onScale", &ObjectScaler::_onScale)
        .Method("Scale", static_cast<void (ObjectScaler::*)(float)>(&ObjectScaler::Scale))
        .Method("AddScale", &ObjectScaler::AddScale)
        .RawMethod("AnimateScale",
                   [](ObjectScaler& s, const engine::EventArg& arg) {
                       // Events pass a game object while the scaler works on transforms; when the
                       // argument yields none, the scaler's own pivot is used.
                       engine::GameObject* o = engine::ConvertEventArg<engine::GameObject*>(arg);
                       s.AnimateScale(o ? &o->GetTransform() : s._pivot.Get());
                   })
        .RawMethod("ZeroObjectScale", [](ObjectScaler& s, const engine::EventArg& arg) {
            engine::GameObject* o = engine::ConvertEventArg<engine::GameObject*>(arg);
            s.ZeroObjectScale(o ? &o->GetTransform() : s._pivot.Get());
        });
    types.Register<PivotFollow>("PivotFollow")
        .Field("_scaleMultiplier", &PivotFollow::_scaleMultiplier)
        .Field("_target", &PivotFollow::_target);
    types.Register<LookDirection>("LookDirection");
    types.Register<TransformAnimator>("TransformAnimator")
        .Field("_movementProperty", &TransformAnimator::_movementProperty);
}

}  // namespace game
