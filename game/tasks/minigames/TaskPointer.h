// Where the pointer points inside an open station: the task camera's view of the pointer at a
// chosen depth, which is how the drag widgets follow a finger or the mouse across their panel.
#pragma once

#include "engine/core/Math.h"

namespace engine {
class Camera;
class World;
}  // namespace engine

namespace game {

// The camera the station's widgets are seen through: the tasks manager's task camera, or the
// main camera when the scene has no tasks manager (a widget tried out on its own).
engine::Camera* TaskViewCamera(engine::World& world);

// The world point under the pointer at the depth (distance along the view) of `worldPoint`;
// false when there is no camera to look through.
bool PointerAtDepthOf(engine::World& world, const engine::Vector3& worldPoint, engine::Vector3& out);

}  // namespace game
