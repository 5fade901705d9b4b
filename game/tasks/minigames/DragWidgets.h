// The two markers a player drags across an open station's panel: one that moves freely (litter,
// cable plugs) and one that slides along a curved course (the chart's marker, lever handles),
// with the course itself, and the wire that follows a cable's plug from its anchor. Both are ITaskClickable: they register their scene object with the
// tasks manager, which hands them the pointer's press, drag and release.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/tasks/ITaskClickable.h"

namespace engine {
class World;
}

namespace game {

// A quadratic Bezier course in its object's local space.
class UIPath : public engine::Component {
public:
    const engine::Vector3& Start() const { return _start; }
    const engine::Vector3& End() const { return _end; }
    const engine::Vector3& Control() const { return _control; }
    engine::Vector3 StartPoint() const;
    engine::Vector3 EndPoint() const;
    // World position at t: (1 - t)^2 start + 2 (1 - t) t control + t^2 end.
    engine::Vector3 CalculatePoint(float t) const;
    void Init() { _init = true; }

    engine::Vector3 _start{0.f, 0.f, 0.f};
    engine::Vector3 _end{1.f, 0.f, 0.f};
    engine::Vector3 _control{0.f, 1.f, 0.f};
    bool _init = false;
};

class MouseDragable : public engine::Component, public ITaskClickable {
public:
    // Back to where it stood on its first frame (local).
    void ResetOrigin();
    void OnClickDown() override;
    void OnClickUp() override;
    void OnClickDrag() override;

    // The start point is taken when the widget wakes, so a station that sends its widgets home
    // in the same frame its panel is first shown finds it already.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    bool _autoResetOnRelease = true;
    bool _localZ = true;
    engine::SceneEvent<> _onDragStart, _onDragEnd;
    // Allowed rectangle around the parent's origin (local x, y); (0, 0): anywhere.
    engine::Vector2 _clampArea{0.f, 0.f};
    float _localZPos = 0.f;
    engine::Vector3 _startPoint{0.f};
    bool _clampToArea = false;

private:
    bool registered_ = false;
};

class PathDragable : public engine::Component, public ITaskClickable {
public:
    void OnClickDown() override { _onStart.Invoke(); }
    void OnClickUp() override { _onRelease.Invoke(_value); }
    void OnClickDrag() override;
    // Puts the marker at the course point for `value` and reports it.
    void SetValue(float value);
    void SetValueNoEvent(float value);
    void ResetNoEvent() { SetValueNoEvent(0.f); }
    // A new course; the marker goes to its start (value 0, no event).
    void SetPath(UIPath* path);
    float Value() const { return _value; }
    UIPath* Path() const { return _path.Get(); }

    void Start() override;

    engine::Ref<UIPath> _path;
    bool _localZ = true;
    float _onDragEventOffset = 0.f;
    float _onDragEventMultiplier = 1.f;
    engine::SceneEvent<> _onStart;
    engine::SceneEvent<float> _onDrag;
    engine::SceneEvent<float> _onRelease;
    bool _autoSnap = false;
    float _autoSnapValue = 0.f;
    float _value = 0.f;

private:
    void Place(float value);
};

// A cable's wire: a primitive (a unit box along its local x) stretched every frame from the
// cable's anchor to its plug, in the panel's plane, so a dragged plug trails its wire.
class CableWire : public engine::Component {
public:
    void LateUpdate() override;
    // Stretches the wire between the two ends now.
    void Follow();

    engine::Ref<engine::Transform> _from;
    engine::Ref<engine::Transform> _to;
    float _thickness = 0.025f;
};

void RegisterDragWidgets(engine::World& world);

}  // namespace game
