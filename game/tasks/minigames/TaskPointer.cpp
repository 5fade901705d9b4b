/*
 * Carries the pointer into the world at the depth of a point already there, so the result stays as
 * far along the view as that point.
 */
#include "game/tasks/minigames/TaskPointer.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/tasks/TasksManager.h"

namespace game {

engine::Camera* TaskViewCamera(engine::World& world) {
    if (TasksManager* manager = TasksManager::Instance(world))
        if (engine::Camera* camera = manager->TaskCamera()) return camera;
    return engine::Camera::Main(world);
}

bool PointerAtDepthOf(engine::World& world, const engine::Vector3& worldPoint, engine::Vector3& out) {
    engine::Camera* camera = TaskViewCamera(world);
    // Leaves out untouched.
    if (!camera) return false;
    // The z of a screen point is its depth, which the flat pointer position lacks.
    const float depth = camera->WorldToScreenPoint(worldPoint).z;
    const engine::Vector2 screen = engine::Input::Of(world).PointerScreenPoint();
    out = camera->ScreenToWorldPoint(engine::Vector3{screen.x, screen.y, depth});
    return true;
}

}  // namespace game
