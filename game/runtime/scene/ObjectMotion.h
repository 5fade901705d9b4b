// Scene components that move and stretch objects: a mover between two markers, a scaler along
// a direction, a beam stretched towards a target, an object facing where it goes, and the bool
// that tells an animator whether its object is moving.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "game/runtime/scene/SceneCurves.h"

namespace engine {
class Animator;
class World;
}  // namespace engine

namespace game {

class ObjectMover : public engine::Component {
public:
    engine::Ref<engine::Transform> _movable;
    engine::Ref<engine::Transform> _start;
    engine::Ref<engine::Transform> _end;
    float _speed = 1.f;
    engine::SceneEvent<> _onReachEnd;
    engine::SceneEvent<> _onReachStart;
    bool _reverse = false;
    bool _running = false;

    void MoveToEnd() { MoveToEnd(false); }
    void MoveToStart() { MoveToStart(false); }
    // With `reset` a running move is stopped first; otherwise a running move is left alone.
    void MoveToEnd(bool reset) { MoveTo(false, reset); }
    void MoveToStart(bool reset) { MoveTo(true, reset); }
    void ResetToStart();
    void ResetToEnd();
    void Stop();

private:
    void MoveTo(bool reverse, bool reset);
    engine::Routine Move();
};

class ObjectScaler : public engine::Component {
public:
    engine::Ref<engine::Transform> _pivot;
    engine::Vector3 _direction{0.f, 1.f, 0.f};
    bool _useBaseScale = true;
    float _speed = 1.f;
    bool _useCustomEasing = false;
    Curve _customEasingCurve;
    engine::SceneEvent<float> _onScale;
    float _value = 0.f;
    engine::Vector3 _baseScale{1.f};

    void Awake() override { _baseScale = GetTransform().LocalScale(); }
    void Scale(float value);
    // The value is clamped to 0..1 and raised even when `pivot` is gone.
    void Scale(float value, engine::Transform* pivot);
    void AddScale(float rate);
    void AnimateScale(engine::Transform* target) { StartRoutine(Animate(target)); }
    void ZeroObjectScale(engine::Transform* target);

private:
    engine::Routine Animate(engine::Ref<engine::Transform> target);
};

// Looks at the target and stretches its local z to the distance (a beam between two points).
class PivotFollow : public engine::Component {
public:
    float _scaleMultiplier = 1.f;
    engine::Ref<engine::Transform> _target;

    void LateUpdate() override;
};

// Faces along its displacement from a stored point, ignoring sideways motion.
class LookDirection : public engine::Component {
public:
    engine::Vector3 _previousPosition{0.f};

    void Start() override { _previousPosition = GetTransform().Position(); }
    void LateUpdate() override;
};

// Sets the animator's bool `_movementProperty` while the object moves.
class TransformAnimator : public engine::Component {
public:
    std::string _movementProperty = "Speed";
    engine::Ref<engine::Animator> _animator;
    int _propertyHash = 0;
    engine::Vector3 _lastPosition{0.f};
    float _velocity = 0.f;

    void Awake() override;
    void LateUpdate() override;
};

void RegisterMotionTypes(engine::World& world);

}  // namespace game
