/*
 * Runs three stations worked by dragging: a marker led along several paths, litter cleared off a
 * filter, and cables plugged into sockets. Each sets up its round in InternalOpen, counts down or
 * up as pieces report in, and calls SetProgress(1) when nothing is left. The marker's value
 * reaches EvaluatePath from outside, while the other two add their own listeners to the drag end
 * of their pieces. Those listeners hold Refs and test them first, since the station or the piece
 * may be gone by then.
 */
#include "game/tasks/minigames/DragStations.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/tasks/minigames/DragWidgets.h"
#include "game/tasks/minigames/MinigameSupport.h"

namespace game {

// ---- chart the course ----

void ChartCourseTask::InternalOpen() {
    _currentPath = 0;
    if (PathDragable* marker = _dragable.Get(); marker && !_paths.empty()) marker->SetPath(_paths[0].Get());
}

void ChartCourseTask::EvaluatePath(float value) {
    // Values below 1 mean the marker is still under way. The status test keeps a task that is no
    // longer idle from counting further paths.
    if (value < 1.f || _completionStatus != completionStatus::Idle) return;
    ++_currentPath;
    PlayStationSound(_pathComplete.Get());
    // With three paths, the first two arrivals move the marker to the next path; the third raises
    // _currentPath to 3 and falls through to finish.
    if (_currentPath < static_cast<std::int32_t>(_paths.size())) {
        if (PathDragable* marker = _dragable.Get()) marker->SetPath(_paths[static_cast<size_t>(_currentPath)].Get());
        return;
    }
    engine::Log& log = GetWorld().Logger();
    log.Info("complete chart course");
    log.Info(FormatProgress(_progress));
    SetProgress(1.f);
}

// ---- clean the filter ----

void CleanO2Filter::InternalOpen() {
    engine::World& world = GetWorld();
    engine::Transform* area = _spawnArea.Get();
    if (!area || _cleanablePrefab.empty()) {
        world.Logger().Warning(Describe() + ": no spawn area or litter template, the filter stays empty");
        return;
    }
    engine::Transform* parent = area->Parent();
    // The template's own rotation is taken relative to the panel the litter lies on.
    const engine::Quaternion rotation = parent ? parent->Rotation() : engine::Quaternion{1, 0, 0, 0};
    // Pieces left from an earlier opening stay and still count.
    for (std::int32_t i = 0; i < _spawnAmount; ++i) {
        // Picks the point in the area's local space, so TransformPoint stretches the unit sphere
        // by the area's scale. OutsideArea divides by that same scale to undo it.
        const engine::Vector3 at = area->TransformPoint(world.Random().InsideUnitSphere());
        engine::GameObject* piece = world.Instantiate(_cleanablePrefab, at, rotation, parent);
        // A template that cannot be created ends the loop; pieces already made stay in play.
        if (!piece) return;
        if (auto* body = piece->GetComponent<engine::Rigidbody>()) body->SetMaxDepenetrationVelocity(1.f);
        _spawned.emplace_back(piece);
        // _cleanOutsideArea is read as the piece is made, so changing it later does not affect
        // litter already lying there.
        if (auto* drag = piece->GetComponent<MouseDragable>(); drag && _cleanOutsideArea) {
            engine::Ref<CleanO2Filter> self(this);
            engine::Ref<engine::GameObject> litter(piece);
            drag->_onDragEnd.AddListener([self, litter] {
                CleanO2Filter* filter = self.Get();
                engine::GameObject* p = litter.Get();
                if (filter && p && filter->OutsideArea(p->GetTransform().Position())) filter->CleanLitter(p);
            });
        }
    }
}

bool CleanO2Filter::OutsideArea(const engine::Vector3& point) const {
    const engine::Transform* area = _spawnArea.Get();
    // Without an area nothing counts as outside, so a drag never clears a piece by mistake.
    if (!area) return false;
    // The area is flat on the panel (no depth), so it is measured along its own x and y.
    const engine::Vector3 d = point - area->Position();
    const engine::Vector3 scale = area->LossyScale();
    // Guards the divisions below. An area without a positive size holds no point, so everything is
    // outside it.
    if (scale.x <= 0.f || scale.y <= 0.f) return true;
    const float x = glm::dot(d, area->Right()) / scale.x;
    const float y = glm::dot(d, area->Up()) / scale.y;
    // Tests against an ellipse whose half-axes are the scale. With scale (2, 1), an offset of
    // (1.5, 0.5) gives 0.5625 + 0.25 = 0.8125 and is inside, while (1.5, 0.8) gives 1.2025 and is
    // outside.
    return x * x + y * y > 1.f;
}

void CleanO2Filter::CleanLitter(engine::GameObject* target) {
    auto found = std::find_if(_spawned.begin(), _spawned.end(),
                              [target](const engine::Ref<engine::GameObject>& p) { return target && p.Get() == target; });
    // Ignores null, objects that are not this station's litter, and a second call for a piece
    // already cleared.
    if (found == _spawned.end()) return;
    _spawned.erase(found);
    GetWorld().Destroy(target);
    // Pieces destroyed by anyone else no longer count either.
    std::erase_if(_spawned, [](const engine::Ref<engine::GameObject>& p) { return !p.Get(); });
    PlayStationSound(_cleanAudio.Get());
    // Tested just after a successful clearing, so pieces destroyed elsewhere do not finish the
    // task until the player clears another one.
    if (_spawned.empty()) SetProgress(1.f);
}

// ---- fix the wiring ----

void FixWiringTask::InternalOpen() {
    // _left holds the cables still to be connected; _cables stays whole so that the next opening
    // can start afresh.
    _left = _cables;
    for (auto& cable : _cables)
        if (MouseDragable* c = cable.Get()) c->ResetOrigin();
}

void FixWiringTask::Awake() {
    // The base class does its own setup first. The listeners are added here and not in
    // InternalOpen, where every opening would add another set.
    BaseTask::Awake();
    // Cable i belongs to socket i. A cable beyond the last socket gets no listener but is still in
    // _left, so it has to be connected through the registered TryConnect.
    const size_t count = std::min(_cables.size(), _sockets.size());
    for (size_t i = 0; i < count; ++i) {
        MouseDragable* cable = _cables[i].Get();
        if (!cable) continue;
        engine::Ref<FixWiringTask> self(this);
        engine::Ref<MouseDragable> plug(cable);
        cable->_onDragEnd.AddListener([self, plug, i] {
            if (self.Get() && plug.Get()) self->CableReleased(*plug.Get(), i);
        });
    }
}

void FixWiringTask::CableReleased(MouseDragable& cable, size_t index) {
    engine::Transform* socket = _sockets[index].Get();
    // A release exactly at the radius still counts. A missing socket is treated like a miss, and
    // the cable goes back.
    if (!socket || glm::length(cable.GetTransform().Position() - socket->Position()) > _socketRadius) {
        cable.ResetOrigin();
        return;
    }
    // Snaps the cable into place before it is counted, since TryConnect may still send it back to
    // its origin.
    cable.GetTransform().SetPosition(socket->Position());
    TryConnect(cable);
}

void FixWiringTask::TryConnect(engine::GameObject* cable) {
    // The form scene events reach. Objects without a MouseDragable are ignored, and no distance is
    // checked on this way in.
    if (!cable) return;
    if (auto* dragable = cable->GetComponent<MouseDragable>()) TryConnect(*dragable);
}

void FixWiringTask::TryConnect(MouseDragable& cable) {
    auto found = std::find_if(_left.begin(), _left.end(),
                              [&cable](const engine::Ref<MouseDragable>& c) { return c.Get() == &cable; });
    // A cable that is not in _left, because it is already connected or not one of this station's,
    // is sent back and not counted.
    if (found == _left.end()) {
        cable.ResetOrigin();
        return;
    }
    _left.erase(found);
    if (_left.empty()) SetProgress(1.f);
}

// TryConnect has two overloads; the cast registers the GameObject one, as the other takes a
// reference to the component.
void RegisterDragStations(engine::World& world) {
    world.Types()
        .Register<ChartCourseTask, BaseTask>("ChartCourseTask")
        .Field("_dragable", &ChartCourseTask::_dragable)
        .Field("_paths", &ChartCourseTask::_paths)
        .Field("_pathComplete", &ChartCourseTask::_pathComplete)
        .Method("EvaluatePath", &ChartCourseTask::EvaluatePath);
    world.Types()
        .Register<CleanO2Filter, BaseTask>("CleanO2Filter")
        .Field("_spawnArea", &CleanO2Filter::_spawnArea)
        .Field("_cleanablePrefab", &CleanO2Filter::_cleanablePrefab)
        .Field("_spawnAmount", &CleanO2Filter::_spawnAmount)
        .Field("_cleanAudio", &CleanO2Filter::_cleanAudio)
        .Field("_cleanOutsideArea", &CleanO2Filter::_cleanOutsideArea)
        .Method("CleanLitter", &CleanO2Filter::CleanLitter);
    world.Types()
        .Register<FixWiringTask, BaseTask>("FixWiringTask")
        .Field("_cables", &FixWiringTask::_cables)
        .Field("_sockets", &FixWiringTask::_sockets)
        .Field("_socketRadius", &FixWiringTask::_socketRadius)
        .Method("TryConnect", static_cast<void (FixWiringTask::*)(engine::GameObject*)>(&FixWiringTask::TryConnect));
}

}  // namespace game
