// The three stations played by dragging across the panel: chart a course by sliding a marker
// along one leg after another, clean a filter by dragging litter out of it, and fix the wiring
// by plugging every cable into its socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/tasks/BaseTask.h"

namespace engine {
class AudioSource;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game {

class MouseDragable;
class PathDragable;
class UIPath;

class ChartCourseTask : public BaseTask {
public:
    // The marker's value at release: 1 or more finishes the leg in progress.
    void EvaluatePath(float value);
    std::int32_t CurrentPath() const { return _currentPath; }

    engine::Ref<PathDragable> _dragable;
    std::vector<engine::Ref<UIPath>> _paths;
    engine::Ref<engine::AudioSource> _pathComplete;
    std::int32_t _currentPath = 0;

protected:
    void InternalOpen() override;
};

class CleanO2Filter : public BaseTask {
public:
    // A piece of litter left the filter: it goes, and the last one finishes the station.
    void CleanLitter(engine::GameObject* target);
    const std::vector<engine::Ref<engine::GameObject>>& Spawned() const { return _spawned; }

    // Litter is placed inside this transform's unit sphere (an ellipsoid by its scale), under
    // its parent.
    engine::Ref<engine::Transform> _spawnArea;
    // The template one piece of litter is built from (a free drag widget).
    std::string _cleanablePrefab;
    std::int32_t _spawnAmount = 5;
    engine::Ref<engine::AudioSource> _cleanAudio;
    std::vector<engine::Ref<engine::GameObject>> _spawned;
    // The level's way of telling a piece left the filter: released outside the spawn area's
    // ellipse, it is cleaned. (Off: only CleanLitter calls from the level clean.)
    bool _cleanOutsideArea = false;

    // Whether a world point lies outside the spawn area's ellipse, seen face on.
    bool OutsideArea(const engine::Vector3& point) const;

protected:
    // Adds _spawnAmount pieces to whatever is still in the filter.
    void InternalOpen() override;
};

class FixWiringTask : public BaseTask {
public:
    // A cable reached its socket: a loose one is connected (the last one finishes the station),
    // one already connected goes back to its start.
    void TryConnect(engine::GameObject* cable);
    void TryConnect(MouseDragable& cable);
    const std::vector<engine::Ref<MouseDragable>>& Left() const { return _left; }

    std::vector<engine::Ref<MouseDragable>> _cables;
    std::vector<engine::Ref<MouseDragable>> _left;
    // Optional, one per cable: where it plugs in. A cable released within _socketRadius of its
    // socket sits in it and is connected (TryConnect); released anywhere else it goes home.
    std::vector<engine::Ref<engine::Transform>> _sockets;
    float _socketRadius = 0.06f;

    // Listens to the cables' releases from the start, even while the station is disabled (a
    // follow-up waiting outside the deck).
    void Awake() override;

protected:
    void InternalOpen() override;

private:
    void CableReleased(MouseDragable& cable, size_t index);
};

void RegisterDragStations(engine::World& world);

}  // namespace game
