/*
 * Turns the pointer's press, drag and release into movement in a station's panel and reports it
 * through scene events. A free widget goes to the pointer's point at its own depth, optionally
 * clamped to a rectangle. A course marker is projected onto a line and turns its place there into
 * a value from 0 to 1. Both get their drag callbacks by registering with the tasks manager in
 * Start. The wire listens to nothing and recomputes its pose from its two ends each LateUpdate.
 */
#include "game/tasks/minigames/DragWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/tasks/TasksManager.h"
#include "game/tasks/minigames/TaskPointer.h"

namespace game {

// ---- course ----

engine::Vector3 UIPath::StartPoint() const { return GetTransform().TransformPoint(_start); }
engine::Vector3 UIPath::EndPoint() const { return GetTransform().TransformPoint(_end); }

// The three weights add up to 1, so t = 0 gives the start and t = 1 the end, while the control
// point only pulls the curve. With the default points, t = 0.5 gives 0.25 * start + 0.5 * control
// + 0.25 * end = (0.25, 0.5, 0) in local space.
engine::Vector3 UIPath::CalculatePoint(float t) const {
    const float u = 1.f - t;
    return GetTransform().TransformPoint(u * u * _start + 2.f * u * t * _control + t * t * _end);
}

// ---- free drag ----

void MouseDragable::Awake() {
    engine::Transform& t = GetTransform();
    // Kept in local space, so going home still works after the parent has moved.
    _startPoint = t.LocalPosition();
    if (_localZ) _localZPos = t.LocalPosition().z;
}

void MouseDragable::Start() {
    if (TasksManager* manager = TasksManager::Instance(GetWorld())) {
        manager->AddClickable(*this, GetGameObject());
        // Set only when a manager was there to register with, so OnDestroy does not remove
        // something that was not added.
        registered_ = true;
    }
    // Decided once here: changing _clampArea later alters the limits but does not switch clamping
    // on or off. One non-zero axis is enough, and the zero axis is then pinned: (2, 0) allows x
    // from -1 to 1 and holds y at 0.
    _clampToArea = _clampArea.x != 0.f || _clampArea.y != 0.f;
}

void MouseDragable::OnDestroy() {
    if (!registered_) return;
    if (TasksManager* manager = TasksManager::Instance(GetWorld())) manager->RemoveClickable(GetGameObject());
}

void MouseDragable::ResetOrigin() { GetTransform().SetLocalPosition(_startPoint); }

void MouseDragable::OnClickDown() { _onDragStart.Invoke(); }

void MouseDragable::OnClickUp() {
    // Back home first, so whoever hears the release sees the widget where it will stay.
    if (_autoResetOnRelease) ResetOrigin();
    _onDragEnd.Invoke();
}

void MouseDragable::OnClickDrag() {
    engine::Transform& t = GetTransform();
    // Read before SetPosition, which overwrites it; with _localZ the widget keeps this depth in
    // its panel.
    const float z = t.LocalPosition().z;
    engine::Vector3 target;
    if (!PointerAtDepthOf(GetWorld(), t.Position(), target)) return;
    t.SetPosition(target);
    engine::Vector3 local = t.LocalPosition();
    // The limits are local to the parent, so they apply after the world position has been
    // converted back. Both sizes must be zero or more, because std::clamp needs its low bound not
    // above its high one.
    if (_clampToArea) {
        local.x = std::clamp(local.x, -_clampArea.x * 0.5f, _clampArea.x * 0.5f);
        local.y = std::clamp(local.y, -_clampArea.y * 0.5f, _clampArea.y * 0.5f);
    }
    if (_localZ) local.z = z;
    t.SetLocalPosition(local);
}

// ---- course drag ----

void PathDragable::Start() {
    // Goes through SetValue, so _onDrag listeners hear the initial value as well.
    if (_autoSnap) SetValue(_autoSnapValue);
    if (TasksManager* manager = TasksManager::Instance(GetWorld())) manager->AddClickable(*this, GetGameObject());
}

void PathDragable::Place(float value) {
    _value = value;
    // Without a course the value is still stored and the marker stays where it is. The value is
    // not clamped here, so callers keep it within 0 to 1 to stay on the course.
    if (UIPath* path = _path.Get()) GetTransform().SetPosition(path->CalculatePoint(value));
}

void PathDragable::SetValue(float value) {
    Place(value);
    // The offset is added before the multiplier: offset -0.5 and multiplier 2 turn 0.75 into 0.5.
    // OnClickDrag reports by the same formula, while _value keeps the plain number.
    _onDrag.Invoke(_onDragEventMultiplier * (_onDragEventOffset + value));
}

void PathDragable::SetValueNoEvent(float value) { Place(value); }

void PathDragable::SetPath(UIPath* path) {
    _path = path;
    Place(0.f);
}

void PathDragable::OnClickDrag() {
    UIPath* path = _path.Get();
    if (!path) return;
    engine::Transform& t = GetTransform();
    engine::Vector3 pointer;
    if (!PointerAtDepthOf(GetWorld(), t.Position(), pointer)) return;
    // The drag follows the straight chord from start to end; placing by value follows the curve.
    const engine::Vector3 a = path->StartPoint();
    const engine::Vector3 b = path->EndPoint();
    const engine::Vector3 chord = b - a;
    const float length = glm::length(chord);
    // A course whose ends coincide has no direction, and both divisions by length below would be
    // by zero.
    if (length <= 0.f) return;
    // Projects the pointer onto the chord and holds it between the ends. From (0, 0, 0) to (2, 0,
    // 0), a pointer at (1.5, 1, 0) gives 3 / 4 = 0.75, so the marker goes to (1.5, 0, 0).
    const float along = std::clamp(glm::dot(pointer - a, chord) / (length * length), 0.f, 1.f);
    const float z = t.LocalPosition().z;
    t.SetPosition(a + chord * along);
    if (_localZ) {
        engine::Vector3 local = t.LocalPosition();
        local.z = z;
        t.SetLocalPosition(local);
    }
    // Measured back from where the marker ended up: 0.5 short of the end of a chord 2 long gives 1
    // - 0.25 = 0.75.
    _value = 1.f - glm::length(t.Position() - b) / length;
    _onDrag.Invoke(_onDragEventMultiplier * (_value + _onDragEventOffset));
}

void CableWire::LateUpdate() {
    Follow();
}

// Centres the box between the ends, turns its x axis along them and scales x to their distance.
// Ends at (0, 0) and (3, 4) give a centre of (1.5, 2), a turn of about 53 degrees and a length of
// 5. If either end is unset the wire keeps its last pose.
void CableWire::Follow() {
    engine::Transform* from = _from.Get();
    engine::Transform* to = _to.Get();
    if (!from || !to) return;
    engine::Transform& self = GetTransform();
    // Worked out in the panel's space, where the panel's face is the x-y plane.
    engine::Transform* panel = self.Parent();
    const engine::Vector3 a = panel ? panel->InverseTransformPoint(from->Position()) : from->Position();
    const engine::Vector3 b = panel ? panel->InverseTransformPoint(to->Position()) : to->Position();
    const engine::Vector2 along{b.x - a.x, b.y - a.y};
    const float length = glm::length(along);
    self.SetLocalPosition((a + b) * 0.5f);
    self.SetLocalEulerAngles(engine::Vector3{0.f, 0.f, std::atan2(along.y, along.x) * engine::kRadToDeg});
    // The lower limit keeps the x scale above zero when the plug sits on its anchor.
    self.SetLocalScale(engine::Vector3{std::max(length, 1e-4f), _thickness, _thickness});
}

void RegisterDragWidgets(engine::World& world) {
    world.Types()
        .Register<CableWire>("CableWire")
        .Field("_from", &CableWire::_from)
        .Field("_to", &CableWire::_to)
        .Field("_thickness", &CableWire::_thickness);
    world.Types()
        .Register<UIPath>("UIPath")
        .Field("_start", &UIPath::_start)
        .Field("_end", &UIPath::_end)
        .Field("_control", &UIPath::_control)
        .Field("_init", &UIPath::_init)
        .Method("Init", &UIPath::Init);
    // _startPoint, _localZPos and _clampToArea are not registered, because Awake and Start work
    // them out.
    world.Types()
        .Register<MouseDragable>("MouseDragable")
        .Field("_autoResetOnRelease", &MouseDragable::_autoResetOnRelease)
        .Field("_localZ", &MouseDragable::_localZ)
        .Field("_onDragStart", &MouseDragable::_onDragStart)
        .Field("_onDragEnd", &MouseDragable::_onDragEnd)
        .Field("_clampArea", &MouseDragable::_clampArea)
        .Method("ResetOrigin", &MouseDragable::ResetOrigin);
    world.Types()
        .Register<PathDragable>("PathDragable")
        .Field("_path", &PathDragable::_path)
        .Field("_localZ", &PathDragable::_localZ)
        .Field("_onDragEventOffset", &PathDragable::_onDragEventOffset)
        .Field("_onDragEventMultiplier", &PathDragable::_onDragEventMultiplier)
        .Field("_onStart", &PathDragable::_onStart)
        .Field("_onDrag", &PathDragable::_onDrag)
        .Field("_onRelease", &PathDragable::_onRelease)
        .Field("_autoSnap", &PathDragable::_autoSnap)
        .Field("_autoSnapValue", &PathDragable::_autoSnapValue)
        .Method("SetValue", &PathDragable::SetValue)
        .Method("SetValueNoEvent", &PathDragable::SetValueNoEvent)
        .Method("ResetNoEvent", &PathDragable::ResetNoEvent);
}

}  // namespace game
