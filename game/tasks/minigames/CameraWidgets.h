// The widgets that work through cameras, and two plain data holders: a picker that clicks
// through the picture a second camera paints on a surface of the panel, a shaker that jolts the
// task camera, a rectangle that hands out random points, and the physical feel of a panel piece.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {
class Camera;
class Collider;
class Transform;
class World;
}  // namespace engine

namespace game {

class CameraRaycaster : public engine::Component {
public:
    // Casts from the task camera through the pointer onto the picture, then from the second
    // camera through that point of its view, and reports what passes the tag filter.
    void Trigger();

    void Start() override;

    engine::Ref<engine::Collider> _plane;
    engine::Ref<engine::Camera> _camera;
    std::uint32_t _layer = 1u;
    std::string _tagFilter;
    std::int32_t _maxHits = 1;
    engine::SceneEvent<engine::GameObject*> _onHit;
    // Scene listeners hear that a click happened; code hears where the ray started (scene events
    // cannot carry a point).
    engine::SceneEvent<> _onClick;
    engine::Callback<engine::Vector3> OnClickAt;

private:
    bool Passes(const engine::Collider* collider) const;
    std::vector<engine::RaycastHit> _collisionHits;
};

class TaskCameraShaker : public engine::Component {
public:
    void Shake(float amount) { _multiplier = amount; }
    void Update() override;

    float _magnitude = 1.f;
    engine::Ref<engine::Transform> _origin;
    float _multiplier = 0.f;
};

class VirtualArea : public engine::Component {
public:
    // A point drawn uniformly inside the rectangle.
    engine::Vector2 GetRandomPoint() const;
    engine::Vector4 _area{0.f, 0.f, 5.f, 5.f};  // x, y, width, height
};

// How a piece on a panel feels when it is pushed about; read by whoever moves it.
class UIPhysicsObject : public engine::Component {
public:
    float _radius = 1.f;
    float _drag = 0.1f;
    float _bounciness = 0.5f;
};

void RegisterCameraWidgets(engine::World& world);

}  // namespace game
