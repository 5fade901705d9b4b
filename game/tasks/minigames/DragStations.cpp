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
    if (value < 1.f || _completionStatus != completionStatus::Idle) return;
    ++_currentPath;
    PlayStationSound(_pathComplete.Get());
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
        const engine::Vector3 at = area->TransformPoint(world.Random().InsideUnitSphere());
        engine::GameObject* piece = world.Instantiate(_cleanablePrefab, at, rotation, parent);
        if (!piece) return;
        if (auto* body = piece->GetComponent<engine::Rigidbody>()) body->SetMaxDepenetrationVelocity(1.f);
        _spawned.emplace_back(piece);
    }
}

void CleanO2Filter::CleanLitter(engine::GameObject* target) {
    auto found = std::find_if(_spawned.begin(), _spawned.end(),
                              [target](const engine::Ref<engine::GameObject>& p) { return target && p.Get() == target; });
    if (found == _spawned.end()) return;
    _spawned.erase(found);
    GetWorld().Destroy(target);
    // Pieces destroyed by anyone else no longer count either.
    std::erase_if(_spawned, [](const engine::Ref<engine::GameObject>& p) { return !p.Get(); });
    PlayStationSound(_cleanAudio.Get());
    if (_spawned.empty()) SetProgress(1.f);
}

// ---- fix the wiring ----

void FixWiringTask::InternalOpen() {
    _left = _cables;
    for (auto& cable : _cables)
        if (MouseDragable* c = cable.Get()) c->ResetOrigin();
}

void FixWiringTask::TryConnect(engine::GameObject* cable) {
    if (!cable) return;
    if (auto* dragable = cable->GetComponent<MouseDragable>()) TryConnect(*dragable);
}

void FixWiringTask::TryConnect(MouseDragable& cable) {
    auto found = std::find_if(_left.begin(), _left.end(),
                              [&cable](const engine::Ref<MouseDragable>& c) { return c.Get() == &cable; });
    if (found == _left.end()) {
        cable.ResetOrigin();
        return;
    }
    _left.erase(found);
    if (_left.empty()) SetProgress(1.f);
}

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
        .Method("CleanLitter", &CleanO2Filter::CleanLitter);
    world.Types()
        .Register<FixWiringTask, BaseTask>("FixWiringTask")
        .Field("_cables", &FixWiringTask::_cables)
        .Method("TryConnect", static_cast<void (FixWiringTask::*)(engine::GameObject*)>(&FixWiringTask::TryConnect));
}

}  // namespace game
